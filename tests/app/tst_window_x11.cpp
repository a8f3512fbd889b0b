// The built tool for real: on the demo box (steady figures), under Xvfb with
// openbox, read from screenshots by region and colour and driven with
// xdotool. Places are derived from the window's base layout (scaled with the
// window) where the layout fixes them; the few that depend on the fonts are
// measured at the base size and scaled the same way.
#include "tests/app/tst_window_screen.h"
#include "tests/support/mocks.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace zvtest;
using namespace zvwindow;

namespace {

const QString Title = QStringLiteral("Zorvane Player Kestrand");
const QStringList TextInks{"black", "red", "darkorange", "darkgreen", "darkred"};
const QStringList SeriesInks{"black", "orange", "red", "blue", "teal", "purple"};

// The form's places at the window's size: base lengths scaled by the
// integer factors of the form.
struct Layout
{
    int width = 1088, height = 640;
    int wsf() const { return width * 100 / 1088; }
    int hsf() const { return height * 100 / 640; }
    int sx(double v) const { return int(v * wsf() / 100); }
    int sy(double v) const { return int(v * hsf() / 100); }
    QRect scaled(int x, int y, int w, int h) const { return QRect(sx(x), sy(y), sx(w), sy(h)); }

    QRect statusPanel() const { return QRect(width - sx(12) - sx(421), sy(12), sx(421), sy(116)); }
    QRect resourcesPanel() const { return QRect(statusPanel().x(), statusPanel().bottom() + 1 + sy(12), sx(421), sy(126)); }
    QRect servicesPanel() const { return QRect(statusPanel().x(), resourcesPanel().bottom() + 1 + sy(12), sx(421), sy(111)); }
    QRect loggingPanel() const { return QRect(statusPanel().x(), servicesPanel().bottom() + 1 + sy(12), sx(421), sy(226)); }
    // The resource chart starts below the autostart box, whose height comes from its text.
    QRect resourceChart(int autostartHeight) const
    {
        const int top = sy(12) + autostartHeight + sy(13);
        return QRect(sx(10), top, sx(639), sy(304) - autostartHeight);
    }
    QRect ioChart() const { return QRect(sx(10), sy(12) + sy(13) + sy(304) + sy(13), sx(639), sy(285)); }

