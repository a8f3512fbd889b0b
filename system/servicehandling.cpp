#include "system/servicehandling.h"

#include "core/pathbuilder.h"
#include "system/dbusutils.h"

#include <QFile>
#include <QRegularExpression>

ServiceHandling::ServiceHandling(QObject *parent, bool launcherUserFlag)
    : QObject(parent)
    , launcherUserFlag(launcherUserFlag)
{
}

ServiceHandling::~ServiceHandling() = default;

bool ServiceHandling::isValidServiceName(const QString &name)
{
    // anchoredPattern: a "$" would also match before a closing line feed.
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("zv[A-Za-z0-9_.@-]*")));
    return pattern.match(name).hasMatch();
}

bool ServiceHandling::isSafeFileText(const QString &text)
{
    // A line feed or another control character would add lines of its own to
    // the unit, job or desktop entry.
    for (const QChar c : text) {
        if (c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

bool ServiceHandling::replaceCommon(const QString &name, const QString &description, const QString &version)
{
    if (!remove(name))
        return false;
    return install(name, description, version, QString(), true, true);
}

qint32 ServiceHandling::getPidCommon(const QString &name)
{
    const QString busName = QStringLiteral(ZV_DBUS_TOOL_PREFIX) + name;
    if (!DBusUtils::isBusServiceRunning(busName, DBusUtils::getPreferedZVBusType()))
        return -1;
    return qint32(DBusUtils::getPIDOfService(busName, DBusUtils::getPreferedZVBus()));
}

QString ServiceHandling::launcherCommand(const QString &tool, const QString &version, bool launcherUser) const
{
    return QString::fromStdString(
        PathBuilder::getLauncherCommand(tool.toStdString(), version.toStdString(), launcherUser, false, std::string()));
}

bool ServiceHandling::writeServiceFile(const QString &path, const QString &text)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        return false;
    const QByteArray bytes = text.toUtf8();
    const bool written = file.write(bytes) == bytes.size();
    file.close();
    return written;
}
