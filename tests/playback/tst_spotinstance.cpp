// Spot instances: reading from XML and JSON, the JSON form, validity and
// the derived values.

#include "playback/spotinstance.h"
#include "tests/playback/playbacktestutil.h"

#include <QDir>
#include <QJsonDocument>

#include <sys/time.h>

using namespace zv::psdata;

namespace {
// Builds a spot from the default XML with some attributes replaced, so each test states just the
// values it depends on. The overrides map attribute names to texts, content is the media file
// name, and children is raw XML for tag lists placed inside the element.
SpotInstance spot(const QMap<QString, QString> &overrides = {}, const QString &content = QStringLiteral("clip.mp4"),
                  const QString &children = QString())
{
    // The three numbers arrive as blockInstanceId, blockId and programSchemaId, in that order.
    // readsEveryAttribute() checks this, and equality() relies on the first one being 1.
    return SpotInstance::fromXml(pbtest::element(pbtest::spotXml(overrides, content, children)), 1, 2, 3);
}

// The next date after today that falls on `weekday` (1 Monday .. 7 Sunday), a year ahead.
QDate nextYearsWeekday(int weekday)
{
    // addYears() turns 29 February into the 28th when the target year has no leap day, so the
    // start is a real date. From there the loop needs at most six steps.
    QDate d = QDate::currentDate().addYears(1);
    while (d.dayOfWeek() != weekday)
        d = d.addDays(1);
    return d;
}

// berlinRules() returns a value, so it can't use QVERIFY, which leaves its function with a bare
// return. check() counts failures here instead and lets the remaining checks run.
int failures = 0;
void check(bool ok, const char *what)
{
    if (!ok) {
        fprintf(stderr, "check failed: %s\n", what);
        ++failures;
    }
}
} // namespace

// Holidays and daylight-saving time, in a fresh process with TZ=Europe/Berlin
// (the holiday list is read on first use, once per process).
ZV_CHILD_FUNCTION(berlinRules)
{
    // The day before, 23 December 2027, is a Thursday. One list entry thus gives a listed and an
    // unlisted working day side by side.
    const QDate holiday(2027, 12, 24); // a Friday
    // The list must be on disk before the first isValidByDateTime() call below, because that call
    // reads it and later questions about a given moment reuse what was read.
    pbtest::touch(pbtest::holidaysFile(), "[\"24.12.2027 00:00:00\"]");
    // 127 is 1+2+4+...+64, the seven weekday bits without the holiday bit. 128 is the holiday bit
    // alone. On a listed day only the holiday bit counts: Friday 24 December fails with 127
    // although the Friday bit is set, and passes with 128.
    const SpotInstance weekdaysOnly = spot({{"validWeekdays", "127"}});
    const SpotInstance holidaysOnly = spot({{"validWeekdays", "128"}});
    check(!weekdaysOnly.isValidByDateTime(QDateTime(holiday, QTime(12, 0))), "127 on a holiday");
    check(weekdaysOnly.isValidByDateTime(QDateTime(holiday.addDays(-1), QTime(12, 0))), "127 on a Thursday");
    check(holidaysOnly.isValidByDateTime(QDateTime(holiday, QTime(12, 0))), "128 on a holiday");
    check(!holidaysOnly.isValidByDateTime(QDateTime(holiday.addDays(-1), QTime(12, 0))), "128 on a Thursday");
    // A moment given in UTC is judged by its local day: 23:30 UTC on the 23rd is the 24th in Berlin.
    check(holidaysOnly.isValidByDateTime(QDateTime(holiday.addDays(-1), QTime(23, 30), Qt::UTC)), "UTC moment");

    // Spring forward on 28 March 2027: 02:00 to 03:00 does not exist.
    const QDateTime three(QDate(2027, 3, 28), QTime(3, 0));
    // 02:15 and 02:30:00 both lie inside the missing hour. Both bounds are expected to land on the
    // same moment, 03:00, and a spot whose start equals its end still has to count as valid.
    SpotInstance s = spot({{"validFromDate", "28.03.2027"}, {"validFromDateTime", "02:15"},
                           {"validToDate", "28.03.2027"}, {"validToDateTime", "02:30:00"}});
    check(s.isValid(), "spot with bounds in the gap is valid");
    // The start loses its 15 minutes instead of becoming an invalid date, which would read as no
    // start at all.
    check(s.validFrom == three, "from-bound in the gap moves to 03:00");
    // The end drops its usual .999 milliseconds too: it is exactly 03:00:00.000, not 03:30:00.999.
    check(s.validTo == three, "to-bound in the gap moves to 03:00");
    // Its JSON form reads back as the same moments.
    const SpotInstance back = SpotInstance::fromJson(s.toJson());
    // No block ids are passed to fromJson() here, so the two spots are compared by their bounds
    // and not with operator==.
    check(back.validTo == s.validTo && back.validFrom == s.validFrom, "gap bounds round trip");
    // Autumn: 02:30 exists twice; the bound stays a valid moment.
    s = spot({{"validToDate", "31.10.2027"}, {"validToDateTime", "02:30"}});
    // A bound given to the minute covers that whole minute, so 02:30 becomes 02:30:59.999 even in
    // the repeated hour.
    check(s.isValid() && s.validTo.time() == QTime(2, 30, 59, 999), "autumn bound");

    // Asked for now, the calendar's answer for the current moment decides;
    // the first such question reads the list as it is then.
    const QDateTime now = QDateTime::currentDateTime();
    // The file is about to name today's date as a holiday. If midnight passed between taking the
    // time and asking, the answer would concern another day, so the last minute of the day skips
    // this block.
    if (now.time() < QTime(23, 59, 0)) {
        // The second entry is today. The first is kept so that the last check in this block can
        // still find 24 December after the list has been read again.
        pbtest::touch(pbtest::holidaysFile(), "[\"24.12.2027 00:00:00\", \"" + pbtest::dateText(now).toUtf8()
                                                  + " 00:00:00\"]");
        // The call without an argument is what makes the changed file count. With 127 the weekday
        // bit for today is set, yet the answer must be no, because today is now listed.
        check(!weekdaysOnly.isValidByDateTime(), "127 now, on a holiday");
        check(holidaysOnly.isValidByDateTime(), "128 now, on a holiday");
        check(holidaysOnly.isValidByDateTime(QDateTime(holiday, QTime(12, 0))), "given moment after the reload");
    }
    // The number of failed checks is the result. holidaysAndDaylightSaving() accepts only exit
    // status 0 and shows the child's error text otherwise.
    return failures;
}

