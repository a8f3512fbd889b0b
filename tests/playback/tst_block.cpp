// Blocks, their block instances and the program schemas that hold them.

#include "playback/block.h"
#include "playback/programschema.h"
#include "tests/playback/playbacktestutil.h"

#include <QJsonArray>

using namespace zv::psdata;

namespace {
// Every test block gets its trigger from this text. triggerOf() edits it by plain replacement, so
// the exact spelling of type="None" and the single closing "/>" matter: a change to either makes
// those replacements miss without an error.
const QString kTriggerNone = "<Trigger type=\"None\" finishedAction=\"Continue\" currentPlaylistHandling=\"Immediate\" "
                             "playbackPosition=\"Standard\" overlayBackgroundPlaylistAction=\"Continue\" "
                             "overlayBackgroundPlaylistTarget=\"Playlist\"/>";
const QString kTransition = "<Transition type=\"Seamless\" code=\"Fly\"/>";

// Swaps the type into a copy of kTriggerNone. IdleEvent and TimeEvent also get a TriggerParam
// child, for which the self-closing "/>" is opened up into a start tag, the child and an end tag.
// Other types pass through without a parameter.
QString triggerOf(const QString &type)
{
    QString xml = kTriggerNone;
    xml.replace("type=\"None\"", QStringLiteral("type=\"%1\"").arg(type));
    if (type == "IdleEvent")
        xml.replace("/>", "><TriggerParam type=\"IdleSeconds\" value=\"5\"/></Trigger>");
    if (type == "TimeEvent")
        xml.replace("/>", "><TriggerParam type=\"Time\" value=\"10:00:00\"/></Trigger>");
    return xml;
}

// The defaults describe a complete block, so a test names just what it changes. The priority of 3
// is the base of the numbers in weightedPriority(). `children` must bring the Trigger and
// Transition itself; block() adds them, while direct callers choose their own.
QString blockXml(const QMap<QString, QString> &overrides, const QString &children)
{
    return pbtest::elementXml("Block",
                              {{"id", "7"}, {"priority", "3"}, {"sequenceNo", "1"}, {"name", "Block 7"},
                               {"isRandom", "false"}, {"backColor", "FF0000"}},
                              overrides, children);
}

// With `instances` left empty the block has a trigger and a transition but no BI, which is the
// empty block of emptyBlockAndFaultyInstance().
Block block(const QMap<QString, QString> &overrides, const QString &instances = QString(),
            const QString &trigger = kTriggerNone)
{
    // The 4 is handed in as the program schema's id, as the XML of a block does not carry it;
    // flags() checks that it arrives in programSchemaId.
    return Block::fromXml(pbtest::element(blockXml(overrides, trigger + kTransition + instances)), 4);
}

// `attrs` goes into the start tag as raw text, so it must already be quoted and escaped.
QString biXml(int id, const QString &attrs = QString(), const QString &spots = pbtest::spotXml())
{
    // Both texts go in with one arg() call, which substitutes them in a single pass; chained calls
    // would take a "%1" inside `attrs` for a placeholder.
    return QStringLiteral("<BI id=\"%1\" %2>%3</BI>").arg(id).arg(attrs, spots);
}

// Reads instance 1 as part of block 7 in program schema 4; the tests below look for these three
// ids.
BlockInstance bi(const QString &attrs, const QString &spots = pbtest::spotXml())
{
    return BlockInstance::fromXml(pbtest::element(biXml(1, attrs, spots)), 7, 4);
}

// Writes a moment as a Date and Time attribute pair, for example validToDate="01.03.2030"
// validToTime="10:30:15". Milliseconds are lost, and an end bound read back covers its whole
// second, up to .999.
QString boundAttrs(const QString &prefix, const QDateTime &t)
{
    return QStringLiteral("%1Date=\"%2\" %1Time=\"%3\"").arg(prefix, pbtest::dateText(t), pbtest::timeText(t));
}
} // namespace

// Qt Test runs each private slot as a test and feeds it the rows of the slot with the same name
// plus "_data". A message announced with ignoreMessage() has to appear before the test function
// ends, or the test fails, so these calls stand before the parsing and also assert that the
// message is logged.
class TestBlock : public QObject
{
    Q_OBJECT
private slots:
    // ---- block instances

