// Screens of the box's X11 display: outputs with EDID and geometry through
// Xlib/XRandR, the screen count, orientation and rotation through xrandr, the
// screen saver through xset and the session's ScreenSaver service.

#include "system/system_linux.h"

#include "core/toolidentity.h"
#include "system/misccommon.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QProcess>
#include <QScreen>

#include <algorithm>
#include <cstdio>
#include <cstring>

// Xlib's macros (Bool, Status, None, ...) clash with Qt names: include last.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

namespace {
Q_LOGGING_CATEGORY(lcScreens, "systemspecific", QtDebugMsg)

const QString SCREENSAVER_SERVICE = QStringLiteral("org.freedesktop.ScreenSaver");
const QString SCREENSAVER_PATH = QStringLiteral("/org/freedesktop/ScreenSaver");
const QString SCREENSAVER_IFACE = QStringLiteral("org.freedesktop.ScreenSaver");
const QString SCREENSAVER_METHOD_INHIBIT = QStringLiteral("Inhibit");

// Opens the display and checks its default screen; null (with the message) on failure.
Display *openDisplayChecked(Screen **screenOut)
{
    Display *display = XOpenDisplay(nullptr);
    if (!display) {
        qCCritical(lcScreens, "XOpenDisplay failed.");
        return nullptr;
    }
    Screen *screen = DefaultScreenOfDisplay(display);
    if (!screen) {
        qCCritical(lcScreens, "X screen is null");
        XCloseDisplay(display);
        return nullptr;
    }
    const int number = XScreenNumberOfScreen(screen);
    if (number >= ScreenCount(display)) {
        qCCritical(lcScreens, "Invalid screen number %d (display has %d)\n", number, ScreenCount(display));
        XCloseDisplay(display);
        return nullptr;
    }
    *screenOut = screen;
    return display;
}

// The display and its screen resources for one operation, released on every path.
struct ScreenResources
{
    Display *display = nullptr;
    XRRScreenResources *res = nullptr;

    // current: XRandR's current resources, which do not make the server probe
    // the outputs again; otherwise the full query, which does.
    bool open(bool current)
    {
        Screen *screen = nullptr;
        display = openDisplayChecked(&screen);
        if (!display)
            return false;
        res = current ? XRRGetScreenResourcesCurrent(display, RootWindowOfScreen(screen))
                      : XRRGetScreenResources(display, RootWindowOfScreen(screen));
        if (!res) {
            qCCritical(lcScreens, "Could not get screen resources.");
            return false;
        }
        return true;
    }
    // The information of output i; null, with the message, when it cannot be had.
    XRROutputInfo *outputInfo(int i) const
    {
        XRROutputInfo *info = XRRGetOutputInfo(display, res, res->outputs[i]);
        if (!info)
            qCCritical(lcScreens, "Failed to get output information of output: 0x%x", unsigned(res->outputs[i]));
        return info;
    }
    ~ScreenResources()
    {
        if (res)
            XRRFreeScreenResources(res);
        if (display)
            XCloseDisplay(display);
    }
};

QString edidOf(Display *display, RROutput output)
{
    QString edid;
    int count = 0;
    Atom *props = XRRListOutputProperties(display, output, &count);
    for (int i = 0; i < count; ++i) {
        char *name = XGetAtomName(display, props[i]);
        const bool isEdid = name && std::strcmp(name, "EDID") == 0;
        if (name)
            XFree(name);
        if (!isEdid)
            continue;
        unsigned char *data = nullptr;
        Atom actualType = 0;
        int actualFormat = 0;
        unsigned long items = 0, bytesAfter = 0;
        if (XRRGetOutputProperty(display, output, props[i], 0, 100, False, False, AnyPropertyType, &actualType,
                                 &actualFormat, &items, &bytesAfter, &data)
                == Success
            && data) {
            // The EDID property has format 8: one item is one byte.
            edid = QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(data), int(items)).toHex());
        }
        if (data)
            XFree(data);
        break;
    }
    if (props)
        XFree(props);
    return edid;
}

QString decodeLocal(const QByteArray &bytes)
{
    return QString::fromLocal8Bit(bytes);
}
} // namespace

