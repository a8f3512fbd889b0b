/*
 * Reads a transition from its XML element, copies the matching built-in animations into it and
 * writes it back as JSON. Names and enum values are tied together by their position in two lists,
 * which serve both reading and writing. fromXml chooses a style and marks the result valid only
 * when no error was flagged, and toJson writes only valid transitions, so one made by create gives
 * an empty object.
 */
#include "playback/transition.h"

#include <QDomElement>
#include <QLoggingCategory>
#include <QStringList>

namespace {
Q_LOGGING_CATEGORY(lcTransition, "playback.data.transition")

const QString kModule = QStringLiteral("Transition");
const QString kType = QStringLiteral("type");
const QString kCode = QStringLiteral("code");
// The position of a name is its TransitionType value, so the order must follow the enum.
const QStringList kTypeNames = {QStringLiteral("StandardTransition"), QStringLiteral("Seamless")};
// Same rule for TransitionCode: "Fly" stands at index 2, as Fly = 2. A name inserted in the middle
// would shift all later codes.
const QStringList kCodeNames = {QStringLiteral("None"),    QStringLiteral("Crossfade"), QStringLiteral("Fly"),
                                QStringLiteral("FadeFly"), QStringLiteral("Scale"),     QStringLiteral("ScaleFly"),
                                QStringLiteral("TilesIn"), QStringLiteral("TilesOut"),  QStringLiteral("Drop"),
                                QStringLiteral("Pixelate"), QStringLiteral("Zoom"),     QStringLiteral("TurnPage")};
} // namespace

namespace zv {
namespace psdata {

Transition Transition::create(TransitionType type, TransitionCode code)
{
    Transition transition;
    transition.type = type;
    if (type != StandardTransition)
        transition.code = code;
    return transition;
}

Transition Transition::fromXml(const QDomElement &element)
{
    Transition transition;
    if (element.isNull()) {
        qCCritical(lcTransition, "%s: XML element is null", kModule.toUtf8().constData());
        return transition;
    }
    bool error = false;
    const int type = indexOfName(kTypeNames, getStringFromXmlAttr(element, kType, true, kModule, error));
    // An unknown name is logged but does not set `error` here. The type then stays -1, the style
    // follows the code alone, and toJson leaves the type out.
    if (type >= 0)
        transition.type = static_cast<TransitionType>(type);
    else
        qCCritical(lcTransition, "%s: Unknown value for attribute %s", kModule.toUtf8().constData(),
                   kType.toUtf8().constData());
    const int code = indexOfName(kCodeNames, getStringFromXmlAttr(element, kCode, false, kModule, error));
    // An unknown code is passed over without a log line of its own and stays None.
    if (code >= 0)
        transition.code = static_cast<TransitionCode>(code);
    // An element that was read is no longer null, even if faulty; m_isValid tells the two cases
    // apart.
    transition.m_isNull = false;
    if (!error) {
        transition.calcTransitionStyle();
        transition.m_isValid = true;
    }
    return transition;
}

// Only StandardTransition ignores the code. Seamless with code Fly therefore gets the FLY style,
// and Seamless with None gets SEAMLESS. Call it again after changing type or code, or the copied
// items keep the old style.
void Transition::calcTransitionStyle()
{
    const TransitionStyle *style = &transitions::SEAMLESS;
    if (type == StandardTransition) {
        style = &transitions::STANDARD;
    } else {
        switch (code) {
        case None: style = &transitions::SEAMLESS; break;
        case Crossfade: style = &transitions::CROSSFADE; break;
        case Fly: style = &transitions::FLY; break;
        case FadeFly: style = &transitions::FADE_FLY; break;
        case Scale: style = &transitions::SCALE; break;
        case ScaleFly: style = &transitions::SCALE_FLY; break;
        case TilesIn: style = &transitions::TILES_IN; break;
        case TilesOut: style = &transitions::TILES_OUT; break;
        case Drop: style = &transitions::DROP; break;
        case Pixelate: style = &transitions::PIXELATE; break;
        case Zoom: style = &transitions::ZOOM; break;
        case TurnPage: style = &transitions::TURN_PAGE; break;
        }
    }
    incoming = style->incoming;
    outgoing = style->outgoing;
}

QJsonObject Transition::toJson() const
{
    QJsonObject json;
    if (!isValid())
        return json;
    // Keeps the unset type -1 from being used as a list index.
    if (type >= 0 && type < kTypeNames.size())
        json.insert(kType, kTypeNames.at(type));
    if (code >= 0 && code < kCodeNames.size())
        json.insert(kCode, kCodeNames.at(code));
    return json;
}

} // namespace psdata
} // namespace zv