    void instanceBounds_data()
    {
        QTest::addColumn<QString>("attrs");
        QTest::addColumn<QDateTime>("from");
        QTest::addColumn<QDateTime>("to");
        // Next year keeps the dates ahead of the clock whenever the test runs.
        const int y = QDate::currentDate().year() + 1;
        const QDate d(y, 3, 1);
        QTest::newRow("from date alone") << QStringLiteral("validFromDate=\"01.03.%1\"").arg(y)
                                         << QDateTime(d, QTime(0, 0)) << QDateTime();
        // An end date without a time means the first moment of that day, not its last, so 1 March
        // itself is practically excluded.
        QTest::newRow("to date alone") << QStringLiteral("validToDate=\"01.03.%1\"").arg(y) << QDateTime()
                                       << QDateTime(d, QTime(0, 0));
        // An end bound is filled up to the end of its smallest given unit: 10:30 becomes
        // 10:30:59.999, and 10:30:15 in the next row becomes 10:30:15.999. A start bound is filled
        // with zeros instead.
        QTest::newRow("to minute") << QStringLiteral("validToDate=\"01.03.%1\" validToTime=\"10:30\"").arg(y)
                                   << QDateTime() << QDateTime(d, QTime(10, 30, 59, 999));
        QTest::newRow("to second") << QStringLiteral("validToDate=\"01.03.%1\" validToTime=\"10:30:15\"").arg(y)
                                   << QDateTime() << QDateTime(d, QTime(10, 30, 15, 999));
        QTest::newRow("from minute") << QStringLiteral("validFromDate=\"01.03.%1\" validFromTime=\"10:30\"").arg(y)
                                     << QDateTime(d, QTime(10, 30)) << QDateTime();
        // An unreadable time beside a good date is no fault; the bound falls back to midnight. An
        // unreadable date is one, see instanceBoundFaults().
        QTest::newRow("hour 25") << QStringLiteral("validFromDate=\"01.03.%1\" validFromTime=\"25:00\"").arg(y)
                                 << QDateTime(d, QTime(0, 0)) << QDateTime();
        // Empty attributes count as absent and leave that side open, shown by an invalid
        // QDateTime.
        QTest::newRow("empty texts") << "validFromDate=\"\" validToTime=\"\"" << QDateTime() << QDateTime();
    }
    void instanceBounds()
    {
        QFETCH(QString, attrs);
        QFETCH(QDateTime, from);
        QFETCH(QDateTime, to);
        const BlockInstance instance = bi(attrs);
        QVERIFY(instance.isValid());
        QCOMPARE(instance.validFrom, from);
        QCOMPARE(instance.validTo, to);
        // These ids come from the arguments of fromXml(), not from the element.
        QCOMPARE(instance.blockId, 7);
        QCOMPARE(instance.programSchemaId, 4);
    }

    void instanceBoundFaults()
    {
        QTest::ignoreMessage(QtWarningMsg, "BlockInstance: Could not parse 'valid from' data");
        // A time without a date gives no moment, so the instance is refused rather than left open
        // at the start.
        QVERIFY(!bi("validFromTime=\"10:00\"").isValid());
        QTest::ignoreMessage(QtWarningMsg, "BlockInstance: Could not parse 'valid to' data");
        // The date must be written as dd.MM.yyyy; the ISO order is refused.
        QVERIFY(!bi("validToDate=\"2030-03-01\"").isValid());
        QTest::ignoreMessage(QtCriticalMsg, "BlockInstance: Missing attribute: id");
        QVERIFY(!BlockInstance::fromXml(pbtest::element("<BI>" + pbtest::spotXml() + "</BI>")).isValid());
    }

    void instanceValidityIsInclusive()
    {
        const int y = QDate::currentDate().year() + 1;
        const BlockInstance instance = bi(QStringLiteral("validFromDate=\"01.03.%1\" validFromTime=\"08:00:00\" "
                                                         "validToDate=\"30.06.%1\" validToTime=\"18:00:00\"")
                                              .arg(y));
        const QDateTime from(QDate(y, 3, 1), QTime(8, 0));
        // The .999 comes from filling up 18:00:00, so the last valid moment is one millisecond
        // before 18:00:01.
        const QDateTime to(QDate(y, 6, 30), QTime(18, 0, 0, 999));
        QVERIFY(instance.isValidByDateTime(from));
        QVERIFY(instance.isValidByDateTime(to));
        QVERIFY(!instance.isValidByDateTime(from.addMSecs(-1)));
        QVERIFY(!instance.isValidByDateTime(to.addMSecs(1)));
        QVERIFY(!instance.isValidByDateTime()); // now is before next year's March
    }

