// The configuration's readers, key tables, log level and download limits on
// an object of its own (no store is opened), and the shared download counter.

#include "config/config.h"
#include "config/config_p.h"
#include "config/sharedrefcounter.h"

#include "tests/support/logcapture.h"
#include "tests/support/testsupport.h"

#include "core/logger.h"

#include <QMetaMethod>
#include <QSignalSpy>
#include <QThread>

// Checks how Config turns stored values into text, numbers, flags, lists and limits, and how
// SharedRefCounter announces its changes. Tests that need a Config build a fresh one on the stack,
// so values set in one case don't reach the next. A slot ending in _data fills a table, and Qt
// Test calls the slot of the same name once for each row. The Logger level is static and outlives
// a test, so logLevels sets it before and after its work. A LogCapture has to exist before the
// calls whose lines are counted.
class TestConfigValues : public QObject
{
    Q_OBJECT
private slots:
    void defaults()
    {
        Config config;
        config.loadDefaultSettings();
        QCOMPARE(config.getString(CONFIG_HTTPS), QStringLiteral("false"));
        QVERIFY(!config.getBool(CONFIG_HTTPS));
        QCOMPARE(config.getString(CONFIG_MQTT_PORT), QStringLiteral("1883"));
        QCOMPARE(config.getInt(CONFIG_MQTT_PORT), 1883);
        QCOMPARE(config.getBoxId(), QStringLiteral("init"));
        QVERIFY(config.getBool(CONFIG_IGNORE_SSL_ERRORS));
        QVERIFY(config.getBool(CONFIG_UPDATE_HOSTS_TABLE));
        QVERIFY(!config.getBool(CONFIG_OFFLINE_PLAYER));
        QCOMPARE(config.getString(CONFIG_MQTT_HOST), QStringLiteral("127.0.0.1"));
        // Without rules the result is a list holding one empty string, not an empty list, so
        // callers can't use isEmpty() to detect "no rules".
        QCOMPARE(config.getLoggingRules(), QStringList{QString()});
        // The default box id "init" itself counts as uninitialized; see boxIds.
        QVERIFY(config.isUninitialized());
        // Keys without a default stay absent.
        zvtest::LogCapture log;
        QCOMPARE(config.getInt(CONFIG_DOWNLOAD_LIMIT), -1);
        QCOMPARE(config.getString(CONFIG_BOXMODE), QString());
        QVERIFY(!config.hasDebugLogLevel());
        // The text stops at the opening quote, so it matches the line for whichever key was
        // missing. The third line comes from hasDebugLogLevel(), which also looks up a key that
        // has no default.
        QCOMPARE(log.count(QStringLiteral("Trying to get unknown setting '")), 3);
    }

    void invokablesForTheUserInterface()
    {
        // Starting at methodOffset() leaves out what QObject itself declares, and the Method type
        // leaves out signals and slots. What remains is the Q_INVOKABLE methods of Config.
        const QMetaObject &mo = Config::staticMetaObject;
        QStringList methods;
        for (int i = mo.methodOffset(); i < mo.methodCount(); ++i) {
            if (mo.method(i).methodType() == QMetaMethod::Method)
                methods << QString::fromLatin1(mo.method(i).methodSignature());
        }
        // The order is that of the declarations, so moving an invokable in the header changes this
        // result too. The extra parentheses keep the preprocessor from splitting the braced list
        // at its commas.
        QCOMPARE(methods, (QStringList{"hasDebugLogLevel()", "getString(QString)", "getString(QString,QString)",
                                       "getStringList(QString)", "getStringList(QString,QString)", "getInt(QString)",
                                       "getInt(QString,QString)", "getBool(QString)", "getBool(QString,QString)",
                                       "isUninitialized()", "getBoxId()"}));
    }

