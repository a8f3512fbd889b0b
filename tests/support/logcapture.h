#pragma once

// Collects the messages written through Qt's logging while it lives, so a
// test can look for the log lines of the code under test.
//
//     zvtest::LogCapture log;
//     doSomething();
//     QCOMPARE(log.count(QStringLiteral("Failed to open")), 1);
//
// Messages from any thread are recorded. Captures nest: an inner one takes the
// messages while it lives and, when it passes them on, the outer one sees them
// too. Only messages that pass the category filters arrive here.

#include <QString>
#include <QStringList>
#include <QVector>
#include <QtGlobal>

#include <functional>

namespace zvtest {

// One message as it reached the handler.
struct LogMessage
{
    QtMsgType type = QtDebugMsg;
    QString category; // "default" for a message without one
    QString text;
};

class LogCapture
{
public:
    enum Forwarding {
        Swallow, // the messages stop here (the test's output stays quiet)
        PassOn,  // the messages also go to the handler that was installed before
    };

    explicit LogCapture(Forwarding forwarding = Swallow);
    ~LogCapture();
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    // Every message so far, oldest first.
    QVector<LogMessage> messages() const;
    // The texts of every message so far.
    QStringList texts() const;
    // The texts of the messages of one category.
    QStringList texts(const char *category) const;
    // The texts of the messages of one type.
    QStringList texts(QtMsgType type) const;
    // Every message so far as "<level> <category>: <text>", level one of D I W C F.
    QStringList lines() const;
    // Whether a message text contains `part`.
    bool contains(const QString &part) const;
    // How many message texts contain `part`.
    int count(const QString &part) const;
    // Forgets the messages so far.
    void clear();

private:
    static void handler(QtMsgType type, const QMessageLogContext &context, const QString &text);
    QStringList textsWhere(const std::function<bool(const LogMessage &)> &keep) const;

    Forwarding m_forwarding;
    QtMessageHandler m_previous = nullptr;
    LogCapture *m_outer = nullptr; // the capture that was active before this one
    QVector<LogMessage> m_messages;
};

} // namespace zvtest
