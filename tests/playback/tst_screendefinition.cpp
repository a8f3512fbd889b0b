// Split screens, the regions computed from them, pixels and letterboxing.

#include "playback/screendefinition.h"
#include "tests/playback/playbacktestutil.h"

using namespace zv::psdata;

namespace {
// Builds one SplitScreen element as text. The defaults describe a visible leaf with psID 1, so
// split(1, 16, 9) is a whole 16 by 9 screen. A split passes both children; c2 is ignored while c1
// is negative.
QString split(int nr, int w, int h, const QString &splitting = "None", int ps = 1, int c1 = -1, int c2 = -1,
              const QString &type = "Default")
{
    // %1 occurs twice, and arg() replaces every occurrence of the lowest marker left, so number 3
    // also gets the name "s3". The calls must follow the marker numbers, which is why ps comes
    // before w and h.
    QString xml = QStringLiteral("<SplitScreen nr=\"%1\" name=\"s%1\" psID=\"%2\" widthRatio=\"%3\" heightRatio=\"%4\" "
                                 "splitType=\"%5\" splitting=\"%6\"")
                      .arg(nr)
                      .arg(ps)
                      .arg(w)
                      .arg(h)
                      .arg(type, splitting);
    if (c1 >= 0)
        xml += QStringLiteral(" child1Nr=\"%1\" child2Nr=\"%2\"").arg(c1).arg(c2);
    return xml + QStringLiteral("/>");
}

// Reading also computes the regions, so tests can look at the rectangle lists straight away.
// Messages about reading and about placing both come from this call and must be announced before
// it.
ScreenDefinition definition(const QString &splits)
{
    return ScreenDefinition::fromXml(pbtest::element("<ScreenDefinition>" + splits + "</ScreenDefinition>"));
}

// An expected region, in fractions of the main region and not in pixels: {3, 0.5, 0, 0.5, 1} is
// screen 3 filling the right half.
struct Region
{
    int nr;
    double x, y, w, h;
};

// Order counts: regions are compared in the sequence in which they were placed. A failing QCOMPARE
// returns from this helper alone, so the size check protects the loop, while the calling test
// carries on with its next line.
void compareRegions(const QList<SplitScreenRectangle> &actual, const QList<Region> &expected)
{
    QCOMPARE(actual.size(), expected.size());
    for (int i = 0; i < actual.size(); ++i) {
        QCOMPARE(actual.at(i).nr, expected.at(i).nr);
        // QCOMPARE on doubles allows a relative error, which leaves no room around zero: an
        // expected 0 must be met exactly.
        QCOMPARE(actual.at(i).x, expected.at(i).x);
        QCOMPARE(actual.at(i).y, expected.at(i).y);
        QCOMPARE(actual.at(i).width, expected.at(i).w);
        QCOMPARE(actual.at(i).height, expected.at(i).h);
    }
}
} // namespace

// The tests write split screens as XML, let ScreenDefinition place them, and compare the resulting
// lists of visible and hidden regions. Further tests turn such fractions into pixels, fit the main
// region into a screen and compare the geometry of two definitions. Faults in the tree, such as a
// missing child or a cycle, cost regions but leave the definition valid; faults in reading an
// element don't.
class TestScreenDefinition : public QObject
{
    Q_OBJECT
private slots:
    void verticalAndHorizontalSplits()
    {
        // A vertical split puts its children side by side. Child 2 is 960 / 1920 = 0.5 wide, and
        // that width is where child 3 starts.
        ScreenDefinition def = definition(split(1, 1920, 1080, "Vertical", -1, 2, 3) + split(2, 960, 1080, "None", 5)
                                          + split(3, 960, 1080, "None", 6));
        QVERIFY(def.isValid());
        QCOMPARE(def.mainWidthRatio, 1920);
        QCOMPARE(def.mainHeightRatio, 1080);
        compareRegions(def.visibleRectangles, {{2, 0, 0, 0.5, 1}, {3, 0.5, 0, 0.5, 1}});
        QCOMPARE(def.visibleRectangles.at(1).psID, 6);
        QCOMPARE(def.visibleRectangles.at(1).name, QString("s3"));
        QVERIFY(def.pendingSplitScreenNrs.isEmpty());

        // A nested split: the first child's subtree is placed before the second child.
        def = definition(split(1, 4, 4, "Horizontal", -1, 2, 3) + split(2, 4, 1, "Vertical", -1, 4, 5)
                         + split(3, 4, 3, "None", 3) + split(4, 1, 1, "None", 4) + split(5, 3, 1, "None", 5));
        // Fractions refer to the main 4 by 4, not to the parent. Screen 2 is 1 / 4 = 0.25 high,
        // its children are 1 / 4 and 3 / 4 wide, and screen 3 starts below it at 0.25.
        compareRegions(def.visibleRectangles, {{4, 0, 0, 0.25, 0.25}, {5, 0.25, 0, 0.75, 0.25}, {3, 0, 0.25, 1, 0.75}});
    }

