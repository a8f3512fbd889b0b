// Screens: outputs, EDID and CRTC geometry from a real X server (Xvfb with
// RANDR), the screen count, orientation and rotation against stand-in xrandr,
// and the screen-saver switches against stand-in xset and a session
// ScreenSaver stand-in.

#include "system/system_linux.h"

#include "tests/support/mocks/dbusmockcalls.h"
#include "tests/support/testsupport.h"

#include <QElapsedTimer>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

using namespace zvtest;

namespace {
// Listing of a box with a rotated laptop panel and an external screen.
const char XRANDR_LISTING[] =
    "Screen 0: minimum 320 x 200, current 3840 x 1080, maximum 16384 x 16384\n"
    "eDP-1 connected primary 1080x1920+0+0 left (normal left inverted right x axis y axis) 344mm x 193mm\n"
    "   1920x1080     60.01*+\n"
    "DP-1 connected 1920x1080+1080+0 (normal left inverted right x axis y axis) 527mm x 296mm\n"
    "HDMI-1 connected 1920x1080+3000+0 inverted (normal left inverted right x axis y axis) 0mm x 0mm\n"
    "HDMI-2 connected 1920x1080+4920+0 right (normal left inverted right x axis y axis) 0mm x 0mm\n"
    "DP-2 disconnected (normal left inverted right x axis y axis)\n";

// The script prints the listing only when its first argument is -q, but ends with exitCode for any
// arguments, so listingStub(1) still answers the query while reporting failure. The listing is
// handed to printf as the value of %s inside single quotes, which keeps its parentheses, stars and
// line breaks from being interpreted; it must therefore not contain a single quote itself. The
// arg() call applies to the last literal only, not to the listing.
QString listingStub(int exitCode = 0)
{
    return QStringLiteral("[ \"$1\" = -q ] && printf '%s' '") + QString::fromLatin1(XRANDR_LISTING)
        + QStringLiteral("'\nexit %1").arg(exitCode);
}

} // namespace

// Qt Test runs the slots in the order they are declared, and all of them share one X server and
// one process environment. A test that changes the server, DISPLAY or /usr/bin therefore has to
// undo that before it ends, or the tests after it start from a different state.
class TestSysOpsScreens : public QObject
{
    Q_OBJECT

private:
    // Display name such as ":1", kept apart from the DISPLAY variable so that noDisplay() can
    // break the variable and put it back from here.
    QByteArray m_display;
    BackgroundProcess m_xvfb;

    // Gives the test its own connection next to those the tested functions open. The result is
    // null when the connection fails, so callers check it, and they close it themselves.
    Display *openTestDisplay() { return XOpenDisplay(m_display.constData()); }

private slots:
    void initTestCase()
    {
        // With -displayfd 1 the server picks a free display number and writes it to its standard
        // output, which is read back from the log file below. The option -noreset matters because
        // connections come and go here: without it the server would reset once its last client
        // disconnects and lose changed state.
        QVERIFY(m_xvfb.start(QStringLiteral("Xvfb"),
                             {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                              QStringLiteral("0"), QStringLiteral("3840x1024x24"), QStringLiteral("+extension"),
                              QStringLiteral("RANDR"), QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                              QStringLiteral("-noreset")}));
        QElapsedTimer t;
        t.start();
        QByteArray number;
        // The whole log is read again on each turn until one line is nothing but an integer. Other
        // server messages fail the conversion, and so does the empty piece after the last line
        // break. The wait ends after 15 seconds at the latest.
        while (t.elapsed() < 15000) {
            const QList<QByteArray> lines = readFile(m_xvfb.logFile()).split('\n');
            for (const QByteArray &l : lines) {
                bool ok = false;
                l.trimmed().toInt(&ok);
                if (ok)
                    number = l.trimmed();
            }
            if (!number.isEmpty())
                break;
            QTest::qWait(50);
        }
        // On a timeout the log itself becomes the failure message, so whatever the server
        // complained about shows up in the test report.
        QVERIFY2(!number.isEmpty(), readFile(m_xvfb.logFile()).constData());
        m_display = ":" + number;
        // The tested functions take no display argument, so the environment is the way to point
        // them at this server.
        qputenv("DISPLAY", m_display);
    }

