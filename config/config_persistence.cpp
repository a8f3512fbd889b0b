// Filling the configuration from its stores (database table, fallback file,
// import files) and writing it back.

#include "config/config.h"
#include "config/config_p.h"

#include "core/logger.h"
#include "core/pathbuilder.h"
#include "core/toolidentity.h"
#include "system/system_linux.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QRecursiveMutex>
#include <QRegularExpression>
#include <QSettings>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextStream>

#include <sys/stat.h>

namespace {

const QString keyFormat = QStringLiteral("%1/%2");
const QString commonModule = QStringLiteral("common");
// Files holding the proxy passwords are not for others to read.
const unsigned int privateMode = 0640;

bool isPasswordKey(const QString &key)
{
    return key == CONFIG_PROXY_PASS || key == CONFIG_WEBPROXY_PASS;
}

// The text of a value as it stands in the file, for a value that QSettings
// has split at its commas into a list; the list joined again when the line
// cannot be found.
QString rawIniText(const QString &path, const QString &group, const QString &key, const QStringList &parts)
{
    QFile file(path);
    if (file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        QTextStream in(&file);
        in.setCodec("UTF-8");
        const QString wantedSection = group.isEmpty() ? QStringLiteral("General") : group;
        QString section = QStringLiteral("General");
        while (!in.atEnd()) {
            const QString line = in.readLine().trimmed();
            if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
                section = line.mid(1, line.size() - 2).trimmed();
                continue;
            }
            const int eq = line.indexOf(QLatin1Char('='));
            if (eq <= 0 || section.compare(wantedSection, Qt::CaseInsensitive) != 0)
                continue;
            if (line.left(eq).trimmed() == key)
                return line.mid(eq + 1).trimmed();
        }
    }
    return parts.join(QLatin1Char(','));
}

// A settings value as text where it has to be text (lists of a stored list
// value are joined by commas, as they were written).
QString valueText(const QVariant &value)
{
    if (value.type() == QVariant::StringList)
        return value.toStringList().join(QLatin1Char(','));
    return value.toString();
}

} // namespace

QString zvconfig::loggableValue(const QString &key, const QString &value)
{
    if (isPasswordKey(key))
        return QStringLiteral("********");
    if (key == CONFIG_PROXY || key == CONFIG_WEBPROXY) {
        // "scheme://user:password@host:port" or "user:password@host:port".
        // Everything up to the last "@" goes: a password written without
        // escapes may hold "@" or "/" itself.
        static const QRegularExpression credentials(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]*://)?.*@"));
        QString masked = value;
        masked.replace(credentials, QStringLiteral("\\1********@"));
        return masked;
    }
    return value;
}

void Config::init()
{
    upgradeSteps[1] = [] { return true; };
    upgradeSteps[2] = [this] {
        QSqlDatabase db = getConnection();
        // A table made by a schema that already had the column is left as it is.
        QSqlQuery info(db);
        if (info.exec(QStringLiteral("PRAGMA table_info(settings)"))) {
            while (info.next()) {
                if (info.value(1).toString().compare(QLatin1String("accessmode"), Qt::CaseInsensitive) == 0)
                    return true;
            }
        }
        QSqlQuery alter(db);
        return alter.exec(QStringLiteral("ALTER TABLE settings ADD COLUMN accessmode INTEGER default 0"));
    };
    keepReadOnlyConnection = true;
    retryFailedOpen = false;

    connectToDatabase();

    if (isOpen()) {
        qCDebug(lcConfig) << "reloadConfig";
        reloadConfig();
        return;
    }

    // The pre-open work runs with the open attempt; it sets the defaults and
    // the fallback path even when no attempt was made.
    doPreOpenWork();
    bool loaded;
    {
        QMutexLocker locker(mutex);
        loaded = fallbackLoaded;
    }
    if (loaded || readFromFile(fallbackPath)) {
        qCCritical(lcConfig) << "Using config settings from fallback.ini. Tools may not work as expected.";
        QMutexLocker locker(mutex);
        usingFallbackConfig = true;
    } else {
        qCCritical(lcConfig) << "Critical error! Reading fallback did not work either.";
    }
    setFilePermissions();
}