    // The key decides whether a value is masked, and the text decides how much of it. Password
    // keys are replaced whole; proxy addresses lose just the part before the '@'.
    void valuesInLogLines_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("logged");
        QTest::newRow("proxy password") << "PROXY_PASS" << "s3cret" << "********";
        // Even an empty password gives the eight stars, so the log line doesn't tell whether one
        // is set.
        QTest::newRow("web proxy password") << "WEBPROXY_PASS" << "" << "********";
        QTest::newRow("proxy without credentials") << "PROXY" << "http://proxy:3128" << "http://proxy:3128";
        QTest::newRow("proxy with credentials") << "PROXY" << "http://u:pw@proxy:3128" << "http://********@proxy:3128";
        QTest::newRow("no scheme") << "WEBPROXY" << "u:pw@proxy:3128" << "********@proxy:3128";
        // The last '@' ends the credentials. Cutting at the first one would leave "ss@proxy"
        // readable in the log.
        QTest::newRow("password with @") << "PROXY" << "http://u:p@ss@proxy" << "http://********@proxy";
        // A '/' inside the password must not end the search for the '@', or this value would be
        // logged unmasked.
        QTest::newRow("password with /") << "WEBPROXY" << "http://u:p/ss@proxy" << "http://********@proxy";
        QTest::newRow("other key") << "SERVER" << "u:pw@server" << "u:pw@server";
    }

    void valuesInLogLines()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QString, logged);
        QCOMPARE(zvconfig::loggableValue(key, value), logged);
    }

    void commonKeys()
    {
        // No defaults are loaded, so the answers come from the key names alone and not from stored
        // values.
        Config config;
        const QStringList common = {CONFIG_BOXMODE, CONFIG_BOXID, CONFIG_SERVER, CONFIG_HTTPS, CONFIG_PROXY,
                                    CONFIG_PROXY_USER, CONFIG_PROXY_PASS, CONFIG_USE_CMSPROXY_AS_WEBPROXY,
                                    CONFIG_WEBPROXY, CONFIG_WEBPROXY_USER, CONFIG_WEBPROXY_PASS,
                                    CONFIG_OFFLINE_PLAYER, CONFIG_IGNORE_SSL_ERRORS, CONFIG_UPDATE_HOSTS_TABLE,
                                    CONFIG_MQTT_ENABLE, CONFIG_MQTT_HOST, CONFIG_MQTT_PORT};
        // The key is passed as the failure message, because the line of a failed check doesn't
        // tell which pass of the loop it was.
        for (const QString &key : common)
            QVERIFY2(config.isCommonSetting(key), qPrintable(key));
        for (const QString &key : {CONFIG_LOGLEVEL, CONFIG_LOGRULES, CONFIG_DOWNLOAD_LIMIT,
                                   CONFIG_DOWNLOAD_LIMIT_SLOT, QStringLiteral("boxid"), QStringLiteral("OTHER")})
            QVERIFY2(!config.isCommonSetting(key), qPrintable(key));
    }

    // Each row gives one stored value and what the four readers make of it. The readers may
    // disagree: "abc" is 0 as a number but true as a flag, since a text is false just when it is
    // empty, "0" or "false" in either case.
    void conversions_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("number");
        QTest::addColumn<bool>("flag");
        QTest::addColumn<QStringList>("list");

        QTest::newRow("letters") << QVariant("abc") << "abc" << 0 << true << QStringList{"abc"};
        QTest::newRow("FALSE") << QVariant("FALSE") << "FALSE" << 0 << false << QStringList{"FALSE"};
        QTest::newRow("zero") << QVariant("0") << "0" << 0 << false << QStringList{"0"};
        QTest::newRow("number") << QVariant("42") << "42" << 42 << true << QStringList{"42"};
        // An empty value that is present gives the number 0, unlike an absent key, for which
        // getInt() gives -1.
        QTest::newRow("empty") << QVariant("") << "" << 0 << false << QStringList{""};
        // Lists are split at '|' and empty parts are kept, so "a||b" has three entries.
        QTest::newRow("bars") << QVariant("a||b") << "a||b" << 0 << true << QStringList{"a", "", "b"};
        QTest::newRow("boolean") << QVariant(true) << "true" << 1 << true << QStringList{"true"};
        QTest::newRow("integer") << QVariant(7) << "7" << 7 << true << QStringList{"7"};
    }

    void conversions()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, text);
        QFETCH(int, number);
        QFETCH(bool, flag);
        QFETCH(QStringList, list);
        Config config;
        config.set(QStringLiteral("K"), value);
        QCOMPARE(config.getString(QStringLiteral("K")), text);
        QCOMPARE(config.getInt(QStringLiteral("K")), number);
        QCOMPARE(config.getBool(QStringLiteral("K")), flag);
        QCOMPARE(config.getStringList(QStringLiteral("K")), list);
        // The own module by name reads the same map.
        QCOMPARE(config.getString(QStringLiteral("PlayerKestrand"), QStringLiteral("K")), text);
    }

    void absentKeys()
    {
        Config config;
        zvtest::LogCapture log;
        // An absent key yields a valid QVariant holding an empty string, so isValid() can't be
        // used to tell that a key is missing.
        QCOMPARE(config.getValue(QStringLiteral("NOPE")), QVariant(QStringLiteral("")));
        QCOMPARE(config.getInt(QStringLiteral("NOPE")), -1);
        QVERIFY(!config.getBool(QStringLiteral("NOPE")));
        QCOMPARE(config.getStringList(QStringLiteral("NOPE")), QStringList{QString()});
        // With a module name the absent key gives 0, while the one-argument reader above gives -1.
        // Callers that treat -1 as "not set" depend on which one they use.
        QCOMPARE(config.getInt(QStringLiteral("PlayerKestrand"), QStringLiteral("NOPE")), 0);
        // Each of the five reads logs its own line; repeated misses of the same key are not
        // merged.
        QCOMPARE(log.count(QStringLiteral("Trying to get unknown setting 'NOPE'")), 5);
    }

    // The two placeholder words are matched with their exact case, so "Init" and "SYSTEM" pass as
    // real ids.
    void boxIds_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("uninitialized");
        QTest::newRow("init") << "init" << true;
        QTest::newRow("system") << "system" << true;
        QTest::newRow("empty") << "" << true;
        QTest::newRow("Init") << "Init" << false;
        QTest::newRow("SYSTEM") << "SYSTEM" << false;
        QTest::newRow("real") << "box-1" << false;
    }

    void boxIds()
    {
        QFETCH(QString, id);
        QFETCH(bool, uninitialized);
        Config config;
        config.set(CONFIG_BOXID, id);
        QCOMPARE(config.isUninitialized(), uninitialized);
    }

    void logLevels_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<int>("level");
        QTest::newRow("debug in lower case") << "debug" << true << 4;
        QTest::newRow("INFO") << "INFO" << true << 3;
        QTest::newRow("Notice") << "Notice" << true << 2;
        QTest::newRow("WARNING") << "WARNING" << true << 1;
        QTest::newRow("error") << "error" << true << 0;
        QTest::newRow("ERR") << "ERR" << false << 5;
        QTest::newRow("empty") << "" << false << 5;
    }

    void logLevels()
    {
        QFETCH(QString, word);
        QFETCH(bool, accepted);
        QFETCH(int, level);
        // No accepted word maps to 5, so a level still at 5 afterwards shows that a rejected word
        // changed nothing.
        Logger::setLogLevel(5);
        Config config;
        config.set(CONFIG_LOGLEVEL, QStringLiteral("before"));
        zvtest::LogCapture log;
        QCOMPARE(config.setLogLevel(word), accepted);
        QCOMPARE(Logger::instance.logLevel, level);
        // An accepted word is stored as it was written: "debug" stays in lower case. A rejected
        // one leaves the earlier value in place.
        QCOMPARE(config.getString(CONFIG_LOGLEVEL), accepted ? word : QStringLiteral("before"));
        QCOMPARE(config.hasDebugLogLevel(), accepted && level == 4);
        if (!accepted)
            QCOMPARE(log.count(QStringLiteral("Trying to set invalid loglevel '%1'. {DEBUG,INFO,NOTICE,WARNING,ERR}")
                                   .arg(word)),
                     1);
        Logger::setLogLevel(5);
    }

    void moduleWritesWaitForTheSave()
    {
        Config config;
        config.set(QStringLiteral("Wardmoor"), QStringLiteral("K"), 1);
        zvtest::LogCapture log;
        // A write for another module does not go into the map that the one-key readers use, so K
        // is still unknown here.
        QCOMPARE(config.getValue(QStringLiteral("K")), QVariant(QStringLiteral("")));
        QCOMPARE(log.count(QStringLiteral("Trying to get unknown setting 'K'")), 1);
    }

    // A slot is written as "limit start end", and slots are separated by ';'. A slot that covers
    // the time takes precedence over the global limit, and -1 means that neither applies.
    void downloadLimits_data()
    {
        QTest::addColumn<QVariant>("global");
        QTest::addColumn<QVariant>("slotText");
        QTest::addColumn<QString>("time");
        QTest::addColumn<int>("expected");

        // An invalid QVariant stands for a key that is not set at all; downloadLimits() then skips
        // the call to set().
        const QVariant none;
        QTest::newRow("nothing set") << none << none << "12:00" << -1;
        QTest::newRow("global only") << QVariant("500") << none << "12:00" << 500;
        // Text that isn't a number becomes 0, which differs from the -1 of a missing limit.
        QTest::newRow("not a number") << QVariant("fast") << none << "12:00" << 0;
        // The start lies after the end, so the slot runs over midnight. Both end minutes belong to
        // it: 22:00 and 06:00 give 100, while 21:59 and 06:01 fall back to 500.
        const QVariant night("100 22:00 06:00");
        QTest::newRow("night 21:59") << QVariant("500") << night << "21:59" << 500;
        QTest::newRow("night 22:00") << QVariant("500") << night << "22:00" << 100;
        QTest::newRow("night midnight") << QVariant("500") << night << "00:00" << 100;
        QTest::newRow("night 06:00") << QVariant("500") << night << "06:00" << 100;
        QTest::newRow("night 06:01") << QVariant("500") << night << "06:01" << 500;
        QTest::newRow("one minute") << none << QVariant("200 8:30 8:30") << "08:30" << 200;
        QTest::newRow("one minute after") << none << QVariant("200 8:30 8:30") << "08:31" << -1;
        const QVariant overlap("100 8:00 12:00;200 10:00 11:00");
        // At 10:30 both slots apply and the later one in the text gives 200; at 11:30 the second
        // has ended and the first gives 100.
        QTest::newRow("overlap, last wins") << none << overlap << "10:30" << 200;
        QTest::newRow("overlap, first only") << none << overlap << "11:30" << 100;
        // "abc", the empty part and the blank part are dropped one by one, without losing the slot
        // between them.
        QTest::newRow("bad parts skipped") << none << QVariant("abc;;300 1:00 2:00; ") << "01:30" << 300;
        QTest::newRow("negative limit") << QVariant("500") << QVariant(" -5 0:00 23:59 ") << "12:00" << -5;
        // No time of day falls into this slot, so the global 500 applies.
        QTest::newRow("hours out of range") << QVariant("500") << QVariant("9 25:00 25:70") << "23:59" << 500;
    }

    void downloadLimits()
    {
        QFETCH(QVariant, global);
        QFETCH(QVariant, slotText);
        QFETCH(QString, time);
        QFETCH(int, expected);
        Config config;
        QCOMPARE(config.getDownloadLimit(), -1);
        if (global.isValid())
            config.set(CONFIG_DOWNLOAD_LIMIT, global);
        if (slotText.isValid())
            config.set(CONFIG_DOWNLOAD_LIMIT_SLOT, slotText);
        // The limits are worked out from the two keys here, so both have to be set first.
        config.loadDownloadLimits();
        QCOMPARE(config.getDownloadLimit(QTime::fromString(time, QStringLiteral("hh:mm"))), expected);
    }

    void slotSpanningMidnight()
    {
        // Times are minutes of the day: 22:00 is 1320 and 06:00 is 360. As 1320 is greater than
        // 360, a plain start <= t <= end test would match nothing.
        const DownloadLimit slot(22 * 60, 6 * 60, 100);
        QVERIFY(slot.isValidAt(22 * 60));
        QVERIFY(slot.isValidAt(0));
        QVERIFY(slot.isValidAt(6 * 60));
        QVERIFY(!slot.isValidAt(6 * 60 + 1));
        QVERIFY(!slot.isValidAt(21 * 60 + 59));
        // Minutes 0 to 1439 cover the whole day, so isNowValid() holds whenever the test happens
        // to run.
        const DownloadLimit allDay(0, 23 * 60 + 59, 1);
        QVERIFY(allDay.isNowValid());
    }

    void sharedCounter()
    {
        SharedRefCounter counter;
        // The spy is connected before the first change, as it records just the signals sent after
        // its creation.
        QSignalSpy spy(&counter, &SharedRefCounter::concurrentDownloadsChanged);
        counter.addReference();
        counter.addReference();
        counter.release();
        QCOMPARE(counter.count(), 1);
        QCOMPARE(spy.count(), 3);
        QCOMPARE(spy.at(0).at(0).toInt(), 1);
        QCOMPARE(spy.at(1).at(0).toInt(), 2);
        QCOMPARE(spy.at(2).at(0).toInt(), 1);
        counter.release();
        counter.release();
        // The count is not held at zero: from 1, two releases lead to -1.
        QCOMPARE(counter.count(), -1);
    }

    void sharedCounterAcrossThreads()
    {
        SharedRefCounter counter;
        QList<int> seen;
        QMutex m;
        // A direct connection runs the lambda on the thread that changed the counter, hence the
        // mutex around the list. A queued one would need an event loop on this thread, which is
        // blocked in wait() below, and the list would stay empty.
        connect(&counter, &SharedRefCounter::concurrentDownloadsChanged, &counter,
                [&](int value) {
                    QMutexLocker lock(&m);
                    seen << value;
                },
                Qt::DirectConnection);
        QList<QThread *> threads;
        for (int i = 0; i < 4; ++i)
            threads << QThread::create([&counter] {
                for (int n = 0; n < 250; ++n)
                    counter.addReference();
            });
        for (QThread *t : threads)
            t->start();
        for (QThread *t : threads) {
            // All threads must have ended before the count and the list are read without the lock.
            QVERIFY(t->wait(30000));
            delete t;
        }
        QCOMPARE(counter.count(), 1000);
        // Each change announced the value it produced: 1 to 1000, once each.
        std::sort(seen.begin(), seen.end());
        // Arrival order differs from run to run, so the values are sorted first. The size is
        // checked before the loop so that at(i) stays within the list.
        QCOMPARE(seen.size(), 1000);
        for (int i = 0; i < 1000; ++i)
            QCOMPARE(seen.at(i), i + 1);
    }
};

ZV_TEST_MAIN(TestConfigValues)
#include "tst_configvalues.moc"