    // A spot's effective range is its own range cut down to that of its instance: the later start
    // and the earlier end count. A spot that has already ended is left out, and the instance stays
    // valid.
    void spotsNarrowedAndExpiredDropped()
    {
        const int y = QDate::currentDate().year() + 1;
        const QString allYear = pbtest::spotXml({{"spotInstanceID", "1"}});
        // The time belonging to a spot's start date is validFromDateTime. The similar
        // validFromTime is a separate attribute that spotXml() already sets to 00:00:00.
        const QString fromApril = pbtest::spotXml(
            {{"spotInstanceID", "2"}, {"validFromDate", QStringLiteral("01.04.%1").arg(y)}, {"validFromDateTime", "09:00:00"}});
        // Date and time are both taken from this one moment, so the spot is expired even when the
        // test runs shortly after midnight and the date is yesterday's.
        const QDateTime past = QDateTime::currentDateTime().addSecs(-3600);
        const QString expired = pbtest::spotXml(
            {{"spotInstanceID", "3"}, {"validToDate", pbtest::dateText(past)}, {"validToDateTime", pbtest::timeText(past)}});
        QTest::ignoreMessage(QtDebugMsg, "BlockInstance: Ignoring expired spot with siid 3");
        const BlockInstance instance =
            bi(QStringLiteral("validFromDate=\"01.03.%1\" validToDate=\"30.06.%1\" validToTime=\"23:59\"").arg(y),
               allYear + fromApril + expired);
        QVERIFY(instance.isValid());
        QCOMPARE(instance.spots.size(), 2);
        // The first spot has no dates of its own and takes both bounds of the instance, including
        // the end filled up from 23:59 to 23:59:59.999.
        QCOMPARE(instance.spots.at(0).effectiveValidFrom, QDateTime(QDate(y, 3, 1), QTime(0, 0)));
        QCOMPARE(instance.spots.at(0).effectiveValidTo, QDateTime(QDate(y, 6, 30), QTime(23, 59, 59, 999)));
        // The spot starts on 1 April at 09:00, later than the instance's 1 March, so its own start
        // wins.
        QCOMPARE(instance.spots.at(1).effectiveValidFrom, QDateTime(QDate(y, 4, 1), QTime(9, 0)));
        QVERIFY(!instance.spots.at(0).validFrom.isValid()); // its own bound stays
        QCOMPARE(instance.spots.at(0).blockInstanceId, 1);
        QCOMPARE(instance.spots.at(0).blockId, 7);
        QCOMPARE(instance.spots.at(0).programSchemaId, 4);
    }

    // One faulty spot makes the whole instance not valid, unlike an expired one. The good spot is
    // still kept and the instance is not null, but its JSON is empty, so isNull() alone does not
    // tell whether an instance can be used.
    void invalidSpotInvalidatesInstance()
    {
        QTest::ignoreMessage(QtCriticalMsg, "SpotInstance: Missing attribute: spotName");
        const BlockInstance instance =
            bi(QString(), pbtest::spotXml({{"spotInstanceID", "1"}}) + pbtest::spotXml({{"spotName", pbtest::absent()}}));
        QVERIFY(!instance.isNull());
        QVERIFY(!instance.isValid());
        QCOMPARE(instance.spots.size(), 1);
        QVERIFY(instance.toJson(true).isEmpty());
    }

