// The configuration store: its start on an empty box, the order of its
// sources, its fallback modes, upgrades of older tables, and saving. Every
// case that needs the process-wide singleton runs in a child process with a
// data root of its own.

#include "config/config.h"

#include "tests/config/configfixture.h"
#include "tests/support/logcapture.h"
#include "tests/support/testsupport.h"

#include "core/logger.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QThread>

#include <sys/stat.h>
#include <unistd.h>

using namespace zvtest;
using namespace configtest;

namespace {

QString root()
{
    return qEnvironmentVariable("ZV_DATA_ROOT");
}

QString rowValue(const QString &module, const QString &key)
{
    const QStringList r = dbtest::rows(
        configDb(root()),
        QStringLiteral("SELECT value FROM settings WHERE moduleKey = '%1' AND key = '%2'").arg(module, key));
    return r.isEmpty() ? QStringLiteral("<none>") : r.first();
}

const QStringList commonDefaults = {
    "BOXID", "SERVER", "HTTPS", "PROXY", "PROXY_USER", "PROXY_PASS", "USE_CMSPROXY_AS_WEBPROXY", "WEBPROXY",
    "WEBPROXY_USER", "WEBPROXY_PASS", "OFFLINE_PLAYER", "IGNORE_SSL_ERRORS", "UPDATE_HOSTS_TABLE", "MQTT_ENABLE",
    "MQTT_HOST", "MQTT_PORT"};

// A tool's configuration with defaults of its own, as a tool builds it.
class ToolConfig : public Config
{
public:
    static ToolConfig *Instance()
    {
        if (Config::cInstance) {
            Config::cInstance->connectToDatabase();
            return static_cast<ToolConfig *>(Config::cInstance);
        }
        auto *config = new ToolConfig;
        Config::cInstance = config;
        return config;
    }
    static int constructed;

protected:
    void loadDefaults() override
    {
        settings.insert(QStringLiteral("LOGLEVEL"), QStringLiteral("NOTICE"));
        settings.insert(QStringLiteral("TOOL_DAYS"), 3);
        settings.insert(QStringLiteral("MQTT_HOST"), QStringLiteral("tool-host"));
    }

private:
    ToolConfig()
    {
        ++constructed;
        init();
    }
};
int ToolConfig::constructed = 0;

} // namespace

ZV_CHILD_FUNCTION(freshStart)
{
    LogCapture log;
    Config *config = Config::Instance();
    CHILD_CHECK(config == Config::Instance());
    CHILD_CHECK(QFile::exists(configDb(root())));
    CHILD_COMPARE(dbtest::fileMode(configDb(root())), 0640u);
    // Run as root, the file is the box user's.
    const int owner = ::getuid() == 0 ? 1000 : int(::getuid());
    CHILD_COMPARE(dbtest::fileOwner(configDb(root())), owner);
    CHILD_COMPARE(dbtest::rows(configDb(root()), "SELECT sql FROM sqlite_master WHERE name = 'settings'").value(0),
                  settingsSchema);
    CHILD_COMPARE(dbtest::rows(configDb(root()), "SELECT ver FROM version"), QStringList{"3"});
    CHILD_COMPARE(log.count("Settings table is empty. Using defaults."), 2);
    CHILD_CHECK(!QFile::exists(fallbackIni(root())));
    CHILD_CHECK(!config->isUsingFallbackConfig());
    CHILD_COMPARE(Logger::instance.logLevel, 5);

    // Every default was saved, the common keys under "common", unsynced.
    for (const QString &key : commonDefaults)
        CHILD_CHECK(rowValue("common", key) != "<none>");
    CHILD_COMPARE(rowValue("PlayerKestrand", "LOGRULES"), QString(""));
    CHILD_COMPARE(rowValue("common", "HTTPS"), QString("false"));
    CHILD_COMPARE(rowValue("common", "MQTT_PORT"), QString("1883"));
    CHILD_COMPARE(rowValue("common", "IGNORE_SSL_ERRORS"), QString("true"));
    CHILD_COMPARE(dbtest::rows(configDb(root()), "SELECT count(*) FROM settings WHERE synced <> 0"), QStringList{"0"});
    CHILD_COMPARE(dbtest::rows(configDb(root()), "SELECT count(*) FROM settings"), QStringList{"17"});
    const QString stamp = dbtest::rows(configDb(root()), "SELECT lastmodifieddate FROM settings").value(0);
    CHILD_CHECK(QDateTime::fromString(stamp, "yyyy-MM-dd'T'hh:mm:ss").isValid());

    // Once the box has an id the fallback file mirrors the map, and neither
    // file is for others to read; no password reaches the log.
    CHILD_CHECK(config->setLogLevel("INFO"));
    config->set(CONFIG_BOXID, "box-1");
    config->set(CONFIG_PROXY_PASS, "s3cret-pass");
    config->set(CONFIG_PROXY, "http://puser:pw-in-url@proxy:3128");
    config->set("OWN_KEY", "own");
    log.clear();
    CHILD_CHECK(config->save());
    CHILD_COMPARE(rowValue("common", "PROXY_PASS"), QString("s3cret-pass"));
    CHILD_COMPARE(dbtest::fileMode(fallbackIni(root())), 0640u);
    CHILD_COMPARE(dbtest::fileOwner(fallbackIni(root())), owner);
    QSettings ini(fallbackIni(root()), QSettings::IniFormat);
    CHILD_COMPARE(ini.value("common/BOXID").toString(), QString("box-1"));
    CHILD_COMPARE(ini.value("common/PROXY_PASS").toString(), QString("s3cret-pass"));
    CHILD_COMPARE(ini.value("PlayerKestrand/OWN_KEY").toString(), QString("own"));
    CHILD_COMPARE(ini.value("PlayerKestrand/LOGLEVEL").toString(), QString("INFO"));
    CHILD_COMPARE(log.count("Updated config setting PROXY_PASS = ********"), 1);
    CHILD_COMPARE(log.count("Updated config setting PROXY = http://********@proxy:3128"), 1);
    CHILD_COMPARE(log.count("Added missing setting OWN_KEY = own"), 1);
    CHILD_COMPARE(log.count("s3cret"), 0);
    CHILD_COMPARE(log.count("pw-in-url"), 0);
    CHILD_COMPARE(log.count("puser"), 0);

    // Saving an unchanged map writes nothing.
    log.clear();
    CHILD_CHECK(dbtest::exec(configDb(root()), {"UPDATE settings SET synced = 1"}));
    CHILD_CHECK(config->saveDb());
    CHILD_COMPARE(log.count("Updated config setting"), 0);
    CHILD_COMPARE(dbtest::rows(configDb(root()), "SELECT count(*) FROM settings WHERE synced = 0"), QStringList{"0"});
    return 0;
}

