#pragma once

// One "SplitScreen" element of a screen definition, and one computed region
// of the screen as fractions of its size.

#include "playback/playlistdata.h"

#include <QRect>
#include <QString>

class QDomElement;

namespace zv {
namespace psdata {

class SplitScreen : public PlaylistData
{
public:
    enum SplitType : int {
        Default = 0,
        Hidden = 1,
    };
    enum Splitting : int {
        None = 0,
        Horizontal = 1,
        Vertical = 2,
    };

    SplitScreen() = default;

    // Reads a "SplitScreen" element; the children are read only for a split.
    static SplitScreen fromXml(const QDomElement &element);

    int nr = -1;
    QString name;
    int psID = -1;
    int widthRatio = -1;
    int heightRatio = -1;
    int child1Nr = -1;
    int child2Nr = -1;
    SplitType splitType = static_cast<SplitType>(-1);
    Splitting splitting = static_cast<Splitting>(-1);
};

class SplitScreenRectangle
{
public:
    SplitScreenRectangle(int nr, const QString &name, int psID, double x, double y, double width, double height,
                         SplitScreen::SplitType splitType);

    // The region in pixels inside `frame`: position rounded down, size rounded up.
    QRect getRelativeRect(const QRect &frame) const;

    int nr;
    QString name;
    int psID;
    double x;
    double y;
    double width;
    double height;
    SplitScreen::SplitType splitType;
};

} // namespace psdata
} // namespace zv
