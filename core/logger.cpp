#include "core/logger.h"

#include "core/toolidentity.h"

#include <QDateTime>
#include <QLocale>
#include <QLoggingCategory>
#include <QTimeZone>

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <unistd.h>

// The order of these definitions is the order of their initialisation: the
// constructor below reads the variable named by this file's ZV_ENV_LOGSLAVE.
QString toolLogFolderName = QString::fromUtf8(zv::tool::name());
Logger Logger::instance;

namespace {

Q_LOGGING_CATEGORY(lcLogger, "logger", QtDebugMsg)

// The tags other tools parse; each is exactly nine characters.
const char *tagOf(int level)
{
    switch (level) {
    case 0:
        return "ERROR:   ";
    case 1:
        return "WARNING: ";
    case 2:
        return "INFO 3:  ";
    case 3:
        return "INFO 4:  ";
    case 4:
        return "INFO 5:  ";
    case 5:
    case 7:
        return "";
    default:
        return nullptr; // not written
    }
}

// The Qt the tool was compiled against, beside the one it runs on: a
// mismatch explains many a field problem, so the banner must not guess it.
const char *const builtWithQt = QT_VERSION_STR;

} // namespace

Logger::Logger()
{
    const char *value = std::getenv(ZV_ENV_LOGSLAVE.c_str());
    logSlave = value && std::strcmp(value, "true") == 0;
}

void Logger::write(int level, const std::string &message, bool force)
{
    if (!force && level > instance.logLevel)
        return;
    // A failed write (a closed pipe, a full disk) must not silence every later line.
    std::cout.clear();
    if (instance.logSlave) {
        std::cout << "zv:log:" << level << ":" << message << "\n" << std::flush;
        return;
    }
    const char *tag = tagOf(level);
    if (tag)
        std::cout << tag << message;
    std::cout << "\n" << std::flush;
}

void Logger::write(int level, const QString &message, bool force)
{
    write(level, message.toUtf8().toStdString(), force);
}

void Logger::setLogLevel(int level)
{
    if (__atomic_load_n(&instance.logLevel, __ATOMIC_SEQ_CST) == 6)
        return;
    __atomic_store_n(&instance.logLevel, level, __ATOMIC_SEQ_CST);
}

void Logger::log_init_done()
{
    qCInfo(lcLogger, "%s", std::string(111, '-').c_str());
    qCInfo(lcLogger, "**** Started Zorvane %s, version %s (Build: %s %s) ****", zv::tool::shortName(),
           zv::tool::version(), zv::tool::buildDate(), zv::tool::buildTime());

    const QDateTime now = QDateTime::currentDateTime();
    const QTimeZone zone = QTimeZone::systemTimeZone();
    const QByteArray when = now.toOffsetFromUtc(now.offsetFromUtc()).toString(Qt::ISODateWithMs).toUtf8();
    const QByteArray zoneId = QTimeZone::systemTimeZoneId();
    const QByteArray abbreviation = zone.abbreviation(now).toUtf8();
    const QByteArray displayName = zone.displayName(now, QTimeZone::DefaultName, QLocale::c()).toUtf8();
    qCInfo(lcLogger, "**** Current time: %s using timezone '%s' (%s: '%s')", when.constData(), zoneId.constData(),
           abbreviation.constData(), displayName.constData());

    if (instance.logLevel > 2)
        qCInfo(lcLogger, "**** Program (%d) built with Qt %s running on %s.", int(::getpid()), builtWithQt, qVersion());
}

std::string Logger::getFormattedTime(const QDateTime &time)
{
    return (time.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss:zzz")) + QStringLiteral(" - ")).toUtf8().toStdString();
}

void Logger::mem_info()
{
}