ZV_CHILD_FUNCTION(precedence)
{
    LogCapture log;
    Config *config = Config::Instance();
    CHILD_COMPARE(config->getString("OWN_ONLY"), QString("own"));
    CHILD_COMPARE(config->getString("SERVER"), QString("common-server"));
    CHILD_COMPARE(config->getString("FB_ONLY"), QString("fb"));
    CHILD_COMPARE(config->getString("FB_VS_OWN"), QString("own"));
    CHILD_COMPARE(config->getString("MQTT_HOST"), QString("common-host"));
    CHILD_COMPARE(config->getString("HTTPS"), QString("false"));
    CHILD_CHECK(config->getBool("OFFLINE_PLAYER"));
    CHILD_COMPARE(config->getInt("MQTT_PORT"), 1000);
    CHILD_COMPARE(config->getString("CONF_VS_MASTER"), QString("master"));
    CHILD_COMPARE(config->getString("CONF_VS_LOCAL"), QString("local"));
    CHILD_COMPARE(config->getString("LOCAL_VS_MASTER"), QString("master"));
    CHILD_COMPARE(config->getString("LOCAL_KEY"), QString("local"));
    CHILD_CHECK(!config->getBool("IGNORE_SSL_ERRORS")); // the fallback file over the default
    CHILD_COMPARE(config->getString("TOPLEVEL"), QString("top"));
    CHILD_COMPARE(config->getString("FB_LIST"), QString("a,b, c"));
    CHILD_COMPARE(log.count("Trying to get unknown setting"), 0);
    CHILD_COMPARE(config->getString("IGNORED"), QString(""));
    CHILD_COMPARE(log.count("Trying to get unknown setting 'IGNORED'"), 1);
    CHILD_COMPARE(Logger::instance.logLevel, 1); // LOGLEVEL WARNING from the table
    CHILD_COMPARE(config->getDownloadLimit(), 500); // the reload applies the limits of the table

    // The import files are consumed once their settings are in the table.
    for (const char *f : {"/zvPlayerKestrand.conf", "/zvPlayerKestrand_local.conf", "/master.conf"})
        CHILD_CHECK(!QFile::exists(root() + QLatin1String(f)));
    CHILD_COMPARE(rowValue("common", "OFFLINE_PLAYER"), QString("true"));
    CHILD_COMPARE(rowValue("common", "MQTT_PORT"), QString("1000"));
    CHILD_COMPARE(rowValue("PlayerKestrand", "CONF_VS_MASTER"), QString("master"));
    CHILD_COMPARE(rowValue("PlayerKestrand", "FB_LIST"), QString("a,b, c"));
    CHILD_COMPARE(rowValue("PlayerKestrand", "SERVER"), QString("<none>"));
    CHILD_COMPARE(rowValue("Other", "IGNORED"), QString("<none>"));
    CHILD_COMPARE(rowValue("PlayerKestrand", "IGNORED"), QString("<none>"));
    // A common key stored under the own module: saved under "common" now,
    // removed from the own module by the next reload.
    CHILD_COMPARE(rowValue("common", "USE_CMSPROXY_AS_WEBPROXY"), QString("true"));
    CHILD_COMPARE(rowValue("PlayerKestrand", "USE_CMSPROXY_AS_WEBPROXY"), QString("true"));
    config->reloadConfig();
    CHILD_COMPARE(rowValue("PlayerKestrand", "USE_CMSPROXY_AS_WEBPROXY"), QString("<none>"));

    // The box has an id: fallback.ini holds both groups.
    QSettings ini(fallbackIni(root()), QSettings::IniFormat);
    CHILD_COMPARE(ini.value("common/SERVER").toString(), QString("common-server"));
    CHILD_COMPARE(ini.value("PlayerKestrand/LOCAL_KEY").toString(), QString("local"));
    CHILD_COMPARE(ini.value("PlayerKestrand/FB_LIST").toString(), QString("a,b, c"));
    return 0;
}

