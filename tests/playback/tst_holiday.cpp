// The holiday calendar: the rule around an entry, reading the list, and
// when the cached answer for now is recomputed.

#include "playback/holidayhelper.h"
#include "tests/playback/playbacktestutil.h"

#include <QThread>

namespace {
QByteArray entries(const QStringList &list)
{
    QByteArray json = "[";
    for (int i = 0; i < list.size(); ++i)
        json += (i ? "," : "") + ("\"" + list.at(i).toUtf8() + "\"");
    return json + "]";
}

QString stamp(const QDateTime &t) { return t.toString("dd.MM.yyyy HH:mm:ss"); }

// Waits until `test` holds, for at most `ms`.
template<typename F>
bool waitFor(F test, int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (!test()) {
        if (timer.elapsed() > ms)
            return false;
        QThread::msleep(20);
    }
    return true;
}
} // namespace

// Runs a few seconds before local midnight (the parent picks the time zone):
// a holiday of today must end at midnight although MAX_WAIT_TIME is an hour.
ZV_CHILD_FUNCTION(midnight)
{
    const QDateTime now = QDateTime::currentDateTime();
    if (now.time() < QTime(23, 59, 0) || now.time() > QTime(23, 59, 59))
        return 99;
    pbtest::touch(pbtest::holidaysFile(), entries({now.date().toString("dd.MM.yyyy") + " 00:00:00"}));
    HolidayHelper helper;
    if (!helper.isHolidayNow())
        return 2;
    const QDate today = now.date();
    if (!waitFor([&] { return QDate::currentDate() != today; }, 15000))
        return 3;
    QThread::msleep(100);
    return helper.isHolidayNow() ? 4 : 0;
}

// The calendar in Berlin (the parent fixes TZ): moments given in UTC are
// judged by their local day, an entry inside the spring-forward gap starts
// when the clock jumps, and a holiday in force is not rechecked at once.
ZV_CHILD_FUNCTION(berlinCalendar)
{
    MAX_WAIT_TIME = 3000;
    const QDateTime now = QDateTime::currentDateTime();
    if (now.time() > QTime(23, 59, 0))
        return 99;
    const QString today = now.date().toString("dd.MM.yyyy");
    const QString nextWeek = now.date().addDays(7).toString("dd.MM.yyyy");
    pbtest::touch(pbtest::holidaysFile(), entries({"24.12.2027 14:00:00", "28.03.2027 02:30:00"}));
    const HolidayHelper calendar;
    const struct
    {
        QDateTime moment;
        bool holiday;
        const char *what;
    } cases[] = {
        // Berlin is UTC+1 in December.
        {QDateTime(QDate(2027, 12, 24), QTime(12, 59, 59, 999), Qt::UTC), false, "13:59:59.999 local"},
        {QDateTime(QDate(2027, 12, 24), QTime(13, 0), Qt::UTC), true, "14:00 local"},
        {QDateTime(QDate(2027, 12, 24), QTime(22, 59, 59, 999), Qt::UTC), true, "last millisecond local"},
        {QDateTime(QDate(2027, 12, 24), QTime(23, 0), Qt::UTC), false, "25th local"},
        {QDateTime(QDate(2027, 12, 24), QTime(12, 0), Qt::OffsetFromUTC, -3 * 3600), true, "noon at UTC-3 is 16:00 local"},
        // The clock goes from 02:00 to 03:00 on 28 March 2027.
        {QDateTime(QDate(2027, 3, 28), QTime(1, 59, 59, 999)), false, "before the gap"},
        {QDateTime(QDate(2027, 3, 28), QTime(3, 0)), true, "when the clock jumps"},
        {QDateTime(QDate(2027, 3, 28), QTime(1, 0), Qt::UTC), true, "03:00 local given in UTC"},
    };
    int failures = 0;
    for (const auto &c : cases) {
        if (calendar.isHoliday(c.moment) != c.holiday) {
            fprintf(stderr, "isHoliday wrong: %s\n", c.what);
            ++failures;
        }
    }

    // Today is a holiday since midnight and the next entry is a week away:
    // the answer stands until the cap, although today's entry lies behind us.
    pbtest::touch(pbtest::holidaysFile(), entries({today + " 00:00:00", nextWeek + " 00:00:00"}));
    HolidayHelper helper;
    if (!helper.isHolidayNow())
        return 100 + failures;
    pbtest::touch(pbtest::holidaysFile(), entries({}));
    if (!helper.isHolidayNow())
        return 200 + failures;
    if (!waitFor([&] { return !helper.isHolidayNow(); }, 8000))
        return 300 + failures;
    return failures;
}

class TestHoliday : public QObject
{
    Q_OBJECT
private slots:
    void init() { MAX_WAIT_TIME = 3600000; }

