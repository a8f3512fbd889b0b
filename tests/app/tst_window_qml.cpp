// The window's QML loaded in-process with the real context objects, on the
// private system bus with a stand-in systemctl: the bindings a screenshot
// shows poorly (scale factors, colour rules at their thresholds, the log
// columns before the first log pass, the chart windows, the hidden own row).
#include "app/playerkestrand.h"
#include "app/playerkestrandconfig.h"
#include "app/startup.h"
#include "core/pathbuilder.h"
#include "tests/support/mocks.h"

#include <QColor>
#include <QDate>
#include <QFont>
#include <QJSValue>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlError>
#include <QQuickItem>
#include <QQuickWindow>

#include <cmath>

using namespace zvtest;

namespace {

// Loads the real window once and checks its items against the model, with stubbed system tools and
// prepared logs in place before loading. The test slots share one engine, window, form and model,
// and Qt Test runs them in the order they are declared. The order matters: the first slot needs a
// model whose logs are still unparsed, and the fonts are read before any slot resizes the window.
// Slots that switch the current service put zvLauncher back, because later ones start from it. QML
// warnings pile up through the whole run and are judged near the end, and the box without services
// gets a process of its own.
const QStringList Units{"zvLauncher.service", "zvPlayer.service", "zvPlayerKestrand.service",
                        "zvScreenController.service", "zvWardmoor.service"};

// Depth-first over the visual tree: ListView delegates are reached through
// their parent items, not through QObject children.
QQuickItem *findItem(QQuickItem *root, const QString &name)
{
    // Accepting null lets lookups be chained: findItem(item("ioChart"), "legend") gives null when
    // the chart itself is missing, and the caller's check reports that.
    if (!root)
        return nullptr;
    if (root->objectName() == name)
        return root;
    const QList<QQuickItem *> children = root->childItems();
    // The first match in depth-first order wins. Both charts hold items called "chartCanvas",
    // "legend" and "axisLabel_0", so a search for one of these has to start at the wanted chart,
    // not at the window.
    for (QQuickItem *child : children) {
        if (QQuickItem *hit = findItem(child, name))
            return hit;
    }
    return nullptr;
}

// A missing item gives an invalid QColor, which is unequal to every named colour, black included.
// A lost item therefore fails a comparison instead of passing as a black one.
QColor colorOf(QObject *o, const char *property = "color")
{
    return o ? o->property(property).value<QColor>() : QColor();
}

// The "<missing>" marker keeps an item that was not found apart from one whose text is empty, as
// several tests expect exactly the empty text.
QString textOf(QObject *o)
{
    return o ? o->property("text").toString() : QStringLiteral("<missing>");
}

// Minus one can't equal an expected size. QFont also answers -1 when its size was set in pixels,
// so such a font fails the comparison too.
double pointSizeOf(QObject *o)
{
    return o ? o->property("font").value<QFont>().pointSizeF() : -1;
}

// Today's log of a service with the given tags, in the form the services write it.
void writeLog(const QString &service, int warnings, int errors)
{
    // The file name is appended below without a separator, so the folder string has to bring its
    // own trailing slash.
    const QString folder = QString::fromStdString(PathBuilder::getLogDirectory(service.toStdString()));
    QByteArray text;
    // One stamp serves all lines of the log, down to the milliseconds.
    const QByteArray stamp = QDateTime::currentDateTime().toString("dd.MM.yyyy HH:mm:ss:zzz").toLatin1();
    // The INFO line counts as neither warning nor error, so a log written with 0 and 0 still has
    // content but must show zeros.
    text += stamp + " - INFO 3:  " + service.toUtf8() + " started\n";
    for (int i = 0; i < warnings; ++i)
        text += stamp + " - WARNING: slow answer " + QByteArray::number(i) + "\n";
    for (int i = 0; i < errors; ++i)
        text += stamp + " - ERROR:   media file missing " + QByteArray::number(i) + "\n";
    // QVERIFY in a helper returns from the helper only: the running test is marked as failed, but
    // the caller goes on with its next line.
    QVERIFY(writeFile(folder + QDate::currentDate().toString("yyyyMMdd") + ".log", text));
}

// The expected geometry of the right-hand panels, from the base layout.
struct PanelPlace
{
    const char *name;
    // Position within the parent item and size, both already scaled and left unrounded.
    double x, y, w, h;
};

QList<PanelPlace> rightPanels(double formWidth, int wsf, int hsf)
{
    // The factor is a whole percentage but the length stays a double, so fractions survive: 421 at
    // 137 percent is 576.77, not 576.
    auto sx = [wsf](double v) { return v * wsf / 100; };
    auto sy = [hsf](double v) { return v * hsf / 100; };
    // The column is placed from the right edge. At 1088 and 100 percent x is 1088 - 12 - 421 =
    // 655; at 1500 and 137 percent it is 1500 - 16.44 - 576.77 = 906.79.
    const double x = formWidth - sx(12) - sx(421);
    // Each panel starts 12 scaled units below the one above it. At 100 percent the tops are 12,
    // 140, 278 and 401.
    const double statusY = sy(12), resourcesY = statusY + sy(116) + sy(12), servicesY = resourcesY + sy(126) + sy(12),
                 loggingY = servicesY + sy(111) + sy(12);
    return {{"statusPanel", x, statusY, sx(421), sy(116)},
            {"resourcesPanel", x, resourcesY, sx(421), sy(126)},
            {"servicesPanel", x, servicesY, sx(421), sy(111)},
            {"loggingPanel", x, loggingY, sx(421), sy(226)}};
}

// QML errors of one engine (type errors in bindings, failed loads).
struct QmlWarnings : QObject
{
    QStringList texts;
    // Has to be called before anything is loaded, since a warning emitted earlier is not delivered
    // again.
    void watch(QQmlEngine *engine)
    {
        // A type error in a binding does not stop the window from loading, so without this list a
        // test could pass over it. Passing `this` as context ends the connection when the
        // collector is destroyed.
        QObject::connect(engine, &QQmlEngine::warnings, this, [this](const QList<QQmlError> &list) {
            for (const QQmlError &e : list)
                texts << e.toString();
        });
    }
};

// Loads the window into `engine` with the real context objects; null on failure.
QQuickWindow *loadWindow(QQmlApplicationEngine &engine)
{
    // The context objects come before load(), because bindings are evaluated while the window is
    // created and would not find the names otherwise.
    zv::app::publishContextProperties(engine.rootContext(), QCoreApplication::instance());
    engine.load(QUrl(QStringLiteral("qrc:/main.qml")));
    // load() returns nothing, so a failure shows only as an empty root list. A root that is not a
    // window gives null as well. The engine keeps ownership, and the pointer is valid only as long
    // as the engine lives.
    return engine.rootObjects().isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(engine.rootObjects().first());
}

} // namespace