    // Measured at the base size (they follow the fonts): the value column of
    // the status grid, its rows 15 apart; the resource table's rows; the
    // logging rows, 16 apart; the services rows, 24 apart; the chart's canvas
    // and legend; the check boxes; the drop-down and its entries.
    QRect statusValue(int row) const { return scaled(780, 44 + 15 * row, 220, 15); }
    QRect resourceRow(int row) const { return scaled(675, 187 + 15 * row, 340, 14); } // 0 Handles .. 3 Threads
    QRect loggingRow(int row) const { return scaled(675, 445 + 16 * row, 330, 14); }
    QPoint restartButton(int row) const { return QPoint(sx(919), sy(334 + 24 * row)); }
    QRect resourceCanvas() const { return scaled(52, 95, 425, 182); }
    QRect resourceLegendLines() const { return scaled(497, 90, 18, 70); }
    QRect ioLegendLines() const { return scaled(497, 376, 18, 88); }
    QRect ioCanvas() const { return scaled(52, 386, 425, 186); }
    QPoint memoryCheckBox() const { return QPoint(sx(220), sy(303)); }
    QRect memoryCheckBoxArea() const { return scaled(212, 296, 16, 15); }
    QPoint dropDown() const { return QPoint(sx(450), sy(27)); }
    // Opened at index 0 the list lays its entries 48 apart over the drop-down (fixed sizes).
    QPoint dropDownEntry(int index) const { return QPoint(sx(450), 36 + 48 * index); }
    QPoint troubleshootButton() const { return QPoint(sx(593), sy(27)); }
};

// The service list as the box's systemctl gives it, sorted.
const QStringList Services{"zvLauncher", "zvPlayer", "zvPlayerKestrand", "zvScreenController", "zvWardmoor"};

// The box's environment file: "export NAME='value'", PATH with the caller's behind it.
QProcessEnvironment boxEnvironment(const QString &file, QProcessEnvironment env)
{
    static const QRegularExpression line(QStringLiteral("^export (\\w+)='([^']*)'(:\"\\$PATH\")?$"));
    for (const QByteArray &raw : readFile(file).split('\n')) {
        const QRegularExpressionMatch m = line.match(QString::fromUtf8(raw));
        if (!m.hasMatch())
            continue;
        QString value = m.captured(2);
        if (!m.captured(3).isEmpty())
            value += ':' + env.value("PATH");
        env.insert(m.captured(1), value);
    }
    return env;
}

QString describe(const QMap<QString, int> &counts)
{
    QStringList parts;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        parts << QString("%1=%2").arg(it.key()).arg(it.value());
    return parts.join(' ');
}

QString rectText(const QRect &r)
{
    return QString("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

} // namespace

class TestWindowX11 : public QObject
{
    Q_OBJECT

    QTemporaryDir root{QDir::tempPath() + "/zvwindow-XXXXXX"};
    QString box;
    bool boxUp = false;
    XSession x;
    QProcess tool;
    QString windowId;
    QString toolLog;
    Layout layout;
    int autostartHeight = 0;
    QImage last;

    QString boxScript() const { return QStringLiteral(ZV_WINDOW_BOX); }

    bool boxService(const QString &verb, const QString &name)
    {
        return runProgram("bash", {boxScript(), "service", verb, box, name}, QProcessEnvironment::systemEnvironment(),
                          60000)
            .exitedWith(0);
    }

    QString toolOutput() { return QString::fromUtf8(readFile(toolLog).right(3000)); }

    // A screenshot of the window's client area (form coordinates); null when
    // it cannot be taken or does not have the expected size yet.
    QImage shot()
    {
        const QString file = root.path() + "/shot.png";
        QFile::remove(file);
        if (!x.run("import", {"-window", windowId, file}, 30000).exitedWith(0))
            return QImage();
        QImage image(file);
        if (image.size() != QSize(layout.width, layout.height))
            return QImage();
        image = image.convertToFormat(QImage::Format_RGB32);
        // A window that has not drawn its frame yet at this size (black, or
        // the old layout) is no screenshot of the form.
        const QRect status = layout.statusPanel();
        if (darkShare(image, status.topLeft() + QPoint(0, 3), status.bottomLeft() - QPoint(0, 3)) < 0.9
            || darkShare(image, status.topLeft() + QPoint(-1, 3), status.bottomLeft() + QPoint(-1, -3)) > 0.1
            || darkShare(image, status.topLeft() + QPoint(1, 3), status.bottomLeft() + QPoint(1, -3)) > 0.1)
            return QImage();
        last = image;
        return last;
    }

    // Takes screenshots until `check` holds for one of them (or the time is up).
    bool waitForShot(const std::function<bool(const QImage &)> &check, int timeoutMs = 60000)
    {
        QDeadlineTimer deadline(timeoutMs);
        do {
            const QImage image = shot();
            if (!image.isNull() && check(image))
                return true;
            QTest::qWait(250);
        } while (!deadline.hasExpired());
        return false;
    }

    QString saveLast(const QString &name)
    {
        const QString file = root.path() + "/" + name + ".png";
        last.save(file);
        return file;
    }

    void click(QPoint p)
    {
        QVERIFY(x.run("xdotool", {"mousemove", "--window", windowId, QString::number(p.x()), QString::number(p.y()),
                                  "click", "1"})
                    .exitedWith(0));
        // Away from the form, so that no hover colour stays in the screenshots.
        QVERIFY(x.run("xdotool", {"mousemove", "2399", "1399"}).exitedWith(0));
    }

    // The managed windows, bottom to top.
    QStringList stacking()
    {
        const QString out = QString::fromUtf8(x.run("xprop", {"-root", "_NET_CLIENT_LIST_STACKING"}).out);
        QStringList ids;
        const int hash = out.indexOf('#');
        if (hash < 0)
            return ids;
        for (const QString &id : out.mid(hash + 1).split(',', Qt::SkipEmptyParts)) {
            bool ok = false;
            const qulonglong v = id.trimmed().toULongLong(&ok, 16);
            if (ok)
                ids << QString::number(v);
        }
        return ids;
    }

    bool isAbove(const QString &a, const QString &b)
    {
        const QStringList s = stacking();
        return s.contains(a) && s.contains(b) && s.indexOf(a) > s.indexOf(b);
    }

    bool activate()
    {
        return x.run("xdotool", {"windowactivate", "--sync", windowId}, 30000).exitedWith(0);
    }

    bool setSize(int w, int h)
    {
        layout.width = w;
        layout.height = h;
        if (!x.run("xdotool", {"windowsize", windowId, QString::number(w), QString::number(h)}).exitedWith(0))
            return false;
        x.run("xdotool", {"windowmove", windowId, "0", "0"});
        // Drawn at the new size once a screenshot has it (see shot()).
        return waitForShot([](const QImage &) { return true; }, 60000);
    }

    // The rectangle's 1-pixel border lies exactly on `r`'s edges, with light
    // pixels outside: the failed check's name, or empty when all hold.
    QString panelFault(const QImage &img, const QRect &r)
    {
        // Inner edges only from a few pixels past the corners: the panels' contents never touch the border.
        const int m = 3;
        struct Check {
            const char *name;
            QPoint a, b;
            bool dark;
        };
        const Check checks[] = {
            {"left", {r.left(), r.top() + m}, {r.left(), r.bottom() - m}, true},
            {"right", {r.right(), r.top() + m}, {r.right(), r.bottom() - m}, true},
            {"top", {r.left() + m, r.top()}, {r.right() - m, r.top()}, true},
            {"bottom", {r.left() + m, r.bottom()}, {r.right() - m, r.bottom()}, true},
            {"outside left", {r.left() - 1, r.top() + m}, {r.left() - 1, r.bottom() - m}, false},
            {"outside right", {r.right() + 1, r.top() + m}, {r.right() + 1, r.bottom() - m}, false},
            {"outside top", {r.left() + m, r.top() - 1}, {r.right() - m, r.top() - 1}, false},
            {"outside bottom", {r.left() + m, r.bottom() + 1}, {r.right() - m, r.bottom() + 1}, false},
            {"inside left", {r.left() + 1, r.top() + m}, {r.left() + 1, r.bottom() - m}, false},
        };
        for (const Check &c : checks) {
            const double share = darkShare(img, c.a, c.b);
            if (c.dark ? share <= 0.95 : share >= 0.05)
                return QString::fromLatin1(c.name);
        }
        return QString();
    }

    // The height of the autostart box: its left border's dark run down from its top.
    int measureAutostartHeight(const QImage &img)
    {
        const int x0 = layout.sx(10);
        int y = layout.sy(12);
        while (y < img.height() && darkShare(img, {x0, y}, {x0, y}) > 0.5)
            ++y;
        return y - layout.sy(12);
    }

    // The four panels and the two charts, each exactly at its place. A shot
    // taken while the window is still being laid out is not judged: the
    // layout must show in one of the shots within the time.
    void verifyLayout()
    {
        QString fault;
        const bool ok = waitForShot([&](const QImage &img) {
            const std::pair<QRect, const char *> panels[] = {{layout.statusPanel(), "status panel"},
                                                             {layout.resourcesPanel(), "resources panel"},
                                                             {layout.servicesPanel(), "services panel"},
                                                             {layout.loggingPanel(), "logging panel"}};
            for (const auto &panel : panels) {
                const QString f = panelFault(img, panel.first);
                if (!f.isEmpty()) {
                    fault = QString("%1 of the %2 at %3").arg(f, panel.second, rectText(panel.first));
                    return false;
                }
            }
            autostartHeight = measureAutostartHeight(img);
            // Its text plus 16, at either size some 30 to 40 base pixels.
            if (autostartHeight < layout.sy(24) || autostartHeight > layout.sy(48)) {
                fault = QString("autostart box %1 high").arg(autostartHeight);
                return false;
            }
            for (const auto &chart : {std::make_pair(layout.resourceChart(autostartHeight), "resource chart"),
                                      std::make_pair(layout.ioChart(), "io chart")}) {
                const QString f = panelFault(img, chart.first);
                if (!f.isEmpty()) {
                    fault = QString("%1 of the %2 at %3").arg(f, chart.second, rectText(chart.first));
                    return false;
                }
            }
            return true;
        }, 60000);
        QVERIFY2(ok, qPrintable(QString("%1 (window %2x%3), screenshot %4")
                                    .arg(fault).arg(layout.width).arg(layout.height).arg(saveLast("layout"))));
    }

    QString statusValueInk(const QImage &img, int row) { return dominantInk(img, layout.statusValue(row), TextInks); }

private slots:
    void initTestCase()
    {
        for (const char *program : {"Xvfb", "xdotool", "import", "openbox", "xprop", "xmessage", "xdpyinfo"}) {
            if (QStandardPaths::findExecutable(program).isEmpty())
                QSKIP(qPrintable(QString("%1 is not installed (scripts/install-deps installs it)").arg(program)));
        }
        QVERIFY(QFileInfo(QStringLiteral(ZV_WINDOW_TOOL)).isExecutable());
        QVERIFY(root.isValid());
        // Screenshots and logs stay for a look afterwards when asked for.
        if (qEnvironmentVariableIsSet("ZV_WINDOW_KEEP")) {
            root.setAutoRemove(false);
            qInfo("screenshots and logs in %s", qPrintable(root.path()));
        }
        // The troubleshooting terminal runs as the box user: it must reach the box's folder and its record.
        QVERIFY(QFile::setPermissions(root.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                                       | QFileDevice::ReadOther | QFileDevice::ExeOther
                                                       | QFileDevice::ReadGroup | QFileDevice::ExeGroup));
        box = root.path() + "/box";

        // The tool restarts services through the init system: its service
        // files stay in this process's mount namespace, and no real process
        // is ever killed by name.
        QVERIFY(mountServiceFolders());
        StubProgram::install("killall", "exit 1");
        StubProgram::install("pidof", "exit 1");

        QProcessEnvironment boxEnv = QProcessEnvironment::systemEnvironment();
        boxEnv.insert("ZV_BOX_STEADY", "1");
        const ChildResult started = runProgram("bash", {boxScript(), "start", box}, boxEnv, 120000);
        boxUp = true;
        QVERIFY2(started.exitedWith(0), started.err.constData());
        QVERIFY(writeFile(box + "/terminal.calls", QByteArray()));
        QVERIFY(QFile::setPermissions(box + "/terminal.calls", QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                                   | QFileDevice::ReadOther | QFileDevice::WriteOther
                                                                   | QFileDevice::ReadGroup | QFileDevice::WriteGroup));

        QString why;
        QVERIFY2(x.start(2400, 1400, &why), qPrintable(why));

        QProcessEnvironment env = boxEnvironment(box + "/env", x.environment());
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("ASAN_OPTIONS", "detect_leaks=0");
        env.remove("QT_QUICK_BACKEND");
        toolLog = root.path() + "/tool.log";
        tool.setProcessEnvironment(env);
        tool.setProcessChannelMode(QProcess::MergedChannels);
        tool.setStandardOutputFile(toolLog);
        tool.start(QStringLiteral(ZV_WINDOW_TOOL), QStringList());
        QVERIFY(tool.waitForStarted());

        const ChildResult found = x.run("xdotool", {"search", "--sync", "--name", Title}, 90000);
        QVERIFY2(found.exitedWith(0), qPrintable(toolOutput()));
        windowId = QString::fromUtf8(found.out).split('\n', Qt::SkipEmptyParts).value(0).trimmed();
        QVERIFY(!windowId.isEmpty());
        QVERIFY2(setSize(1088, 640), qPrintable(toolOutput()));
    }

    void cleanupTestCase()
    {
        if (tool.state() != QProcess::NotRunning) {
            tool.kill();
            tool.waitForFinished(10000);
        }
        if (boxUp)
            runProgram("bash", {boxScript(), "stop", box}, QProcessEnvironment::systemEnvironment(), 60000);
    }

    void layoutAtBaseSize()
    {
        QVERIFY(setSize(1088, 640));
        verifyLayout();
    }

    void loggingRows()
    {
        // zvPlayer has errors, the own service and the other two warnings, zvWardmoor neither;
        // the own service has its row here, third of five.
        const QStringList expected{"darkorange", "red", "darkorange", "darkorange", "black"};
        QStringList seen;
        const bool ok = waitForShot([&](const QImage &img) {
            seen.clear();
            for (int row = 0; row < Services.size(); ++row)
                seen << dominantInk(img, layout.loggingRow(row), TextInks);
            return seen == expected;
        });
        QVERIFY2(ok, qPrintable(seen.join(' ') + " in " + saveLast("logging")));
        // Nothing below the last service.
        QCOMPARE(dominantInk(last, layout.loggingRow(Services.size()), TextInks), QString());
    }

    void ownRowHiddenInServices()
    {
        // The services list scrolls; its bar tells how much it holds: the
        // handle's share of the track is the share of the rows in view.
        // Four services have a row (zvLauncher, zvPlayer, zvScreenController,
        // zvWardmoor); the tool's own has none.
        double rows = 0;
        int handle = 0, track = 0;
        const bool ok = waitForShot([&](const QImage &img) {
            const int column = layout.sx(1055);
            handle = track = 0;
            for (int y = layout.servicesPanel().top() + 1; y < layout.servicesPanel().bottom(); ++y) {
                const QRgb p = img.pixel(column, y);
                const bool grey = std::abs(qRed(p) - qGreen(p)) < 6 && std::abs(qGreen(p) - qBlue(p)) < 6;
                if (grey && qRed(p) >= 140 && qRed(p) <= 210)
                    ++handle;
                else if (grey && qRed(p) >= 225 && qRed(p) <= 250)
                    ++track;
            }
            if (handle == 0 || track == 0)
                return false;
            const double length = handle + track;
            rows = length * length / handle / layout.sy(24);
            return std::abs(rows - 4) < 0.5;
        }, 60000);
        QVERIFY2(ok, qPrintable(QString("%1 rows (bar %2 of %3) in %4")
                                    .arg(rows).arg(handle).arg(handle + track).arg(saveLast("services-scrollbar"))));
    }

    void chooseServiceInDropDown()
    {
        // The first entry, zvLauncher, does not run.
        QVERIFY2(waitForShot([&](const QImage &img) { return statusValueInk(img, 0) == "darkred"; }),
                 qPrintable(saveLast("status-launcher")));
        click(layout.dropDown());
        // The list is open over the chart, where nothing is written while it is closed.
        const QRect entry(layout.dropDownEntry(Services.indexOf("zvPlayer")) - QPoint(60, 8), QSize(120, 16));
        QVERIFY2(waitForShot([&](const QImage &img) { return dominantInk(img, entry, TextInks) == "black"; }),
                 qPrintable(saveLast("dropdown")));
        click(layout.dropDownEntry(Services.indexOf("zvPlayer")));
        QVERIFY2(waitForShot([&](const QImage &img) { return statusValueInk(img, 0) == "darkgreen"; }),
                 qPrintable(saveLast("status-player")));
        // Its start time is shown too.
        QCOMPARE(dominantInk(last, layout.statusValue(1), TextInks), QString("black"));
    }

    void seriesColours()
    {
        // The resource chart draws memory, virtual memory, handles and threads of the player.
        QMap<QString, int> counts;
        const bool drawn = waitForShot([&](const QImage &img) {
            counts = inkCounts(img, layout.resourceCanvas(), SeriesInks);
            return counts["orange"] >= 5 && counts["red"] >= 5 && counts["blue"] >= 5 && counts["teal"] >= 5;
        }, 60000);
        QVERIFY2(drawn, qPrintable(describe(counts) + " in " + saveLast("resource-chart")));
        QCOMPARE(counts["purple"], 0);
        QCOMPARE(lineColours(last, layout.resourceLegendLines(), SeriesInks),
                 QStringList({"blue", "orange", "red", "teal"}));
        QCOMPARE(lineColours(last, layout.ioLegendLines(), SeriesInks),
                 QStringList({"blue", "orange", "red", "teal", "purple"}));

        // The input/output chart: the steady box reads, writes and sends at
        // rates of their own. Receive and send both come from the loopback
        // totals, so their lines lie on each other: one of the two shows.
        QMap<QString, int> io;
        const bool ioDrawn = waitForShot([&](const QImage &img) {
            io = inkCounts(img, layout.ioCanvas(), SeriesInks);
            return io["blue"] >= 5 && io["orange"] >= 5 && io["red"] >= 5 && io["teal"] + io["purple"] >= 5;
        }, 60000);
        QVERIFY2(ioDrawn, qPrintable(describe(io) + " in " + saveLast("io-chart")));
    }

    void untickMemory()
    {
        // Ticked, the box is filled with its series' colour.
        QVERIFY(waitForShot([](const QImage &) { return true; }));
        const QMap<QString, int> before = inkCounts(last, layout.memoryCheckBoxArea(), SeriesInks);
        QVERIFY2(dominantInk(last, QRect(layout.dropDownEntry(1) - QPoint(60, 8), QSize(120, 16)), TextInks).isEmpty(),
                 "the drop-down list is still open");
        QVERIFY2(before["orange"] > 40, qPrintable(describe(before)));
        click(layout.memoryCheckBox());
        QMap<QString, int> counts;
        const bool gone = waitForShot([&](const QImage &img) {
            counts = inkCounts(img, layout.resourceCanvas(), SeriesInks);
            return counts["orange"] == 0 && lineColours(img, layout.resourceLegendLines(), SeriesInks)
                                                == QStringList({"blue", "red", "teal"});
        });
        QVERIFY2(gone, qPrintable(describe(counts) + " in " + saveLast("memory-unticked")));
        QVERIFY(counts["blue"] >= 5 && counts["teal"] >= 5);
        QVERIFY(inkCounts(last, layout.memoryCheckBoxArea(), SeriesInks)["orange"] < 5);

        // Ticked again, the whole memory line is back.
        click(layout.memoryCheckBox());
        QVERIFY2(waitForShot([&](const QImage &img) {
            return inkCounts(img, layout.resourceCanvas(), SeriesInks)["orange"] >= 5
                && lineColours(img, layout.resourceLegendLines(), SeriesInks).size() == 4;
        }), qPrintable(saveLast("memory-ticked")));
    }

    void resourceRowRedThenDarkOrange()
    {
        // The player has run long enough for its rows to be dark orange ...
        QVERIFY2(waitForShot([&](const QImage &img) {
            return dominantInk(img, layout.resourceRow(1), TextInks) == "darkorange";
        }, 60000), qPrintable(saveLast("rows-before-stop")));
        // ... until it stops (the status says so) ...
        QVERIFY(boxService("stop", "zvPlayer"));
        QVERIFY2(waitForShot([&](const QImage &img) { return statusValueInk(img, 0) == "darkred"; }, 60000),
                 qPrintable(saveLast("player-stopped")));
        QVERIFY(boxService("start", "zvPlayer"));
        // ... and starts again: the first pass that sees it resets its series, red for the first 10 seconds ...
        const int memoryRow = 1;
        QVERIFY2(waitForShot([&](const QImage &img) {
            return statusValueInk(img, 0) == "darkgreen" && dominantInk(img, layout.resourceRow(memoryRow), TextInks) == "red";
        }, 60000), qPrintable(saveLast("rows-red")));
        // ... every row of the table alike ...
        for (int row = 0; row < 4; ++row)
            QCOMPARE(dominantInk(last, layout.resourceRow(row), TextInks), QString("red"));
        // ... then dark orange while the maximum stands.
        QStringList seen;
        QVERIFY2(waitForShot([&](const QImage &img) {
            const QString ink = dominantInk(img, layout.resourceRow(memoryRow), TextInks);
            if (seen.isEmpty() || seen.last() != ink)
                seen << ink;
            return ink == "darkorange";
        }, 60000), qPrintable(seen.join(" -> ") + " in " + saveLast("rows-orange")));
        QVERIFY2(!seen.contains("darkgreen"), qPrintable(seen.join(" -> ")));
    }

    void f6Lowers()
    {
        // A second window, away from ours (xmessage sets no process id on its window: it is the new one).
        const QStringList before = stacking();
        BackgroundProcess other;
        QVERIFY(other.start("xmessage", {"-geometry", "-0-0", "other window"}, x.environment()));
        QString otherId;
        QDeadlineTimer deadline(30000);
        while (otherId.isEmpty() && !deadline.hasExpired()) {
            for (const QString &id : stacking()) {
                if (!before.contains(id))
                    otherId = id;
            }
            QTest::qWait(100);
        }
        QVERIFY(!otherId.isEmpty());

        QVERIFY(activate());
        QTRY_VERIFY_WITH_TIMEOUT(isAbove(windowId, otherId), 30000);
        QVERIFY(x.run("xdotool", {"key", "F6"}).exitedWith(0));
        QTRY_VERIFY2_WITH_TIMEOUT(isAbove(otherId, windowId), qPrintable(stacking().join(' ')), 30000);

        // A close request while the player runs is refused: the window goes to the back and stays.
        QVERIFY(activate());
        QTRY_VERIFY_WITH_TIMEOUT(isAbove(windowId, otherId), 30000);
        QVERIFY(x.run("xdotool", {"windowactivate", "--sync", windowId, "key", "alt+F4"}).exitedWith(0));
        QTRY_VERIFY2_WITH_TIMEOUT(isAbove(otherId, windowId), qPrintable(stacking().join(' ')), 30000);
        QTest::qWait(1000);
        QCOMPARE(tool.state(), QProcess::Running);
        QVERIFY(stacking().contains(windowId));
        QVERIFY(waitForShot([](const QImage &) { return true; }));
        other.stop();
    }

    void restartService()
    {
        const int before = QString::fromUtf8(readFile(box + "/systemctl.calls")).split('\n').size();
        const QByteArray oldPid = readFile(box + "/run/zvPlayer.pid").trimmed();
        click(layout.restartButton(Services.indexOf("zvPlayer")));
        const QRegularExpression stop("^stop zvPlayer(\\.service)?$"), start("^start zvPlayer(\\.service)?$");
        QStringList fresh;
        QDeadlineTimer deadline(60000);
        while (!deadline.hasExpired()) {
            fresh = QString::fromUtf8(readFile(box + "/systemctl.calls")).split('\n').mid(before - 1);
            if (fresh.filter(start).size() == 1)
                break;
            QTest::qWait(200);
        }
        // The running player is killed by name first (the box's killall ends
        // its stand-in), so systemd is asked only to start it again; a stop
        // comes only when the kill left it running, and then before the start.
        QVERIFY2(fresh.filter(start).size() == 1, qPrintable(fresh.join(" | ")));
        QVERIFY2(fresh.filter(stop).size() <= 1, qPrintable(fresh.join(" | ")));
        if (fresh.filter(stop).size() == 1)
            QVERIFY(fresh.indexOf(stop) < fresh.indexOf(start));
        QVERIFY2(QString::fromUtf8(readFile(box + "/killall.calls")).contains("zvPlayer"),
                 readFile(box + "/killall.calls").constData());
        // No other service was touched.
        QVERIFY2(fresh.filter(QRegularExpression("^(stop|start|restart) (?!zvPlayer(\\.service)?$)")).isEmpty(), qPrintable(fresh.join(" | ")));
        // A new player process, shown running. Its series are reset only when
        // a pass happens to see the gap between kill and start (the restart
        // blocks the passes), so the row colour is not asserted here.
        QTRY_VERIFY_WITH_TIMEOUT(!readFile(box + "/run/zvPlayer.pid").trimmed().isEmpty()
                                     && readFile(box + "/run/zvPlayer.pid").trimmed() != oldPid, 30000);
        QVERIFY2(waitForShot([&](const QImage &img) { return statusValueInk(img, 0) == "darkgreen"; }, 60000),
                 qPrintable(saveLast("restarted")));
    }

    void troubleshootKeepsUpdating()
    {
        // A terminal that stays open until the test lets it go: a tool that
        // waited for it would stop updating for as long as it is open.
        const QString release = box + "/terminal.release";
        QFile::remove(release);
        const QString terminal = box + "/bin/gnome-terminal";
        QVERIFY(writeFile(terminal, "#!/usr/bin/env bash\nprintf '%s\\n' \"$*\" >> '" + box.toUtf8()
                                        + "/terminal.calls'\nfor _ in $(seq 1200); do [ -e '" + release.toUtf8()
                                        + "' ] && break; sleep 0.1; done\necho closed >> '" + box.toUtf8()
                                        + "/terminal.calls'\n"));
        QVERIFY(QFile::setPermissions(terminal, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                                    | QFileDevice::ReadOther | QFileDevice::ExeOther
                                                    | QFileDevice::ReadGroup | QFileDevice::ExeGroup));
        QVERIFY(writeFile(box + "/terminal.calls", QByteArray()));

        click(layout.troubleshootButton());
        QTRY_VERIFY2_WITH_TIMEOUT(readFile(box + "/terminal.calls").contains("--command="), qPrintable(toolOutput()), 30000);
        const QString call = QString::fromUtf8(readFile(box + "/terminal.calls")).trimmed();
        QVERIFY2(call.endsWith("/troubleshoot'") || call.endsWith("/troubleshoot"), qPrintable(call));
        // The window goes on while the terminal is open: the play time moves between two screenshots.
        QVERIFY(waitForShot([](const QImage &) { return true; }));
        const QImage first = last;
        const QRect playTime = layout.statusValue(3);
        QVERIFY(dominantInk(first, playTime, TextInks) == "black");
        QVERIFY2(waitForShot([&](const QImage &img) { return img.copy(playTime) != first.copy(playTime); }, 15000),
                 qPrintable(saveLast("play-time")));
        QVERIFY2(!readFile(box + "/terminal.calls").contains("closed"), "the terminal ended before the window moved on");
        QVERIFY(writeFile(release, QByteArray()));
        QTRY_VERIFY_WITH_TIMEOUT(readFile(box + "/terminal.calls").contains("closed"), 30000);
    }

    void layoutAtTwiceSize()
    {
        QVERIFY(setSize(2176, 1280));
        verifyLayout();
        QVERIFY2(waitForShot([&](const QImage &img) { return statusValueInk(img, 0) == "darkgreen"; }),
                 qPrintable(saveLast("twice-status")));
        QCOMPARE(dominantInk(last, layout.loggingRow(1), TextInks), QString("red"));
        QCOMPARE(dominantInk(last, layout.loggingRow(4), TextInks), QString("black"));
        QCOMPARE(lineColours(last, layout.ioLegendLines(), SeriesInks),
                 QStringList({"blue", "orange", "red", "teal", "purple"}));
    }

    void closeEndsWhenPlayerStopped()
    {
        QVERIFY(boxService("stop", "zvPlayer"));
        QVERIFY2(waitForShot([&](const QImage &img) { return statusValueInk(img, 0) == "darkred"; }, 60000),
                 qPrintable(saveLast("player-stopped-again")));
        QVERIFY(x.run("xdotool", {"windowactivate", "--sync", windowId, "key", "alt+F4"}).exitedWith(0));
        QVERIFY2(tool.waitForFinished(60000), qPrintable(toolOutput()));
        QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
        QCOMPARE(tool.exitCode(), 0);
    }
};

ZV_TEST_MAIN(TestWindowX11)
#include "tst_window_x11.moc"