    void aroundAnEntry_data()
    {
        QTest::addColumn<QDateTime>("moment");
        QTest::addColumn<bool>("holiday");
        const QDate eve(2031, 12, 24);
        QTest::newRow("just before") << QDateTime(eve, QTime(13, 59, 59, 999)) << false;
        QTest::newRow("start") << QDateTime(eve, QTime(14, 0)) << true;
        QTest::newRow("last millisecond") << QDateTime(eve, QTime(23, 59, 59, 999)) << true;
        QTest::newRow("next day") << QDateTime(eve.addDays(1), QTime(0, 0)) << false;
        QTest::newRow("other year") << QDateTime(QDate(2030, 12, 24), QTime(15, 0)) << false;
    }
    void aroundAnEntry()
    {
        QFETCH(QDateTime, moment);
        QFETCH(bool, holiday);
        QVERIFY(pbtest::touch(pbtest::holidaysFile(), entries({"bad entry", "24.12.2031 14:00:00"})));
        // Never loaded: asking for a moment reads the list first.
        const HolidayHelper helper;
        QCOMPARE(helper.isHoliday(moment), holiday);
    }

    void badFiles()
    {
        QVERIFY(pbtest::touch(pbtest::holidaysFile(), "[1, 2, 3]"));
        HolidayHelper numbers;
        QVERIFY(!numbers.isHolidayNow());
        QVERIFY(!numbers.isHoliday(QDateTime(QDate(2031, 1, 1), QTime(0, 0))));

        QVERIFY(pbtest::touch(pbtest::holidaysFile(), "{\"a\": 1}"));
        QTest::ignoreMessage(QtWarningMsg, "Holiday list has unexpected format");
        HolidayHelper object;
        QVERIFY(!object.isHolidayNow());

        QVERIFY(QFile::remove(pbtest::holidaysFile()));
        QTest::ignoreMessage(QtWarningMsg, "Could not open holiday list");
        QTest::ignoreMessage(QtWarningMsg, "Holiday list has unexpected format");
        HolidayHelper missing;
        QVERIFY(!missing.isHolidayNow());
        // Cached: no second read, so no second pair of warnings.
        QVERIFY(!missing.isHolidayNow());
    }

    void cachedUntilTheIntervalEnds()
    {
        const QDateTime now = QDateTime::currentDateTime();
        if (now.time() > QTime(23, 59, 0))
            QSKIP("too close to midnight");
        MAX_WAIT_TIME = 1500;
        QVERIFY(pbtest::touch(pbtest::holidaysFile(), entries({})));
        HolidayHelper helper;
        QVERIFY(!helper.isHolidayNow());
        // The list changes; the answer stands until the interval has run out.
        QVERIFY(pbtest::touch(pbtest::holidaysFile(), entries({stamp(QDateTime(now.date(), QTime(0, 0)))})));
        QVERIFY(!helper.isHolidayNow());
        QVERIFY(waitFor([&] { return helper.isHolidayNow(); }, 8000));
    }

    void nextEntryOfTodayShortensTheWait()
    {
        const QDateTime now = QDateTime::currentDateTime();
        if (now.time() > QTime(23, 59, 0))
            QSKIP("too close to midnight");
        const QDateTime soon = now.addSecs(3);
        // A later entry listed first sets the interval, capped by the hour.
        QVERIFY(pbtest::touch(pbtest::holidaysFile(),
                              entries({stamp(soon), stamp(now.addDays(7))})));
        HolidayHelper helper;
        QVERIFY(!helper.isHolidayNow());
        QVERIFY(waitFor([&] { return helper.isHolidayNow(); }, 8000));
    }

    void berlinCalendar()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("TZ", "Europe/Berlin");
        env.insert("ZV_DATA_ROOT", zvtest::TestEnvironment::instance().makeDir("berlin"));
        const zvtest::ChildResult r = zvtest::runChildFunction("berlinCalendar", env);
        if (r.exitedWith(99))
            QSKIP("too close to midnight");
        QVERIFY2(r.exitedWith(0), qPrintable(QString("exit %1: %2").arg(r.exitCode).arg(QString(r.err))));
    }

    void endsAtLocalMidnight()
    {
        // A fixed-offset zone in which local midnight is a few seconds away.
        const QDateTime utc = QDateTime::currentDateTimeUtc();
        const int target = 24 * 3600 - 6;
        int offset = (target - utc.time().msecsSinceStartOfDay() / 1000) % (24 * 3600);
        if (offset > 12 * 3600)
            offset -= 24 * 3600;
        const int a = qAbs(offset);
        // POSIX zones count west of Greenwich as positive.
        const QString tz = QStringLiteral("ZZZ%1%2:%3:%4")
                               .arg(offset > 0 ? '-' : '+')
                               .arg(a / 3600, 2, 10, QChar('0'))
                               .arg(a / 60 % 60, 2, 10, QChar('0'))
                               .arg(a % 60, 2, 10, QChar('0'));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("TZ", tz);
        env.insert("ZV_DATA_ROOT", zvtest::TestEnvironment::instance().makeDir("midnight"));
        const zvtest::ChildResult r = zvtest::runChildFunction("midnight", env);
        if (r.exitedWith(99))
            QSKIP("the child started too late for its midnight");
        QVERIFY2(r.exitedWith(0), qPrintable(QString("exit %1 with TZ %2: %3").arg(r.exitCode).arg(tz, QString(r.err))));
    }
};

ZV_TEST_MAIN(TestHoliday)
#include "tst_holiday.moc"