void Config::doPreOpenWork()
{
    QMutexLocker locker(mutex);
    if (preOpenDone)
        return;
    preOpenDone = true;
    fallbackPath = QString::fromStdString(PathBuilder::getDatabaseDirectory()) + QStringLiteral("fallback.ini");
    loadDefaultSettings();
    setFilePermissions();
    fallbackLoaded = readFromFile(fallbackPath);
    if (fallbackLoaded)
        qCInfo(lcConfig) << "Loaded settings from fallback.ini";
}

bool Config::createTables()
{
    QSqlQuery q(getConnection());
    return q.exec(QStringLiteral(
        "CREATE TABLE if not exists settings  (key TEXT not null, value TEXT, defaultvalue TEXT, minvalue TEXT, "
        "maxvalue TEXT, label TEXT, synced INTEGER, lastmodifieddate TEXT, type INTEGER default 0, editmode INTEGER "
        "default 0, accessmode INTEGER default 0, description TEXT, possiblevalues TEXT, source TEXT,sectionKey "
        "TEXT, sectionName TEXT, moduleKey TEXT not null, moduleName TEXT, moduleDescription TEXT, PRIMARY "
        "KEY(key, moduleKey));"));
}

bool Config::reloadConfig()
{
    QSqlDatabase db = getConnection();
    QMutexLocker locker(mutex);

    if (Logger::instance.logLevel > 2)
        qCInfo(lcConfig) << "Reading settings from database.";

    const QString own = ownModule();
    for (const QString &module : {own, commonModule}) {
        QSqlQuery q(db);
        q.prepare(QStringLiteral("SELECT key, value FROM settings WHERE moduleKey = :module"));
        q.bindValue(QStringLiteral(":module"), module);
        if (!q.exec())
            continue;
        bool any = false;
        while (q.next()) {
            any = true;
            settings.insert(q.value(0).toString(), q.value(1).toString());
        }
        if (!any)
            qCWarning(lcConfig) << "Settings table is empty. Using defaults.";
    }

    {
        QSqlQuery q(db);
        q.prepare(QStringLiteral("DELETE from settings WHERE moduleKey = :module AND key in (SELECT key from "
                                 "settings where moduleKey = 'common')"));
        q.bindValue(QStringLiteral(":module"), own);
        q.exec();
    }

    const QString dataRoot = QString::fromStdString(PathBuilder::getDataRoot());
    const QString tool = QString::fromUtf8(zv::tool::name());
    const QStringList importFiles = {
        dataRoot + QLatin1Char('/') + tool + QStringLiteral(".conf"),
        dataRoot + QLatin1Char('/') + tool + QStringLiteral("_local.conf"),
        QString::fromStdString(PathBuilder::getMasterConfFile()),
    };
    QStringList imported;
    for (const QString &file : importFiles) {
        if (!QFileInfo::exists(file))
            continue;
        readFromFile(file);
        imported << file;
    }

    if (settings.contains(CONFIG_LOGLEVEL))
        setLogLevel(getString(CONFIG_LOGLEVEL));

    loadDownloadLimits();

    bool dbSaved = false;
    saveDbAndFallback(&dbSaved);

    // An import file goes only once its settings are in the table; otherwise
    // it stays for the next start.
    for (const QString &file : qAsConst(imported)) {
        if (dbSaved)
            QFile::remove(file);
        else
            qCWarning(lcConfig, "Keeping '%s': its settings could not be saved", qUtf8Printable(file));
    }
    return true;
}

bool Config::save()
{
    return saveDbAndFallback(nullptr);
}

bool Config::saveDbAndFallback(bool *dbSaved)
{
    // Connected before the configuration's lock is taken (see getValue).
    getConnection();
    QMutexLocker locker(mutex);
    const bool db = saveDb();
    const bool fallback = saveFallback();
    if (dbSaved)
        *dbSaved = db;
    return db && fallback;
}