QList<SystemSpecific::ConnectedScreen> SystemSpecific::getConnectedScreensSorted()
{
    QList<ConnectedScreen> result;
    ScreenResources x;
    if (!x.open(true))
        return result;
    for (int i = 0; i < x.res->noutput; ++i) {
        XRROutputInfo *info = x.outputInfo(i);
        if (!info)
            return QList<ConnectedScreen>();
        const QString name = QString::fromLocal8Bit(info->name, info->nameLen);
        const QString edid = edidOf(x.display, x.res->outputs[i]);
        if (info->connection == RR_Connected && info->crtc) {
            if (XRRCrtcInfo *crtc = XRRGetCrtcInfo(x.display, x.res, info->crtc)) {
                result.append(ConnectedScreen(name, edid, QRect(crtc->x, crtc->y, int(crtc->width), int(crtc->height))));
                XRRFreeCrtcInfo(crtc);
            }
        }
        XRRFreeOutputInfo(info);
    }
    std::stable_sort(result.begin(), result.end(), [](const ConnectedScreen &a, const ConnectedScreen &b) {
        const QRect &ra = std::get<2>(a), &rb = std::get<2>(b);
        return ra.left() != rb.left() ? ra.left() < rb.left() : ra.top() < rb.top();
    });
    return result;
}

int SystemSpecific::getScreenCount()
{
    if (qEnvironmentVariableIsSet("ZV_NO_MULTI_MONITOR"))
        return 1;
    QProcess proc;
    proc.start(QStringLiteral("bash"), {QStringLiteral("-c"), QStringLiteral("xrandr -q | grep ' connected' | wc -l")});
    if (!proc.waitForFinished(30000)) {
        proc.kill();
        proc.waitForFinished(1000);
        return 0;
    }
    if (proc.exitStatus() != QProcess::NormalExit || proc.exitCode() != 0)
        return 0;
    bool ok = false;
    const int count = QString::fromUtf8(proc.readAllStandardOutput()).trimmed().toInt(&ok);
    return ok ? count : 0;
}

void SystemSpecific::autoScreen(bool extend)
{
    ScreenResources x;
    if (!x.open(false))
        return;
    QString previous;
    for (int i = 0; i < x.res->noutput; ++i) {
        XRROutputInfo *info = x.outputInfo(i);
        if (!info)
            return;
        if (info->connection != RR_Connected) {
            XRRFreeOutputInfo(info);
            continue;
        }
        const QString name = QString::fromLocal8Bit(info->name, info->nameLen);
        bool isOn = false;
        if (info->crtc) {
            if (XRRCrtcInfo *crtc = XRRGetCrtcInfo(x.display, x.res, info->crtc)) {
                isOn = true;
                XRRFreeCrtcInfo(crtc);
            }
        }
        XRRFreeOutputInfo(info);
        if (!isOn || extend) {
            QStringList args{QStringLiteral("--output"), name, QStringLiteral("--auto")};
            if (extend && !previous.isEmpty())
                args << QStringLiteral("--right-of") << previous;
            QProcess proc;
            proc.start(QStringLiteral("xrandr"), args);
            proc.waitForFinished(-1);
        }
        previous = name;
    }
}

