/*
 * Brings up a private X display and turns screenshots taken on it into colour names and counts.
 * XSession picks a display number, and its programs then reach that display through the DISPLAY
 * variable that environment() sets. The reading half is free functions without shared state: fit()
 * scores one pixel against one colour, classify() picks the best name, inkCounts() sums these over
 * an area, and dominantInk() and lineColours() build on the sums. darkShare() stands apart and
 * looks at plain brightness along a line.
 */
#include "tests/app/tst_window_screen.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QThread>

#include <cmath>

using namespace zvtest;

namespace zvwindow {

bool XSession::start(int width, int height, QString *why)
{
    // A display that no other server holds; another one may take the same
    // number between our look and its start, so a server that dies at once
    // moves us on to the next number.
    for (int n = 70; n < 140; ++n) {
        const QString socket = QString("/tmp/.X11-unix/X%1").arg(n);
        if (QFileInfo::exists(socket) || QFileInfo::exists(QString("/tmp/.X%1-lock").arg(n)))
            continue;
        const QString display = QString(":%1").arg(n);
        if (!m_server.start("Xvfb", {display, "-screen", "0", QString("%1x%2x24").arg(width).arg(height),
                                     "+extension", "RANDR", "-nolisten", "tcp"}))
            continue;
        QDeadlineTimer deadline(20000);
        while (m_server.isRunning() && !QFileInfo::exists(socket) && !deadline.hasExpired())
            QThread::msleep(50);
        if (!m_server.isRunning() || !QFileInfo::exists(socket)) {
            m_server.stop();
            continue;
        }
        // Set only once the server's socket is there; environment() and run() read it, so nothing
        // may run on the display before this point.
        m_display = display;
        break;
    }
    if (m_display.isEmpty()) {
        *why = "no display could be started with Xvfb";
        return false;
    }
    // The server takes connections a moment after its socket appears.
    QDeadlineTimer deadline(20000);
    // An exit code of 0 from xdpyinfo proves a full connection, which the socket file alone does
    // not.
    while (!run("xdpyinfo", {}, 5000).exitedWith(0)) {
        if (deadline.hasExpired()) {
            *why = "Xvfb on " + m_display + " answers no client";
            return false;
        }
        QThread::msleep(100);
    }
    if (!m_manager.start("openbox", {}, environment())) {
        *why = "openbox could not be started";
        return false;
    }
    // The manager is in charge once it owns the screen's selection.
    deadline.setRemainingTime(20000);
    // xprop prints "window id" only when the property is set on the root window.
    while (!run("xprop", {"-root", "_NET_SUPPORTING_WM_CHECK"}).out.contains("window id")) {
        if (deadline.hasExpired() || !m_manager.isRunning()) {
            *why = "openbox did not take the display";
            return false;
        }
        QThread::msleep(100);
    }
    return true;
}

QProcessEnvironment XSession::environment(QProcessEnvironment base) const
{
    base.insert("DISPLAY", m_display);
    return base;
}

ChildResult XSession::run(const QString &program, const QStringList &args, int timeoutMs) const
{
    return runProgram(program, args, environment(), timeoutMs);
}

QColor namedColor(const QString &name)
{
    return QColor(name);
}

namespace {

// How well `pixel` reads as `target` blended with white: the share of the
// colour it carries and the largest channel left unexplained.
void fit(QRgb pixel, const QColor &target, double *alpha, double *residual)
{
    // Colours are measured as distance from white, so blending with white only shortens the vector
    // and keeps its direction.
    const double q[3] = {255.0 - qRed(pixel), 255.0 - qGreen(pixel), 255.0 - qBlue(pixel)};
    const double d[3] = {255.0 - target.red(), 255.0 - target.green(), 255.0 - target.blue()};
    const double dd = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    // A white target has no direction to project on; an alpha of 0 makes classify() pass over it.
    if (dd <= 0) {
        *alpha = 0;
        *residual = 255;
        return;
    }
    // Least-squares projection of the pixel on the target. For red, d is (0, 255, 255); the pixel
    // (255, 127, 127) gives q = (0, 128, 128), so a is about 0.502 and the residual 0.
    const double a = (q[0] * d[0] + q[1] * d[1] + q[2] * d[2]) / dd;
    double r = 0;
    for (int i = 0; i < 3; ++i)
        r = std::max(r, std::abs(q[i] - a * d[i]));
    *alpha = a;
    *residual = r;
}

QString classify(QRgb pixel, const QList<QPair<QString, QColor>> &palette)
{
    QString best;
    double bestResidual = 1e9;
    for (const auto &entry : palette) {
        double a = 0, r = 0;
        fit(pixel, entry.second, &a, &r);
        // The upper bound drops pixels much darker than the colour: black against teal (0, 128,
        // 128) gives about 1.33.
        if (a < 0.5 || a > 1.2)
            continue;
        // On equal residuals the earlier palette entry stays.
        if (r < bestResidual) {
            bestResidual = r;
            best = entry.first;
        }
    }
    // Without a candidate bestResidual is still 1e9, so this gives an empty string too.
    return bestResidual <= 32 ? best : QString();
}

QList<QPair<QString, QColor>> colours(const QStringList &names)
{
    QList<QPair<QString, QColor>> list;
    for (const QString &n : names)
        list << qMakePair(n, namedColor(n));
    return list;
}

} // namespace

QMap<QString, int> inkCounts(const QImage &image, const QRect &area, const QStringList &palette)
{
    QMap<QString, int> counts;
    for (const QString &n : palette)
        counts.insert(n, 0);
    const auto list = colours(palette);
    // Clipped because pixel() needs coordinates inside the image; an area fully outside leaves all
    // counts at 0.
    const QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x) {
            const QString c = classify(image.pixel(x, y), list);
            if (!c.isEmpty())
                ++counts[c];
        }
    }
    return counts;
}

QString dominantInk(const QImage &image, const QRect &area, const QStringList &palette, int minimum)
{
    const QMap<QString, int> counts = inkCounts(image, area, palette);
    QString best;
    // With the strict comparison below, a minimum of 8 starts at 7, so 8 pixels are enough. Ties
    // go to the name that sorts first, as QMap iterates by key.
    int most = minimum - 1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            best = it.key();
        }
    }
    return best;
}

QStringList lineColours(const QImage &image, const QRect &area, const QStringList &palette)
{
    QStringList result;
    QString previous;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const QString c = dominantInk(image, QRect(area.left(), y, area.width(), 1), palette, area.width() / 2);
        if (!c.isEmpty() && c != previous)
            result << c;
        // Blank rows are remembered as well, so two lines of the same colour with a gap between
        // them count twice.
        previous = c;
    }
    return result;
}

double darkShare(const QImage &image, QPoint from, QPoint to)
{
    // Steps along the longer axis, both ends included; equal points give 0 steps and one sample.
    const int steps = std::max(std::abs(to.x() - from.x()), std::abs(to.y() - from.y()));
    int dark = 0, total = 0;
    for (int i = 0; i <= steps; ++i) {
        const int x = from.x() + (steps ? (to.x() - from.x()) * i / steps : 0);
        const int y = from.y() + (steps ? (to.y() - from.y()) * i / steps : 0);
        if (!image.rect().contains(x, y))
            continue;
        const QRgb p = image.pixel(x, y);
        ++total;
        if (qRed(p) < 90 && qGreen(p) < 90 && qBlue(p) < 90)
            ++dark;
    }
    // Points outside the image are left out of the total; with none inside, the result is 0, the
    // same as all light.
    return total ? double(dark) / total : 0;
}

} // namespace zvwindow
