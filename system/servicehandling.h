#pragma once

// ServiceHandling: the interface of the init-system handlers (systemd, Upstart,
// XDG autostart). Every operation takes the plain service name ("zvPlayer");
// every result is true on success.

#include <QObject>
#include <QString>

class ServiceHandling : public QObject
{
    Q_OBJECT

public:
    ServiceHandling(QObject *parent, bool launcherUserFlag);
    ~ServiceHandling() override;

    // Writes the service definition (does not start the service).
    virtual bool install(QString name, QString description, QString version, QString binaryPath,
                         bool installFlag, bool flag) = 0;
    // Deletes the service definition; true when it is gone or was never there.
    virtual bool remove(QString name) = 0;
    // The service definition is present.
    virtual bool exists(QString name) const = 0;
    virtual bool start(QString name) = 0;
    virtual bool stop(QString name) = 0;
    // The init system starts the service from now on (at boot or login).
    virtual bool activate(QString name) = 0;
    virtual bool deactivate(QString name) = 0;
    virtual bool isActivated(QString name) const = 0;
    virtual bool isRunning(QString name) const = 0;
    virtual bool restart(QString name) = 0;
    // Removes, then installs again; false when the removal fails.
    virtual bool replace(QString name, QString description, QString version) = 0;
    // Owner of "com.zorvane.tools." + name, -1 when the name is not registered.
    virtual qint32 getPid(QString name) = 0;

    // A service name is safe for paths and arguments when it matches
    // ^zv[A-Za-z0-9_.@-]*$ ; other names are refused with a warning.
    static bool isValidServiceName(const QString &name);
    // A text (description, version, command line) may go into a service file
    // only when it holds no control character.
    static bool isSafeFileText(const QString &text);

protected:
    // The shared forms of replace and getPid.
    bool replaceCommon(const QString &name, const QString &description, const QString &version);
    qint32 getPidCommon(const QString &name);
    // Creates or empties `path` and writes `text` as UTF-8; false when it
    // cannot be opened or written.
    static bool writeServiceFile(const QString &path, const QString &text);
    // The launcher command line written into service files, or for start.
    QString launcherCommand(const QString &tool, const QString &version, bool launcherUser) const;

    bool launcherUserFlag = false;
};