ZV_CHILD_FUNCTION(fallbackMode)
{
    LogCapture log;
    Config *config = Config::Instance();
    CHILD_COMPARE(log.count("Using config settings from fallback.ini. Tools may not work as expected."), 1);
    CHILD_CHECK(config->isUsingFallbackConfig());
    CHILD_COMPARE(config->getString("SERVER"), QString("fb-server"));
    CHILD_COMPARE(config->getString("PROXY"), QString("x, y"));
    CHILD_COMPARE(config->getString("MQTT_HOST"), QString("127.0.0.1"));
    // Neither the level nor the limits are applied from the fallback file.
    CHILD_COMPARE(Logger::instance.logLevel, 5);
    CHILD_COMPARE(config->getDownloadLimit(), -1);
    CHILD_CHECK(!config->getBool("Player", "WINDOW_FORCE_TOPMOST"));
    CHILD_CHECK(!config->getValue("Player", "WINDOW_FORCE_TOPMOST").isValid());
    CHILD_CHECK(!config->save());
    CHILD_COMPARE(log.count("Won't save settings to non-writeable database"), 1);
    CHILD_CHECK(QFile::exists(root() + "/zvPlayerKestrand.conf"));
    // Others lose their rights on the file with the passwords; the rest stays.
    CHILD_COMPARE(dbtest::fileMode(fallbackIni(root())), 0660u);
    return 0;
}

ZV_CHILD_FUNCTION(noStores)
{
    LogCapture log;
    Config *config = Config::Instance();
    CHILD_COMPARE(log.count("Critical error! Reading fallback did not work either."), 1);
    CHILD_CHECK(!config->isUsingFallbackConfig());
    CHILD_COMPARE(config->getString("BOXID"), QString("init"));
    CHILD_COMPARE(config->getInt("MQTT_PORT"), 1883);
    CHILD_CHECK(!config->save());
    return 0;
}

ZV_CHILD_FUNCTION(start)
{
    Config::Instance();
    return 0;
}

ZV_CHILD_FUNCTION(corruptDatabase)
{
    LogCapture log;
    Config *config = Config::Instance();
    CHILD_COMPARE(log.count("Error creating tables in config database! Database might be corrupt."), 1);
    CHILD_COMPARE(config->getString("SERVER"), QString("imported"));
    CHILD_COMPARE(config->getString("FB_KEY"), QString("fb"));
    CHILD_COMPARE(log.count("Won't save settings to non-writeable database"), 1);
    // The settings that could not be saved stay in their import file.
    CHILD_CHECK(QFile::exists(root() + "/zvPlayerKestrand.conf"));
    CHILD_CHECK(!config->save());
    return 0;
}