    void singleLeaf()
    {
        const ScreenDefinition def = definition(split(1, 16, 9));
        compareRegions(def.visibleRectangles, {{1, 0, 0, 1, 1}});
        QVERIFY(def.mainRectangleCreated);
        QVERIFY(def.hiddenRectangles.isEmpty());
    }

    void twoMainRegions()
    {
        QTest::ignoreMessage(QtCriticalMsg, "ScreenDefinition: Tried to create two main rectangles (x:0, y:0)");
        // Neither screen is a child of the other, so both would cover the full area from the
        // origin. The first one stays.
        const ScreenDefinition def = definition(split(1, 16, 9) + split(2, 16, 9));
        compareRegions(def.visibleRectangles, {{1, 0, 0, 1, 1}});
        QVERIFY(def.isValid());
    }

    void unreachedSplitStartsAtOrigin()
    {
        // No split refers to screen 7, so it is placed as a tree of its own. It may overlap screen
        // 2, since hidden regions go into a separate list. Its size is still measured against the
        // main 2 by 2: 1 / 2 = 0.5.
        const ScreenDefinition def = definition(split(1, 2, 2, "Vertical", -1, 2, 3) + split(2, 1, 2) + split(3, 1, 2)
                                                + split(7, 1, 1, "None", 1, -1, -1, "Hidden"));
        compareRegions(def.visibleRectangles, {{2, 0, 0, 0.5, 1}, {3, 0.5, 0, 0.5, 1}});
        compareRegions(def.hiddenRectangles, {{7, 0, 0, 0.5, 0.5}});
    }

    void zeroDimensions()
    {
        QTest::ignoreMessage(QtCriticalMsg, "ScreenDefinition: Won't create visible split rectangle with zero dimensions");
        ScreenDefinition def = definition(split(1, 2, 2, "Vertical", -1, 2, 3) + split(2, 0, 2) + split(3, 1, 2));
        // The visible region without width is left out, and as it took up no space, screen 3 moves
        // to the left edge.
        compareRegions(def.visibleRectangles, {{3, 0, 0, 0.5, 1}});

        def = definition(split(1, 2, 2, "Vertical", -1, 2, 3) + split(2, 0, 2, "None", 1, -1, -1, "Hidden")
                         + split(3, 1, 2));
        // A hidden region may have zero width. It is kept, where the visible one above was dropped
        // with a message.
        compareRegions(def.hiddenRectangles, {{2, 0, 0, 0, 1}});

        // A hidden tree under a main height of 0 is placed with zero heights
        // and offsets, never with a division by zero.
        def = definition(split(1, 2, 0, "Horizontal", -1, 2, 3, "Hidden") + split(2, 1, 1, "None", 1, -1, -1, "Hidden")
                         + split(3, 1, 1, "None", 1, -1, -1, "Hidden"));
        // Widths are still 1 / 2 = 0.5. The first child adds no height, so the second starts at 0
        // as well.
        compareRegions(def.hiddenRectangles, {{2, 0, 0, 0.5, 0}, {3, 0, 0, 0.5, 0}});
        def = definition(split(1, 0, 2, "Vertical", -1, 2, 3, "Hidden") + split(2, 1, 1, "None", 1, -1, -1, "Hidden")
                         + split(3, 1, 1, "None", 1, -1, -1, "Hidden"));
        compareRegions(def.hiddenRectangles, {{2, 0, 0, 0, 0.5}, {3, 0, 0, 0, 0.5}});
    }

