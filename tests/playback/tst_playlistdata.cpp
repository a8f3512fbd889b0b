// The common reading rules of playlist elements and the three tag kinds.

#include "playback/livetag.h"
#include "playback/playlistdata.h"
#include "playback/screendefinition.h"
#include "playback/spotinstance.h"
#include "tests/playback/playbacktestutil.h"

#include <QJsonDocument>
#include <QJsonObject>

using namespace zv::psdata;

// QtTest pairs slots by name: one ending in _data fills a table, and the slot without that ending
// runs once per row, fetching its columns with QFETCH. Messages a reader should log are announced
// with ignoreMessage before the reader is called, because a test fails when an announced message
// never arrives. The readers report trouble through a flag the caller passes in, while whole
// elements report it through isValid().
class TestPlaylistData : public QObject
{
    Q_OBJECT
private slots:
    void defaultIsNullAndNotValid()
    {
        const SplitScreen split;
        QVERIFY(split.isNull());
        QVERIFY(!split.isValid());
        QVERIFY(!split);
    }

    // -1 is both a legal value and the fallback after a failed read, so the value alone can't show
    // a failure. The rows "negative one" and "required empty" both give -1 and differ in the flag
    // and the message.
    void xmlIntReader_data()
    {
        QTest::addColumn<QString>("xml");
        QTest::addColumn<bool>("required");
        QTest::addColumn<int>("value");
        QTest::addColumn<bool>("error");
        QTest::addColumn<QString>("message");
        QTest::newRow("present") << "<e a=\"42\"/>" << true << 42 << false << QString();
        QTest::newRow("negative one") << "<e a=\"-1\"/>" << true << -1 << false << QString();
        // Unreadable text in an optional attribute counts like an absent one: -1, no flag, no
        // message.
        QTest::newRow("optional letters") << "<e a=\"abc\"/>" << false << -1 << false << QString();
        QTest::newRow("optional absent") << "<e/>" << false << -1 << false << QString();
        QTest::newRow("required empty") << "<e a=\"\"/>" << true << -1 << true << "Mod: a is not an int";
        QTest::newRow("required fraction") << "<e a=\"1.5\"/>" << true << -1 << true << "Mod: a is not an int";
        // One more than 2147483647, the largest 32-bit signed int. The read must fail here and not
        // wrap round to a negative number.
        QTest::newRow("required too big") << "<e a=\"2147483648\"/>" << true << -1 << true << "Mod: a is not an int";
        // Absent and unreadable have different messages; an attribute that is there but empty
        // belongs to the unreadable ones.
        QTest::newRow("required absent") << "<e/>" << true << -1 << true << "Mod: Missing attribute: a";
    }
    void xmlIntReader()
    {
        QFETCH(QString, xml);
        QFETCH(bool, required);
        QFETCH(int, value);
        QFETCH(bool, error);
        QFETCH(QString, message);
        // An empty message column means that no message is announced for the row. The announcement
        // has to come before the parse call, which is what logs.
        if (!message.isEmpty())
            QTest::ignoreMessage(QtCriticalMsg, qPrintable(message));
        bool flag = false;
        QCOMPARE(PlaylistData::parseIntFromXmlAttr(pbtest::element(xml), "a", required, "Mod", flag), value);
        QCOMPARE(flag, error);
    }

    // Callers can tell an empty attribute from an absent one: the first gives an empty string that
    // is not null, the second a null string. One flag is shared by all calls here, so the order of
    // the checks matters.
    void xmlStringReader()
    {
        bool flag = false;
        const QString empty = PlaylistData::getStringFromXmlAttr(pbtest::element("<e a=\"\"/>"), "a", true, "Mod", flag);
        QVERIFY(!empty.isNull());
        QVERIFY(empty.isEmpty());
        // Blanks around the text are kept; the reader doesn't trim.
        QCOMPARE(PlaylistData::getStringFromXmlAttr(pbtest::element("<e a=\" x \"/>"), "a", true, "Mod", flag),
                 QString(" x "));
        QVERIFY(!flag);
        QVERIFY(PlaylistData::getStringFromXmlAttr(pbtest::element("<e/>"), "a", false, "Mod", flag).isNull());
        QVERIFY(!flag);
        QTest::ignoreMessage(QtCriticalMsg, "Mod: Missing attribute: a");
        // The first call that sets the flag. Checks that expect it unset must stand above this
        // line.
        QVERIFY(PlaylistData::getStringFromXmlAttr(pbtest::element("<e/>"), "a", true, "Mod", flag).isNull());
        QVERIFY(flag);
        // A reader never clears the flag again.
        PlaylistData::getStringFromXmlAttr(pbtest::element("<e a=\"v\"/>"), "a", true, "Mod", flag);
        // This read succeeds, yet the flag keeps the earlier failure. That lets a caller read many
        // attributes with one flag and look at it once at the end.
        PlaylistData::parseIntFromXmlAttr(pbtest::element("<e a=\"1\"/>"), "a", true, "Mod", flag);
        QVERIFY(flag);
    }