ZV_CHILD_FUNCTION(readOnlyDatabase)
{
    CHILD_CHECK(dbtest::becomeBoxUser());
    LogCapture log;
    Config *config = Config::Instance();
    CHILD_COMPARE(log.count("config.db is not writable"), 1);
    CHILD_COMPARE(config->getString("SERVER"), QString("db-server"));
    CHILD_COMPARE(config->getString("IMPORTED"), QString("yes"));
    CHILD_COMPARE(log.count("Won't save settings to non-writeable database"), 1);
    CHILD_CHECK(QFile::exists(root() + "/zvPlayerKestrand.conf"));
    CHILD_CHECK(!QFile::exists(fallbackIni(root())));
    CHILD_CHECK(!config->save());
    if (childArguments().value(0) == "old") {
        // The upgrade could not be written: the old version stays, with the step named.
        CHILD_COMPARE(log.count("Failed to update config database to version 3"), 1);
        CHILD_COMPARE(log.count("Upgrade step 2 of the config database failed; it stays at version 1"), 1);
        CHILD_COMPARE(dbtest::rows(configDb(root()), "SELECT ver FROM version"), QStringList{"1"});
    }
    return 0;
}

ZV_CHILD_FUNCTION(upgraded)
{
    LogCapture log;
    Config *config = Config::Instance();
    CHILD_COMPARE(dbtest::rows(configDb(root()), "SELECT ver FROM version"), QStringList{"3"});
    const QStringList columns = dbtest::rows(configDb(root()), "SELECT name FROM pragma_table_info('settings')");
    CHILD_COMPARE(columns.count("accessmode"), 1);
    CHILD_COMPARE(config->getString("SERVER"), QString("kept"));
    CHILD_COMPARE(log.count("Failed to update"), 0);
    // An older file made with rights for others loses them: it holds the passwords.
    CHILD_COMPARE(dbtest::fileMode(configDb(root())), 0640u);
    CHILD_CHECK(config->saveDb());
    return 0;
}

ZV_CHILD_FUNCTION(booleanRows)
{
    Config *config = Config::Instance();
    const QString before = dbtest::rows(configDb(root()), "SELECT lastmodifieddate FROM settings WHERE key = 'FLAG_A'")
                               .value(0);
    config->set("FLAG_A", "1");
    config->set("FLAG_B", "1");
    config->set("PLAIN", "1");
    CHILD_CHECK(config->saveDb());
    // "true" saved as "1" into a boolean row is no change.
    CHILD_COMPARE(dbtest::rows(configDb(root()), "SELECT value, synced, lastmodifieddate FROM settings WHERE key = "
                                                 "'FLAG_A'"),
                  QStringList{"true|1|" + before});
    CHILD_COMPARE(dbtest::rows(configDb(root()), "SELECT value, synced FROM settings WHERE key = 'FLAG_B'"),
                  QStringList{"true|0"});
    CHILD_COMPARE(dbtest::rows(configDb(root()), "SELECT value, synced FROM settings WHERE key = 'PLAIN'"),
                  QStringList{"1|0"});
    return 0;
}

ZV_CHILD_FUNCTION(otherModules)
{
    LogCapture log;
    Config *config = Config::Instance();
    CHILD_CHECK(config->getBool("Player", "WINDOW_FORCE_TOPMOST"));
    CHILD_COMPARE(config->getInt("Wardmoor", "NUM"), 12);
    CHILD_COMPARE(config->getString("common", "SERVER"), QString("table-server"));
    CHILD_COMPARE(config->getInt("Wardmoor", "MISSING"), 0);
    CHILD_COMPARE(log.count("Trying to get unknown setting 'MISSING' for module 'Wardmoor'"), 1);
    CHILD_COMPARE(config->getInt("PlayerKestrand", "ABSENT"), 0);
    CHILD_COMPARE(log.count("Trying to get unknown setting 'ABSENT'"), 1);
    CHILD_COMPARE(config->getInt("ABSENT"), -1);
    // Module and key are values, not SQL.
    CHILD_CHECK(!config->getValue("Player' OR '1'='1", "WINDOW_FORCE_TOPMOST").isValid());

    // Read once, then from the cache until a save empties it.
    CHILD_CHECK(dbtest::exec(configDb(root()), {"UPDATE settings SET value = '99' WHERE key = 'NUM'"}));
    config->set("Wardmoor", "NUM", 13);
    CHILD_COMPARE(config->getInt("Wardmoor", "NUM"), 12);
    CHILD_CHECK(config->save() || true);
    CHILD_COMPARE(config->getInt("Wardmoor", "NUM"), 13);

    // A worker thread gets a connection of its own from the accessor.
    bool workerRead = false;
    QString workerConnection;
    QThread *worker = QThread::create([&] {
        Config *c = Config::Instance();
        workerRead = c->getBool("Player", "WINDOW_FORCE_TOPMOST") && c->isWritable();
        workerConnection = c->getConnection().connectionName();
        c->deinit();
    });
    worker->start();
    CHILD_CHECK(worker->wait(30000));
    delete worker;
    CHILD_CHECK(workerRead);
    CHILD_CHECK(!workerConnection.isEmpty());
    CHILD_CHECK(workerConnection != config->getConnection().connectionName());

    // Several threads reading, setting and saving at once, each on its own
    // connection, while the main thread does the same.
    QAtomicInt failures;
    QList<QThread *> threads;
    for (int t = 0; t < 4; ++t) {
        threads << QThread::create([t, &failures] {
            Config *c = Config::Instance();
            for (int i = 0; i < 20; ++i) {
                if (!c->getBool("Player", "WINDOW_FORCE_TOPMOST"))
                    failures.ref();
                c->set(QStringLiteral("THREAD_%1").arg(t), i);
                c->set("Wardmoor", QStringLiteral("FROM_%1").arg(t), i);
                if (!c->saveDb())
                    failures.ref();
            }
            c->deinit();
        });
    }
    for (QThread *t : threads)
        t->start();
    for (int i = 0; i < 20; ++i)
        CHILD_CHECK(config->saveDb());
    for (QThread *t : threads) {
        CHILD_CHECK(t->wait(60000));
        delete t;
    }
    CHILD_COMPARE(int(failures), 0);
    for (int t = 0; t < 4; ++t) {
        CHILD_COMPARE(rowValue("PlayerKestrand", QStringLiteral("THREAD_%1").arg(t)), QString("19"));
        CHILD_COMPARE(rowValue("Wardmoor", QStringLiteral("FROM_%1").arg(t)), QString("19"));
    }
    return 0;
}

