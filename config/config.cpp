#include "config/config.h"

#include "core/logger.h"
#include "core/toolidentity.h"

#include <QLoggingCategory>
#include <QMutexLocker>
#include <QRecursiveMutex>
#include <QSqlQuery>

Q_LOGGING_CATEGORY(lcConfig, "config", QtInfoMsg)

const QString CONFIG_BOXMODE = QStringLiteral("BOX_MODE");
const QString CONFIG_BOXID = QStringLiteral("BOXID");
const QString CONFIG_SERVER = QStringLiteral("SERVER");
const QString CONFIG_HTTPS = QStringLiteral("HTTPS");
const QString CONFIG_PROXY = QStringLiteral("PROXY");
const QString CONFIG_PROXY_USER = QStringLiteral("PROXY_USER");
const QString CONFIG_PROXY_PASS = QStringLiteral("PROXY_PASS");
const QString CONFIG_USE_CMSPROXY_AS_WEBPROXY = QStringLiteral("USE_CMSPROXY_AS_WEBPROXY");
const QString CONFIG_WEBPROXY = QStringLiteral("WEBPROXY");
const QString CONFIG_WEBPROXY_USER = QStringLiteral("WEBPROXY_USER");
const QString CONFIG_WEBPROXY_PASS = QStringLiteral("WEBPROXY_PASS");
const QString CONFIG_OFFLINE_PLAYER = QStringLiteral("OFFLINE_PLAYER");
const QString CONFIG_LOGLEVEL = QStringLiteral("LOGLEVEL");
const QString CONFIG_LOGRULES = QStringLiteral("LOGRULES");
const QString CONFIG_DOWNLOAD_LIMIT = QStringLiteral("DOWNLOAD_LIMIT");
const QString CONFIG_DOWNLOAD_LIMIT_SLOT = QStringLiteral("DOWNLOAD_LIMIT_SLOT");
const QString CONFIG_IGNORE_SSL_ERRORS = QStringLiteral("IGNORE_SSL_ERRORS");
const QString CONFIG_UPDATE_HOSTS_TABLE = QStringLiteral("UPDATE_HOSTS_TABLE");
const QString CONFIG_MQTT_ENABLE = QStringLiteral("MQTT_ENABLE");
const QString CONFIG_MQTT_HOST = QStringLiteral("MQTT_HOST");
const QString CONFIG_MQTT_PORT = QStringLiteral("MQTT_PORT");

Config *Config::cInstance = nullptr;

Config *Config::Instance()
{
    if (cInstance) {
        cInstance->connectToDatabase();
        return cInstance;
    }
    // Stored first, so that whatever runs during the initialisation and asks
    // for the configuration finds this object.
    cInstance = new Config;
    cInstance->init();
    return cInstance;
}

Config::Config(QObject *parent)
    : QObject(parent)
    , mutex(new QRecursiveMutex)
{
    // The configuration database holds the proxy passwords.
    requiredFileMode = 0640;
    privateFile = true;
}

Config::~Config()
{
    qCDebug(lcConfig) << "Freeing config";
    deinit();
    delete mutex;
}

QString Config::ownModule() const
{
    return QString::fromUtf8(zv::tool::shortName());
}

QString Config::getDbTypeName() const
{
    return QStringLiteral("config");
}

QString Config::getDbFileName() const
{
    return QStringLiteral("config");
}

int Config::getCurrentDbVersion() const
{
    return 3;
}

void Config::loadDefaults()
{
}

void Config::loadDefaultSettings()
{
    QMutexLocker locker(mutex);
    settings.clear();
    settings.insert(CONFIG_BOXID, QStringLiteral("init"));
    settings.insert(CONFIG_SERVER, QStringLiteral(""));
    settings.insert(CONFIG_HTTPS, QStringLiteral("false"));
    settings.insert(CONFIG_PROXY, QStringLiteral(""));
    settings.insert(CONFIG_PROXY_USER, QStringLiteral(""));
    settings.insert(CONFIG_PROXY_PASS, QStringLiteral(""));
    settings.insert(CONFIG_USE_CMSPROXY_AS_WEBPROXY, false);
    settings.insert(CONFIG_WEBPROXY, QStringLiteral(""));
    settings.insert(CONFIG_WEBPROXY_USER, QStringLiteral(""));
    settings.insert(CONFIG_WEBPROXY_PASS, QStringLiteral(""));
    settings.insert(CONFIG_OFFLINE_PLAYER, false);
    settings.insert(CONFIG_LOGRULES, QStringLiteral(""));
    settings.insert(CONFIG_IGNORE_SSL_ERRORS, true);
    settings.insert(CONFIG_UPDATE_HOSTS_TABLE, true);
    settings.insert(CONFIG_MQTT_ENABLE, false);
    settings.insert(CONFIG_MQTT_HOST, QStringLiteral("127.0.0.1"));
    settings.insert(CONFIG_MQTT_PORT, 1883);
    loadDefaults();
}

