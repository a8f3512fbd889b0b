#pragma once

// The tool's control interface on the bus ("com.zorvane.tools.zvPlayerKestrand.Controller"
// at "/", as an adaptor of the application object) and for its own window.

#include <QDBusAbstractAdaptor>

class QEvent;

class PlayerKestrandController : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.zorvane.tools.zvPlayerKestrand.Controller")

public:
    // The one controller, made on the first call as an adaptor of `parent`;
    // later calls ignore their argument. It goes with its parent. Null while
    // no parent has been given.
    static PlayerKestrandController *Instance(QObject *parent);

    ~PlayerKestrandController() override;

    // Watches `object`'s events (passing every one on); a null object is ignored.
    Q_INVOKABLE void listenTo(QObject *object);

    bool eventFilter(QObject *watched, QEvent *event) override;

public slots:
    // Kept for the tools that call it; the window lowers itself.
    void placeOnBackground();

private:
    explicit PlayerKestrandController(QObject *parent);

    static PlayerKestrandController *mInstance;
};
