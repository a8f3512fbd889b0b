// MiscCommon: safe restart and stop of a tool, text, number and time helpers,
// command lines.

#include "system/misccommon.h"

#include "system/dbusutils.h"
#include "system/processrunner.h"
#include "system/serviceinstance.h"
#include "system/system_linux.h"
#include "system/wardmoorcomm.h"

#include <QLoggingCategory>
#include <QProcess>
#include <QRegularExpression>
#include <QTextCodec>
#include <QTimeZone>

#include <algorithm>

namespace {

Q_LOGGING_CATEGORY(lcMisc, "misccommon", QtDebugMsg)

constexpr int CommandStartTimeoutMs = 30000;
constexpr int CommandEndTimeoutMs = 30000;

// The init system's handle of a tool, for one fallback call.
bool initSystemDo(const QString &tool, bool restart)
{
    ServiceInstance service(nullptr, tool, QString(), QStringLiteral("current"), false, QString(), true);
    return restart ? service.restart() : service.stop();
}

bool supervisorAvailable()
{
    return DBusUtils::isBusDaemonRunning(DBusUtils::getPreferedZVBusType())
        && DBusUtils::isZVBusServiceRunning(QStringLiteral("zvWardmoor")) && WardmoorComm::Instance();
}

// Runs a command line split by Qt's rules; nothing when it is empty.
zv::ProgramRun runCommandLine(const QString &commandLine)
{
    QStringList args = QProcess::splitCommand(commandLine);
    if (args.isEmpty())
        return zv::ProgramRun();
    const QString program = args.takeFirst();
    return zv::runProgram(program, args, CommandStartTimeoutMs, CommandEndTimeoutMs);
}

} // namespace

bool MiscCommon::killExistingToolInstance()
{
    const QString busName = DBusUtils::getToolBusName(-1);
    if (!DBusUtils::isBusServiceRunning(busName, DBusUtils::getPreferedZVBusType()))
        return true;
    const qint64 pid = DBusUtils::getPIDOfZorvaneService(busName);
    if (pid > 0)
        return SystemSpecific::killByPid(pid);
    if (lcMisc().isCriticalEnabled())
        qCCritical(lcMisc) << "Unable to get pid of running DBus service '" << busName << "'.";
    return false;
}

bool MiscCommon::safeToolRestart(const QString &tool)
{
    if (supervisorAvailable()) {
        WardmoorComm *wardmoor = WardmoorComm::Instance();
        if (wardmoor->restartToolNameSync(tool)) {
            // The supervisor checks the tool again after a restart it carried out.
            wardmoor->inhibitToolCheckingSync(tool, false);
            return true;
        }
    }
    return initSystemDo(tool, true);
}

bool MiscCommon::safeToolStop(const QString &tool)
{
    if (supervisorAvailable()) {
        WardmoorComm *wardmoor = WardmoorComm::Instance();
        if (wardmoor->inhibitToolCheckingSync(tool, true)) {
            // A stopped tool stays unchecked, also when the init system has to stop it.
            if (wardmoor->stopToolNameSync(tool))
                return true;
        } else {
            wardmoor->inhibitToolCheckingSync(tool, false);
        }
    }
    return initSystemDo(tool, false);
}

int MiscCommon::getSpotFileIdFromFileName(const QString &fileName)
{
    // Compiled once: the playlist reader asks for every spot's file.
    static const QRegularExpression pattern(QStringLiteral(
        "^((_(?<sfid0>\\d+)_(v\\.(?<fv0>\\d+))?)|((?<sfid1>\\d+)_(?<fv1>\\d+))|(_(?<sfid2>\\d+)_))"));
    if (!pattern.isValid())
        return 0;
    const QRegularExpressionMatch match = pattern.match(fileName);
    if (!match.hasMatch())
        return 0;
    QString digits;
    for (const char *group : {"sfid0", "sfid1", "sfid2"}) {
        if (match.capturedStart(QLatin1String(group)) >= 0) {
            digits = match.captured(QLatin1String(group));
            break;
        }
    }
    if (digits.isNull())
        return 0;
    bool ok = false;
    const uint id = digits.toUInt(&ok, 10);
    if (!ok)
        return -1;
    return qint32(id);
}