bool Config::saveDb()
{
    getConnection();
    QMutexLocker locker(mutex);
    if (!isWritable()) {
        qCCritical(lcConfig) << "Won't save settings to non-writeable database";
        return false;
    }

    const QString own = ownModule();
    bool allStored = true;
    for (auto it = settings.constBegin(); it != settings.constEnd(); ++it) {
        qCDebug(lcConfig) << "key: " << it.key();
        if (!updateDbSetting(it.key(), valueText(it.value()), own))
            allStored = false;
    }
    for (auto mod = writeOnlySettings.constBegin(); mod != writeOnlySettings.constEnd(); ++mod) {
        for (auto it = mod->constBegin(); it != mod->constEnd(); ++it) {
            qCDebug(lcConfig) << "module" << mod.key();
            qCDebug(lcConfig) << "write only key: " << it.key();
            if (!updateDbSetting(it.key(), valueText(it.value()), mod.key()))
                allStored = false;
        }
    }
    if (!allStored)
        return false;
    writeOnlySettings.clear();
    moduleCache.clear();
    return true;
}

bool Config::updateDbSetting(const QString &key, const QString &value, const QString &module)
{
    QSqlDatabase db = getConnection();
    QMutexLocker locker(mutex);

    QString targetModule = module;
    if (targetModule != commonModule && isCommonSetting(key))
        targetModule = commonModule;

    qCDebug(lcConfig) << "updateDbSetting";
    const QString now = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd'T'hh:mm:ss"));

    QSqlQuery select(db);
    select.prepare(QStringLiteral("SELECT value, type from settings where moduleKey = :tool and key = :key"));
    select.bindValue(QStringLiteral(":tool"), targetModule);
    select.bindValue(QStringLiteral(":key"), key);

    if (select.exec() && select.next()) {
        const QString stored = select.value(0).toString();
        QString newValue = value;
        // Boolean rows keep "true" and "false"; the comparison is made after
        // that mapping, so that an unchanged "1" is not written again.
        if (select.value(1).toInt() == 2) {
            if (newValue == QLatin1String("1"))
                newValue = QStringLiteral("true");
            else if (newValue == QLatin1String("0"))
                newValue = QStringLiteral("false");
        }
        select.finish();
        if (stored == newValue)
            return true;

        QSqlQuery update(db);
        update.prepare(QStringLiteral("UPDATE settings SET value = :value, lastmodifieddate = :now, synced = 0 "
                                      "WHERE moduleKey = :tool AND key = :key"));
        update.bindValue(QStringLiteral(":value"), newValue);
        update.bindValue(QStringLiteral(":now"), now);
        update.bindValue(QStringLiteral(":tool"), targetModule);
        update.bindValue(QStringLiteral(":key"), key);
        if (update.exec()) {
            if (Logger::instance.logLevel > 2)
                qCInfo(lcConfig, "Updated config setting %s = %s", qUtf8Printable(key),
                       qUtf8Printable(zvconfig::loggableValue(key, newValue)));
            return true;
        }
        qCWarning(lcConfig, "Error updating %s = %s, %s", qUtf8Printable(key),
                  qUtf8Printable(zvconfig::loggableValue(key, newValue)), qUtf8Printable(update.lastError().text()));
        return false;
    }
    select.finish();

    qCDebug(lcConfig) << "HAVE TO INSERT!";
    QSqlQuery insert(db);
    insert.prepare(QStringLiteral("INSERT into settings (moduleKey, key, value, lastmodifieddate, synced) VALUES "
                                  "(:tool, :key, :value, :now, 0)"));
    insert.bindValue(QStringLiteral(":tool"), targetModule);
    insert.bindValue(QStringLiteral(":key"), key);
    insert.bindValue(QStringLiteral(":value"), value);
    insert.bindValue(QStringLiteral(":now"), now);
    if (insert.exec()) {
        if (Logger::instance.logLevel > 2)
            qCInfo(lcConfig, "Added missing setting %s = %s", qUtf8Printable(key),
                   qUtf8Printable(zvconfig::loggableValue(key, value)));
        return true;
    }
    qCWarning(lcConfig, "Error inserting %s = %s, %s", qUtf8Printable(key),
              qUtf8Printable(zvconfig::loggableValue(key, value)), qUtf8Printable(insert.lastError().text()));
    return false;
}