ZV_CHILD_FUNCTION(badInput)
{
    LogCapture log;
    Config *config = Config::Instance();
    CHILD_COMPARE(log.count("Config file '" + fallbackIni(root()) + "' is malformed"), 1);
    CHILD_COMPARE(config->getString("K"), QString("v"));
    CHILD_COMPARE(config->getString("SERVER"), QString("db-server"));
    CHILD_COMPARE(log.count("Trying to set invalid loglevel 'VERBOSE'. {DEBUG,INFO,NOTICE,WARNING,ERR}"), 1);
    CHILD_COMPARE(Logger::instance.logLevel, 5);
    CHILD_COMPARE(config->getString("LOGLEVEL"), QString("VERBOSE"));
    CHILD_COMPARE(dbtest::rows(configDb(root()), "SELECT count(*) FROM settings WHERE trim(key) = ''"),
                  QStringList{"0"});
    CHILD_COMPARE(rowValue("PlayerKestrand", "K"), QString("v"));
    return 0;
}

ZV_CHILD_FUNCTION(refusedSave)
{
    LogCapture log;
    Config *config = Config::Instance();
    CHILD_CHECK(config->isWritable());
    CHILD_COMPARE(config->getString("PROXY_PASS"), QString("s3cret-import"));
    // The refusals name the keys, never the passwords or the proxy's credentials.
    CHILD_COMPARE(log.count("Error updating PROXY_PASS = ********, "), 1);
    CHILD_COMPARE(log.count("Error inserting WEBPROXY_PASS = ********, "), 1);
    CHILD_COMPARE(log.count("Error inserting PROXY = http://********@proxy:3128, "), 1);
    for (const char *secret : {"s3cret", "w3b-secret", "pw-in-url", "puser", "old-pass"})
        CHILD_COMPARE(log.count(secret), 0);
    // Nothing reached the table, so the import file stays for the next start.
    CHILD_COMPARE(rowValue("common", "PROXY_PASS"), QString("old-pass"));
    CHILD_CHECK(QFile::exists(root() + "/zvPlayerKestrand.conf"));
    CHILD_COMPARE(log.count("zvPlayerKestrand.conf': its settings could not be saved"), 1);
    // The fallback file still mirrors the map, for nobody else to read.
    CHILD_COMPARE(dbtest::fileMode(fallbackIni(root())), 0640u);
    CHILD_COMPARE(QSettings(fallbackIni(root()), QSettings::IniFormat).value("common/PROXY_PASS").toString(),
                  QString("s3cret-import"));
    CHILD_CHECK(!config->saveDb());
    CHILD_CHECK(!config->save());
    return 0;
}