    // Two spots share the id 5 to pin down which one each lookup finds: spotBySpotInstanceId()
    // gives the later, recognisable by its audio type, while getSpotIndex() gives the position of
    // the first.
    void spotLookups()
    {
        const SpotInstance first = SpotInstance::fromXml(pbtest::element(pbtest::spotXml({{"spotInstanceID", "5"}})), 1, 7, 4);
        const BlockInstance instance =
            bi(QString(), pbtest::spotXml({{"spotInstanceID", "5"}}) + pbtest::spotXml({{"spotInstanceID", "5"}, {"typNr", "13"}}, "b.mp3")
                              + pbtest::spotXml({{"spotInstanceID", "6"}}, "pic.png"));
        QCOMPARE(instance.spots.size(), 3);
        QCOMPARE(instance.spotBySpotInstanceId(5).spotType, SpotInstance::Audio);
        // An unknown id yields a spot that is not valid and has -1 in its ids, so callers have to
        // test isValid().
        const SpotInstance none = instance.spotBySpotInstanceId(99);
        QVERIFY(!none.isValid());
        QCOMPARE(none.spotInstanceId, -1);
        QCOMPARE(none.blockId, -1);
        QCOMPARE(instance.getSpotIndex(first), 0);
        QCOMPARE(instance.getSpotIndex(none), -1);
        QVERIFY(instance.hasSpotWithSpotType(SpotInstance::Audio));
        QVERIFY(!instance.hasSpotWithSpotType(SpotInstance::Zip));
        // One matching type in the list is enough; an empty list matches nothing.
        QVERIFY(instance.hasSpotWithSpotTypes({SpotInstance::Zip, SpotInstance::Default}));
        QVERIFY(!instance.hasSpotWithSpotTypes({}));
        QVERIFY(instance.hasSpotWithContentType(SpotInstance::Image));
        QVERIFY(instance.hasSpotWithContentTypes({SpotInstance::Pdf, SpotInstance::Video}));
        QVERIFY(!instance.hasSpotWithContentType(SpotInstance::Pdf));
    }

    void instanceJson()
    {
        const int y = QDate::currentDate().year() + 1;
        QTest::ignoreMessage(QtInfoMsg, "BlockInstance: Missing SI elements. Empty blockinstance!");
        // The empty text replaces biXml()'s default spot. An instance without spots is valid and
        // only logs an information message.
        const BlockInstance empty = bi(QStringLiteral("validToDate=\"01.03.%1\" validToTime=\"10:30\"").arg(y), QString());
        QVERIFY(empty.isValid());
        QJsonObject json = empty.toJson(true);
        QCOMPARE(json.value("id").toInt(), 1);
        QCOMPARE(json.value("validToDate").toString(), QStringLiteral("01.03.%1").arg(y));
        // The JSON holds the filled-up bound, not the text that was read: 10:30 comes out as
        // 10:30:59, without the milliseconds.
        QCOMPARE(json.value("validToTime").toString(), QString("10:30:59"));
        QVERIFY(json.value("SI").toArray().isEmpty());
        // A missing key would also read as an empty array above, so the key's presence is checked
        // separately.
        QVERIFY(json.contains("SI"));
        QVERIFY(!empty.toJson(false).contains("SI"));
        QVERIFY(!json.contains("validFromDate"));
    }

    // ---- blocks

    void colours_data()
    {
        QTest::addColumn<QString>("backColor");
        QTest::addColumn<QString>("opacity");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<QString>("jsonColour");
        QTest::addColumn<int>("jsonOpacity");
        QTest::newRow("hex") << "FF0000" << pbtest::absent() << true << QColor(255, 0, 0) << "ff0000" << 100;
        QTest::newRow("hash hex") << "#FF0000" << pbtest::absent() << true << QColor(255, 0, 0) << "ff0000" << 100;
        // With eight digits the first two are the alpha: 0x7f is 127 of 255, or 49.8 percent,
        // which is cut to 49. The JSON colour leaves the alpha out and reports it as opacity.
        QTest::newRow("alpha first") << "7FFF0000" << pbtest::absent() << true << QColor(255, 0, 0, 0x7f) << "ff0000"
                                     << 49;
        // 0x80FF0000 is 2164195328, above the int limit of 2147483647, so the text is refused. The
        // row above, at 2147418112, still fits.
        QTest::newRow("too big for int") << "80FF0000" << pbtest::absent() << false << QColor() << QString() << -1;
        QTest::newRow("keyword") << "red" << pbtest::absent() << true << QColor(255, 0, 0) << "ff0000" << 100;
        QTest::newRow("opacity 50") << "00FF00" << "50" << true << QColor(0, 255, 0, 128) << "00ff00" << 50;
        // Opacity does not survive the round trip exactly here: 29 goes in and 28 comes out. The
        // invalid colour in this row makes colours() skip the comparison of the colour itself.
        QTest::newRow("opacity 29") << "00FF00" << "29" << true << QColor() << "00ff00" << 28;
        // A value above 100 counts as 100, and a given opacity replaces the alpha from the colour
        // text.
        QTest::newRow("opacity 150") << "7FFF0000" << "150" << true << QColor(255, 0, 0) << "ff0000" << 100;
        QTest::newRow("opacity 0") << "FF0000" << "0" << true << QColor(255, 0, 0, 0) << "ff0000" << 0;
        // A negative opacity is ignored and the alpha from the colour text stays, whereas 0 in the
        // row above is a real value and means transparent.
        QTest::newRow("opacity -1") << "7FFF0000" << "-1" << true << QColor(255, 0, 0, 0x7f) << "ff0000" << 49;
        QTest::newRow("word") << "reddish" << pbtest::absent() << false << QColor() << QString() << -1;
    }
    void colours()
    {
        QFETCH(QString, backColor);
        QFETCH(QString, opacity);
        QFETCH(bool, valid);
        QFETCH(QColor, colour);
        QFETCH(QString, jsonColour);
        QFETCH(int, jsonOpacity);
        // Announced for the faulty rows alone, since a message that never comes would fail the
        // good ones.
        if (!valid)
            QTest::ignoreMessage(QtCriticalMsg, "Block: Unknown value for attribute backColor");
        const Block b = block({{"backColor", backColor}, {"opacity", opacity}}, biXml(1));
        QCOMPARE(b.isValid(), valid);
        if (colour.isValid())
            QCOMPARE(b.backColor.rgba(), colour.rgba());
        const QJsonObject json = b.toJson(false, false);
        QCOMPARE(json.value("backColor").toString(), jsonColour);
        // The default of -1 tells a missing opacity from a real 0.
        QCOMPARE(json.value("opacity").toInt(-1), jsonOpacity);
    }