    void cleanupTestCase()
    {
        m_xvfb.stop();
    }

    void outputsFromTheServer()
    {
        // Each entry is a tuple of output name, EDID as hex text and geometry. The expected 3840 x
        // 1024 at the origin follows from the -screen option given to the server.
        const QList<SystemSpecific::ConnectedScreen> screens = SystemSpecific::getConnectedScreensSorted();
        QCOMPARE(screens.size(), 1);
        QCOMPARE(std::get<0>(screens.first()), QStringLiteral("screen"));
        // Xvfb's output has no EDID.
        QCOMPARE(std::get<1>(screens.first()), QString());
        QCOMPARE(std::get<2>(screens.first()), QRect(0, 0, 3840, 1024));
    }

    void edidAsHex()
    {
        Display *d = openTestDisplay();
        QVERIFY(d);
        XRRScreenResources *res = XRRGetScreenResourcesCurrent(d, DefaultRootWindow(d));
        QVERIFY(res && res->noutput >= 1);
        unsigned char edid[128];
        // The cast keeps the low eight bits, so the pattern wraps: index 36 gives 253 and index 37
        // gives 260, stored as 4. Index 2 gives 15, which has to appear as "0f" with its leading
        // zero.
        for (int i = 0; i < 128; ++i)
            edid[i] = static_cast<unsigned char>(i * 7 + 1);
        // A zero as the very first byte would cut the result to nothing if the property were
        // handled as a C string, and 0xff would show a sign extension in the conversion.
        edid[0] = 0x00;
        edid[1] = 0xff;
        XRRChangeOutputProperty(d, res->outputs[0], XInternAtom(d, "EDID", False), XA_INTEGER, 8, PropModeReplace,
                                edid, 128);
        // Requests are buffered on this connection. XSync sends them and waits until the server
        // has handled them, so the tested function, which connects separately, finds the property
        // in place.
        XSync(d, False);
        // The id is copied out because the resource list is freed on the next line, while the
        // output is needed again for the clean-up at the end.
        const RROutput output = res->outputs[0];
        XRRFreeScreenResources(res);

        const QList<SystemSpecific::ConnectedScreen> screens = SystemSpecific::getConnectedScreensSorted();
        QCOMPARE(screens.size(), 1);
        const QString hex = std::get<1>(screens.first());
        // Two digits per byte: 128 bytes make 256 characters.
        QCOMPARE(hex.size(), 256);
        QCOMPARE(hex, QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(edid), 128).toHex()));
        QVERIFY(hex.startsWith(QLatin1String("00ff")));

        // Removes the property so that the output is again without an EDID for the tests that
        // follow.
        XRRDeleteOutputProperty(d, output, XInternAtom(d, "EDID", False));
        XSync(d, False);
        XCloseDisplay(d);
    }

    void switchedOffOutputIsSwitchedOn()
    {
        StubProgram::install(QStringLiteral("xrandr"));
        StubProgram::clearCalls(QStringLiteral("xrandr"));
        // The output is on: autoScreen(false) leaves it alone.
        SystemSpecific::autoScreen(false);
        QVERIFY(StubProgram::calls(QStringLiteral("xrandr")).isEmpty());
        // autoScreen(true) (re)places every connected output; the first has no neighbour.
        SystemSpecific::autoScreen(true);
        QCOMPARE(StubProgram::callLines(QStringLiteral("xrandr")), QStringList{QStringLiteral("--output screen --auto")});
        StubProgram::clearCalls(QStringLiteral("xrandr"));

        // Switch the CRTC off: connected, but no longer listed.
        Display *d = openTestDisplay();
        QVERIFY(d);
        XRRScreenResources *res = XRRGetScreenResources(d, DefaultRootWindow(d));
        QVERIFY(res && res->ncrtc >= 1);
        XRRCrtcInfo *crtc = XRRGetCrtcInfo(d, res, res->crtcs[0]);
        QVERIFY(crtc && crtc->noutput >= 1);
        // Mode, output and rotation are what is needed to switch the CRTC on again. They are noted
        // before it is switched off, since a query made afterwards would no longer report them.
        const RRMode mode = crtc->mode;
        RROutput output = crtc->outputs[0];
        const Rotation rotation = crtc->rotation;
        // In RANDR a CRTC is disabled by setting the mode None with an empty output list; the two
        // go together, and the server rejects None combined with outputs.
        QCOMPARE(XRRSetCrtcConfig(d, res, res->crtcs[0], CurrentTime, 0, 0, None, RR_Rotate_0, nullptr, 0), Success);
        XSync(d, False);

        QVERIFY(SystemSpecific::getConnectedScreensSorted().isEmpty());
        SystemSpecific::autoScreen(false);
        // The log was cleared before the CRTC went off, so this single line comes from
        // autoScreen(false) alone: the same call that ran nothing while the output was on.
        QCOMPARE(StubProgram::callLines(QStringLiteral("xrandr")), QStringList{QStringLiteral("--output screen --auto")});

        // Restores the saved configuration at position 0,0. The size check at the end of the test
        // confirms that the output is listed again.
        XRRSetCrtcConfig(d, res, res->crtcs[0], CurrentTime, 0, 0, mode, rotation, &output, 1);
        XSync(d, False);
        XRRFreeCrtcInfo(crtc);
        XRRFreeScreenResources(res);
        XCloseDisplay(d);
        QCOMPARE(SystemSpecific::getConnectedScreensSorted().size(), 1);
    }

    void noDisplay()
    {
        qputenv("DISPLAY", ":zvnone");
        // Each ignoreMessage() call covers one message and fails the test if that message never
        // arrives. Having one before each of the two calls thus also proves that each call reports
        // the failed connection.
        QTest::ignoreMessage(QtCriticalMsg, "XOpenDisplay failed.");
        QVERIFY(SystemSpecific::getConnectedScreensSorted().isEmpty());
        QTest::ignoreMessage(QtCriticalMsg, "XOpenDisplay failed.");
        SystemSpecific::autoScreen(true);
        qputenv("DISPLAY", m_display);
    }

    void screenCount_data()
    {
        QTest::addColumn<QString>("stub");
        QTest::addColumn<int>("count");
        // The word "disconnected" contains "connected", so a plain substring count over this
        // listing would give 5 instead of 4.
        QTest::newRow("four connected, one disconnected") << listingStub() << 4;
        QTest::newRow("none") << QStringLiteral("printf 'Screen 0:\\nDP-2 disconnected\\n'") << 0;
        QTest::newRow("xrandr fails, pipeline still ends 0") << QStringLiteral("exit 1") << 0;
    }

    void screenCount()
    {
        QFETCH(QString, stub);
        QFETCH(int, count);
        StubProgram::install(QStringLiteral("xrandr"), stub);
        QCOMPARE(SystemSpecific::getScreenCount(), count);
    }

    void screenCountWithoutMultiMonitor()
    {
        StubProgram::install(QStringLiteral("xrandr"), listingStub());
        StubProgram::clearCalls(QStringLiteral("xrandr"));
        // Set at all is enough, whatever the value ("0" included).
        for (const char *value : {"", "0", "yes"}) {
            qputenv("ZV_NO_MULTI_MONITOR", value);
            QCOMPARE(SystemSpecific::getScreenCount(), 1);
        }
        qunsetenv("ZV_NO_MULTI_MONITOR");
        // The empty log shows that the three answers of 1 came from the variable alone, without
        // running xrandr.
        QVERIFY(StubProgram::calls(QStringLiteral("xrandr")).isEmpty());
        // Unset again, xrandr is asked.
        QCOMPARE(SystemSpecific::getScreenCount(), 4);
        QCOMPARE(StubProgram::callLines(QStringLiteral("xrandr")), QStringList{QStringLiteral("-q")});
    }

    void orientation_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<int>("degrees");
        // The line of eDP-1 has "left" twice, once after the geometry as the current rotation and
        // once in the parenthesis as a possible one. DP-1 has rotation words only in the
        // parenthesis, which means it is not rotated.
        QTest::newRow("left before the parenthesis") << QStringLiteral("eDP-1") << 90;
        // "DP-1" must not match the line of "eDP-1".
        QTest::newRow("rotations only inside the parenthesis") << QStringLiteral("DP-1") << 0;
        QTest::newRow("inverted") << QStringLiteral("HDMI-1") << 180;
        QTest::newRow("right") << QStringLiteral("HDMI-2") << 270;
        QTest::newRow("disconnected") << QStringLiteral("DP-2") << -1;
        QTest::newRow("unknown") << QStringLiteral("VGA-1") << -1;
        QTest::newRow("empty name") << QString() << -1;
    }

    void orientation()
    {
        QFETCH(QString, output);
        QFETCH(int, degrees);
        const QString usrBin = overlayDir(QStringLiteral("/usr/bin"));
        QVERIFY(!usrBin.isEmpty());
        StubProgram::installAt(usrBin, QStringLiteral("xrandr"), listingStub());
        QCOMPARE(SystemSpecific::getScreenOrientation(output), degrees);
        QVERIFY(unmount(QStringLiteral("/usr/bin")));
    }

    void rotation()
    {
        const QString usrBin = overlayDir(QStringLiteral("/usr/bin"));
        QVERIFY(!usrBin.isEmpty());
        StubProgram::installAt(usrBin, QStringLiteral("xrandr"), listingStub());
        StubProgram::clearCalls(QStringLiteral("xrandr"));
        // The flag is set to true ahead of the calls that should clear it, so a call that left it
        // untouched would be noticed.
        bool rotated = true;

        QVERIFY(!SystemSpecific::rotateScreen(QStringLiteral("DP-1"), -1, rotated));
        QVERIFY(!rotated);
        QVERIFY(StubProgram::calls(QStringLiteral("xrandr")).isEmpty());

        // 45 degrees: the query runs, no rotation.
        rotated = true;
        QVERIFY(!SystemSpecific::rotateScreen(QStringLiteral("DP-1"), 45, rotated));
        QVERIFY(!rotated);
        QCOMPARE(StubProgram::callLines(QStringLiteral("xrandr")), QStringList{QStringLiteral("-q")});
        StubProgram::clearCalls(QStringLiteral("xrandr"));

        // Already left.
        rotated = true;
        // Success and "rotated" are separate answers: the output already stands at 90 degrees, so
        // the call succeeds, yet nothing was turned and only the query ran.
        QVERIFY(SystemSpecific::rotateScreen(QStringLiteral("eDP-1"), 90, rotated));
        QVERIFY(!rotated);
        QCOMPARE(StubProgram::callLines(QStringLiteral("xrandr")), QStringList{QStringLiteral("-q")});
        StubProgram::clearCalls(QStringLiteral("xrandr"));

        // 360 on a normal output still runs the rotation with "normal".
        QVERIFY(SystemSpecific::rotateScreen(QStringLiteral("DP-1"), 360, rotated));
        QVERIFY(rotated);
        QCOMPARE(StubProgram::callLines(QStringLiteral("xrandr")),
                 (QStringList{QStringLiteral("-q"), QStringLiteral("--output DP-1 --rotate normal")}));

        // A rotation that xrandr refuses.
        StubProgram::installAt(usrBin, QStringLiteral("xrandr"), listingStub(1));
        QVERIFY(!SystemSpecific::rotateScreen(QStringLiteral("DP-1"), 90, rotated));
        QVERIFY(!rotated);
        QVERIFY(unmount(QStringLiteral("/usr/bin")));
    }

    // The status is 1 for on, 0 for off and 2 when neither word is found. The first line holding
    // one of the words decides, and within a line "on" is looked for first: "Off then On" gives 1
    // although Off stands further left.
    void statusByCommand_data()
    {
        QTest::addColumn<QByteArray>("command");
        QTest::addColumn<int>("status");
        QTest::newRow("on first") << QByteArray("printf 'x\\nMonitor is On\\nMonitor is Off\\n'") << 1;
        QTest::newRow("off first") << QByteArray("printf 'Monitor is Off\\nMonitor is On\\n'") << 0;
        QTest::newRow("both on one line") << QByteArray("echo 'Off then On'") << 1;
        QTest::newRow("neither") << QByteArray("echo nothing") << 2;
        QTest::newRow("no output") << QByteArray("true") << 2;
    }

    void statusByCommand()
    {
        QFETCH(QByteArray, command);
        QFETCH(int, status);
        QByteArray on = "On", off = "Off";
        QCOMPARE(SystemSpecific::getScreenStatusByCmd(command.data(), on.data(), off.data()), status);
    }

    void screenSaverOff()
    {
        ZV_REQUIRE_SESSION_BUS();
        const QString usrBin = overlayDir(QStringLiteral("/usr/bin"));
        QVERIFY(!usrBin.isEmpty());
        StubProgram::installAt(usrBin, QStringLiteral("xset"));
        StubProgram::clearCalls(QStringLiteral("xset"));

        // Without the session's screen saver: the four xset runs, nothing else.
        SystemSpecific::disableScreenPowersave();
        // The comparison covers the order as well as the arguments. The same list is used for both
        // runs, because a session screen saver adds a D-Bus call and replaces none of the xset
        // commands.
        const QStringList expected{QStringLiteral("s 999999"), QStringLiteral("s off"), QStringLiteral("s noblank"),
                                   QStringLiteral("dpms 0 0 0")};
        QCOMPARE(StubProgram::callLines(QStringLiteral("xset")), expected);
        StubProgram::clearCalls(QStringLiteral("xset"));

        BackgroundProcess saver;
        QVERIFY(startDBusMock(saver, supportFile(QStringLiteral("mocks/screensaver.py")),
                              QStringLiteral("org.freedesktop.ScreenSaver"), QString(), true));
        SystemSpecific::disableScreenPowersave();
        QCOMPARE(StubProgram::callLines(QStringLiteral("xset")), expected);
        // The inhibit call is not awaited: wait for the stand-in to log it.
        QList<QVariantList> calls;
        QElapsedTimer t;
        t.start();
        // Ends with the first logged call or after 10 seconds; in the second case the list is
        // still empty and the comparison below fails.
        while (calls.isEmpty() && t.elapsed() < 10000) {
            QTest::qWait(50);
            calls = mockMethodCalls(QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("/org/freedesktop/ScreenSaver"),
                                    QStringLiteral("Inhibit"), true);
        }
        // Exactly one call is expected, with the application name and the reason. The reason
        // spells out the signature of the calling function, so renaming that function or changing
        // its signature affects this text.
        QCOMPARE(calls, (QList<QVariantList>{{QStringLiteral("zvPlayerKestrand"),
                                              QStringLiteral("static void SystemSpecific::disableScreenPowersave()")}}));
        QVERIFY(unmount(QStringLiteral("/usr/bin")));
    }

    // There is nothing to compare here: the test passes when all the calls return.
    void windowOperationsDoNothing()
    {
        SystemSpecific::makeProcessWindowTopmost(1);
        SystemSpecific::placeProcessWindowOnForeground(1);
        SystemSpecific::minimizeProcessWindow(1);
        SystemSpecific::maximizeProcessWindow(1);
        SystemSpecific::restoreProcessWindow(1);
        SystemSpecific::disableTouchGestures();
    }
};

// The moc include below is needed because a class with Q_OBJECT is defined in this source file;
// without it the generated meta-object code would be missing at link time.
ZV_TEST_GUI_MAIN(TestSysOpsScreens)
#include "tst_sysops_screens.moc"
