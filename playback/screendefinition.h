#pragma once

// The screen layout of a playlist: its split screens and the regions
// computed from them, mapped to pixels with letterboxing.

#include "playback/playlistdata.h"
#include "playback/splitscreen.h"

#include <QList>
#include <QMap>
#include <QRect>

class QDomElement;

namespace zv {
namespace psdata {

class ScreenDefinition : public PlaylistData
{
public:
    ScreenDefinition() = default;

    // Reads a "ScreenDefinition" element and, when it has no fault, computes its regions.
    static ScreenDefinition fromXml(const QDomElement &element);
    // Turns the split screens into regions, starting each tree at 0, 0.
    void calcSplitScreenRectangles();
    // Places `splitScreen` (and its subtree) at the fractions x, y.
    void createSplitScreenRectangle(const SplitScreen &splitScreen, double x, double y);
    // Aspect ratio width over height of the main split screen (a height of 0 or less counts as 1).
    double mainHeightWidthRatio() const;
    // The largest centred rectangle of the main aspect ratio inside `screen`;
    // the whole screen when there is no usable main ratio.
    QRect getRelativeRect(const QRect &screen) const;
    // Whether both definitions map to the same pixel regions (visible, then hidden).
    bool dimensionsEqualTo(const ScreenDefinition &other) const;

    QMap<int, SplitScreen> splitScreens;
    int mainWidthRatio = -1;
    int mainHeightRatio = -1;
    QList<int> pendingSplitScreenNrs;
    QList<SplitScreenRectangle> visibleRectangles;
    QList<SplitScreenRectangle> hiddenRectangles;
    bool mainRectangleCreated = false;

private:
    // Numbers on the way from the current tree's top, so a cycle of child numbers ends.
    QList<int> m_path;
    // Steps of the current computation, to bound absurd trees.
    int m_steps = 0;
    bool m_tooLarge = false;
};

} // namespace psdata
} // namespace zv
