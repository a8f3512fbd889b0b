// The built-in transition styles and the "Transition" element.

#include "playback/transition.h"
#include "tests/playback/playbacktestutil.h"

#include <QMetaProperty>

using namespace zv::psdata;

// Lets QVariant hold a pointer to a constant style, which the test data columns below need. The
// tables store addresses of the built-in styles, not copies.
Q_DECLARE_METATYPE(const TransitionStyle *)

namespace {
// Expected values for a half that animates a property. Note the order: easing is last here so that
// it can be left out, but comes before front in the constructor. An empty name stands for a half
// that animates nothing and only lasts for the given time.
TransitionInfo prop(const QString &name, int ms, double from, double to, bool front, const QString &rel = QString(),
                    int easing = 0)
{
    return TransitionInfo(TransitionInfo::PropertyTransition, name, ms, from, to, easing, front, rel, QString());
}
// Expected values for a half drawn by a shader program. The animated property is "fade" in each
// case, so rows differ only in time, direction, layer and program.
TransitionInfo shader(int ms, double from, double to, bool front, const QString &program)
{
    return TransitionInfo(TransitionInfo::ShaderTransition, "fade", ms, from, to, 0, front, QString(), program);
}
} // namespace

class TestTransition : public QObject
{
    Q_OBJECT
private slots:
    // One row per built-in style, with its incoming and outgoing half. Two rules run through the
    // table: except in STANDARD, both halves last equally long, and except in STANDARD and
    // SEAMLESS, exactly one half is in front.
    void styleTable_data()
    {
        QTest::addColumn<const TransitionStyle *>("style");
        QTest::addColumn<TransitionInfo>("incoming");
        QTest::addColumn<TransitionInfo>("outgoing");
        using namespace transitions;
        // The only uneven pair: 350 ms for the incoming half and 0 for the outgoing one, with no
        // property named on either side.
        QTest::newRow("STANDARD") << &STANDARD << prop("", 350, 0, 1, false) << prop("", 0, 0, 1, false);
        QTest::newRow("SEAMLESS") << &SEAMLESS << prop("", 0, 0, 1, false) << prop("", 0, 0, 1, false);
        // Only the upper, incoming spot fades. The outgoing half names no property but still lasts
        // 1000 ms, the same time as the fade.
        QTest::newRow("CROSSFADE") << &CROSSFADE << prop("opacity", 1000, 0, 1, true) << prop("", 1000, 0, 1, false);
        QTest::newRow("SCALE") << &SCALE << prop("scale", 1000, 0, 1, true) << prop("scale", 1000, 1, 0, false);
        QTest::newRow("SCALE_FLY") << &SCALE_FLY << prop("scale", 1000, 0, 1, false)
                                   << prop("x", 1000, 0, -1, true, "width");
        // The two halves move in step: the incoming one goes from 1 to 0 while the outgoing one
        // goes from 0 to -1, the same distance in the same time.
        QTest::newRow("FLY") << &FLY << prop("x", 1000, 1, 0, false, "width") << prop("x", 1000, 0, -1, true, "width");
        QTest::newRow("FADE_FLY") << &FADE_FLY << prop("opacity", 1000, 0, 1, true)
                                  << prop("x", 1000, 0, -1, false, "width");
        // TILES_IN and TILES_OUT share one program. The first runs it from 1 to 0 on the incoming
        // half, the second from 0 to 1 on the outgoing half.
        QTest::newRow("TILES_IN") << &TILES_IN << shader(1500, 1, 0, true, ":/glsl/tiles.glsl")
                                  << prop("", 1500, 0, 1, false);
        QTest::newRow("TILES_OUT") << &TILES_OUT << prop("", 1500, 0, 1, false)
                                   << shader(1500, 0, 1, true, ":/glsl/tiles.glsl");
        QTest::newRow("DROP") << &DROP << prop("", 1000, 0, 1, false) << shader(1000, 0, 1, true, ":/glsl/drop.glsl");
        QTest::newRow("PIXELATE") << &PIXELATE << shader(1500, 1, 0, true, ":/glsl/pixelate.glsl")
                                  << shader(1500, 0, 1, false, ":/glsl/pixelate.glsl");
        // The only style with an easing other than 0, and it is the same on both halves.
        QTest::newRow("ZOOM") << &ZOOM << prop("scale", 1000, 1.2, 1, false, QString(), 6)
                              << prop("opacity", 1000, 1, 0, true, QString(), 6);
        QTest::newRow("TURN_PAGE") << &TURN_PAGE << prop("", 1500, 0, 1, false)
                                   << shader(1500, 0, 1, true, ":/glsl/turnpage.glsl");
    }
    void styleTable()
    {
        QFETCH(const TransitionStyle *, style);
        QFETCH(TransitionInfo, incoming);
        QFETCH(TransitionInfo, outgoing);
        QVERIFY(style->incoming == incoming);
        QVERIFY(style->outgoing == outgoing);
    }

    void nameMap()
    {
        // Thirteen styles are in the table above. STANDARD and SEAMLESS have no name in the map,
        // which leaves eleven.
        QCOMPARE(transitions::MAP.size(), 11);
        for (auto it = transitions::MAP.cbegin(); it != transitions::MAP.cend(); ++it) {
            // Keys are lower case, so a lookup has to lower its text first. They also drop the
            // underscore: TURN_PAGE is found under "turnpage".
            QCOMPARE(it.key(), it.key().toLower());
            QVERIFY(it.value() != &transitions::STANDARD);
            QVERIFY(it.value() != &transitions::SEAMLESS);
        }
        QCOMPARE(transitions::MAP.value("turnpage"), &transitions::TURN_PAGE);
        QCOMPARE(transitions::MAP.value("fadefly"), &transitions::FADE_FLY);
    }

