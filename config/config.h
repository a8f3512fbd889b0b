#pragma once

// Config: the configuration store of one tool module (the tool's own module
// plus "common"), filled from defaults, the configuration database, the INI
// fallback file and the import files, and written back to the database and
// the fallback file. One object per process, reached through Instance(); a
// tool's own configuration derives from it, adds its defaults in
// loadDefaults() and occupies the same singleton (cInstance).

#include "config/downloadlimit.h"
#include "config/zvsqldatabase.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QVariant>

class QRecursiveMutex;

extern const QString CONFIG_BOXMODE;
extern const QString CONFIG_BOXID;
extern const QString CONFIG_SERVER;
extern const QString CONFIG_HTTPS;
extern const QString CONFIG_PROXY;
extern const QString CONFIG_PROXY_USER;
extern const QString CONFIG_PROXY_PASS;
extern const QString CONFIG_USE_CMSPROXY_AS_WEBPROXY;
extern const QString CONFIG_WEBPROXY;
extern const QString CONFIG_WEBPROXY_USER;
extern const QString CONFIG_WEBPROXY_PASS;
extern const QString CONFIG_OFFLINE_PLAYER;
extern const QString CONFIG_LOGLEVEL;
extern const QString CONFIG_LOGRULES;
extern const QString CONFIG_DOWNLOAD_LIMIT;
extern const QString CONFIG_DOWNLOAD_LIMIT_SLOT;
extern const QString CONFIG_IGNORE_SSL_ERRORS;
extern const QString CONFIG_UPDATE_HOSTS_TABLE;
extern const QString CONFIG_MQTT_ENABLE;
extern const QString CONFIG_MQTT_HOST;
extern const QString CONFIG_MQTT_PORT;

class Config : public QObject, public ZvSqlDatabase
{
    Q_OBJECT
public:
    // The configuration singleton: made (a plain Config) and initialised on the
    // first call; every call connects the calling thread's database connection.
    static Config *Instance();
    // The one configuration object of the process, null until it is made. A
    // tool's derived configuration stores itself here from its own accessor.
    static Config *cInstance;

    // Builds the two bases with empty maps; no connection yet. A derived
    // configuration calls init() at the end of its own constructor.
    explicit Config(QObject *parent = nullptr);
    ~Config() override;

    // Sets up the database behaviour, connects the calling thread, loads the
    // defaults and the fallback file, and reloads the stored settings; falls
    // back to fallback.ini when the database cannot be opened.
    void init();

    // Reading: by key from the own module and the common keys (an absent key
    // gives a warning), or by module and key from the settings table (read
    // once, then cached). The invokable ones are declared in the order the
    // user interface's meta-object lists them.

    // True when "LOGLEVEL" is "DEBUG" in any case.
    Q_INVOKABLE bool hasDebugLogLevel() const;
    Q_INVOKABLE QString getString(const QString &key) const; // absent: ""
    Q_INVOKABLE QString getString(const QString &module, const QString &key);
    Q_INVOKABLE QStringList getStringList(const QString &key) const; // split at '|'
    Q_INVOKABLE QStringList getStringList(const QString &module, const QString &key);
    Q_INVOKABLE int getInt(const QString &key) const; // absent: -1
    Q_INVOKABLE int getInt(const QString &module, const QString &key); // absent: 0
    Q_INVOKABLE bool getBool(const QString &key) const; // absent: false
    Q_INVOKABLE bool getBool(const QString &module, const QString &key);
    // True while "BOXID" is empty, "init" or "system".
    Q_INVOKABLE bool isUninitialized() const;
    Q_INVOKABLE QString getBoxId() const;

    QVariant getValue(const QString &key) const; // absent: ""
    QVariant getValue(const QString &module, const QString &key); // absent: invalid
    QStringList getLoggingRules() const;

    // True when the settings come from the fallback file.
    bool isUsingFallbackConfig() const;
    // True for the keys that belong to the module "common".
    bool isCommonSetting(const QString &key) const;
    // Sets the Logger's level from a level word and stores it; false for an unknown word.
    bool setLogLevel(const QString &level);

    // In-memory setters; nothing is saved before the next save().
    void set(const QString &key, const QVariant &value);
    void set(const QString &module, const QString &key, const QVariant &value);

    // ---- download limits
    // Rebuilds the global limit and the slots from the in-memory map.
    void loadDownloadLimits();
    // The limit in force now in kbps; -1 means none.
    int getDownloadLimit() const;
    // The limit in force at a given local time of day.
    int getDownloadLimit(const QTime &time) const;

    // ---- persistence
    // Reads the table and the import files over the map, applies the log level
    // and the download limits, saves; always true.
    bool reloadConfig();
    // saveDb() and saveFallback(), both run; true when both succeeded.
    bool save();
    bool saveDb();
    bool saveFallback();
    // Merges an INI file into the map; true when at least one key was read.
    bool readFromFile(const QString &path);
    // Writes the map (and the pending keys of other modules) to an INI file.
    bool writeToFile(const QString &path, bool commonOnly);
    // Owner and mode of the fallback file.
    void setFilePermissions();
    // Stores one setting in the table; false when the table refused it.
    bool updateDbSetting(const QString &key, const QString &value, const QString &module);

    // Clears the map and puts the common defaults and the tool's defaults in.
    void loadDefaultSettings();

protected:
    // The tool's hook for its own defaults: runs with the map holding exactly
    // the common defaults, before any store is read. Empty here.
    virtual void loadDefaults();

public:
    QString getDbTypeName() const override;
    QString getDbFileName() const override;
    bool createTables() override;
    int getCurrentDbVersion() const override;
    void doPreOpenWork() override;

protected:
    int globalDownloadLimit = -1;
    QList<DownloadLimit> downloadLimits;
    // Keys of the own module and the common keys.
    QMap<QString, QVariant> settings;
    // Values set for any module, written by the next save.
    QMap<QString, QMap<QString, QVariant>> writeOnlySettings;
    // Values of other modules read from the settings table.
    mutable QMap<QString, QMap<QString, QVariant>> moduleCache;
    QRecursiveMutex *mutex;
    QString fallbackPath;
    bool usingFallbackConfig = false;
    bool fallbackLoaded = false;
    bool preOpenDone = false;

private:
    QString ownModule() const;
    bool saveDbAndFallback(bool *dbSaved);
};
