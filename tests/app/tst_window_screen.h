#pragma once

// Screen helpers of the window test: an X server of our own with a window
// manager, X tools run on it, and the reading of screenshots by colour.

#include "tests/support/testsupport.h"

#include <QColor>
#include <QImage>
#include <QMap>
#include <QRect>
#include <QString>
#include <QStringList>

namespace zvwindow {

// Xvfb on a free display with openbox on it; both end with the object.
class XSession
{
public:
    // Starts the server (width x height x 24, RANDR, no TCP) and the window
    // manager; false with `why` set when either cannot be brought up.
    bool start(int width, int height, QString *why);
    QString display() const { return m_display; }
    // The environment of a program on this display.
    QProcessEnvironment environment(QProcessEnvironment base = QProcessEnvironment::systemEnvironment()) const;
    // Runs an X tool (xdotool, xprop, import, ...) on the display.
    zvtest::ChildResult run(const QString &program, const QStringList &args, int timeoutMs = 30000) const;

private:
    zvtest::BackgroundProcess m_server;
    zvtest::BackgroundProcess m_manager;
    QString m_display;
};

// The colours the window uses, by their names in the form.
QColor namedColor(const QString &name);

// Per palette colour, the pixels of `area` that show it: a pixel counts for
// the colour it matches best as that colour blended with white (text and
// lines are anti-aliased), when it carries at least half of the colour.
QMap<QString, int> inkCounts(const QImage &image, const QRect &area, const QStringList &palette);
// The palette colour with the most pixels in `area`; empty below `minimum` pixels.
QString dominantInk(const QImage &image, const QRect &area, const QStringList &palette, int minimum = 8);
// The colours of the horizontal lines in `area`, top to bottom (a legend's
// line column): each run of rows of one dominant colour counts once.
QStringList lineColours(const QImage &image, const QRect &area, const QStringList &palette);
// The share of the pixels from `from` to `to` (a row or a column) that are dark.
double darkShare(const QImage &image, QPoint from, QPoint to);

} // namespace zvwindow