    // Reading goes on after the missing attribute, and the empty text then fails as a colour too,
    // so one cause logs two messages.
    void missingColourGivesTwoMessages()
    {
        QTest::ignoreMessage(QtCriticalMsg, "Block: Missing attribute: backColor");
        QTest::ignoreMessage(QtCriticalMsg, "Block: Unknown value for attribute backColor");
        QVERIFY(!block({{"backColor", pbtest::absent()}}, biXml(1)).isValid());
    }

    // isRandom must be present, but its value is read loosely: "yes" counts as false without a
    // fault, and "TRUE" shows that case does not matter. The other flags may be missing and are
    // then false.
    void flags()
    {
        QTest::ignoreMessage(QtCriticalMsg, "Block: Missing attribute: isRandom");
        QVERIFY(!block({{"isRandom", pbtest::absent()}}, biXml(1)).isValid());
        Block b = block({{"isRandom", "yes"}, {"isEmergencyBlock", "TRUE"}}, biXml(1));
        QVERIFY(b.isValid());
        QVERIFY(!b.isRandom);
        QVERIFY(b.isEmergencyBlock);
        QVERIFY(!b.isAirportBlock);
        QCOMPARE(b.programSchemaId, 4);
        const QJsonObject json = b.toJson(false, false);
        // Compared with a JSON false because toBool() would also give false for a missing key. The
        // unset numbers below, in contrast, are left out.
        QCOMPARE(json.value("isRandom"), QJsonValue(false));
        QCOMPARE(json.value("isAirportBlock"), QJsonValue(false));
        QVERIFY(!json.contains("subTypeNR"));
        QVERIFY(!json.contains("numberOfSpotsToPlay"));
    }

    // A block needs exactly one Trigger and one Transition; two triggers are as wrong as no
    // transition.
    void triggerAndTransitionCounts()
    {
        QTest::ignoreMessage(QtCriticalMsg, "Block: Unexpected amount of Trigger entries");
        Block b = Block::fromXml(pbtest::element(blockXml({}, kTriggerNone + kTriggerNone + kTransition + biXml(1))));
        QVERIFY(!b.isValid());
        QTest::ignoreMessage(QtCriticalMsg, "Block: Unexpected amount of Transition entries");
        b = Block::fromXml(pbtest::element(blockXml({}, kTriggerNone + biXml(1))));
        QVERIFY(!b.isValid());
        // The trigger is read and usable although the block as a whole is not valid.
        QVERIFY(b.trigger.isValid());
    }