// Only the engine is owned here. The window and the form go with it, so neither pointer may be
// used after cleanupTestCase.
class TestWindowQml : public QObject
{
    Q_OBJECT

    QQmlApplicationEngine *engine = nullptr;
    // Filled by every slot that uses the shared engine, and not cleared in between.
    QmlWarnings warnings;
    QQuickWindow *window = nullptr;
    // The item "mainForm" inside the window; the scale factors, thresholds and font families are
    // read from its properties.
    QQuickItem *form = nullptr;
    // The model singleton. Changes made through it must show up in the window's bindings, which is
    // how most tests drive the QML.
    PlayerKestrand *model = nullptr;

    // Looks the item up anew on each call, so no test depends on a list delegate kept from an
    // earlier one.
    QQuickItem *item(const QString &name) { return findItem(window ? window->contentItem() : nullptr, name); }

    // A left click at a point of the window, delivered as the platform would
    // (QTest's helpers assume a widget application here).
    void click(const QPoint &at)
    {
        // A control counts a click only when a press is followed by a release at the same place.
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            // The buttons argument is the state after the event: left is held once pressed, and
            // nothing is held once released.
            QMouseEvent event(type, at, window->mapToGlobal(at), Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            // sendEvent delivers directly, so the QML handlers have run when click() returns.
            // Callers rely on this and check the result without waiting.
            QCoreApplication::sendEvent(window, &event);
        }
    }

    // Resizes the window and waits until the form has followed.
    bool resizeTo(int w, int h)
    {
        window->resize(w, h);
        // The form's size is real-valued, hence the rounding. The answer is true at once if the
        // form already has the size, and false after ten seconds without it. Bindings that hang on
        // the size are read by the callers right after this.
        return QTest::qWaitFor([&]() { return QSize(qRound(form->width()), qRound(form->height())) == QSize(w, h); },
                               10000);
    }

private slots:
    // The order is fixed: stubs and logs first, then the QML types, then the engine with its
    // warning collector, and the window last, so that the model's first passes find the prepared
    // box.
    void initTestCase()
    {
        ZV_REQUIRE_SYSTEM_BUS();
        QVERIFY(mountServiceFolders());
        // zvPlayer runs as far as the init system tells; the others do not.
        QVERIFY(SystemctlStub::install(Units, {"zvPlayer"}, {}));
        // Status 1 is what killall and pidof give when no process matches, so processes that
        // happen to run on the test machine don't influence the result.
        StubProgram::install("killall", "exit 1");
        StubProgram::install("pidof", "exit 1");
        // The counts cover the colour rules: errors with warnings, warnings alone, and neither.
        // zvLauncher gets no log at all.
        writeLog("zvPlayer", 2, 1);
        writeLog("zvScreenController", 3, 0);
        writeLog("zvWardmoor", 0, 0);
        writeLog("zvPlayerKestrand", 0, 0);

        // The offscreen platform has no OpenGL (CTest sets the same through QT_QUICK_BACKEND).
        if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
            QQuickWindow::setSceneGraphBackend(QSGRendererInterface::Software);
        // Registration has to precede loading, since the QML engine resolves type names while it
        // compiles the files.
        zv::app::registerQmlTypes();
        engine = new QQmlApplicationEngine;
        warnings.watch(engine);
        window = loadWindow(*engine);
        // With a null window the collected warnings are the only account of what went wrong, so
        // they become the failure message.
        QVERIFY2(window, qPrintable(warnings.texts.join('\n')));
        form = item("mainForm");
        QVERIFY(form);
        model = PlayerKestrand::Instance();
        QVERIFY(window->isVisible());
    }

    void cleanupTestCase()
    {
        // Takes the window and the form along. Deleting null does nothing, which covers a run
        // where initTestCase ended before it made the engine.
        delete engine;
        engine = nullptr;
    }