    // Negative or huge ratios put a region far outside the screen; its pixels
    // stay representable, so the comparison of layouts works on it.
    void regionsFarOutside()
    {
        const ScreenDefinition def = definition(split(1, 1, 1, "Vertical", -1, 2, 3)
                                                + split(2, -2000000000, 1, "None", 1) + split(3, 1, 1, "None", 1));
        QCOMPARE(def.visibleRectangles.size(), 2);
        // The fraction is -2000000000, and times 3840 that is about -7.7 million million, far
        // beyond an int. The pixel values therefore have to be limited before they become a QRect.
        const QRect far = def.visibleRectangles.at(0).getRelativeRect(QRect(0, 0, 3840, 2160));
        QVERIFY(far.width() < 0);
        QVERIFY(far.left() > -(1 << 30));
        QVERIFY(def.dimensionsEqualTo(def));
        const QRect next = def.visibleRectangles.at(1).getRelativeRect(QRect(0, 0, 3840, 2160));
        QVERIFY(next.left() < 0);
        // Screen 3 starts where the huge negative width ends, yet keeps its full width of 3840. If
        // its left and right edges were each limited on their own, both would hit the same limit
        // and the width would be lost.
        QCOMPARE(next.width(), 3840);
    }

    void missingChild()
    {
        QTest::ignoreMessage(QtCriticalMsg, "ScreenDefinition: Child referenced by SplitScreen does not exist");
        const ScreenDefinition def = definition(split(1, 2, 2, "Vertical", -1, 2, 9) + split(2, 1, 2));
        // The split leaves out both children; 2 is then placed on its own.
        compareRegions(def.visibleRectangles, {{2, 0, 0, 0.5, 1}});
        QVERIFY(def.isValid());
    }

    void cyclesEnd()
    {
        // 1 splits into itself and 2; 2 splits into 1 and 3.
        const ScreenDefinition def = definition(split(1, 2, 2, "Vertical", -1, 1, 2)
                                                + split(2, 1, 2, "Horizontal", -1, 1, 3) + split(3, 1, 1));
        // A screen met again inside itself gives no region, but its size still shifts what
        // follows. Screen 1 is 2 / 2 = 1 wide, so 2 starts at x 1; inside 2 it is 1 high, so 3
        // starts at y 1.
        compareRegions(def.visibleRectangles, {{3, 1, 1, 0.5, 0.5}});
        QVERIFY(def.pendingSplitScreenNrs.isEmpty());
    }

    // Absurd trees end with a message instead of exhausting stack or memory.
    void hugeTreesStop()
    {
        // Each level places its one child twice.
        QString doubling = split(1, 2, 2, "Vertical", -1, 2, 2);
        // Forty levels, each doubling the one before, would place leaf 41 a total of 2 to the
        // power of 40 times. Just 41 elements are enough for that, so the number of elements read
        // is no measure of the work.
        for (int nr = 2; nr <= 40; ++nr)
            doubling += split(nr, 1, 2, "Vertical", -1, nr + 1, nr + 1);
        doubling += split(41, 1, 2);
        QTest::ignoreMessage(QtCriticalMsg, "ScreenDefinition: Split screen tree too large, regions left out");
        ScreenDefinition def = definition(doubling);
        QVERIFY(def.isValid());
        // An upper bound for the result, not the exact number at which placing stops.
        QVERIFY(def.visibleRectangles.size() < 100000);

        QString chain = split(1, 2, 2, "Horizontal", -1, 2, 5001) + split(5001, 2, 1);
        // The opposite shape: each level adds a single leaf, so the tree has few regions but is
        // about 2000 levels deep. Depth needs a limit of its own, apart from the number of
        // regions.
        for (int nr = 2; nr <= 2000; ++nr)
            chain += split(nr, 2, 1, "Horizontal", -1, nr + 1, 5000 + nr) + split(5000 + nr, 2, 1);
        QTest::ignoreMessage(QtCriticalMsg, "ScreenDefinition: Split screen tree too large, regions left out");
        def = definition(chain);
        QVERIFY(def.isValid());
    }