    void gadgetProperties()
    {
        const TransitionInfo info = transitions::TURN_PAGE.outgoing;
        const QMetaObject &meta = TransitionInfo::staticMetaObject;
        QCOMPARE(meta.property(meta.indexOfProperty("shader")).readOnGadget(&info).toString(),
                 QString(":/glsl/turnpage.glsl"));
        QCOMPARE(meta.property(meta.indexOfProperty("defaultDuration")).readOnGadget(&info).toInt(), 1500);
        // foreground can be read by name but not set, so code that works through the meta-object
        // can't change it.
        QVERIFY(!meta.property(meta.indexOfProperty("foreground")).isWritable());
        const TransitionInfo plain;
        QCOMPARE(plain.type(), TransitionInfo::PropertyTransition);
        QVERIFY(plain.propertyName().isEmpty());
    }

    void reading_data()
    {
        QTest::addColumn<QString>("xml");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("code");
        QTest::addColumn<const TransitionStyle *>("style");
        QTest::addColumn<QString>("jsonType");
        QTest::addColumn<QString>("jsonCode");
        // The code is read and written back to JSON as Zoom, but the style stays STANDARD, because
        // the standard type overrides the code.
        QTest::newRow("standard ignores code") << "<Transition type=\"StandardTransition\" code=\"Zoom\"/>" << true << 0
                                               << 10 << &transitions::STANDARD << "StandardTransition" << "Zoom";
        QTest::newRow("seamless without code") << "<Transition type=\"Seamless\"/>" << true << 1 << 0
                                               << &transitions::SEAMLESS << "Seamless" << "None";
        QTest::newRow("seamless turnpage") << "<Transition type=\"Seamless\" code=\"TurnPage\"/>" << true << 1 << 11
                                           << &transitions::TURN_PAGE << "Seamless" << "TurnPage";
        // Names are case-sensitive. The unknown type becomes -1, is logged and is left out of the
        // JSON, yet the transition counts as valid and its code still picks the DROP style.
        QTest::newRow("lower-case type") << "<Transition type=\"seamless\" code=\"Drop\"/>" << true << -1 << 8
                                         << &transitions::DROP << QString() << "Drop";
        // A code in the wrong case becomes None without a message, and the style falls back to
        // SEAMLESS.
        QTest::newRow("lower-case code") << "<Transition type=\"Seamless\" code=\"zoom\"/>" << true << 1 << 0
                                         << &transitions::SEAMLESS << "Seamless" << "None";
    }
    void reading()
    {
        QFETCH(QString, xml);
        QFETCH(bool, valid);
        QFETCH(int, type);
        QFETCH(int, code);
        QFETCH(const TransitionStyle *, style);
        QFETCH(QString, jsonType);
        QFETCH(QString, jsonCode);
        if (type < 0)
            QTest::ignoreMessage(QtCriticalMsg, "Transition: Unknown value for attribute type");
        const Transition t = Transition::fromXml(pbtest::element(xml));
        QCOMPARE(t.isValid(), valid);
        QCOMPARE(int(t.type), type);
        QCOMPARE(int(t.code), code);
        QVERIFY(t.incoming == style->incoming);
        QVERIFY(t.outgoing == style->outgoing);
        const QJsonObject json = t.toJson();
        // A null jsonType in the table means that the key must be missing, not that its value is
        // empty.
        QCOMPARE(json.contains("type"), !jsonType.isNull());
        QCOMPARE(json.value("type").toString(), jsonType);
        QCOMPARE(json.value("code").toString(), jsonCode);
    }

    void missingType()
    {
        QTest::ignoreMessage(QtCriticalMsg, "Transition: Missing attribute: type");
        // A missing type logs both messages, since the absent value is then also unknown. Unlike
        // the misspelt type in reading_data(), it makes the transition invalid and leaves its
        // halves at their defaults.
        QTest::ignoreMessage(QtCriticalMsg, "Transition: Unknown value for attribute type");
        const Transition t = Transition::fromXml(pbtest::element("<Transition code=\"Fly\"/>"));
        QVERIFY(!t.isNull());
        QVERIFY(!t.isValid());
        QVERIFY(t.incoming == TransitionInfo());
        QVERIFY(t.toJson().isEmpty());
    }

    void create()
    {
        Transition t = Transition::create(Transition::StandardTransition, Transition::Drop);
        // For the standard type create() discards the code, whereas fromXml() keeps it. A
        // transition made this way is null and invalid, so it has no JSON form.
        QCOMPARE(t.code, Transition::None);
        QVERIFY(t.isNull());
        QVERIFY(!t.isValid());
        QVERIFY(t.toJson().isEmpty());
        t = Transition::create(Transition::Seamless, Transition::Pixelate);
        // create() only stores type and code. The two halves stay at their defaults until
        // calcTransitionStyle() is called, so code that skips this call gets no animation.
        QVERIFY(t.incoming == TransitionInfo());
        t.calcTransitionStyle();
        QVERIFY(t.incoming == transitions::PIXELATE.incoming);
        // A code outside the list falls back to the seamless style.
        t = Transition::create(Transition::Seamless, static_cast<Transition::TransitionCode>(42));
        t.calcTransitionStyle();
        QVERIFY(t.outgoing == transitions::SEAMLESS.outgoing);
    }
};

ZV_TEST_MAIN(TestTransition)
#include "tst_transition.moc"