    // Runs first, before the event loop has delivered the model's first log pass.
    void logColumnsEmptyUntilParsed()
    {
        // Holds only while nothing since the window was loaded has run the event loop, so no
        // waiting check may be put in front of it.
        QVERIFY(!model->getLogsParsed());
        for (const QString &name : model->getServiceList()) {
            QCOMPARE(textOf(item("logWarnings_" + name)), QString());
            QCOMPARE(textOf(item("logErrors_" + name)), QString());
            QCOMPARE(colorOf(item("logRow_" + name), "rowColor"), QColor("black"));
        }

        // The log timer fires every 10 seconds, so 20 leave room for a whole period.
        QTRY_VERIFY_WITH_TIMEOUT(model->getLogsParsed(), 20000);
        struct Expected
        {
            const char *name, *warnings, *errors, *color;
        };
        // An error outranks warnings: zvPlayer has 2 warnings and 1 error and is red, while
        // zvScreenController with 3 warnings and no error is darkorange.
        const Expected rows[] = {{"zvPlayer", "2", "1", "red"},
                                 {"zvScreenController", "3", "0", "darkorange"},
                                 {"zvWardmoor", "0", "0", "black"},
                                 {"zvLauncher", "0", "0", "black"}, // no log at all
                                 {"zvPlayerKestrand", "0", "0", "black"}};
        for (const Expected &e : rows) {
            const QString name = e.name;
            // Only the first cell is waited for. The three checks after it are immediate, so a row
            // has to take on its texts and colours together.
            QTRY_COMPARE(textOf(item("logWarnings_" + name)), QString(e.warnings));
            QCOMPARE(textOf(item("logErrors_" + name)), QString(e.errors));
            QCOMPARE(colorOf(item("logRow_" + name), "rowColor"), QColor(e.color));
            QCOMPARE(colorOf(item("logErrors_" + name)), QColor(e.color));
        }

        // The columns follow the flag, whatever the counts.
        model->setLogsParsed(false);
        // Read without waiting: the setter's notification must update the bindings before it
        // returns.
        QCOMPARE(textOf(item("logErrors_zvPlayer")), QString());
        QCOMPARE(colorOf(item("logRow_zvPlayer"), "rowColor"), QColor("black"));
        // The old figure comes back without a new log pass, so clearing the flag hides the counts
        // but does not drop them. This also restores the state for the later tests.
        model->setLogsParsed(true);
        QCOMPARE(textOf(item("logErrors_zvPlayer")), QString("1"));
        QCOMPARE(colorOf(item("logRow_zvPlayer"), "rowColor"), QColor("red"));
    }

    void windowAndConfiguration()
    {
        QCOMPARE(window->title(), QString("Zorvane Player Kestrand"));
        // The same size as the row "minimum" in scaleFactors_data, where all factors are 100.
        QCOMPARE(window->minimumSize(), QSize(1088, 640));
        // These are the defaults that stabilityColor_data builds on, and
        // thresholdsFromConfiguration puts them back after its changes.
        QCOMPARE(form->property("playerKestrandStabilityRedThresholdSeconds").toInt(), 10);
        QCOMPARE(form->property("playerKestrandStabilityYellowThresholdSeconds").toInt(), 60);
        QCOMPARE(form->property("wardmoorStartEnabled").toBool(), false);
        QCOMPARE(textOf(item("autostartValue")), QString("No"));
        QCOMPARE(colorOf(item("autostartValue")), QColor("darkred"));
        // The drop-down lists the services and starts at the model's current service.
        QQuickItem *list = item("serviceList");
        QVERIFY(list);
        // The tool's own service counts here too; only its row in the services list is hidden, as
        // ownServiceRow shows.
        QCOMPARE(list->property("count").toInt(), 5);
        QCOMPARE(list->property("currentIndex").toInt(), 0);
        QCOMPARE(model->getCurrentService(), QString("zvLauncher"));
    }

    // The four timers set the pace of the whole tool.
    void timers_data()
    {
        // Intervals are in milliseconds.
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("interval");
        QTest::newRow("data") << "refreshDataTimer" << 1000;
        QTest::newRow("play time") << "refreshTimeTimer" << 1000;
        QTest::newRow("repaint") << "repaintTimer" << 1000;
        QTest::newRow("logs") << "parseLogsTimer" << 10000;
    }

    void timers()
    {
        QFETCH(QString, name);
        QFETCH(int, interval);
        // A Timer is no visual item, so findItem can't reach it; findChild goes through the
        // QObject children instead.
        QObject *timer = form->findChild<QObject *>(name);
        QVERIFY(timer);
        QCOMPARE(timer->property("interval").toInt(), interval);
        QVERIFY(timer->property("repeat").toBool());
        QVERIFY(timer->property("running").toBool());
    }

    // Panel titles are Roboto Bold; every other text, the controls' included, Roboto Medium.
    void fonts()
    {
        auto fontOf = [](QObject *o) { return o ? o->property("font").value<QFont>() : QFont(); };
        // The family is taken from the form and only its beginning is fixed, so the comparisons
        // below hold for the family name the form ended up with.
        const QString roboto = form->property("textFamily").toString();
        QVERIFY2(roboto.startsWith("Roboto"), qPrintable(roboto));
        // Samples of different kinds: plain text, an axis label, a button, the drop-down, check
        // boxes and a button made by a list delegate.
        for (const char *name : {"serviceRunningValue", "zeroLabel", "troubleshootButton", "serviceList",
                                 "check_displayMemoryUsageChart", "check_displaySendRateChart", "restart_zvPlayer"}) {
            const QFont font = fontOf(item(name));
            QVERIFY2(font.family() == roboto, name);
            QVERIFY2(font.weight() == QFont::Medium, qPrintable(QString("%1: weight %2").arg(name).arg(font.weight())));
        }
        // Zero is QFont::MixedCase, so this asserts that the button's label is drawn as written
        // and not in capitals.
        QVERIFY(!fontOf(item("troubleshootButton")).capitalization());
        // A panel's title is its first text.
        QQuickItem *panel = item("statusPanel");
        QVERIFY(panel);
        QQuickItem *title = nullptr;
        // Looks through the panel's direct children only and recognises the title by its text.
        for (QQuickItem *child : panel->childItems()) {
            if (child->property("text").toString() == "Service Status")
                title = child;
        }
        QVERIFY(title);
        QCOMPARE(fontOf(title).family(), form->property("titleFamily").toString());
        QVERIFY(fontOf(title).bold());
        // No slot before this one resizes the window, so the size is read as the window opened.
        QCOMPARE(fontOf(title).pointSizeF(), 9.0);
    }