    // Each row is read as an int and as a string, hence two error columns. A value can suit one
    // reader and fail the other: 3.7 is a usable int but not a string, "abc" the other way round.
    void jsonReaders_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("required");
        QTest::addColumn<int>("intValue");
        QTest::addColumn<QString>("stringValue");
        QTest::addColumn<bool>("intError");
        QTest::addColumn<bool>("stringError");
        // Rounded to the nearest int; cutting off the fraction would give 3.
        QTest::newRow("fraction rounds") << QByteArray("{\"a\":3.7}") << true << 4 << QString() << false << true;
        QTest::newRow("string number") << QByteArray("{\"a\":\"12\"}") << true << 12 << "12" << false << false;
        QTest::newRow("true") << QByteArray("{\"a\":true}") << true << 1 << QString() << false << true;
        QTest::newRow("null") << QByteArray("{\"a\":null}") << true << -1 << QString() << true << true;
        QTest::newRow("array") << QByteArray("{\"a\":[1]}") << true << -1 << QString() << true << true;
        QTest::newRow("object") << QByteArray("{\"a\":{}}") << true << -1 << QString() << true << true;
        QTest::newRow("word") << QByteArray("{\"a\":\"abc\"}") << true << -1 << "abc" << true << false;
        QTest::newRow("absent") << QByteArray("{}") << true << -1 << QString() << true << true;
        // For an optional attribute null is as good as absent: both readers return their fallback,
        // -1 or a null string, and leave the flag alone.
        QTest::newRow("optional null") << QByteArray("{\"a\":null}") << false << -1 << QString() << false << false;
        QTest::newRow("optional absent") << QByteArray("{}") << false << -1 << QString() << false << false;
    }
    void jsonReaders()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, required);
        QFETCH(int, intValue);
        QFETCH(QString, stringValue);
        QFETCH(bool, intError);
        QFETCH(bool, stringError);
        const QJsonObject object = QJsonDocument::fromJson(json).object();
        // contains() is also true for a key whose value is null. So {"a":null} expects the "not an
        // int" message, and {} the one about a missing attribute.
        const bool absent = !object.contains("a");
        if (intError)
            QTest::ignoreMessage(QtCriticalMsg, absent ? "Mod: Missing attribute: a" : "Mod: a is not an int");
        bool flag = false;
        QCOMPARE(PlaylistData::parseIntFromJsonAttr(object, "a", required, "Mod", flag), intValue);
        QCOMPARE(flag, intError);
        if (stringError)
            QTest::ignoreMessage(QtCriticalMsg, absent ? "Mod: Missing attribute: a" : "Mod: a is not a string");
        // The int reader may have set the flag. In the row "word" it did, and without this reset
        // the string check, which expects false, would fail.
        flag = false;
        const QString text = PlaylistData::getStringFromJsonAttr(object, "a", required, "Mod", flag);
        QCOMPARE(text, stringValue);
        // QString compares null and empty as equal, so the comparison above can't tell them apart
        // and nullness is checked separately.
        QCOMPARE(text.isNull(), stringValue.isNull());
        QCOMPARE(flag, stringError);
    }

    // Booleans: "true" in any case or "1"; everything else false.
    void booleans_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("value");
        QTest::newRow("true") << "true" << true;
        QTest::newRow("TRUE") << "TRUE" << true;
        QTest::newRow("tRuE") << "tRuE" << true;
        QTest::newRow("1") << "1" << true;
        QTest::newRow("yes") << "yes" << false;
        QTest::newRow("0") << "0" << false;
        QTest::newRow("empty") << "" << false;
    }
    // The same text goes through an attribute of a spot and one of a live tag, so both must follow
    // one rule. The elements have to stay valid too: "yes" is read as false and is not an error.
    void booleans()
    {
        QFETCH(QString, text);
        QFETCH(bool, value);
        const SpotInstance spot = SpotInstance::fromXml(pbtest::element(pbtest::spotXml({{"mute", text}})));
        QVERIFY(spot.isValid());
        QCOMPARE(spot.mute, value);
        const LiveTag tag = LiveTag::fromXml(
            pbtest::element(QStringLiteral("<LiveTag key=\"k\" playsIfNoTagIsSet=\"%1\"/>").arg(text)));
        QVERIFY(tag.isValid());
        QCOMPARE(tag.playsIfNoTagIsSet(), value);
    }

    // Enumerations are matched case-sensitively against their names.
    void enumerations_data()
    {
        QTest::addColumn<QString>("splitType");
        QTest::addColumn<QString>("splitting");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("split");
        // The last two columns are the numeric values of the enumerators: Default 0 and Hidden 1,
        // None 0, Horizontal 1 and Vertical 2. Reordering either enumeration breaks these rows.
        QTest::newRow("hidden horizontal") << "Hidden" << "Horizontal" << true << 1 << 1;
        QTest::newRow("default none") << "Default" << "None" << true << 0 << 0;
        QTest::newRow("lower case splitting") << "Default" << "horizontal" << false << 0 << -1;
        // The unknown type gives -1, but the splitting is still read as 2: one bad attribute
        // doesn't stop the reading of the next.
        QTest::newRow("unknown type") << "Shown" << "Vertical" << false << -1 << 2;
    }
    void enumerations()
    {
        QFETCH(QString, splitType);
        QFETCH(QString, splitting);
        QFETCH(bool, valid);
        QFETCH(int, type);
        QFETCH(int, split);
        if (type < 0)
            QTest::ignoreMessage(QtCriticalMsg, "SplitScreen: Unknown value for attribute splitType");
        if (split < 0)
            QTest::ignoreMessage(QtCriticalMsg, "SplitScreen: Unknown value for attribute splitting");
        // Both child numbers are always supplied, so a row that names a real split can't become
        // invalid for lack of children.
        const SplitScreen s = SplitScreen::fromXml(pbtest::element(
            QStringLiteral("<SplitScreen nr=\"1\" psID=\"2\" widthRatio=\"16\" heightRatio=\"9\" splitType=\"%1\" "
                           "splitting=\"%2\" child1Nr=\"2\" child2Nr=\"3\"/>")
                .arg(splitType, splitting)));
        // Null and not valid are separate states: an element that was read with faults is not
        // null.
        QVERIFY(!s.isNull());
        QCOMPARE(s.isValid(), valid);
        QCOMPARE(int(s.splitType), type);
        QCOMPARE(int(s.splitting), split);
    }

    // A faulty child makes the parent not valid; the good children stay,
    // also those nested below an element of another name.
    void invalidChildMakesParentInvalid()
    {
        QTest::ignoreMessage(QtCriticalMsg, "SplitScreen: Missing attribute: nr");
        const ScreenDefinition def = ScreenDefinition::fromXml(pbtest::element(
            "<ScreenDefinition>"
            "<SplitScreen nr=\"1\" psID=\"1\" widthRatio=\"2\" heightRatio=\"1\" splitType=\"Default\" splitting=\"None\"/>"
            "<SplitScreen psID=\"1\" widthRatio=\"2\" heightRatio=\"1\" splitType=\"Default\" splitting=\"None\"/>"
            "<Group><SplitScreen nr=\"3\" psID=\"1\" widthRatio=\"1\" heightRatio=\"1\" splitType=\"Hidden\" "
            "splitting=\"None\"/></Group>"
            "</ScreenDefinition>"));
        QVERIFY(!def.isNull());
        QVERIFY(!def.isValid());
        // The element without nr is not stored at all, not even under the fallback number -1.
        QCOMPARE(def.splitScreens.keys(), (QList<int>{1, 3}));
    }

    // ---- tags

    void liveTagValues()
    {
        // Values are optional for a live tag; a key is enough to make it valid.
        LiveTag tag = LiveTag::fromXml(pbtest::element("<LiveTag key=\"k\"/>"));
        QVERIFY(tag.isValid());
        QVERIFY(tag.values().isEmpty());

        // Any child element counts, whatever its name. The two "a" collapse into one entry of the
        // set, and the text of nested elements is joined, so b and c give "bc".
        tag = LiveTag::fromXml(pbtest::element("<LiveTag key=\"k\"><v>a</v><w>a</w><v>b<i>c</i></v></LiveTag>"));
        QCOMPARE(tag.values(), (QSet<QString>{"a", "bc"}));

        // Text directly inside is a non-element child: one empty value.
        tag = LiveTag::fromXml(pbtest::element("<LiveTag key=\"k\">text</LiveTag>"));
        QCOMPARE(tag.values(), (QSet<QString>{QString()}));
        // The value stored above is a null string. It is found by an empty one because QString
        // treats the two as equal and hashes them alike.
        QVERIFY(tag.values().contains(""));

        // A missing key makes the tag not valid, but its values are still read.
        QTest::ignoreMessage(QtCriticalMsg, "LiveTag: Missing attribute: key");
        tag = LiveTag::fromXml(pbtest::element("<LiveTag><v>x</v></LiveTag>"));
        QVERIFY(!tag.isNull());
        QVERIFY(!tag.isValid());
        QCOMPARE(tag.values(), (QSet<QString>{"x"}));

        QTest::ignoreMessage(QtCriticalMsg, "SpotTag: Missing attribute: key");
        const SpotTag spotTag = SpotTag::fromXml(pbtest::element("<SpotTag><v>x</v><v>y</v></SpotTag>"));
        QVERIFY(!spotTag.isValid());
        QCOMPARE(spotTag.values(), (QSet<QString>{"x", "y"}));

        QTest::ignoreMessage(QtCriticalMsg, "LiveTag: XML element is null");
        QVERIFY(LiveTag::fromXml(QDomElement()).isNull());
    }

    // A sync tag needs exactly one child node, and nodes that are not elements count as well. The
    // comment row therefore has two children and fails, while plain text is one child and passes
    // with an empty value.
    void syncTag_data()
    {
        QTest::addColumn<QString>("xml");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("value");
        QTest::newRow("one child") << "<SyncTag key=\"k\"><v>abc</v></SyncTag>" << true << "abc";
        QTest::newRow("text inside") << "<SyncTag key=\"k\">abc</SyncTag>" << true << "";
        QTest::newRow("comment beside") << "<SyncTag key=\"k\"><!--c--><v>abc</v></SyncTag>" << false << QString();
        QTest::newRow("no child") << "<SyncTag key=\"k\"/>" << false << QString();
    }
    void syncTag()
    {
        QFETCH(QString, xml);
        QFETCH(bool, valid);
        QFETCH(QString, value);
        if (!valid)
            QTest::ignoreMessage(QtCriticalMsg, "SyncTag: Unexpected amount of children. Only 1 supported.");
        const SyncTag tag = SyncTag::fromXml(pbtest::element(xml));
        QVERIFY(!tag.isNull());
        QCOMPARE(tag.isValid(), valid);
        QCOMPARE(tag.value(), value);
        // The comparison above would accept an empty string too. A null value is what separates a
        // failed tag from the valid "text inside" row.
        if (!valid)
            QVERIFY(tag.value().isNull());
    }

    void syncTagSetters()
    {
        SyncTag tag = SyncTag::fromXml(pbtest::element("<SyncTag key=\"k\"><v>abc</v></SyncTag>"));
        tag.setKey(QString());
        QVERIFY(tag.isValid()); // never made invalid by a setter
        SyncTag fresh;
        // Built by setters, a tag stops being null with the key but becomes valid once it has a
        // value as well.
        fresh.setKey("k");
        QVERIFY(!fresh.isNull());
        QVERIFY(!fresh.isValid());
        fresh.setValue("v");
        QVERIFY(fresh.isValid());
    }
};

ZV_TEST_MAIN(TestPlaylistData)
#include "tst_playlistdata.moc"