int SystemSpecific::getScreenOrientation(const QString &output)
{
    if (output.isEmpty())
        return -1;
    QProcess proc;
    proc.start(QStringLiteral("/usr/bin/xrandr"), {QStringLiteral("-q")});
    proc.waitForFinished(-1);
    const QStringList lines = decodeLocal(proc.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The output's name starts its line: "DP-1" must not match the line of "eDP-1".
    const QString key = output + QStringLiteral(" connected ");
    for (const QString &line : lines) {
        if (!line.startsWith(key))
            continue;
        const int paren = line.indexOf(QLatin1Char('('));
        const QString head = paren < 0 ? line : line.left(paren);
        if (head.contains(QLatin1String("left")))
            return 90;
        if (head.contains(QLatin1String("inverted")))
            return 180;
        if (head.contains(QLatin1String("right")))
            return 270;
        return 0;
    }
    return -1;
}

bool SystemSpecific::rotateScreen(const QString &output, int orientation, bool &rotated)
{
    rotated = false;
    if (orientation == -1)
        return false;
    if (getScreenOrientation(output) == orientation) {
        qCDebug(lcScreens, "Screen: %s: No rotation neccessary. (orientation = %d)", qUtf8Printable(output),
                orientation);
        return true;
    }
    QString word;
    switch (orientation) {
    case 0:
    case 360:
        word = QStringLiteral("normal");
        break;
    case 90:
        word = QStringLiteral("left");
        break;
    case 180:
        word = QStringLiteral("inverted");
        break;
    case 270:
        word = QStringLiteral("right");
        break;
    default:
        return false;
    }
    qCDebug(lcScreens, "Rotating screen %s to %d degree.", qUtf8Printable(output), orientation);
    QStringList args{QStringLiteral("--output"), output, QStringLiteral("--rotate"), word};

    QList<QScreen *> screens = QGuiApplication::screens();
    std::stable_sort(screens.begin(), screens.end(), [](QScreen *a, QScreen *b) {
        const QRect ra = a->geometry(), rb = b->geometry();
        return ra.left() != rb.left() ? ra.left() < rb.left() : ra.top() < rb.top();
    });
    for (int i = 0; i < screens.size(); ++i) {
        if (screens.at(i)->name() != output)
            continue;
        if (i + 1 < screens.size())
            args << QStringLiteral("--left-of") << screens.at(i + 1)->name();
        else if (i > 0)
            args << QStringLiteral("--right-of") << screens.at(i - 1)->name();
        break;
    }

    QProcess proc;
    proc.start(QStringLiteral("/usr/bin/xrandr"), args);
    if (!proc.waitForFinished(30000)) {
        proc.kill();
        proc.waitForFinished(1000);
        return false;
    }
    if (proc.exitStatus() == QProcess::NormalExit && proc.exitCode() == 0) {
        rotated = true;
        return true;
    }
    return false;
}

int SystemSpecific::getScreenStatusByCmd(char *command, char *onText, char *offText)
{
    // Running the caller's own command line is what this operation is for.
    FILE *pipe = ::popen(command, "r");
    if (!pipe) {
        qCWarning(lcScreens, "getScreenStatusByCmd: Cannot execute '%s'", command);
        return 2;
    }
    int result = 2;
    char *line = nullptr;
    size_t capacity = 0;
    while (::getline(&line, &capacity, pipe) >= 0) {
        if (onText && std::strstr(line, onText)) {
            result = 1;
            break;
        }
        if (offText && std::strstr(line, offText)) {
            result = 0;
            break;
        }
    }
    std::free(line);
    ::pclose(pipe);
    return result;
}

void SystemSpecific::disableScreenPowersave()
{
    MiscCommon::execute(QStringLiteral("/usr/bin/xset s 999999"));
    MiscCommon::execute(QStringLiteral("/usr/bin/xset s off"));
    MiscCommon::execute(QStringLiteral("/usr/bin/xset s noblank"));
    MiscCommon::execute(QStringLiteral("/usr/bin/xset dpms 0 0 0"));
    QDBusInterface saver(SCREENSAVER_SERVICE, SCREENSAVER_PATH, SCREENSAVER_IFACE, QDBusConnection::sessionBus());
    if (!saver.isValid())
        return;
    qCDebug(lcScreens, "Inhibiting org.freedesktop.ScreenSaver");
    saver.asyncCall(SCREENSAVER_METHOD_INHIBIT, QString::fromUtf8(zv::tool::name()),
                    QStringLiteral("static void SystemSpecific::disableScreenPowersave()"));
}

void SystemSpecific::makeProcessWindowTopmost(qint64) {}
void SystemSpecific::placeProcessWindowOnForeground(qint64) {}
void SystemSpecific::minimizeProcessWindow(qint64) {}
void SystemSpecific::maximizeProcessWindow(qint64) {}
void SystemSpecific::restoreProcessWindow(qint64) {}
void SystemSpecific::disableTouchGestures() {}