    void scaleFactors_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("wsf");
        QTest::addColumn<int>("hsf");
        QTest::addColumn<int>("lsf");
        QTest::newRow("minimum") << QSize(1088, 640) << 100 << 100 << 100;
        QTest::newRow("twice") << QSize(2176, 1280) << 200 << 200 << 200;
        // Doubling one direction alone shows that the two factors don't mix and that the lowest
        // one stays at 100.
        QTest::newRow("twice as wide") << QSize(2176, 640) << 200 << 100 << 100;
        QTest::newRow("twice as high") << QSize(1088, 1280) << 100 << 200 << 100;
        // Percentages of 1088 x 640, cut and not rounded: 1500 * 100 / 1088 = 137.87 gives 137,
        // and 700 * 100 / 640 = 109.375 gives 109, which is also the lower of the two.
        QTest::newRow("uneven, truncated") << QSize(1500, 700) << 137 << 109 << 109;
    }

    void scaleFactors()
    {
        QFETCH(QSize, size);
        QFETCH(int, wsf);
        QFETCH(int, hsf);
        QFETCH(int, lsf);
        // The window keeps this size after the row ends, so later tests that depend on a size
        // begin with their own resizeTo.
        QVERIFY(resizeTo(size.width(), size.height()));
        QCOMPARE(form->property("widthScaleFactor").toInt(), wsf);
        QCOMPARE(form->property("heightScaleFactor").toInt(), hsf);
        QCOMPARE(form->property("lowestScaleFactor").toInt(), lsf);

        // Lengths follow their own direction's factor.
        for (const PanelPlace &p : rightPanels(size.width(), wsf, hsf)) {
            QQuickItem *panel = item(p.name);
            QVERIFY2(panel, p.name);
            QCOMPARE(panel->x(), p.x);
            QCOMPARE(panel->y(), p.y);
            QCOMPARE(panel->width(), p.w);
            QCOMPARE(panel->height(), p.h);
        }
        QQuickItem *resourceChart = item("resourceChart");
        QQuickItem *ioChart = item("ioChart");
        QVERIFY(resourceChart && ioChart);
        // The double comes first, so the division keeps its fraction: 10.0 * 137 / 100 is 13.7.
        QCOMPARE(resourceChart->x(), 10.0 * wsf / 100);
        QCOMPARE(resourceChart->width(), 639.0 * wsf / 100);
        QCOMPARE(ioChart->y(), resourceChart->y() + resourceChart->height() + 13.0 * hsf / 100);
        QCOMPARE(ioChart->height(), 285.0 * hsf / 100);
        // The resource chart gives up to the autostart box what that box is high.
        QQuickItem *autostart = item("autostartBox");
        QVERIFY(autostart);
        QCOMPARE(resourceChart->height() + autostart->height(), 304.0 * hsf / 100);
        QCOMPARE(item("serviceList")->width(), 160.0); // fixed

        // Fonts follow the lower factor; the check box row keeps its fixed sizes.
        QCOMPARE(pointSizeOf(item("serviceRunningValue")), 9.0 * lsf / 100);
        QCOMPARE(pointSizeOf(item("zeroLabel")), 10.0 * lsf / 100);
        QCOMPARE(pointSizeOf(item("troubleshootButton")), 8.0 * lsf / 100);
        QCOMPARE(pointSizeOf(item("check_displayMemoryUsageChart")), 10.0);

        // One sample per pixel: each chart's window is its canvas width less the axis.
        for (const char *chartName : {"resourceChart", "ioChart"}) {
            QQuickItem *canvas = findItem(item(chartName), "chartCanvas");
            QVERIFY(canvas);
            // The width is cut to whole pixels before the 7 for the axis come off: a canvas 500.6
            // wide would hold 500 - 7 = 493 samples.
            const int expected = int(std::floor(canvas->width())) - 7;
            // Guards against a canvas that has not been laid out, where a width of 0 would make
            // the expected count -7.
            QVERIFY(expected > 300);
            // The QByteArray makes this a comparison of the characters; two plain const char
            // pointers would be compared by address.
            const int actual = chartName == QByteArray("resourceChart") ? model->getResourceChartValueQuantity()
                                                                        : model->getIORateChartValueQuantity();
            QCOMPARE(actual, expected);
            // The canvas ends 12 left of the legend, whose lines end 132 in from the panel's right edge.
            QQuickItem *legend = findItem(item(chartName), "legend");
            QVERIFY(legend);
            QCOMPARE(canvas->x() + canvas->width(), legend->x() - 12.0 * wsf / 100);
            // The 22 is fixed while the 132 scales. For the resource chart at 100 percent the
            // legend starts at 639 - 132 - 22 = 485 and the canvas ends at 473. At 200 percent it
            // is 1278 - 264 - 22 = 992 and 968.
            QCOMPARE(legend->x() + 22, item(chartName)->width() - 132.0 * wsf / 100);

            // The axis labels: the scale at the canvas's top, its fifths centred on the grid lines.
            const int scale = item(chartName)->property("scale").toInt();
            const double h = canvas->height();
            for (int index = 0; index < 5; ++index) {
                QQuickItem *label = findItem(item(chartName), QString("axisLabel_%1").arg(index));
                QVERIFY(label);
                // Multiplied before dividing, in whole numbers: a scale of 300 gives 300, 240,
                // 180, 120 and 60 from top to bottom. The zero has its own label.
                QCOMPARE(textOf(label), QString::number(scale * (5 - index) / 5));
                // The top label is aligned by its upper edge, since centring it on the canvas's
                // top would push half of it outside.
                if (index == 0) {
                    QCOMPARE(label->mapToItem(canvas, QPointF(0, 0)).y(), 0.0);
                } else {
                    // The expected line lies (5 - index) fifths of the plot height above the
                    // canvas's bottom. With h = 203 the plot height is 200, so index 1 lies at 203
                    // - 160 = 43 and index 4 at 203 - 40 = 163.
                    const double grid = h - (h - 4 + 1) * (5 - index) / 5;
                    // Converted into the canvas's coordinates, because a label's own y counts from
                    // its parent.
                    const double centre = label->mapToItem(canvas, QPointF(0, label->height() / 2)).y();
                    // Less than one pixel of difference is allowed, as a label may sit on whole
                    // pixels while the grid line is computed with fractions.
                    QVERIFY2(std::abs(centre - grid) < 1.0,
                             qPrintable(QString("label %1 at %2, grid line at %3").arg(index).arg(centre).arg(grid)));
                }
            }
        }
    }

    void chartWindowFollowsCanvas()
    {
        QVERIFY(resizeTo(1088, 640));
        const int narrow = model->getResourceChartValueQuantity();
        QVERIFY(resizeTo(2176, 640));
        const int wide = model->getResourceChartValueQuantity();
        // Doubling the width moves the canvas's right end from 473 to 968 by the distances checked
        // in scaleFactors. The margin of 400 leaves room for a left offset that grows as well.
        QVERIFY2(wide > narrow + 400, qPrintable(QString("%1 -> %2").arg(narrow).arg(wide)));
        QQuickItem *canvas = findItem(item("resourceChart"), "chartCanvas");
        QCOMPARE(wide, int(std::floor(canvas->width())) - 7);
        QVERIFY(resizeTo(1088, 640));
        // The count must also come down again, to exactly the old value, and the window is back at
        // its base size for the tests that follow.
        QCOMPARE(model->getResourceChartValueQuantity(), narrow);
    }

    void stabilityColor_data()
    {
        QTest::addColumn<QString>("object");
        QTest::addColumn<QString>("color");
        QTest::newRow("no series") << "null" << "black";
        // The empty text decides before the seconds do: 100 seconds alone would be darkgreen.
        QTest::newRow("no stable time yet") << "({stableSeconds: 100, stableTimeString: ''})" << "black";
        QTest::newRow("just reset") << "({stableSeconds: 0, stableTimeString: '00:00:00'})" << "red";
        QTest::newRow("9 s") << "({stableSeconds: 9, stableTimeString: '00:00:09'})" << "red";
        // A threshold belongs to the band above it: 9 is still red, 10 is darkorange, 59 stays
        // darkorange and 60 is darkgreen.
        QTest::newRow("10 s") << "({stableSeconds: 10, stableTimeString: '00:00:10'})" << "darkorange";
        QTest::newRow("59 s") << "({stableSeconds: 59, stableTimeString: '00:00:59'})" << "darkorange";
        QTest::newRow("60 s") << "({stableSeconds: 60, stableTimeString: '00:01:00'})" << "darkgreen";
        QTest::newRow("hours") << "({stableSeconds: 7200, stableTimeString: '02:00:00'})" << "darkgreen";
    }

    void stabilityColor()
    {
        QFETCH(QString, object);
        QFETCH(QString, color);
        // The table's object texts stand in parentheses, because a bare opening brace would be
        // read as a block and not as an object.
        const QJSValue value = engine->evaluate(object);
        QVERIFY(!value.isError());
        QVariant result;
        // An untyped QML function is visible to C++ as taking and returning QVariant, so both
        // sides must be named as QVariant for the call to be found.
        QVERIFY(QMetaObject::invokeMethod(form, "stabilityColor", Q_RETURN_ARG(QVariant, result),
                                          Q_ARG(QVariant, QVariant::fromValue(value))));
        // Compared as colours, so a name and its hexadecimal form count as equal.
        QCOMPARE(QColor(result.toString()), QColor(color));
    }

    void resourceRowsOfRealSeries()
    {
        // zvLauncher has never run: its series have no stable time, its rows are black.
        QCOMPARE(model->getCurrentService(), QString("zvLauncher"));
        // Column 0 carries the row's name and column 4 the stable time; the colour applies to all
        // five cells, the name included.
        for (int column = 0; column < 5; ++column)
            QCOMPARE(colorOf(item(QString("resourceCell_Memory_%1").arg(column))), QColor("black"));
        QCOMPARE(textOf(item("resourceCell_Memory_4")), QString());
        QCOMPARE(textOf(item("serviceRunningValue")), QString("No"));
        QCOMPARE(colorOf(item("serviceRunningValue")), QColor("darkred"));

        // zvPlayer runs: the first pass that saw it reset its series and started their stable times.
        model->setCurrentService("zvPlayer");
        QTRY_VERIFY_WITH_TIMEOUT(model->isCurrentServiceRunning(), 20000);
        QCOMPARE(textOf(item("serviceRunningValue")), QString("Yes"));
        QCOMPARE(colorOf(item("serviceRunningValue")), QColor("darkgreen"));
        // Fetched after the switch, because the call answers for whichever service is current.
        ResourceStat *memory = model->getCurrentServiceMemoryUsage();
        QVERIFY(memory);
        QVERIFY(!memory->getStableTimeString().isEmpty());

        // The stand-in player has no process: its figures stay 0, so nothing renews the stable time.
        struct Step
        {
            int secondsAgo;
            const char *color;
        };
        // Instead of waiting, the start of the stable time is moved into the past. The ages lie
        // well inside their bands (under 10, 10 to 59, from 60), so a second spent on the checks
        // doesn't change the colour.
        for (const Step &s : {Step{3, "red"}, Step{30, "darkorange"}, Step{90, "darkgreen"}}) {
            memory->setStableTime(QDateTime::currentDateTimeUtc().addSecs(-s.secondsAgo));
            for (int column = 0; column < 5; ++column)
                QTRY_COMPARE(colorOf(item(QString("resourceCell_Memory_%1").arg(column))), QColor(s.color));
            // The other rows keep their own colour.
            QCOMPARE(colorOf(item("resourceCell_Handles_0")), QColor("red"));
        }
        QCOMPARE(textOf(item("resourceCell_Memory_0")), QString("Memory"));
        // Both sides are evaluated again on each try, so a second that passes between the repaint
        // and the comparison is caught up with.
        QTRY_COMPARE(textOf(item("resourceCell_Memory_4")), ResourceStat::formatSeconds(memory->getStableSeconds()));

        // The colour follows the passing time on its own, with no new stable time set.
        memory->setStableTime(QDateTime::currentDateTimeUtc().addSecs(-8));
        QCOMPARE(colorOf(item("resourceCell_Memory_3")), QColor("red"));
        QTRY_COMPARE_WITH_TIMEOUT(colorOf(item("resourceCell_Memory_3")), QColor("darkorange"), 20000);
        // Confirms that the change came from the age reaching the threshold.
        QVERIFY(memory->getStableSeconds() >= 10);
        model->setCurrentService("zvLauncher");
    }

    void untickingMemoryLowersTheScaleAtOnce()
    {
        QVERIFY(resizeTo(1088, 640));
        model->setCurrentService("zvPlayer");
        QTRY_VERIFY_WITH_TIMEOUT(model->isCurrentServiceRunning(), 20000);
        // Memory holds the largest maximum (the stand-in player's other figures are 0).
        ServiceResourceStats figure = MemoryUsage;
        // Hands the model a memory figure of 151 as if it had been received. The call goes by name
        // and reports false if the argument types match no method.
        QVERIFY(QMetaObject::invokeMethod(model, "serviceResourceStatReceived", Q_ARG(QString, "zvPlayer"),
                                          QGenericArgument("ServiceResourceStats", &figure), Q_ARG(qint64, 151)));
        QQuickItem *chart = item("resourceChart");
        QVERIFY(chart);
        // The maximum of 151 calls for a scale of 300; this may take until a later pass, hence the
        // wait.
        QTRY_COMPARE_WITH_TIMEOUT(chart->property("scale").toInt(), 300, 20000);

        QQuickItem *box = item("check_displayMemoryUsageChart");
        QVERIFY(box && box->property("checked").toBool());
        // Scene coordinates are the window's coordinates, which is what click() expects.
        const QPoint centre = box->mapToScene(QPointF(box->width() / 2, box->height() / 2)).toPoint();
        click(centre);
        QVERIFY(!box->property("checked").toBool());
        QVERIFY(!model->property("displayMemoryUsageChart").toBool());
        // No pass needed: the flag's own notification rescales the chart.
        QCOMPARE(chart->property("scale").toInt(), 100);
        QCOMPARE(textOf(findItem(chart, "axisLabel_0")), QString("100"));

        click(centre);
        QVERIFY(model->property("displayMemoryUsageChart").toBool());
        // Back to 300 at once, since unticking hides the series but keeps its maximum of 151.
        QCOMPARE(chart->property("scale").toInt(), 300);
        model->setCurrentService("zvLauncher");
    }

    void thresholdsFromConfiguration()
    {
        // Read when a form is created: a second form sees the changed values.
        PlayerKestrandConfig *config = PlayerKestrandConfig::Instance();
        // Both values differ from the defaults, so a form that used built-in numbers instead of
        // the configuration would be noticed.
        config->set("PLAYER_KESTRAND_STABILITY_RED_THRESHOLD_SECONDS", 5);
        config->set("PLAYER_KESTRAND_STABILITY_YELLOW_THRESHOLD_SECONDS", 20);
        // Another module's key is read from the stored settings.
        config->set("Wardmoor", "ENABLE_PLAYER_KESTRAND", true);
        config->save(); // the fallback file may not be writable here; the database is
        QQmlComponent component(engine, QUrl("qrc:/PlayerKestrandMainForm.qml"));
        // The second form belongs to this test and not to the engine's window; the scoped pointer
        // deletes it on every way out. It shares the root context and so the same context objects.
        QScopedPointer<QObject> other(component.create(engine->rootContext()));
        // The settings are put back before the first check, because a failing QVERIFY returns at
        // once and would leave 5 and 20 to the later tests. The new form has read its values by
        // now.
        config->set("PLAYER_KESTRAND_STABILITY_RED_THRESHOLD_SECONDS", 10);
        config->set("PLAYER_KESTRAND_STABILITY_YELLOW_THRESHOLD_SECONDS", 60);
        config->set("Wardmoor", "ENABLE_PLAYER_KESTRAND", false);
        config->save(); // the fallback file may not be writable here; the database is
        QVERIFY2(other, qPrintable(component.errorString()));
        QCOMPARE(other->property("playerKestrandStabilityRedThresholdSeconds").toInt(), 5);
        QCOMPARE(other->property("playerKestrandStabilityYellowThresholdSeconds").toInt(), 20);
        QCOMPARE(other->property("wardmoorStartEnabled").toBool(), true);
        // Searched from the second form's root, as item() looks only inside the window.
        QQuickItem *autostart = findItem(qobject_cast<QQuickItem *>(other.data()), "autostartValue");
        QCOMPARE(textOf(autostart), QString("Yes"));
        QCOMPARE(colorOf(autostart), QColor("darkgreen"));
        const struct
        {
            int seconds;
            const char *color;
        } cases[] = {{4, "red"}, {5, "darkorange"}, {19, "darkorange"}, {20, "darkgreen"}};
        for (const auto &c : cases) {
            // The text 'x' only has to be non-empty, since an empty one would give black whatever
            // the seconds are.
            const QJSValue value = engine->evaluate(
                QString("({stableSeconds: %1, stableTimeString: 'x'})").arg(c.seconds));
            QVariant result;
            QVERIFY(QMetaObject::invokeMethod(other.data(), "stabilityColor", Q_RETURN_ARG(QVariant, result),
                                              Q_ARG(QVariant, QVariant::fromValue(value))));
            QCOMPARE(QColor(result.toString()), QColor(c.color));
        }
        // The window's own form keeps what it read.
        QCOMPARE(form->property("playerKestrandStabilityRedThresholdSeconds").toInt(), 10);
    }

    void ownServiceRow()
    {
        QVERIFY(resizeTo(1088, 640));
        QQuickItem *own = item("serviceRow_zvPlayerKestrand");
        QVERIFY(own);
        // Height, visibility and enabled state are checked separately: QML items don't clip by
        // default, so a row of height 0 alone could still paint its button and take clicks.
        QCOMPARE(own->height(), 0.0);
        QVERIFY(!own->isVisible());
        QVERIFY(!own->isEnabled());
        QQuickItem *ownButton = item("restart_zvPlayerKestrand");
        QVERIFY(ownButton);
        QVERIFY(!ownButton->isEnabled());
        // The neighbours close up around it.
        QQuickItem *before = item("serviceRow_zvPlayer");
        QQuickItem *after = item("serviceRow_zvScreenController");
        QVERIFY(before && after);
        QCOMPARE(before->height(), 24.0);
        QVERIFY(before->isVisible() && before->isEnabled());
        // The hidden row stands between these two in the service order, so the next row must begin
        // exactly where zvPlayer's ends, 24 further down.
        QCOMPARE(after->y(), before->y() + before->height());
        QVERIFY(item("restart_zvPlayer")->isEnabled());
        // Running as the model tells: zvPlayer runs, zvLauncher does not.
        QTRY_COMPARE(textOf(item("serviceStatus_zvPlayer")), QString("Running"));
        QCOMPARE(textOf(item("serviceStatus_zvLauncher")), QString("Not Running"));

        // The logging list shows it like any other.
        QQuickItem *logRow = item("logRow_zvPlayerKestrand");
        QVERIFY(logRow);
        QVERIFY(logRow->isVisible());
        QCOMPARE(logRow->height(), 16.0);
        // Counts all five services, the tool's own among them.
        QCOMPARE(item("loggingList")->property("count").toInt(), 5);
    }

    // The drop-down's entries are drawn demi-bold at its current index, and
    // choosing one makes it the model's current service.
    void dropDownChoosesTheService()
    {
        QQuickItem *list = item("serviceList");
        QVERIFY(list);
        // The popup is a property of the drop-down and not one of its child items, so findItem
        // from the list would miss it.
        QObject *popup = list->property("popup").value<QObject *>();
        QVERIFY(popup);
        // The open list's entries: the items that carry a service's name and a highlight.
        auto entries = [&]() {
            QMap<QString, QQuickItem *> found;
            // A std::function, because a lambda held in an auto variable can't call itself. The
            // walk starts at the window's content, as an open popup's items hang in the window's
            // overlay and not below the drop-down.
            std::function<void(QQuickItem *)> walk = [&](QQuickItem *i) {
                // Service names also appear in the panels' lists; the highlighted property sets
                // the drop-down's entries apart from those.
                if (i->property("highlighted").isValid() && model->getServiceList().contains(textOf(i)))
                    found.insert(textOf(i), i);
                for (QQuickItem *child : i->childItems())
                    walk(child);
            };
            walk(window->contentItem());
            return found;
        };
        auto weights = [&]() {
            QStringList result;
            const QMap<QString, QQuickItem *> found = entries();
            // In the order of the service list, with -1 for an entry not found, so one joined
            // string shows both missing and wrongly weighted entries.
            for (const QString &name : model->getServiceList())
                result << QString::number(found.contains(name) ? found.value(name)->property("font").value<QFont>().weight() : -1);
            return result.join(' ');
        };
        // With Qt 5's weights, five services and index 0 this gives "63 57 57 57 57".
        auto expectedWeights = [&](int current) {
            QStringList result;
            for (int i = 0; i < model->getServiceList().size(); ++i)
                result << QString::number(i == current ? QFont::DemiBold : QFont::Medium);
            return result.join(' ');
        };

        QVERIFY(QMetaObject::invokeMethod(popup, "open"));
        // The popup counts as opened only when its opening transition is over, and its entries are
        // read after that.
        QTRY_VERIFY(popup->property("opened").toBool());
        QTRY_COMPARE(weights(), expectedWeights(list->property("currentIndex").toInt()));

        const int chosen = model->getServiceList().indexOf("zvScreenController");
        // Looked up again after each opening, because the popup may have rebuilt its entries.
        QQuickItem *entry = entries().value("zvScreenController");
        QVERIFY(entry);
        click(entry->mapToScene(QPointF(entry->width() / 2, entry->height() / 2)).toPoint());
        QCOMPARE(model->getCurrentService(), QString("zvScreenController"));
        QCOMPARE(list->property("currentIndex").toInt(), chosen);
        // Waits for the popup to be gone, so the next open() starts from a closed one.
        QTRY_VERIFY(!popup->property("visible").toBool());

        QVERIFY(QMetaObject::invokeMethod(popup, "open"));
        QTRY_VERIFY(popup->property("opened").toBool());
        QTRY_COMPARE(weights(), expectedWeights(chosen));
        // The highlight has moved with the first choice; choosing zvLauncher now also restores the
        // current service for whatever follows.
        entry = entries().value("zvLauncher");
        QVERIFY(entry);
        click(entry->mapToScene(QPointF(entry->width() / 2, entry->height() / 2)).toPoint());
        QCOMPARE(model->getCurrentService(), QString("zvLauncher"));
        QTRY_VERIFY(!popup->property("visible").toBool());
    }

    // Covers the slots declared above it, so a new test on the shared window belongs before this
    // one.
    void noQmlErrors()
    {
        QVERIFY2(warnings.texts.isEmpty(), qPrintable(warnings.texts.join('\n')));
    }

    void noServiceInstalled()
    {
        // Another singleton state: a fresh process whose systemctl lists nothing.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        const QString bin = TestEnvironment::instance().makeDir("empty-box-bin");
        // Every call ends with status 1, and only list-unit-files prints something: a summary line
        // that names no unit.
        StubProgram::installAt(bin, "systemctl", "[ \"$1\" = list-unit-files ] && echo '0 unit files listed.'\nexit 1");
        // The folder goes to the front of PATH, so this systemctl is found before the one
        // installed for the other tests.
        env.insert("PATH", bin + ':' + env.value("PATH"));
        // A data root of its own keeps the databases and settings of this process away from the
        // child.
        env.insert("ZV_DATA_ROOT", TestEnvironment::instance().makeDir("empty-box-data"));
        const ChildResult r = runChildFunction("noServiceInstalled", env, 120000);
        // The child ends with 2 if no window came up and with 1 after a failed check, whose reason
        // it prints to standard error.
        QVERIFY2(r.exitedWith(0), (r.out + r.err).constData());
    }
};