bool Config::isCommonSetting(const QString &key) const
{
    static const QStringList common = {
        CONFIG_BOXMODE,       CONFIG_BOXID,          CONFIG_SERVER,
        CONFIG_HTTPS,         CONFIG_PROXY,          CONFIG_PROXY_USER,
        CONFIG_PROXY_PASS,    CONFIG_USE_CMSPROXY_AS_WEBPROXY,
        CONFIG_WEBPROXY,      CONFIG_WEBPROXY_USER,  CONFIG_WEBPROXY_PASS,
        CONFIG_OFFLINE_PLAYER, CONFIG_IGNORE_SSL_ERRORS, CONFIG_UPDATE_HOSTS_TABLE,
        CONFIG_MQTT_ENABLE,   CONFIG_MQTT_HOST,      CONFIG_MQTT_PORT,
    };
    return common.contains(key);
}

QVariant Config::getValue(const QString &key) const
{
    QMutexLocker locker(mutex);
    auto it = settings.constFind(key);
    if (it == settings.constEnd()) {
        qCWarning(lcConfig, "Trying to get unknown setting '%s'", qUtf8Printable(key));
        return QVariant(QStringLiteral(""));
    }
    return it.value();
}

QString Config::getString(const QString &key) const
{
    return getValue(key).toString();
}

QStringList Config::getStringList(const QString &key) const
{
    return getValue(key).toString().split(QLatin1Char('|'));
}

int Config::getInt(const QString &key) const
{
    QMutexLocker locker(mutex);
    if (!settings.contains(key)) {
        qCWarning(lcConfig, "Trying to get unknown setting '%s'", qUtf8Printable(key));
        return -1;
    }
    return settings.value(key).toInt();
}

bool Config::getBool(const QString &key) const
{
    QMutexLocker locker(mutex);
    if (!settings.contains(key)) {
        qCWarning(lcConfig, "Trying to get unknown setting '%s'", qUtf8Printable(key));
        return false;
    }
    return settings.value(key).toBool();
}

QString Config::getBoxId() const
{
    return getString(CONFIG_BOXID);
}

QStringList Config::getLoggingRules() const
{
    return getStringList(CONFIG_LOGRULES);
}

QVariant Config::getValue(const QString &module, const QString &key)
{
    if (module == ownModule())
        return getValue(key);

    // The thread connects before the configuration's lock is taken: the
    // connect path takes the database's lock first and then this one.
    QSqlDatabase db = getConnection();

    QMutexLocker locker(mutex);
    auto mod = moduleCache.constFind(module);
    if (mod != moduleCache.constEnd()) {
        auto it = mod->constFind(key);
        if (it != mod->constEnd())
            return it.value();
    }

    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT value FROM settings WHERE moduleKey = :module AND key = :key"));
    q.bindValue(QStringLiteral(":module"), module);
    q.bindValue(QStringLiteral(":key"), key);
    if (!q.exec())
        return QVariant();
    if (!q.next()) {
        qCWarning(lcConfig, "Trying to get unknown setting '%s' for module '%s'", qUtf8Printable(key),
                  qUtf8Printable(module));
        return QVariant();
    }
    const QVariant value = q.value(0);
    moduleCache[module].insert(key, value);
    return value;
}

QString Config::getString(const QString &module, const QString &key)
{
    return getValue(module, key).toString();
}

QStringList Config::getStringList(const QString &module, const QString &key)
{
    return getValue(module, key).toString().split(QLatin1Char('|'));
}

int Config::getInt(const QString &module, const QString &key)
{
    return getValue(module, key).toInt();
}

bool Config::getBool(const QString &module, const QString &key)
{
    return getValue(module, key).toBool();
}

bool Config::isUsingFallbackConfig() const
{
    QMutexLocker locker(mutex);
    return usingFallbackConfig;
}

bool Config::isUninitialized() const
{
    const QString id = getString(CONFIG_BOXID);
    return id.isEmpty() || id == QLatin1String("init") || id == QLatin1String("system");
}

bool Config::hasDebugLogLevel() const
{
    return getString(CONFIG_LOGLEVEL).compare(QLatin1String("DEBUG"), Qt::CaseInsensitive) == 0;
}

bool Config::setLogLevel(const QString &level)
{
    static const char *const words[] = {"DEBUG", "INFO", "NOTICE", "WARNING", "ERROR"};
    static const int levels[] = {4, 3, 2, 1, 0};
    int found = -1;
    for (int i = 0; i < 5; ++i) {
        if (level.compare(QLatin1String(words[i]), Qt::CaseInsensitive) == 0) {
            found = levels[i];
            break;
        }
    }
    if (found < 0) {
        qCWarning(lcConfig, "Trying to set invalid loglevel '%s'. {DEBUG,INFO,NOTICE,WARNING,ERR}",
                  qUtf8Printable(level));
        return false;
    }
    Logger::setLogLevel(found);
    if (Logger::instance.logLevel > 2)
        qCInfo(lcConfig, "Setting loglevel %s.", qUtf8Printable(level));
    QMutexLocker locker(mutex);
    settings.insert(CONFIG_LOGLEVEL, level);
    return true;
}

void Config::set(const QString &key, const QVariant &value)
{
    QMutexLocker locker(mutex);
    settings.insert(key, value);
}

void Config::set(const QString &module, const QString &key, const QVariant &value)
{
    QMutexLocker locker(mutex);
    writeOnlySettings[module].insert(key, value);
}