// QtTest runs the private slots in the order they are declared, and calls a slot once per row
// where a matching _data slot exists. The slots share one process, and with it the holiday list
// and the files in the thumbnail folder, so a file created by one slot is still there for the
// later ones.
class TestSpotInstance : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // initTestCase() runs before the other slots. The empty list has to exist before the first
        // weekday question, so that no date used in this process counts as a holiday.
        QVERIFY(pbtest::touch(pbtest::holidaysFile(), "[]"));
    }

    void readsEveryAttribute()
    {
        // Type 4 together with a sourcefile parameter makes the derived file name differ from the
        // content file name, so the checks below can tell the two apart.
        const SpotInstance s = spot({{"param", "sourcefile=a.swf"}, {"data1", "displayname=Shown"}, {"typNr", "4"},
                                     {"isPreloadable", "1"}, {"validWeekdays", "31"}, {"validLoops", "5"}});
        QVERIFY(s.isValid());
        // Values that were not overridden, such as 17, 170 and the duration 10, come from the
        // defaults of pbtest::spotXml(). Changing those defaults breaks this test and others that
        // expect "Spot 17" or 17.png.
        QCOMPARE(s.spotId, 17);
        QCOMPARE(s.spotInstanceId, 170);
        QCOMPARE(s.blockInstanceId, 1);
        QCOMPARE(s.blockId, 2);
        QCOMPARE(s.programSchemaId, 3);
        QCOMPARE(s.validWeekdays, 31);
        QCOMPARE(s.validLoops, 5);
        QCOMPARE(s.validFromTime, QTime(0, 0));
        // The end of the daily window is stretched to the last millisecond of what was written,
        // while the start above stays at its first.
        QCOMPARE(s.validToTime, QTime(23, 59, 59, 999));
        QCOMPARE(s.spotType, SpotInstance::Composer);
        QVERIFY(s.isPreloadable);
        QCOMPARE(s.contentFilename, QString("clip.mp4"));
        // For this type the spot file comes from sourcefile in param. contentFilename keeps the
        // element's text unchanged.
        QCOMPARE(s.spotFilename, QString("a.swf"));
        QCOMPARE(s.displayName(), QString("Shown"));
        QVERIFY(!s.validFrom.isValid());
        QCOMPARE(s.duration, 10);

        // The expected message has to be registered before the call that logs it. QtTest also
        // fails the test if the message never arrives, so this line checks the logging as well.
        QTest::ignoreMessage(QtCriticalMsg, "SpotInstance: XML element is null");
        QVERIFY(SpotInstance::fromXml(QDomElement()).isNull());
    }

    void readingFaults_data()
    {
        QTest::addColumn<QString>("xml");
        QTest::addColumn<QString>("message");
        // The file name is expected as text in front of the child elements. Here it follows
        // LiveTags, so the reader finds no name although the text is present.
        QTest::newRow("text after child")
            << "<SI spotID=\"1\" spotInstanceID=\"1\" validWeekdays=\"255\" validFromTime=\"00:00\" validToTime=\"23:59\" "
               "validLoops=\"63\" sequenceNo=\"1\" param=\"\" duration=\"1\" typNr=\"1\" mute=\"0\" spotName=\"s\" "
               "data1=\"\" spotTypeData1=\"\" isPreloadable=\"0\"><LiveTags/>clip.mp4</SI>"
            << "SpotInstance: Empty content file name";
        // pbtest::absent() takes the attribute out, which differs from setting it to an empty
        // text. A daily window without its end makes the whole spot invalid.
        QTest::newRow("no validToTime") << pbtest::spotXml({{"validToTime", pbtest::absent()}})
                                        << "SpotInstance: Could not parse valid 'to time' data";
        QTest::newRow("time without date") << pbtest::spotXml({{"validFromDateTime", "10:00"}})
                                           << "SpotInstance: Could not parse valid 'from datetime' data";
        QTest::newRow("missing typNr") << pbtest::spotXml({{"typNr", pbtest::absent()}})
                                       << "SpotInstance: Missing attribute: typNr";
        QTest::newRow("two SpotTags") << pbtest::spotXml({}, "clip.mp4", "<SpotTags/><SpotTags/>")
                                      << "SpotInstance: Unexpected amount of SpotTags entries";
        // The message comes from the nested tag's own reader. The fault still has to reach the
        // spot, which the shared checks in readingFaults() expect to be invalid.
        QTest::newRow("invalid sync tag") << pbtest::spotXml({}, "clip.mp4", "<SyncTags><SyncTag key=\"k\"/></SyncTags>")
                                          << "SyncTag: Unexpected amount of children. Only 1 supported.";
    }
    void readingFaults()
    {
        QFETCH(QString, xml);
        QFETCH(QString, message);
        QTest::ignoreMessage(QtCriticalMsg, qPrintable(message));
        const SpotInstance s = SpotInstance::fromXml(pbtest::element(xml));
        // A null spot means there was no element to read; a faulty one is not null but invalid.
        // Callers that test only isNull() would accept these spots.
        QVERIFY(!s.isNull());
        QVERIFY(!s.isValid());
        QVERIFY(s.spotFilename.isNull()); // derived values stay unset
        QCOMPARE(s.thumbnailId, -1);
        // An invalid spot gives an empty object instead of a partial one, so half-read values are
        // not passed on.
        QVERIFY(s.toJson().isEmpty());
    }

    void bounds_data()
    {
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("time");
        QTest::addColumn<bool>("isTo");
        QTest::addColumn<QDateTime>("expected");
        QTest::addColumn<bool>("error");
        const QDate d(2021, 2, 1);
        // An end covers the whole unit it was written in: 10:15 becomes 10:15:59.999, and 10:15:30
        // in the next row becomes 10:15:30.999. A start is taken literally, so 10:15 stays
        // 10:15:00.000.
        QTest::newRow("to minute") << "01.02.2021" << "10:15" << true << QDateTime(d, QTime(10, 15, 59, 999)) << false;
        QTest::newRow("to second") << "01.02.2021" << "10:15:30" << true << QDateTime(d, QTime(10, 15, 30, 999)) << false;
        QTest::newRow("from minute") << "01.02.2021" << "10:15" << false << QDateTime(d, QTime(10, 15)) << false;
        // An end date without a time means midnight at the beginning of that day, so such a spot
        // stops as 1 February begins. No milliseconds are added in this case.
        QTest::newRow("to date alone") << "01.02.2021" << "" << true << QDateTime(d, QTime(0, 0)) << false;
        // An unreadable time is dropped without an error and the date counts from midnight. Only
        // the date part can raise the error flag, as the next two rows show.
        QTest::newRow("bad time") << "01.02.2021" << "10h" << false << QDateTime(d, QTime(0, 0)) << false;
        QTest::newRow("time alone") << "" << "10:15" << false << QDateTime() << true;
        QTest::newRow("year first") << "2021.02.01" << "" << true << QDateTime() << true;
        // Milliseconds are no playlist form (only the JSON form of a spot carries them).
        QTest::newRow("milliseconds") << "01.02.2021" << "10:15:30.500" << true << QDateTime(d, QTime(0, 0)) << false;
        // No date and no time is the normal case of an open end: the result is an invalid
        // QDateTime, but no error and no message.
        QTest::newRow("nothing") << QString() << QString() << true << QDateTime() << false;
    }
    void bounds()
    {
        QFETCH(QString, date);
        QFETCH(QString, time);
        QFETCH(bool, isTo);
        QFETCH(QDateTime, expected);
        QFETCH(bool, error);
        if (error)
            QTest::ignoreMessage(QtCriticalMsg, isTo ? "SpotInstance: Could not parse valid 'to datetime' data"
                                                     : "SpotInstance: Could not parse valid 'from datetime' data");
        // Failure is reported through this flag, because the returned date alone can't tell a
        // faulty bound from an absent one: both are invalid.
        bool flag = false;
        const QDateTime bound = SpotInstance::getFromToDateTime(date, time, isTo, flag);
        QCOMPARE(bound, expected);
        QCOMPARE(flag, error);
    }

    void tags()
    {
        // Key "a" appears twice on purpose, and "b" has a flag but no value. Neither makes the
        // spot invalid.
        const SpotInstance s = spot({}, "clip.mp4",
                                    "<LiveTags><LiveTag key=\"a\"><v>1</v></LiveTag><LiveTag key=\"a\"><v>2</v></LiveTag>"
                                    "<LiveTag key=\"b\" playsIfNoTagIsSet=\"true\"/></LiveTags>"
                                    "<SyncTags><SyncTag key=\"g\"><v>grp</v></SyncTag></SyncTags>"
                                    "<SpotTags><SpotTag key=\"t\"><v>x</v></SpotTag></SpotTags>");
        QVERIFY(s.isValid());
        QCOMPARE(s.liveTags.keys(), (QStringList{"a", "b"}));
        // For a repeated key the later entry replaces the earlier one. The value sets are not
        // merged, so "1" is gone.
        QCOMPARE(s.liveTags.value("a").values(), (QSet<QString>{"2"}));
        QCOMPARE(s.syncTags.value("g").value(), QString("grp"));
        QCOMPARE(s.spotTags.value("t").values(), (QSet<QString>{"x"}));
    }

    void jsonForm()
    {
        QTest::ignoreMessage(QtCriticalMsg, "SpotInstance: Missing attribute: spotID");
        // Leaving spotID out is a fault and yields no JSON. Giving it as -1, as below, is
        // accepted, and only the spotID key is left out.
        QVERIFY(spot({{"spotID", pbtest::absent()}}).toJson().isEmpty());
        const SpotInstance s = spot({{"spotID", "-1"}, {"mute", "TRUE"}});
        const QJsonObject json = s.toJson();
        QVERIFY(!json.contains("spotID"));
        QCOMPARE(json.value("spotInstanceID").toInt(), 170);
        // Flags are written as the texts "1" and "0", not as JSON booleans, and "TRUE" in capitals
        // is read as set. A peer that expects true or false would misread them.
        QCOMPARE(json.value("mute").toString(), QString("1"));
        QCOMPARE(json.value("isPreloadable").toString(), QString("0"));
        QCOMPARE(json.value("typNr").toInt(), 1);
        // The time of day is written without its milliseconds. jsonRoundTrip() shows that reading
        // it back restores the .999.
        QCOMPARE(json.value("validToTime").toString(), QString("23:59:59"));
        QCOMPARE(json.value("contentFilename").toString(), QString("clip.mp4"));
        // Unset bounds and empty tag lists leave their keys out, so a reader has to test for the
        // key instead of looking for an empty value.
        QVERIFY(!json.contains("validFromDate"));
        QVERIFY(!json.contains("LiveTags"));
    }

    void jsonRoundTrip_data()
    {
        QTest::addColumn<QString>("fromDate");
        QTest::addColumn<QString>("fromTime");
        QTest::addColumn<QString>("toDate");
        QTest::addColumn<QString>("toTime");
        // Next year keeps both dates ahead of today whenever the test runs, so the round trip
        // never depends on how a bound in the past is treated.
        const QString y = QString::number(QDate::currentDate().year() + 1);
        QTest::newRow("times with seconds") << "01.02." + y << "10:15:30" << "03.04." + y << "18:00:30";
        QTest::newRow("times without seconds") << "01.02." + y << "10:15" << "03.04." + y << "18:00";
        // This row has an end of 00:00:00.000, whereas 18:00:30 above becomes 18:00:30.999 and
        // 18:00 becomes 18:00:59.999. The JSON form must keep the three apart, or the end would
        // move when read back.
        QTest::newRow("dates alone") << "01.02." + y << QString() << "03.04." + y << QString();
    }
    void jsonRoundTrip()
    {
        QFETCH(QString, fromDate);
        QFETCH(QString, fromTime);
        QFETCH(QString, toDate);
        QFETCH(QString, toTime);
        const SpotInstance s = spot({{"validFromDate", fromDate}, {"validFromDateTime", fromTime},
                                     {"validToDate", toDate}, {"validToDateTime", toTime},
                                     {"validFromTime", "08:00"}, {"validToTime", "20:00"}, {"param", "a=1"}});
        QVERIFY(s.isValid());
        // Through text, as a peer would store it.
        const QJsonObject json = QJsonDocument::fromJson(QJsonDocument(s.toJson()).toJson()).object();
        // The ids are passed again because fromJson() takes them as arguments. operator== compares
        // the block instance, so leaving them out would make the comparison below fail.
        const SpotInstance back = SpotInstance::fromJson(json, 1, 2, 3);
        QVERIFY(back.isValid());
        QCOMPARE(back.validFrom, s.validFrom);
        QCOMPARE(back.validTo, s.validTo);
        // With nothing narrowed, the effective end equals the spot's own end.
        QCOMPARE(back.effectiveValidTo, s.validTo);
        QCOMPARE(back.validFromTime, s.validFromTime);
        QCOMPARE(back.validToTime, s.validToTime);
        QVERIFY(back == s);
        // operator== ignores some fields, such as duration and mute, so the full JSON forms are
        // compared as well.
        QCOMPARE(back.toJson(), s.toJson());
    }

    void fromJsonRules()
    {
        QTest::ignoreMessage(QtCriticalMsg, "SpotInstance: JSON object is empty");
        QVERIFY(SpotInstance::fromJson(QJsonObject()).isNull());

        QTest::ignoreMessage(QtCriticalMsg, "SpotInstance: Missing attribute: typNr");
        QVERIFY(!SpotInstance::fromJson({{"spotName", "s"}, {"contentFilename", "c.mp4"}}).isValid());

        // These three entries are enough for a valid spot. The ones left out fall back to values
        // that set no limit.
        const SpotInstance s = SpotInstance::fromJson({{"typNr", 1}, {"spotName", "s"}, {"contentFilename", "c.png"}});
        QVERIFY(s.isValid());
        // -1 has every bit set, so it passes each weekday test. The same value for validLoops lets
        // every loop through.
        QCOMPARE(s.validWeekdays, -1);
        QCOMPARE(s.validLoops, -1);
        QVERIFY(s.validFromTime.isNull());
        QCOMPARE(s.defaultSpotContentType, SpotInstance::Image);
        // No time-of-day limit, every weekday bit set.
        QVERIFY(s.isValidByDateTime(QDateTime(nextYearsWeekday(7), QTime(3, 0))));
    }

    void equality()
    {
        const SpotInstance a = spot();
        // Equality does not mean identical: spotID, duration and mute may differ. The param text,
        // the content file and the block instance each make two spots unequal, as the lines below
        // show.
        QVERIFY(a == spot({{"spotID", "99"}, {"duration", "5"}, {"mute", "1"}}));
        QVERIFY(a != spot({{"param", "x=1"}}));
        QVERIFY(a != spot({}, "other.mp4"));
        QVERIFY(a != SpotInstance::fromXml(pbtest::element(pbtest::spotXml()), 9, 2, 3));
    }

    // The effective range starts as the spot's own range and can only shrink. The bounds here have
    // to be handed over one by one, and the order does not matter because the tighter one wins.
    void narrowing()
    {
        const int y = QDate::currentDate().year() + 1;
        const QDateTime ten(QDate(y, 5, 1), QTime(10, 0));
        SpotInstance s = spot({{"validFromDate", QStringLiteral("01.05.%1").arg(y)}, {"validFromDateTime", "10:00"}});
        // 12:00 is later than the spot's own 10:00, so the start moves to 12:00. The 08:00 tried
        // on the fresh spot below would widen the range and is ignored.
        s.checkSetEffectiveValidFromDateTime(QDateTime(QDate(y, 5, 1), QTime(12, 0)));
        QCOMPARE(s.effectiveValidFrom, QDateTime(QDate(y, 5, 1), QTime(12, 0)));
        s = spot({{"validFromDate", QStringLiteral("01.05.%1").arg(y)}, {"validFromDateTime", "10:00"}});
        s.checkSetEffectiveValidFromDateTime(QDateTime(QDate(y, 5, 1), QTime(8, 0)));
        QCOMPARE(s.effectiveValidFrom, ten);
        // An invalid date means no limit and must leave the bound as it is, not clear it.
        s.checkSetEffectiveValidFromDateTime(QDateTime());
        QCOMPARE(s.effectiveValidFrom, ten);
        // The spot has no end of its own, so the first value is taken as it is. The second lies a
        // day later and changes nothing.
        s.checkSetEffectiveValidToDateTime(ten.addDays(2));
        s.checkSetEffectiveValidToDateTime(ten.addDays(3));
        QCOMPARE(s.effectiveValidTo, ten.addDays(2));
        QVERIFY(s.isApprovedAtDateTime(ten));
        // Both ends belong to the range. One millisecond before the start or after the end is
        // already outside, as the next two checks show.
        QVERIFY(s.isApprovedAtDateTime(ten.addDays(2)));
        QVERIFY(!s.isApprovedAtDateTime(ten.addMSecs(-1)));
        QVERIFY(!s.isApprovedAtDateTime(ten.addDays(2).addMSecs(1)));
        QVERIFY(!s.isValidByDateTime(ten.addMSecs(-1)));
    }

    void weekdaysAndTimes_data()
    {
        QTest::addColumn<QString>("weekdays");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QDateTime>("moment");
        QTest::addColumn<bool>("valid");
        const QDate monday = nextYearsWeekday(1);
        const QDate sunday = nextYearsWeekday(7);
        QTest::newRow("monday bit on monday") << "1" << "00:00" << "23:59" << QDateTime(monday, QTime(12, 0)) << true;
        QTest::newRow("monday bit on sunday") << "1" << "00:00" << "23:59" << QDateTime(sunday, QTime(12, 0)) << false;
        QTest::newRow("sunday bit") << "64" << "00:00" << "23:59" << QDateTime(sunday, QTime(12, 0)) << true;
        // The holiday list is empty in this process, so a spot limited to holidays has no day to
        // play on.
        QTest::newRow("holiday bit only") << "128" << "00:00" << "23:59" << QDateTime(sunday, QTime(12, 0)) << false;
        // A window whose start is later than its end does not wrap round midnight. 23:00 fails
        // because it is after 02:00, and 01:00 fails because it is before 22:00, so the spot never
        // plays, though it still counts as valid.
        QTest::newRow("across midnight late") << "255" << "22:00:00" << "02:00:00" << QDateTime(monday, QTime(23, 0))
                                              << false;
        QTest::newRow("across midnight early") << "255" << "22:00:00" << "02:00:00" << QDateTime(monday, QTime(1, 0))
                                               << false;
        // Equal start and end leave exactly one second, from 08:00:00.000 to 08:00:00.999. The
        // next two rows test its last millisecond and the first moment after it.
        QTest::newRow("one second start") << "255" << "08:00:00" << "08:00:00" << QDateTime(monday, QTime(8, 0)) << true;
        QTest::newRow("one second end") << "255" << "08:00:00" << "08:00:00"
                                        << QDateTime(monday, QTime(8, 0, 0, 999)) << true;
        QTest::newRow("one second after") << "255" << "08:00:00" << "08:00:00" << QDateTime(monday, QTime(8, 0, 1))
                                          << false;
        // Written without seconds, the end covers the whole minute, so 08:30 lasts until
        // 08:30:59.999.
        QTest::newRow("minute end") << "255" << "08:00" << "08:30" << QDateTime(monday, QTime(8, 30, 59, 999)) << true;
        // A moment that is not null but has no date lies on no weekday.
        QTest::newRow("no date") << "255" << "00:00" << "23:59" << QDateTime(QDate(), QTime(12, 0)) << false;
    }
    void weekdaysAndTimes()
    {
        QFETCH(QString, weekdays);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QDateTime, moment);
        QFETCH(bool, valid);
        const SpotInstance s = spot({{"validWeekdays", weekdays}, {"validFromTime", from}, {"validToTime", to}});
        QVERIFY(s.isValid());
        QCOMPARE(s.isValidByDateTime(moment), valid);
    }

    void expiry()
    {
        const QDateTime now = QDateTime::currentDateTime();
        const auto ending = [](const QDateTime &t) {
            // The bound is read as the last millisecond of its second.
            return spot({{"validToDate", pbtest::dateText(t)}, {"validToDateTime", pbtest::timeText(t)}});
        };
        QVERIFY(ending(now.addSecs(-5)).hasExpired());
        // Five seconds ahead leaves room for a slow run between taking the time and asking.
        QVERIFY(!ending(now.addSecs(5)).hasExpired());
        // The bound read from the current second ends at its last
        // millisecond, still ahead, yet less than a whole second away.
        QVERIFY(ending(now).hasExpired());
        QVERIFY(!spot().hasExpired());
        // Only the spot's own end counts, not a narrowed one.
        SpotInstance s = spot();
        // The narrowed end lies a minute back. hasExpired() still says no, while
        // isApprovedAtDateTime() uses the effective range and says no as well, so the two are not
        // opposites.
        s.checkSetEffectiveValidToDateTime(now.addSecs(-60));
        QVERIFY(!s.hasExpired());
        QVERIFY(!s.isApprovedAtDateTime());
    }

    void loops_data()
    {
        QTest::addColumn<int>("validLoops");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("loop");
        // validLoops is a bit mask over loops 0 to 5, searched upwards from the start and round to
        // 0. 3 allows loops 0 and 1; from 4 the search passes 4 and 5 and finds 0.
        QTest::newRow("first two from 4") << 3 << 4 << 0;
        // With no bit set there is nothing to find, and the start is handed back. The caller can't
        // tell this from a hit.
        QTest::newRow("none") << 0 << 4 << 4;
        // A start beyond the last loop is first brought into range: 7 modulo 6 is 1, and loop 1 is
        // allowed.
        QTest::newRow("all") << 63 << 7 << 1;
        QTest::newRow("only 5") << 32 << 0 << 5;
        QTest::newRow("same") << 4 << 2 << 2;
        // 2147483647 modulo 6 is 1, and the next allowed loop is 0. Adding steps to the start
        // before taking the remainder would overflow int.
        QTest::newRow("start near the int limit") << 1 << 2147483647 << 0;
    }
    void loops()
    {
        QFETCH(int, validLoops);
        QFETCH(int, start);
        QFETCH(int, loop);
        const SpotInstance s = spot({{"validLoops", QString::number(validLoops)}});
        QCOMPARE(s.getValidLoop(start), loop);
    }

    void liveTags_data()
    {
        QTest::addColumn<QString>("tags");
        QTest::addColumn<QStringList>("current"); // "key=value" entries; "key=" gives an empty set
        QTest::addColumn<bool>("valid");
        const QString ifUnset = "<LiveTag key=\"a\" playsIfNoTagIsSet=\"1\"><v>x</v></LiveTag>";
        const QString strict = "<LiveTag key=\"b\"><v>y</v><v>z</v></LiveTag>";
        QTest::newRow("no tags") << QString() << QStringList{"a=x"} << true;
        // With no current value for a key, a tag passes only through playsIfNoTagIsSet. The next
        // row adds a tag without that flag, and one failing tag is enough to stop the spot.
        QTest::newRow("all play if unset") << ifUnset << QStringList() << true;
        QTest::newRow("strict unset") << ifUnset + strict << QStringList() << false;
        // One common value is enough: the spot allows y and z, the current set is z and q, and
        // they share z.
        QTest::newRow("shared value") << strict << QStringList{"b=z", "b=q"} << true;
        QTest::newRow("no shared value") << strict << QStringList{"b=q"} << false;
        // A key that is present with an empty set counts as set, so playsIfNoTagIsSet does not
        // help and no value can match.
        QTest::newRow("empty current set") << ifUnset << QStringList{"a="} << false;
        QTest::newRow("both pass") << ifUnset + strict << QStringList{"a=x", "b=y"} << true;
    }
    void liveTags()
    {
        QFETCH(QString, tags);
        QFETCH(QStringList, current);
        QFETCH(bool, valid);
        // Without tags the LiveTags element is left out entirely, so the first row tests a spot
        // that has no list.
        const SpotInstance s = spot({}, "clip.mp4", tags.isEmpty() ? QString() : "<LiveTags>" + tags + "</LiveTags>");
        QVERIFY(s.isValid());
        QMap<QString, QSet<QString>> map;
        for (const QString &entry : current) {
            const QString key = entry.section('=', 0, 0);
            const QString value = entry.section('=', 1);
            // operator[] creates the entry even when no value follows. Without this line "a="
            // would leave the key out, and the empty-set row would test the unset case instead.
            map[key];
            if (!value.isEmpty())
                map[key].insert(value);
        }
        QCOMPARE(s.isValidWithLiveTags(map), valid);
    }

    void derivedValues_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("param");
        QTest::addColumn<QString>("spotFilename");
        QTest::addColumn<int>("contentType");
        // For type 1 the kind of content follows from the suffix, compared without regard to case.
        // The file name itself keeps its capitals.
        QTest::newRow("video in capitals") << 1 << "clip.MP4" << "" << "clip.MP4" << 2;
        QTest::newRow("hub rule file") << 1 << "rule.qml" << "" << "rule.qml" << 5;
        QTest::newRow("no suffix") << 1 << "clip" << "" << "clip" << 0;
        QTest::newRow("unknown suffix") << 1 << "clip.xyz" << "" << "clip.xyz" << 0;
        QTest::newRow("pdf") << 1 << "doc.pdf" << "" << "doc.pdf" << 3;
        QTest::newRow("flash") << 1 << "a.swf3" << "" << "a.swf3" << 4;
        QTest::newRow("powerpoint") << 1 << "talk.ppsx" << "" << "talk.ppsx" << 6;
        // Only the part after the last dot counts, so the dot in the folder name does not mislead
        // the lookup.
        QTest::newRow("image in folder") << 1 << "dir.v2/pic.JPEG" << "" << "dir.v2/pic.JPEG" << 1;
        // Type 24 has a fixed kind whatever the suffix is. The audio row below shows the other
        // side: its .mp4 suffix is not used, and the kind stays 0.
        QTest::newRow("qml spot") << 24 << "anything.bin" << "" << "anything.bin" << 5;
        QTest::newRow("audio spot") << 13 << "a.mp4" << "" << "a.mp4" << 0;
        // The value ends at the next ampersand, giving abc.swf. If the parameter is missing, as in
        // the next row, the content file name is used.
        QTest::newRow("composer source") << 4 << "comp.xml" << "sourcefile=abc.swf&x=1" << "abc.swf" << 0;
        QTest::newRow("composer without source") << 4 << "comp.xml" << "x=1" << "comp.xml" << 0;
        QTest::newRow("wizard data path") << 19 << "w.zip" << "spotDataPath=w/data.json" << "w/data.json" << 0;
        QTest::newRow("wizard without path") << 19 << "w.zip" << "site=s" << "w.zip" << 0;
        QTest::newRow("html composer path") << 18 << "h.zip" << "spotDataPath=h.json" << "h.json" << 0;
    }
    void derivedValues()
    {
        QFETCH(int, type);
        QFETCH(QString, content);
        QFETCH(QString, param);
        QFETCH(QString, spotFilename);
        QFETCH(int, contentType);
        const SpotInstance s = spot({{"typNr", QString::number(type)}, {"param", param}}, content);
        QVERIFY(s.isValid());
        QCOMPARE(s.spotFilename, spotFilename);
        QCOMPARE(int(s.defaultSpotContentType), contentType);
    }

    void soundPreloadAndName_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("mute");
        QTest::addColumn<QString>("preloadable");
        QTest::addColumn<bool>("sound");
        QTest::addColumn<bool>("preload");
        QTest::newRow("trigger") << 5 << "t.trigger" << "0" << "0" << false << true;
        // Muting does not silence an audio spot, though it does silence the video below. Code that
        // relies on mute alone would get this type wrong.
        QTest::newRow("audio muted") << 13 << "a.mp3" << "1" << "0" << true << true;
        QTest::newRow("image") << 1 << "p.png" << "0" << "0" << false << true;
        QTest::newRow("video muted") << 1 << "v.mp4" << "1" << "0" << false << true;
        QTest::newRow("video") << 1 << "v.mp4" << "0" << "0" << true << true;
        // A web address is preloaded only when isPreloadable says so. The other types in this
        // table are preloaded even with that flag at 0.
        QTest::newRow("url") << 10 << "http" << "0" << "0" << true << false;
        QTest::newRow("url preloadable") << 10 << "http" << "1" << "1" << false << true;
    }
    void soundPreloadAndName()
    {
        QFETCH(int, type);
        QFETCH(QString, content);
        QFETCH(QString, mute);
        QFETCH(QString, preloadable);
        QFETCH(bool, sound);
        QFETCH(bool, preload);
        const SpotInstance s =
            spot({{"typNr", QString::number(type)}, {"mute", mute}, {"isPreloadable", preloadable}}, content);
        QCOMPARE(s.doesPlaySound(), sound);
        QCOMPARE(s.shouldPreload(), preload);
    }

    void displayNames()
    {
        // The value is percent-decoded, so %20 arrives as a space.
        QCOMPARE(spot({{"data1", "a=1&displayname=Lobby%20screen"}}).displayName(), QString("Lobby screen"));
        // A name that is present but empty is kept as empty. Only a missing displayname falls back
        // to "Spot" and the spot id.
        QCOMPARE(spot({{"data1", "displayname="}}).displayName(), QString());
        QCOMPARE(spot({{"data1", "a=1"}}).displayName(), QString("Spot 17"));
    }

    void thumbnails()
    {
        // This first lookup takes place before the files below are created. They must still be
        // found afterwards, so the early listing may not be kept for good.
        QVERIFY(spot({{"spotID", "31"}}).thumbnail.isNull());
        QVERIFY(pbtest::touch(pbtest::thumbnailDir() + "17.png"));
        QVERIFY(pbtest::touch(pbtest::thumbnailDir() + "17.JPG"));
        // 170.png and .17.png both contain the id 17 but must not match: the part before the
        // suffix has to be the id exactly. 17.png and 17.JPG both match, and the JPG is the one
        // expected.
        QVERIFY(pbtest::touch(pbtest::thumbnailDir() + "170.png"));
        QVERIFY(pbtest::touch(pbtest::thumbnailDir() + ".17.png"));
        QVERIFY(pbtest::touch(pbtest::thumbnailDir() + "23.gif"));
        SpotInstance s = spot();
        QCOMPARE(s.thumbnailId, 17);
        QCOMPARE(s.thumbnail, QString("17.JPG"));
        // A spot file id in the media file's name comes first.
        s = spot({}, "_23_v.4_clip.mp4");
        QCOMPARE(s.thumbnailId, 23);
        QCOMPARE(s.thumbnail, QString("23.gif"));
        // Here the number stands further along in the name, not in the leading position it has
        // above. It is not taken as an id, so the lookup falls back to the spot id 17.
        s = spot({}, "clip_23_4.mp4");
        QCOMPARE(s.thumbnailId, 17);
    }

    // The folder listing is reused while the folder is unchanged; a file
    // added or removed later is seen by the next spot.
    void thumbnailsFollowTheFolder()
    {
        const QString dir = pbtest::thumbnailDir();
        QVERIFY(pbtest::touch(dir + "40.png"));
        // Sets the folder's own time stamps to a fixed moment long past. Adding or removing a file
        // gives the folder a new modification time, which then surely differs, even on a file
        // system with coarse time stamps.
        const auto age = [&] {
            const struct timeval old[2] = {{1000000000, 0}, {1000000000, 0}};
            return ::utimes(QFile::encodeName(dir).constData(), old) == 0;
        };
        QVERIFY(age());
        QCOMPARE(spot({{"spotID", "40"}}).thumbnail, QString("40.png"));
        // Nothing has changed since the line before, so this lookup takes the path where the
        // listing can be reused.
        QCOMPARE(spot({{"spotID", "40"}}).thumbnail, QString("40.png"));
        QVERIFY(pbtest::touch(dir + "41.bmp"));
        QCOMPARE(spot({{"spotID", "41"}}).thumbnail, QString("41.bmp"));
        // The folder is aged again so that the removal below changes its time for certain, even if
        // it follows the creation of 41.bmp within the same clock tick.
        QVERIFY(age());
        QCOMPARE(spot({{"spotID", "41"}}).thumbnail, QString("41.bmp"));
        QVERIFY(QFile::remove(dir + "40.png"));
        QVERIFY(spot({{"spotID", "40"}}).thumbnail.isNull());
    }

    void contentPath()
    {
        QCOMPARE(spot().contentFilePath(), pbtest::mediaDir() + "clip.mp4");
        // A name that climbs out of the media folder gives an empty path and a warning, so callers
        // have to handle an empty result. The spot itself can still be created.
        QTest::ignoreMessage(QtWarningMsg, "Spot 'Spot 17': Content file '../../etc/passwd' leads outside the media folder");
        QVERIFY(spot({}, "../../etc/passwd").contentFilePath().isEmpty());
    }

    void customData()
    {
        SpotInstance s = spot();
        s.setCustomData("k", 1);
        // Setting the same key again replaces the value; it does not add a second one.
        s.setCustomData("k", 2);
        QCOMPARE(s.customData.value("k").toInt(), 2);
        const QMetaObject &meta = SpotInstance::staticMetaObject;
        // Reads through the meta-object, where properties are found by name at run time. A renamed
        // property would still compile, but indexOfProperty() would return -1 and the value would
        // come back empty.
        QCOMPARE(meta.property(meta.indexOfProperty("displayName")).readOnGadget(&s).toString(), QString("Spot 17"));
        QCOMPARE(meta.property(meta.indexOfProperty("spotInstanceId")).readOnGadget(&s).toInt(), 170);
    }

    // Runs berlinRules() in a child process, because the time zone and the holiday list have to be
    // in place before first use and this process has already read its own list.
    void holidaysAndDaylightSaving()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("TZ", "Europe/Berlin");
        // A data folder of its own keeps the child's holiday file apart from the empty list the
        // other tests rely on.
        env.insert("ZV_DATA_ROOT", zvtest::TestEnvironment::instance().makeDir("berlin"));
        const zvtest::ChildResult r = zvtest::runChildFunction("berlinRules", env);
        QVERIFY2(r.exitedWith(0), r.err.constData());
    }
};

ZV_TEST_MAIN(TestSpotInstance)
#include "tst_spotinstance.moc"