int MiscCommon::getHeartbeatEventType()
{
    return 1100;
}

QString MiscCommon::safeHostnameString(const QString &name)
{
    QByteArray bytes = name.toLower().toLocal8Bit();
    const int nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes.truncate(nul);
    bytes.truncate(127);
    QString result;
    for (const char c : qAsConst(bytes)) {
        if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || c == '-')
            result += QLatin1Char(c);
    }
    return result;
}

bool MiscCommon::isNumeric(const char *text)
{
    if (!text)
        return false;
    for (const char *p = text; *p; ++p) {
        if (*p < '0' || *p > '9')
            return false;
    }
    return true;
}

QString MiscCommon::Utf8FromUtf8OrLatin1(const QByteArray &bytes)
{
    QTextCodec *utf8 = QTextCodec::codecForName("UTF-8");
    QTextCodec::ConverterState state;
    const QString text = utf8->toUnicode(bytes.constData(), bytes.size(), &state);
    if (state.invalidChars == 0)
        return text;
    const int nul = bytes.indexOf('\0');
    return QString::fromLatin1(bytes.constData(), nul >= 0 ? nul : bytes.size());
}

QByteArray MiscCommon::integerToByteArray(quint64 value)
{
    QByteArray bytes;
    for (int shift = 56; shift >= 0; shift -= 8) {
        const char byte = char((value >> shift) & 0xff);
        if (bytes.isEmpty() && byte == 0)
            continue;
        bytes.append(byte);
    }
    return bytes;
}

QByteArray MiscCommon::integerToBase64(quint64 value)
{
    return integerToByteArray(value).toBase64();
}

QByteArray MiscCommon::integerToHex(quint64 value)
{
    return integerToByteArray(value).toHex();
}

QHash<QString, QStringList> MiscCommon::getAvailableTimezones()
{
    QList<QByteArray> ids = QTimeZone::availableTimeZoneIds();
    std::sort(ids.begin(), ids.end());
    QHash<QString, QStringList> zones;
    QString currentRegion;
    QStringList cities;
    for (const QByteArray &id : qAsConst(ids)) {
        if (!id.contains('/'))
            continue;
        const QString text = QString::fromUtf8(id);
        qCDebug(lcMisc, "TZ: %s", id.constData());
        QStringList parts = text.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        if (parts.isEmpty())
            continue;
        const QString region = parts.takeFirst();
        if (region != currentRegion && !currentRegion.isEmpty() && !cities.isEmpty()) {
            zones.insert(currentRegion, cities);
            cities.clear();
        }
        currentRegion = region;
        cities << parts.join(QLatin1Char('/'));
    }
    zones.insert(currentRegion, cities);
    return zones;
}

QString MiscCommon::getSystemTimezone()
{
    return QString::fromUtf8(QTimeZone::systemTimeZoneId());
}

QDateTime MiscCommon::getOffsetFromUtcTime(QDateTime time)
{
    return time.toOffsetFromUtc(time.offsetFromUtc());
}

void MiscCommon::execute(const QString &commandLine)
{
    runCommandLine(commandLine);
}

QString MiscCommon::runCommand(const QString &commandLine)
{
    const zv::ProgramRun run = runCommandLine(commandLine);
    if (!run.finished)
        return QString();
    QByteArray output = run.output;
    const int nul = output.indexOf('\0');
    if (nul >= 0)
        output.truncate(nul);
    // An empty output is still an answer: an empty, not a null, text.
    QString text = QString::fromUtf8(output);
    return text.isNull() ? QStringLiteral("") : text;
}