// The window of a box without services: empty lists, "No", empty texts and
// cells, and both scales at 100 after the first pass.
ZV_CHILD_FUNCTION(noServiceInstalled)
{
    // A new process shares nothing with initTestCase, so types, engine and collector are set up
    // again.
    zv::app::registerQmlTypes();
    QQmlApplicationEngine engine;
    QmlWarnings warnings;
    warnings.watch(&engine);
    QQuickWindow *window = loadWindow(engine);
    if (!window)
        return 2;
    QQuickItem *root = window->contentItem();
    // Gives back the exit status, so that a check can report and leave in one return statement.
    auto fail = [&](const QString &why) {
        fprintf(stderr, "%s\n", qPrintable(why));
        return 1;
    };
    PlayerKestrand *model = PlayerKestrand::Instance();
    if (!model->getServiceList().isEmpty() || !model->getCurrentService().isEmpty())
        return fail("services listed: " + model->getServiceList().join(' '));
    // The spy sees only signals sent after it was made; the repeating data timer brings another
    // pass even if one has already gone by.
    QSignalSpy passes(model, &PlayerKestrand::dataChanged);
    if (!passes.wait(20000))
        return fail("no sampling pass");
    for (const char *chart : {"resourceChart", "ioChart"}) {
        const int scale = findItem(root, chart)->property("scale").toInt();
        if (scale != 100)
            return fail(QString("%1 scale %2").arg(chart).arg(scale));
    }
    for (const char *list : {"serviceList", "servicesList", "loggingList"}) {
        if (findItem(root, list)->property("count").toInt() != 0)
            return fail(QString("%1 not empty").arg(list));
    }
    if (textOf(findItem(root, "serviceRunningValue")) != "No")
        return fail("service running");
    for (const char *name : {"startedAtValue", "stoppedAtValue", "playTimeValue"}) {
        if (!textOf(findItem(root, name)).isEmpty())
            return fail(QString("%1 not empty").arg(name));
    }
    // The names are used as they stand in the object names, the space in "Virtual Memory"
    // included.
    for (const char *row : {"Handles", "Memory", "Virtual Memory", "Threads"}) {
        if (textOf(findItem(root, QString("resourceCell_%1_0").arg(row))) != row)
            return fail(QString("row %1 unnamed").arg(row));
        // Without a service there is no series, and the rows take the black that stabilityColor
        // gives for null.
        for (int column = 1; column < 5; ++column) {
            QQuickItem *cell = findItem(root, QString("resourceCell_%1_%2").arg(row).arg(column));
            if (!textOf(cell).isEmpty() || colorOf(cell) != QColor("black"))
                return fail(QString("cell %1 %2: %3").arg(row).arg(column).arg(textOf(cell)));
        }
    }
    // Let the charts paint with their scale.
    QTest::qWait(1500);
    // Checked last, so that errors raised while painting are counted too.
    if (!warnings.texts.isEmpty())
        return fail(warnings.texts.join('\n'));
    return 0;
}

ZV_TEST_GUI_MAIN(TestWindowQml)
#include "tst_window_qml.moc"
