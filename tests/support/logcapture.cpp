#include "tests/support/logcapture.h"

#include <QMutex>
#include <QMutexLocker>

namespace zvtest {

namespace {

// One lock for the chain of captures and their records: the handler runs on
// whatever thread logs, while the test reads or ends a capture on its own.
QBasicMutex s_mutex;
LogCapture *s_current = nullptr;

} // namespace

LogCapture::LogCapture(Forwarding forwarding)
    : m_forwarding(forwarding)
{
    QMutexLocker lock(&s_mutex);
    m_outer = s_current;
    s_current = this;
    m_previous = qInstallMessageHandler(&LogCapture::handler);
}

LogCapture::~LogCapture()
{
    QMutexLocker lock(&s_mutex);
    if (s_current == this) {
        s_current = m_outer;
        qInstallMessageHandler(m_previous);
        return;
    }
    // Ended before a capture that started later: that one takes over what
    // this one passed messages on to.
    for (LogCapture *c = s_current; c; c = c->m_outer) {
        if (c->m_outer == this) {
            c->m_outer = m_outer;
            c->m_previous = m_previous;
            break;
        }
    }
}

void LogCapture::handler(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    QtMessageHandler forward = nullptr;
    {
        const LogMessage message{type, QString::fromUtf8(context.category ? context.category : "default"), text};
        QMutexLocker lock(&s_mutex);
        for (LogCapture *c = s_current; c; c = c->m_outer) {
            c->m_messages.append(message);
            if (c->m_forwarding != PassOn)
                break;
            if (!c->m_outer) {
                forward = c->m_previous;
                break;
            }
        }
    }
    // Outside the lock: the previous handler may well log or capture itself.
    if (forward)
        forward(type, context, text);
}

QVector<LogMessage> LogCapture::messages() const
{
    QMutexLocker lock(&s_mutex);
    return m_messages;
}

QStringList LogCapture::texts() const
{
    return textsWhere([](const LogMessage &) { return true; });
}

QStringList LogCapture::texts(const char *category) const
{
    const QString wanted = QString::fromUtf8(category);
    return textsWhere([&wanted](const LogMessage &m) { return m.category == wanted; });
}

QStringList LogCapture::texts(QtMsgType type) const
{
    return textsWhere([type](const LogMessage &m) { return m.type == type; });
}

QStringList LogCapture::textsWhere(const std::function<bool(const LogMessage &)> &keep) const
{
    QMutexLocker lock(&s_mutex);
    QStringList result;
    for (const LogMessage &m : m_messages) {
        if (keep(m))
            result << m.text;
    }
    return result;
}

QStringList LogCapture::lines() const
{
    static const char levels[] = {'D', 'W', 'C', 'F', 'I'};
    QMutexLocker lock(&s_mutex);
    QStringList result;
    for (const LogMessage &m : m_messages) {
        const int level = int(m.type);
        const QChar letter = QLatin1Char(level >= 0 && level < int(sizeof levels) ? levels[level] : '?');
        result << QString(letter) + QLatin1Char(' ') + m.category + QStringLiteral(": ") + m.text;
    }
    return result;
}

bool LogCapture::contains(const QString &part) const
{
    return count(part) > 0;
}

int LogCapture::count(const QString &part) const
{
    return texts().filter(part).size();
}

void LogCapture::clear()
{
    QMutexLocker lock(&s_mutex);
    m_messages.clear();
}

} // namespace zvtest