    void laterDuplicateWins()
    {
        const ScreenDefinition def = definition(split(1, 16, 9, "None", 1) + split(1, 16, 9, "None", 8));
        QCOMPARE(def.splitScreens.size(), 1);
        // Screens are stored by number, so the second element with nr 1 replaces the first, and
        // psID 8 remains.
        QCOMPARE(def.splitScreens.value(1).psID, 8);
    }

    void readingFaults()
    {
        QTest::ignoreMessage(QtCriticalMsg, "ScreenDefinition: Missing SplitScreen elements");
        QVERIFY(!definition(QString()).isValid());

        // A leaf without a usable psID causes a warning and no error: the definition stays valid
        // and the region is still placed.
        QTest::ignoreMessage(QtWarningMsg, "SplitScreen: Missing value for psID");
        const ScreenDefinition def = definition(split(1, 16, 9, "None", -1));
        QVERIFY(def.isValid());
        QCOMPARE(def.visibleRectangles.size(), 1);

        // Children are only read for a split.
        QTest::ignoreMessage(QtCriticalMsg, "SplitScreen: Missing attribute: child2Nr");
        QVERIFY(!SplitScreen::fromXml(pbtest::element("<SplitScreen nr=\"1\" widthRatio=\"1\" heightRatio=\"1\" "
                                                      "splitType=\"Default\" splitting=\"Vertical\" child1Nr=\"2\"/>"))
                     .isValid());
        const SplitScreen leaf = SplitScreen::fromXml(pbtest::element(
            "<SplitScreen nr=\"1\" psID=\"1\" widthRatio=\"1\" heightRatio=\"1\" splitType=\"Default\" "
            "splitting=\"None\" child1Nr=\"2\" child2Nr=\"3\"/>"));
        QVERIFY(leaf.isValid());
        // The leaf did carry child1Nr="2". The number is ignored without a message and the field
        // keeps its default of -1.
        QCOMPARE(leaf.child1Nr, -1);

        QTest::ignoreMessage(QtCriticalMsg, "ScreenDefinition: XML element is null");
        QVERIFY(ScreenDefinition::fromXml(QDomElement()).isNull());
    }

    void pixels_data()
    {
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("y");
        QTest::addColumn<double>("w");
        QTest::addColumn<double>("h");
        QTest::addColumn<QRect>("frame");
        QTest::addColumn<QRect>("expected");
        QTest::newRow("right half") << 0.5 << 0.0 << 0.5 << 1.0 << QRect(0, 0, 3840, 2160) << QRect(1920, 0, 1920, 2160);
        // The edges are rounded, not the width: 333.3 becomes 333 and 666.7 becomes 667, which
        // leaves 334. Rounding the width itself would give 333 and open a gap of one pixel before
        // the next region.
        QTest::newRow("second third") << 1.0 / 3 << 0.0 << 1.0 / 3 << 1.0 << QRect(0, 0, 1000, 100)
                                      << QRect(333, 0, 334, 100);
        // The origin of the frame is added after scaling: 100 + 0.5 * 200 = 200 and 50 + 0.5 * 100
        // = 100.
        QTest::newRow("offset frame") << 0.5 << 0.5 << 0.5 << 0.5 << QRect(100, 50, 200, 100)
                                      << QRect(200, 100, 100, 50);
        // Sizes above 1 are cut to the frame: 1.5 gives 640 and not 960.
        QTest::newRow("fractions above one") << 0.0 << 0.0 << 1.5 << 2.0 << QRect(0, 0, 640, 480)
                                             << QRect(0, 0, 640, 480);
    }
    void pixels()
    {
        QFETCH(double, x);
        QFETCH(double, y);
        QFETCH(double, w);
        QFETCH(double, h);
        QFETCH(QRect, frame);
        QFETCH(QRect, expected);
        const SplitScreenRectangle rect(1, "r", 1, x, y, w, h, SplitScreen::Default);
        QCOMPARE(rect.getRelativeRect(frame), expected);
    }