ZV_CHILD_FUNCTION(importOnceSaved)
{
    const bool folders = childArguments().value(0) == "folders";
    LogCapture log;
    Config *config = Config::Instance();
    CHILD_COMPARE(config->getString("SERVER"), QString("imported"));
    CHILD_COMPARE(rowValue("common", "SERVER"), QString("imported"));
    CHILD_COMPARE(rowValue("PlayerKestrand", "OWN"), QString("x"));
    // In the table: the file goes, whether or not the fallback file could be written.
    CHILD_CHECK(!QFile::exists(root() + "/zvPlayerKestrand.conf"));
    CHILD_COMPARE(log.count("its settings could not be saved"), 0);
    CHILD_CHECK(config->saveDb());
    CHILD_CHECK(!config->saveFallback());
    if (folders) {
        CHILD_CHECK(QFileInfo(fallbackIni(root())).isDir());
        CHILD_CHECK(QFileInfo(root() + "/master.conf").isDir());
    } else {
        CHILD_CHECK(!QFile::exists(fallbackIni(root()))); // a box without an id
    }
    return 0;
}

ZV_CHILD_FUNCTION(toolConfig)
{
    ToolConfig *tool = ToolConfig::Instance();
    CHILD_CHECK(Config::Instance() == tool);
    CHILD_CHECK(ToolConfig::Instance() == tool);
    CHILD_COMPARE(ToolConfig::constructed, 1);
    CHILD_COMPARE(tool->getString("LOGLEVEL"), QString("NOTICE"));
    CHILD_COMPARE(Logger::instance.logLevel, 2);
    CHILD_COMPARE(tool->getInt("TOOL_DAYS"), 42); // the stored row wins over the default
    CHILD_COMPARE(tool->getString("MQTT_HOST"), QString("tool-host"));
    CHILD_COMPARE(rowValue("PlayerKestrand", "LOGLEVEL"), QString("NOTICE"));
    return 0;
}

class TestConfig : public QObject
{
    Q_OBJECT
private slots:
    void freshStart()
    {
        const QString r = freshRoot();
        const ChildResult c = runWithRoot(r, "freshStart");
        QVERIFY2(c.exitedWith(0), c.err.constData());
    }

    void reloadPrecedence()
    {
        const QString r = freshRoot();
        QVERIFY(makeConfigDb(r, {{"PlayerKestrand", "OWN_ONLY", "own"},
                                 {"PlayerKestrand", "SERVER", "own-server"},
                                 {"PlayerKestrand", "FB_VS_OWN", "own"},
                                 {"PlayerKestrand", "LOGLEVEL", "WARNING"},
                                 {"PlayerKestrand", "DOWNLOAD_LIMIT", "500"},
                                 {"PlayerKestrand", "USE_CMSPROXY_AS_WEBPROXY", "true"},
                                 {"common", "SERVER", "common-server"},
                                 {"common", "MQTT_HOST", "common-host"},
                                 {"common", "OFFLINE_PLAYER", "false"},
                                 {"common", "BOXID", "box-7"}}));
        QVERIFY(writeFile(fallbackIni(r), "[PlayerKestrand]\nFB_ONLY=fb\nFB_VS_OWN=fb\nFB_LIST=a,b, c\n"
                                          "[common]\nMQTT_HOST=fb-host\nIGNORE_SSL_ERRORS=false\n"));
        QVERIFY(writeFile(r + "/zvPlayerKestrand.conf", "[common]\nOFFLINE_PLAYER=true\nMQTT_PORT=1000\n"
                                                        "[Other]\nIGNORED=x\n[PlayerKestrand]\nCONF_VS_MASTER=conf\n"
                                                        "CONF_VS_LOCAL=conf\n"));
        QVERIFY(writeFile(r + "/zvPlayerKestrand_local.conf", "[PlayerKestrand]\nLOCAL_KEY=local\n"
                                                              "CONF_VS_LOCAL=local\nLOCAL_VS_MASTER=local\n"));
        QVERIFY(writeFile(r + "/master.conf", "TOPLEVEL=top\n[PlayerKestrand]\nCONF_VS_MASTER=master\n"
                                              "LOCAL_VS_MASTER=master\n"));
        const ChildResult c = runWithRoot(r, "precedence");
        QVERIFY2(c.exitedWith(0), c.err.constData());
    }

    void fallbackWhenTheDatabaseCannotBeOpened()
    {
        const QString r = freshRoot();
        QVERIFY(QDir().mkpath(configDb(r))); // a folder where the file should be
        QVERIFY(writeFile(fallbackIni(r), "[common]\nSERVER=fb-server\nPROXY=x, y\n"
                                          "[PlayerKestrand]\nLOGLEVEL=DEBUG\nDOWNLOAD_LIMIT=500\n"));
        QVERIFY(::chmod(QFile::encodeName(fallbackIni(r)).constData(), 0666) == 0);
        QVERIFY(writeFile(r + "/zvPlayerKestrand.conf", "[common]\nSERVER=imported\n"));
        const ChildResult c = runWithRoot(r, "fallbackMode");
        QVERIFY2(c.exitedWith(0), c.err.constData());
    }