    // The trigger type adds a fraction to the block's priority of 3: 0.3 for idle, 0.5 for time
    // and nothing for None. The fraction stays below 1, so it orders blocks of equal priority
    // without lifting one to the next priority.
    void weightedPriority_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<double>("priority");
        QTest::newRow("idle") << "IdleEvent" << 3.3;
        QTest::newRow("none") << "None" << 3.0;
        QTest::newRow("time") << "TimeEvent" << 3.5;
    }
    void weightedPriority()
    {
        QFETCH(QString, type);
        QFETCH(double, priority);
        const Block b = block({}, biXml(1), triggerOf(type));
        QVERIFY(b.isValid());
        QCOMPARE(b.eventWeightedPriority(), priority);
    }

    void instancesOfABlock()
    {
        const QDateTime yesterday = QDateTime::currentDateTime().addDays(-1);
        const QDateTime now = QDateTime::currentDateTime();
        // A minute ahead leaves the instance in force until the checks below are done.
        const QDateTime soon = now.addSecs(60);
        const int y = QDate::currentDate().year() + 1;
        // Ended yesterday: left out without fault.
        Block b = block({}, biXml(1, boundAttrs("validTo", yesterday)));
        QVERIFY(b.isValid());
        QVERIFY(b.blockInstances.isEmpty());
        // With no instance in force the result is an instance that is not valid, with id -1.
        QVERIFY(!b.validBlockInstance().isValid());
        QCOMPARE(b.validBlockInstance().id, -1);
        QCOMPARE(b.spotCount(), 0);

        // Five instances go in: 1 has just ended, 2 runs for another minute, 3 starts next year,
        // then a second 2 with two spots and a 4, both without bounds. Only the ended one is
        // dropped, leaving 2, 3, 2, 4 in document order.
        b = block({}, biXml(1, boundAttrs("validTo", now.addSecs(-1))) + biXml(2, boundAttrs("validTo", soon))
                          + biXml(3, QStringLiteral("validFromDate=\"01.01.%1\"").arg(y)) + biXml(2, QString(), pbtest::spotXml() + pbtest::spotXml())
                          + biXml(4));
        QCOMPARE(b.blockInstances.size(), 4);
        QCOMPARE(b.blockInstances.at(0).id, 2);
        QCOMPARE(b.getBlockInstanceById(2).spots.size(), 2); // the later of the two
        QVERIFY(!b.getBlockInstanceById(9).isValid());
        // Instance 4 is in force as well, but 2 comes first in the list; 3 has not begun.
        QCOMPARE(b.validBlockInstance().id, 2);
        // The sum over the four kept instances, 1 + 1 + 2 + 1, includes instance 3, which is not
        // yet in force.
        QCOMPARE(b.spotCount(), 5);
        QCOMPARE(b.blockInstances.at(0).blockId, 7);

        // The first flag adds the block instances, the second the spots inside them.
        const QJsonObject json = b.toJson(true, false);
        QCOMPARE(json.value("BI").toArray().size(), 4);
        QVERIFY(!json.value("BI").toArray().at(0).toObject().contains("SI"));
        QVERIFY(b.toJson(true, true).value("BI").toArray().at(0).toObject().contains("SI"));
        QVERIFY(!b.toJson(false, false).contains("BI"));
        QCOMPARE(json.value("Transition").toObject().value("code").toString(), QString("Fly"));
        QCOMPARE(json.value("Trigger").toObject().value("type").toString(), QString("None"));
    }

    // A block without any BI is valid, but a single faulty BI makes the block not valid. The good
    // instance beside it is kept all the same.
    void emptyBlockAndFaultyInstance()
    {
        QTest::ignoreMessage(QtInfoMsg, "Block: Unexpected amount of BI entries. Empty Block!");
        QVERIFY(block({}).isValid());
        QTest::ignoreMessage(QtCriticalMsg, "BlockInstance: Missing attribute: id");
        const Block b = block({}, "<BI>" + pbtest::spotXml() + "</BI>" + biXml(2));
        QVERIFY(!b.isValid());
        QCOMPARE(b.blockInstances.size(), 1);
    }

    // ---- program schemas

    void programSchema()
    {
        // A and B share the id 7, and B, C and D share the priority 2, so the checks below show
        // how each container treats duplicates.
        const QString a = blockXml({{"id", "7"}, {"priority", "1"}, {"name", "A"}}, kTriggerNone + kTransition + biXml(1));
        const QString b = blockXml({{"id", "7"}, {"priority", "2"}, {"name", "B"}}, kTriggerNone + kTransition + biXml(1));
        const QString c = blockXml({{"id", "8"}, {"priority", "2"}, {"name", "C"}}, kTriggerNone + kTransition + biXml(1));
        const QString d = blockXml({{"id", "9"}, {"priority", "2"}, {"name", "D"}}, kTriggerNone + kTransition + biXml(1));
        const ProgramSchema ps = ProgramSchema::fromXml(
            pbtest::element("<PS id=\"4\" name=\"Main\" numberofpriorities=\"3\">" + a + b + "<Group>" + c + "</Group>" + d + "</PS>"));
        QVERIFY(ps.isValid());
        QCOMPARE(ps.blocks().size(), 4);
        QCOMPARE(ps.blocks().at(2).name, QString("C")); // nested deeper, still one of its blocks
        // The list keeps both blocks with id 7, but the lookup by id gives the later one.
        QCOMPARE(ps.getBlockById(7).name, QString("B"));
        QCOMPARE(ps.getBlockById(7).programSchemaId, 4);
        QVERIFY(ps.getBlockById(42).isNull());
        QCOMPARE(ps.blocksByPriority.size(), 4);
        // values() of a Qt multi-map gives the most recently inserted entry first, so blocks of
        // equal priority come out in reverse document order.
        QStringList order;
        for (const Block &block : ps.blocksByPriority.values(2))
            order << block.name;
        QCOMPARE(order, (QStringList{"D", "C", "B"}));
        // The highest priority is taken from the blocks, not from numberofpriorities, which is 3
        // here.
        QCOMPARE(ps.getHighestPriority(), 2);
        const QJsonObject json = ps.toJson(false, false);
        QCOMPARE(json.value("numberofpriorities").toInt(), 3);
        QCOMPARE(json.value("Block").toArray().size(), 4);
    }

    void programSchemaFaults()
    {
        QTest::ignoreMessage(QtWarningMsg, "ProgramSchema: No Block elements found. Nothing to play in this ProgramSchema.");
        // A schema without blocks is valid with a warning; -1 then stands for no priority.
        ProgramSchema ps = ProgramSchema::fromXml(pbtest::element("<PS id=\"4\" name=\"Main\"/>"));
        QVERIFY(ps.isValid());
        QCOMPARE(ps.getHighestPriority(), -1);
        // Checked as an array first because toArray() turns a missing key into an empty one as
        // well.
        QVERIFY(ps.toJson(true, true).value("Block").isArray());
        QVERIFY(ps.toJson(true, true).value("Block").toArray().isEmpty());

        QTest::ignoreMessage(QtCriticalMsg, "ProgramSchema: Missing attribute: id");
        // The blocks are still read when the schema's id is missing, and they carry -1 as their
        // schema id. The JSON is empty because the schema is not valid.
        ps = ProgramSchema::fromXml(
            pbtest::element("<PS name=\"Main\">" + blockXml({}, kTriggerNone + kTransition + biXml(1)) + "</PS>"));
        QVERIFY(!ps.isValid());
        QCOMPARE(ps.blocks().size(), 1);
        QCOMPARE(ps.blocks().at(0).programSchemaId, -1);
        QVERIFY(ps.toJson(false, false).isEmpty());

        // A faulty block makes its program schema not valid and is kept in none of its containers.
        QTest::ignoreMessage(QtCriticalMsg, "Block: Missing attribute: isRandom");
        // The faulty block stands first, so the check on block 7 also shows that reading goes on
        // after it.
        ps = ProgramSchema::fromXml(pbtest::element(
            "<PS id=\"4\" name=\"Main\">" + blockXml({{"id", "8"}, {"isRandom", pbtest::absent()}}, kTriggerNone + kTransition + biXml(1))
            + blockXml({}, kTriggerNone + kTransition + biXml(1)) + "</PS>"));
        QVERIFY(!ps.isNull());
        QVERIFY(!ps.isValid());
        QCOMPARE(ps.blocks().size(), 1);
        QCOMPARE(ps.blocks().at(0).id, 7);
        QVERIFY(ps.getBlockById(8).isNull());
        QCOMPARE(ps.blocksByPriority.size(), 1);
    }
};

// The moc include that follows is needed because the Q_OBJECT class is defined in a .cpp file;
// without it the class's meta-object code is missing at link time.
ZV_TEST_MAIN(TestBlock)
#include "tst_block.moc"
