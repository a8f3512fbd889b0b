#pragma once

// The "Transition" element of a block: which built-in style animates the
// change from one spot to the next.

#include "playback/playlistdata.h"
#include "playback/transitioninfo.h"

#include <QJsonObject>

class QDomElement;

namespace zv {
namespace psdata {

class Transition : public PlaylistData
{
public:
    enum TransitionType : int {
        StandardTransition = 0,
        Seamless = 1,
    };
    enum TransitionCode : int {
        None = 0,
        Crossfade = 1,
        Fly = 2,
        FadeFly = 3,
        Scale = 4,
        ScaleFly = 5,
        TilesIn = 6,
        TilesOut = 7,
        Drop = 8,
        Pixelate = 9,
        Zoom = 10,
        TurnPage = 11,
    };

    Transition() = default;

    // A transition of that type and code (the code only for a non-standard
    // type); no style is chosen and it stays null and not valid.
    static Transition create(TransitionType type, TransitionCode code);
    // Reads a "Transition" element and, when it has no fault, chooses its style.
    static Transition fromXml(const QDomElement &element);
    // Copies the items of the style that type and code select.
    void calcTransitionStyle();
    // The JSON form; empty when not valid.
    QJsonObject toJson() const;

    TransitionInfo incoming;
    TransitionInfo outgoing;
    TransitionType type = static_cast<TransitionType>(-1);
    TransitionCode code = None;
};

} // namespace psdata
} // namespace zv
