// MiscCommon: safe restart and stop of a tool against the stand-in supervisor
// with the init-system fallback, killing a running instance of this tool, and
// the text, number and time helpers.

#include "system/misccommon.h"
#include "tests/support/mocks.h"
#include "tests/support/testsupport.h"

#include <QTimeZone>

#include <csignal>
#include <sys/wait.h>

using namespace zvtest;

ZV_CHILD_FUNCTION(withoutBus)
{
    if (!mountServiceFolders())
        return 3;
    if (!MiscCommon::killExistingToolInstance())
        return 4;
    // Straight to the init system.
    if (!MiscCommon::safeToolRestart(QStringLiteral("zvPlayer")) || !MiscCommon::safeToolStop(QStringLiteral("zvPlayer")))
        return 5;
    return 0;
}

class TestMiscCommon : public QObject
{
    Q_OBJECT

    WardmoorMock m_wardmoor;

private slots:
    void initTestCase()
    {
        ZV_REQUIRE_SYSTEM_BUS();
        QVERIFY(mountServiceFolders());
        QVERIFY(m_wardmoor.start());
    }

    void init()
    {
        QVERIFY(SystemctlStub::install({QStringLiteral("zvPlayer.service")}));
        SystemctlStub::clearCalls();
        m_wardmoor.clearCalls();
        for (const char *m : {"stopToolSync", "restartToolSync", "inhibitCheckingSync"})
            m_wardmoor.setAnswer(QLatin1String(m), QStringLiteral("true"));
        if (!m_wardmoor.isRunning())
            QVERIFY(m_wardmoor.start());
    }

    void restartBySupervisor()
    {
        QVERIFY(MiscCommon::safeToolRestart(QStringLiteral("zvPlayer")));
        QCOMPARE(m_wardmoor.callLines(), (QStringList{QStringLiteral("restartToolSync zvPlayer"),
                                                      QStringLiteral("inhibitCheckingSync zvPlayer false")}));
        QVERIFY(SystemctlStub::callLines().isEmpty());
    }