bool Config::saveFallback()
{
    QMutexLocker locker(mutex);
    if (usingFallbackConfig || !isWritable() || isUninitialized())
        return false;
    const bool written = writeToFile(fallbackPath, false);
    setFilePermissions();
    return written;
}

bool Config::writeToFile(const QString &path, bool commonOnly)
{
    QMutexLocker locker(mutex);
    // The file holds the proxy passwords: a new one is made without rights
    // for others before anything is written into it.
    struct stat sb;
    if (::lstat(QFile::encodeName(path).constData(), &sb) != 0) {
        createPrivateFile(path, privateMode);
    } else if (S_ISLNK(sb.st_mode)) {
        // QSettings writes through a link: one planted in the box user's
        // folder would have us overwrite its target with the passwords.
        qCWarning(lcConfig, "Not writing '%s': it is a symbolic link", qUtf8Printable(path));
        return false;
    }

    QSettings ini(path, QSettings::IniFormat);
    if (!ini.isWritable())
        return false;

    const QString own = ownModule();
    for (auto it = settings.constBegin(); it != settings.constEnd(); ++it) {
        QString group;
        if (isCommonSetting(it.key()))
            group = commonModule;
        else if (commonOnly)
            continue;
        else
            group = own;
        ini.setValue(keyFormat.arg(group, it.key()), it.value());
    }
    for (auto mod = writeOnlySettings.constBegin(); mod != writeOnlySettings.constEnd(); ++mod) {
        for (auto it = mod->constBegin(); it != mod->constEnd(); ++it) {
            QString group;
            if (mod.key() == commonModule || isCommonSetting(it.key()))
                group = commonModule;
            else if (commonOnly)
                continue;
            else
                group = mod.key();
            ini.setValue(keyFormat.arg(group, it.key()), it.value());
        }
    }
    ini.sync();
    return ini.status() == QSettings::NoError;
}

bool Config::readFromFile(const QString &path)
{
    QMutexLocker locker(mutex);
    QSettings ini(path, QSettings::IniFormat);
    if (ini.status() == QSettings::FormatError)
        qCWarning(lcConfig, "Config file '%s' is malformed; taking the settings that could be read",
                  qUtf8Printable(path));

    int taken = 0;
    auto take = [&](const QString &group, const QString &key) {
        if (key.trimmed().isEmpty())
            return; // a line of a broken file, not a setting
        const QString iniKey = group.isEmpty() ? key : keyFormat.arg(group, key);
        QVariant value = ini.value(iniKey);
        if (value.type() == QVariant::StringList)
            value = rawIniText(path, group, key, value.toStringList());
        settings.insert(key, value);
        ++taken;
    };

    for (const QString &key : ini.childKeys())
        take(QString(), key);
    const QString own = ownModule();
    for (const QString &group : ini.childGroups()) {
        if (group != commonModule && group != own)
            continue;
        ini.beginGroup(group);
        const QStringList keys = ini.childKeys();
        ini.endGroup();
        for (const QString &key : keys)
            take(group, key);
    }

    if (taken > 0 && Logger::instance.logLevel > 2)
        qCInfo(lcConfig, "Read config file '%s' ...", qUtf8Printable(path));
    return taken > 0;
}

void Config::setFilePermissions()
{
    QString path;
    {
        QMutexLocker locker(mutex);
        path = fallbackPath;
    }
    struct stat sb;
    if (path.isEmpty() || ::lstat(QFile::encodeName(path).constData(), &sb) != 0)
        return;
    SystemSpecific::chownToUser(path);
    ensureFileMode(path, privateMode, true);
}