    void defaultsWhenNothingCanBeRead()
    {
        const QString r = TestEnvironment::instance().makeDir("nodb"); // no database folder at all
        const ChildResult c = runWithRoot(r, "noStores");
        QVERIFY2(c.exitedWith(0), c.err.constData());
    }

    void corruptDatabaseIsLeftAlone()
    {
        const QString r = freshRoot();
        const QByteArray garbage = QByteArray("not a database\n").repeated(300);
        QVERIFY(writeFile(configDb(r), garbage));
        QVERIFY(writeFile(fallbackIni(r), "[PlayerKestrand]\nFB_KEY=fb\n"));
        const QByteArray fallback = readFile(fallbackIni(r));
        QVERIFY(writeFile(r + "/zvPlayerKestrand.conf", "[common]\nSERVER=imported\n"));
        const ChildResult c = runWithRoot(r, "corruptDatabase");
        QVERIFY2(c.exitedWith(0), c.err.constData());
        QCOMPARE(readFile(configDb(r)), garbage);
        QCOMPARE(readFile(fallbackIni(r)), fallback);
    }

    void readOnlyDatabase_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<bool>("currentSchema");
        QTest::newRow("current") << 3 << true;
        QTest::newRow("old") << 1 << false;
    }

    void readOnlyDatabase()
    {
        QFETCH(int, version);
        QFETCH(bool, currentSchema);
        if (::getuid() != 0)
            QSKIP("becoming the box user needs root");
        const QString r = freshRoot();
        QVERIFY(makeConfigDb(r, {{"common", "SERVER", "db-server"}, {"common", "BOXID", "box-1"}}, {version},
                             currentSchema));
        QVERIFY(::chmod(QFile::encodeName(configDb(r)).constData(), 0644) == 0);
        QVERIFY(writeFile(r + "/zvPlayerKestrand.conf", "[PlayerKestrand]\nIMPORTED=yes\n"));
        // The box user may write the folders (so it could delete the import
        // file or create fallback.ini), but not the database file.
        QVERIFY(::chmod(QFile::encodeName(TestEnvironment::instance().tempDir()).constData(), 0755) == 0);
        for (const QString &dir : {r, r + "/db"})
            QVERIFY(::chown(QFile::encodeName(dir).constData(), 1000, 1000) == 0);
        const ChildResult c = runWithRoot(r, "readOnlyDatabase", {currentSchema ? "current" : "old"});
        QVERIFY2(c.exitedWith(0), c.err.constData());
    }

    void upgradesOlderTables_data()
    {
        QTest::addColumn<QList<int>>("versions");
        QTest::addColumn<bool>("currentSchema");
        QTest::newRow("no version table") << QList<int>{} << false;
        QTest::newRow("version 0") << QList<int>{0} << false;
        QTest::newRow("version 1") << QList<int>{1} << false;
        QTest::newRow("version 2") << QList<int>{2} << false;
        QTest::newRow("version 2 that has the column") << QList<int>{2} << true;
        QTest::newRow("version 1 that has the column") << QList<int>{1} << true;
    }

    void upgradesOlderTables()
    {
        QFETCH(QList<int>, versions);
        QFETCH(bool, currentSchema);
        const QString r = freshRoot();
        QVERIFY(makeConfigDb(r, {{"common", "SERVER", "kept"}}, versions, currentSchema));
        const ChildResult c = runWithRoot(r, "upgraded");
        QVERIFY2(c.exitedWith(0), c.err.constData());
    }

    void booleanRowsCompareAfterMapping()
    {
        const QString r = freshRoot();
        QVERIFY(makeConfigDb(r, {{"PlayerKestrand", "FLAG_A", "true", 2},
                                 {"PlayerKestrand", "FLAG_B", "false", 2},
                                 {"PlayerKestrand", "PLAIN", "0", 0}}));
        const ChildResult c = runWithRoot(r, "booleanRows");
        QVERIFY2(c.exitedWith(0), c.err.constData());
    }

    void otherModulesAreReadFromTheTable()
    {
        const QString r = freshRoot();
        QVERIFY(makeConfigDb(r, {{"Player", "WINDOW_FORCE_TOPMOST", "true"},
                                 {"Wardmoor", "NUM", "12"},
                                 {"common", "SERVER", "table-server"}}));
        const ChildResult c = runWithRoot(r, "otherModules");
        QVERIFY2(c.exitedWith(0), c.err.constData());
    }

    void malformedFallbackAndUnknownLevel()
    {
        const QString r = freshRoot();
        QVERIFY(makeConfigDb(r, {{"common", "SERVER", "db-server"}, {"PlayerKestrand", "LOGLEVEL", "VERBOSE"}}));
        QVERIFY(writeFile(fallbackIni(r), "[common\nSERVER=x\n[PlayerKestrand]\nK=v\n\x01\x02=\n=zz\nnoequals\n"));
        const ChildResult c = runWithRoot(r, "badInput");
        QVERIFY2(c.exitedWith(0), c.err.constData());
    }

    void importFileStaysWhenTheTableRefusesTheSave()
    {
        const QString r = freshRoot();
        QVERIFY(makeConfigDb(r, {{"common", "BOXID", "box-1"}, {"common", "PROXY_PASS", "old-pass"}}));
        QVERIFY(dbtest::exec(configDb(r),
                             {"CREATE TRIGGER no_insert BEFORE INSERT ON settings BEGIN SELECT RAISE(ABORT, "
                              "'insert refused'); END",
                              "CREATE TRIGGER no_update BEFORE UPDATE ON settings BEGIN SELECT RAISE(ABORT, "
                              "'update refused'); END"}));
        QVERIFY(writeFile(r + "/zvPlayerKestrand.conf", "[common]\nPROXY_PASS=s3cret-import\n"
                                                        "WEBPROXY_PASS=w3b-secret\n"
                                                        "PROXY=http://puser:pw-in-url@proxy:3128\n"));
        const ChildResult c = runWithRoot(r, "refusedSave");
        QVERIFY2(c.exitedWith(0), c.err.constData());
    }

    void importFileGoesOnceInTheTable_data()
    {
        QTest::addColumn<QString>("variant");
        QTest::newRow("new box, no fallback file") << "new";
        QTest::newRow("folders where fallback.ini and master.conf should be") << "folders";
    }

    void importFileGoesOnceInTheTable()
    {
        QFETCH(QString, variant);
        const QString r = freshRoot();
        if (variant == "folders") {
            QVERIFY(makeConfigDb(r, {{"common", "BOXID", "box-3"}}));
            QVERIFY(QDir().mkpath(fallbackIni(r)));
            QVERIFY(QDir().mkpath(r + "/master.conf"));
        }
        QVERIFY(writeFile(r + "/zvPlayerKestrand.conf", "[common]\nSERVER=imported\n[PlayerKestrand]\nOWN=x\n"));
        const ChildResult c = runWithRoot(r, "importOnceSaved", {variant});
        QVERIFY2(c.exitedWith(0), c.err.constData());
    }

    void toolConfigurationAddsDefaults()
    {
        const QString r = freshRoot();
        QVERIFY(makeConfigDb(r, {{"PlayerKestrand", "TOOL_DAYS", "42"}}));
        const ChildResult c = runWithRoot(r, "toolConfig");
        QVERIFY2(c.exitedWith(0), c.err.constData());
    }

    void fallbackLinkIsNotFollowed_data()
    {
        QTest::addColumn<bool>("boxIdSet");
        QTest::newRow("new box") << false;
        // The save writes the fallback file for a box with an id.
        QTest::newRow("box with an id") << true;
    }

    void fallbackLinkIsNotFollowed()
    {
        QFETCH(bool, boxIdSet);
        const QString r = freshRoot();
        if (boxIdSet)
            QVERIFY(makeConfigDb(r, {{"common", "BOXID", "box-7"}, {"common", "PROXY_PASS", "pw"}}));
        const QString target = TestEnvironment::instance().makeDir("outside") + "/secret";
        QVERIFY(writeFile(target, "x"));
        QVERIFY(::chmod(QFile::encodeName(target).constData(), 0604) == 0);
        QVERIFY(QFile::link(target, fallbackIni(r)));
        const ChildResult c = runWithRoot(r, "start");
        QVERIFY2(c.exitedWith(0), c.err.constData());
        QCOMPARE(dbtest::fileMode(target), 0604u);
        QCOMPARE(dbtest::fileOwner(target), int(::getuid()));
        QVERIFY(QFileInfo(fallbackIni(r)).isSymLink());
        QFile written(target);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.readAll(), QByteArray("x"));
    }
};

ZV_TEST_MAIN(TestConfig)
#include "tst_config.moc"