    void restartFallsBackToTheInitSystem_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::newRow("false") << QStringLiteral("false");
        QTest::newRow("error reply") << QStringLiteral("error");
        QTest::newRow("no answer") << QStringLiteral("hang");
    }
    void restartFallsBackToTheInitSystem()
    {
        QFETCH(QString, answer);
        m_wardmoor.setAnswer(QStringLiteral("restartToolSync"), answer);
        // Not running: the init system starts it.
        QVERIFY(MiscCommon::safeToolRestart(QStringLiteral("zvPlayer")));
        QCOMPARE(m_wardmoor.callLines(), QStringList{QStringLiteral("restartToolSync zvPlayer")});
        QCOMPARE(SystemctlStub::callLines(),
                 (QStringList{QStringLiteral("is-active zvPlayer"), QStringLiteral("start zvPlayer")}));
    }

    void restartOfTheSupervisorGoesToTheInitSystem()
    {
        SystemctlStub::setActive({QStringLiteral("zvWardmoor")});
        QVERIFY(MiscCommon::safeToolRestart(QStringLiteral("zvWardmoor")));
        QVERIFY(m_wardmoor.calls().isEmpty());
        QCOMPARE(SystemctlStub::callLines(),
                 (QStringList{QStringLiteral("is-active zvWardmoor"), QStringLiteral("restart zvWardmoor")}));
    }

    void stopBySupervisor()
    {
        QVERIFY(MiscCommon::safeToolStop(QStringLiteral("zvPlayer")));
        QCOMPARE(m_wardmoor.callLines(), (QStringList{QStringLiteral("inhibitCheckingSync zvPlayer true"),
                                                      QStringLiteral("stopToolSync zvPlayer")}));
        QVERIFY(SystemctlStub::callLines().isEmpty());
    }

    void stopWhenTheInhibitIsRefused_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::newRow("false") << QStringLiteral("false");
        QTest::newRow("error reply") << QStringLiteral("error");
        QTest::newRow("text") << QStringLiteral("text");
    }
    void stopWhenTheInhibitIsRefused()
    {
        QFETCH(QString, answer);
        m_wardmoor.setAnswer(QStringLiteral("inhibitCheckingSync"), answer);
        QVERIFY(MiscCommon::safeToolStop(QStringLiteral("zvPlayer")));
        QCOMPARE(m_wardmoor.callLines(), (QStringList{QStringLiteral("inhibitCheckingSync zvPlayer true"),
                                                      QStringLiteral("inhibitCheckingSync zvPlayer false")}));
        QCOMPARE(SystemctlStub::callLines(), QStringList{QStringLiteral("stop zvPlayer")});
    }

    void stopWhenTheSupervisorCannotStop_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::newRow("false") << QStringLiteral("false");
        QTest::newRow("no answer") << QStringLiteral("hang");
    }
    void stopWhenTheSupervisorCannotStop()
    {
        QFETCH(QString, answer);
        m_wardmoor.setAnswer(QStringLiteral("stopToolSync"), answer);
        SystemctlStub::setFailing({QStringLiteral("stop")});
        QVERIFY(!MiscCommon::safeToolStop(QStringLiteral("zvPlayer")));
        // The suspension stays: no inhibit with false.
        QCOMPARE(m_wardmoor.callLines(), (QStringList{QStringLiteral("inhibitCheckingSync zvPlayer true"),
                                                      QStringLiteral("stopToolSync zvPlayer")}));
        QCOMPARE(SystemctlStub::callLines(), QStringList{QStringLiteral("stop zvPlayer")});
    }

    void withoutSupervisor()
    {
        m_wardmoor.stop();
        QVERIFY(MiscCommon::safeToolStop(QStringLiteral("zvPlayer")));
        QCOMPARE(SystemctlStub::callLines(), QStringList{QStringLiteral("stop zvPlayer")});
        QVERIFY(m_wardmoor.start());
    }

    void withoutBus()
    {
        const ChildResult r = runChildFunction(QStringLiteral("withoutBus"), environmentWithoutBus());
        QVERIFY2(r.exitedWith(0), r.err.constData());
        QVERIFY(m_wardmoor.calls().isEmpty());
        QCOMPARE(SystemctlStub::callLines(), (QStringList{QStringLiteral("is-active zvPlayer"),
                                                          QStringLiteral("start zvPlayer"),
                                                          QStringLiteral("stop zvPlayer")}));
    }

    void killExistingToolInstance()
    {
        // Nobody holds the name: nothing to kill.
        QVERIFY(MiscCommon::killExistingToolInstance());
        ServiceProcess other;
        QVERIFY(other.start({QStringLiteral("com.zorvane.tools.zvPlayerKestrand")}));
        QVERIFY(MiscCommon::killExistingToolInstance());
        int status = 0;
        pid_t reaped = 0;
        for (int i = 0; i < 500 && reaped == 0; ++i) {
            reaped = ::waitpid(pid_t(other.pid()), &status, WNOHANG);
            if (reaped == 0)
                QThread::msleep(10);
        }
        QCOMPARE(qint64(reaped), other.pid());
        QVERIFY(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    }

    void spotFileId_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("id");
        QTest::newRow("versioned") << QStringLiteral("_123_v.4_clip.mp4") << 123;
        QTest::newRow("underscored") << QStringLiteral("_123_clip.mp4") << 123;
        QTest::newRow("id and version") << QStringLiteral("123_4_clip.mp4") << 123;
        QTest::newRow("not at start") << QStringLiteral("clip_123_4.mp4") << 0;
        QTest::newRow("digits only") << QStringLiteral("123.mp4") << 0;
        QTest::newRow("too large") << QStringLiteral("_99999999999_x") << -1;
        QTest::newRow("above int") << QStringLiteral("_3000000000_x") << int(3000000000u);
        QTest::newRow("largest") << QStringLiteral("_4294967295_") << -1;
        QTest::newRow("first too large") << QStringLiteral("_4294967296_") << -1;
        QTest::newRow("non-ASCII digits") << QStringLiteral("_\u0663_x") << 0;
        QTest::newRow("empty") << QString() << 0;
    }
    void spotFileId()
    {
        QFETCH(QString, name);
        QFETCH(int, id);
        QCOMPARE(MiscCommon::getSpotFileIdFromFileName(name), id);
    }

    void heartbeatEventType()
    {
        QCOMPARE(MiscCommon::getHeartbeatEventType(), 1100);
    }

    void safeHostname_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("safe");
        QTest::newRow("dots and underscores") << QStringLiteral("My_Box.01") << QStringLiteral("mybox01");
        QTest::newRow("umlaut") << QStringLiteral("\u00dcbung-3") << QStringLiteral("bung-3");
        QTest::newRow("long") << QString(300, QLatin1Char('A')) << QString(127, QLatin1Char('a'));
        QTest::newRow("blanks") << QStringLiteral(" a b ") << QStringLiteral("ab");
        QTest::newRow("NUL") << QStringLiteral("ab") + QChar(0) + QStringLiteral("cd") << QStringLiteral("ab");
        QTest::newRow("empty") << QString() << QString();
    }
    void safeHostname()
    {
        QFETCH(QString, name);
        QFETCH(QString, safe);
        QCOMPARE(MiscCommon::safeHostnameString(name), safe);
    }

    void isNumeric_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("numeric");
        QTest::newRow("empty") << QByteArray("") << true;
        QTest::newRow("leading zero") << QByteArray("0123") << true;
        QTest::newRow("letter") << QByteArray("12a") << false;
        QTest::newRow("minus") << QByteArray("-1") << false;
        QTest::newRow("blank") << QByteArray("1 2") << false;
    }
    void isNumeric()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, numeric);
        QCOMPARE(MiscCommon::isNumeric(text.constData()), numeric);
    }

    void utf8OrLatin1_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("UTF-8") << QByteArray("H\xc3\xa9") << QStringLiteral("H\u00e9");
        QTest::newRow("Latin-1") << QByteArray("H\xe9!") << QStringLiteral("H\u00e9!");
        QTest::newRow("cut off") << QByteArray("H\xe9") << QStringLiteral("H");
        QTest::newRow("Latin-1 to NUL") << QByteArray("A\xe9\x00" "B", 4) << QStringLiteral("A\u00e9");
        QTest::newRow("BOM") << QByteArray("\xef\xbb\xbfX") << QStringLiteral("X");
    }
    void utf8OrLatin1()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(MiscCommon::Utf8FromUtf8OrLatin1(bytes), text);
    }

    void integerEncodings_data()
    {
        QTest::addColumn<quint64>("value");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("base64");
        QTest::addColumn<QByteArray>("hex");
        QTest::newRow("0") << quint64(0) << QByteArray() << QByteArray() << QByteArray();
        QTest::newRow("1") << quint64(1) << QByteArray("\x01") << QByteArray("AQ==") << QByteArray("01");
        QTest::newRow("256") << quint64(256) << QByteArray("\x01\x00", 2) << QByteArray("AQA=") << QByteArray("0100");
        QTest::newRow("258") << quint64(258) << QByteArray("\x01\x02") << QByteArray("AQI=") << QByteArray("0102");
        QTest::newRow("max") << std::numeric_limits<quint64>::max() << QByteArray(8, '\xff')
                             << QByteArray("//////////8=") << QByteArray("ffffffffffffffff");
    }
    void integerEncodings()
    {
        QFETCH(quint64, value);
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, base64);
        QFETCH(QByteArray, hex);
        QCOMPARE(MiscCommon::integerToByteArray(value), bytes);
        QCOMPARE(MiscCommon::integerToBase64(value), base64);
        QCOMPARE(MiscCommon::integerToHex(value), hex);
    }

    void timezones()
    {
        const QHash<QString, QStringList> zones = MiscCommon::getAvailableTimezones();
        QVERIFY(!zones.contains(QStringLiteral("UTC")));
        QVERIFY(zones.value(QStringLiteral("Europe")).contains(QStringLiteral("Vienna")));
        QVERIFY(zones.value(QStringLiteral("America")).contains(QStringLiteral("Argentina/Buenos_Aires")));
        // Every id with a slash is in its region, once.
        int count = 0;
        for (const QByteArray &id : QTimeZone::availableTimeZoneIds())
            count += id.contains('/') ? 1 : 0;
        int listed = 0;
        for (const QStringList &cities : zones)
            listed += cities.size();
        QCOMPARE(listed, count);
        QCOMPARE(MiscCommon::getSystemTimezone(), QString::fromUtf8(QTimeZone::systemTimeZoneId()));
    }

    void offsetFromUtc()
    {
        const QDateTime utc(QDate(2024, 7, 1), QTime(12, 30), Qt::UTC);
        const QDateTime fromUtc = MiscCommon::getOffsetFromUtcTime(utc);
        // Qt keeps an offset of 0 as UTC.
        QCOMPARE(fromUtc.offsetFromUtc(), 0);
        QCOMPARE(fromUtc.time(), QTime(12, 30));
        QCOMPARE(fromUtc.toMSecsSinceEpoch(), utc.toMSecsSinceEpoch());
        const QDateTime vienna(QDate(2024, 7, 1), QTime(12, 30), QTimeZone("Europe/Vienna"));
        const QDateTime fromVienna = MiscCommon::getOffsetFromUtcTime(vienna);
        QCOMPARE(fromVienna.timeSpec(), Qt::OffsetFromUTC);
        QCOMPARE(fromVienna.offsetFromUtc(), 7200);
        QCOMPARE(fromVienna.time(), QTime(12, 30));
        QCOMPARE(fromVienna.toMSecsSinceEpoch(), vienna.toMSecsSinceEpoch());
    }
};

ZV_TEST_MAIN(TestMiscCommon)
#include "tst_misccommon.moc"