    void letterboxing_data()
    {
        QTest::addColumn<QString>("splits");
        QTest::addColumn<QRect>("screen");
        QTest::addColumn<QRect>("expected");
        // The height is kept and the width follows: 1080 * 4 / 3 = 1440. The 480 pixels left over
        // are shared by two bars of 240.
        QTest::newRow("4:3 on 16:9") << split(1, 4, 3) << QRect(0, 0, 1920, 1080) << QRect(240, 0, 1440, 1080);
        // 1080 * 9 / 16 = 607.5 is cut to 607, not rounded up.
        QTest::newRow("9:16 on 16:9") << split(1, 9, 16) << QRect(0, 0, 1920, 1080) << QRect(656, 0, 607, 1080);
        QTest::newRow("same ratio") << split(1, 16, 9) << QRect(0, 0, 1920, 1080) << QRect(0, 0, 1920, 1080);
        // Here the width is kept: 1600 * 9 / 16 = 900 leaves 300 pixels, so the picture starts 150
        // below the screen's own top of 20.
        QTest::newRow("16:9 on 4:3") << split(1, 16, 9) << QRect(10, 20, 1600, 1200) << QRect(10, 170, 1600, 900);
        // Nothing to keep: the whole screen, never a division by zero or a negative width.
        QTest::newRow("no split screens") << QString() << QRect(0, 0, 1920, 1080) << QRect(0, 0, 1920, 1080);
        QTest::newRow("zero width ratio") << split(1, 0, 9, "None", 1, -1, -1, "Hidden") << QRect(0, 0, 1920, 1080)
                                          << QRect(0, 0, 1920, 1080);
        QTest::newRow("zero height ratio") << split(1, 16, 0, "None", 1, -1, -1, "Hidden") << QRect(0, 0, 1920, 1080)
                                           << QRect(0, 0, 1920, 1080);
        // Used as it is, the ratio would ask for a width of 1080 * -4 / 3 = -1440.
        QTest::newRow("negative ratio") << split(1, -4, 3, "None", 1, -1, -1, "Hidden") << QRect(0, 0, 1920, 1080)
                                        << QRect(0, 0, 1920, 1080);
    }
    void letterboxing()
    {
        QFETCH(QString, splits);
        QFETCH(QRect, screen);
        QFETCH(QRect, expected);
        ScreenDefinition def;
        // The row without splits uses a definition that was never read. Reading an empty element
        // would log a message about missing SplitScreen elements.
        if (!splits.isEmpty())
            def = definition(splits);
        QCOMPARE(def.getRelativeRect(screen), expected);
    }

    void mainRatio()
    {
        // The result is width divided by height, about 1.78 for 16 by 9. Callers have to multiply
        // a height by it to get a width.
        QCOMPARE(definition(split(1, 16, 9)).mainHeightWidthRatio(), 16.0 / 9.0);
        ScreenDefinition def;
        def.mainWidthRatio = 4;
        def.mainHeightRatio = 0;
        // A height of 0 is treated like 1, so the width itself comes back.
        QCOMPARE(def.mainHeightWidthRatio(), 4.0);
    }

    void dimensionsEqual()
    {
        QVERIFY(ScreenDefinition().dimensionsEqualTo(ScreenDefinition()));
        const ScreenDefinition a = definition(split(1, 1920, 1080, "Vertical", -1, 2, 3) + split(2, 960, 1080, "None", 5)
                                              + split(3, 960, 1080, "None", 6));
        // Other numbers, names and program schemas, same geometry.
        const ScreenDefinition b = definition(split(4, 16, 9, "Vertical", -1, 5, 6) + split(5, 8, 9, "None", 1)
                                              + split(6, 8, 9, "None", 2));
        QVERIFY(a.dimensionsEqualTo(b));
        const ScreenDefinition c = definition(split(1, 1920, 1080, "Vertical", -1, 2, 3)
                                              + split(2, 960, 1080, "None", 5) + split(3, 960, 1080, "None", 6)
                                              + split(4, 10, 10, "None", 1, -1, -1, "Hidden"));
        // The visible regions of both are the same; the extra hidden one alone makes them differ.
        QVERIFY(!a.dimensionsEqualTo(c));
    }
};

ZV_TEST_MAIN(TestScreenDefinition)
#include "tst_screendefinition.moc"
