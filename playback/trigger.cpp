/*
 * Reads a trigger from its XML element, answers which trigger time is due at a given moment and
 * writes the trigger back as JSON. fromXml reads the settings first and then the parameters, whose
 * meaning depends on the event type. Faults are gathered in one flag, so reading goes on and
 * reports them all; only a trigger without any becomes valid and has its times sorted. The lookup
 * by time relies on that sorting, and toJson gives an empty object for a trigger that is not
 * valid.
 */
#include "playback/trigger.h"

#include "playback/playbackutil_p.h"

#include <QDomElement>
#include <QDomNodeList>
#include <QJsonArray>
#include <QLoggingCategory>
#include <QMap>

#include <algorithm>

namespace {
Q_LOGGING_CATEGORY(lcTrigger, "playback.data.trigger")

using zv::psdata::Trigger;

const QString kModule = QStringLiteral("Trigger");
// Made once for the log calls. It must stay below kModule, since globals of one file are set up
// from top to bottom.
const QByteArray kModuleUtf8 = kModule.toUtf8();
// Used in both directions: by name when reading and by value when writing. Each value may
// therefore appear only once, or key() could return the wrong name.
const QMap<QString, Trigger::EventType> kEventTypes = {
    {QStringLiteral("None"), Trigger::NoEvent},
    {QStringLiteral("IdleEvent"), Trigger::IdleEvent},
    {QStringLiteral("TimeEvent"), Trigger::TimeEvent},
    {QStringLiteral("StartEvent"), Trigger::StartEvent},
    {QStringLiteral("StartStopEvent"), Trigger::StartStopEvent},
};
// In this list and the next four, the position of a name is its stored code. New names belong at
// the end, so that existing codes keep their meaning.
const QStringList kFinishedActions = {QStringLiteral("Continue"), QStringLiteral("PlayNextSpot"),
                                      QStringLiteral("RestartLastSpot"), QStringLiteral("RestartPlaylist")};
const QStringList kPlaylistHandlings = {QStringLiteral("Immediate"), QStringLiteral("AfterCurrentSpot")};
const QStringList kPlaybackPositions = {QStringLiteral("Standard"), QStringLiteral("AsOverlay")};
const QStringList kOverlayActions = {QStringLiteral("Continue"), QStringLiteral("Restart"), QStringLiteral("Pause")};
const QStringList kOverlayTargets = {QStringLiteral("Playlist"), QStringLiteral("Screen")};

const QString kType = QStringLiteral("type");
const QString kFinishedAction = QStringLiteral("finishedAction");
const QString kCurrentPlaylistHandling = QStringLiteral("currentPlaylistHandling");
const QString kPlaybackPosition = QStringLiteral("playbackPosition");
const QString kOverlayBackgroundPlaylistAction = QStringLiteral("overlayBackgroundPlaylistAction");
const QString kOverlayWidth = QStringLiteral("overlayWidth");
const QString kOverlayHeight = QStringLiteral("overlayHeight");
const QString kOverlayPosX = QStringLiteral("overlayPosX");
const QString kOverlayPosY = QStringLiteral("overlayPosY");
const QString kOverlayBackgroundPlaylistTarget = QStringLiteral("overlayBackgroundPlaylistTarget");
const QString kOverlayNextSpotDelay = QStringLiteral("overlayNextSpotDelay");
const QString kTriggerParam = QStringLiteral("TriggerParam");
const QString kValue = QStringLiteral("value");
const QString kIdleSeconds = QStringLiteral("IdleSeconds");
const QString kTime = QStringLiteral("Time");
const QString kStart = QStringLiteral("Start");
const QString kStartLoop = QStringLiteral("StartLoop");
const QString kTimeFormat = QStringLiteral("HH:mm:ss");

// Index of "AsOverlay" in kPlaybackPositions; the two must change together.
constexpr int kAsOverlay = 1;
// Index of "Screen" in kOverlayTargets, tied to that list in the same way.
constexpr int kTargetScreen = 1;
// How long after its start a trigger time still counts as due: 30 seconds.
constexpr int kWindowMs = 30000;
constexpr int kDayMs = 24 * 3600 * 1000;

// QRect keeps corners, not sizes: a position and size near the int limits
// (possible in a file) would overflow its arithmetic. Screens lie far inside
// this range, so real overlays keep their values.
int overlayValue(int value)
{
    // The limit is 536870912. A rectangle at that position and of that size has its far edge at
    // 1073741823, which still fits an int.
    constexpr int kLimit = 1 << 29;
    return qBound(-kLimit, value, kLimit);
}

// Only logs. A caller for whom the value is a fault must set its error flag itself, as fromXml
// does for the event type.
void unknownValue(const QString &attribute, bool critical)
{
    if (critical)
        qCCritical(lcTrigger, "%s: Unknown value for attribute %s", kModuleUtf8.constData(),
                   attribute.toUtf8().constData());
    else
        qCInfo(lcTrigger, "%s: Unknown value for attribute %s", kModuleUtf8.constData(), attribute.toUtf8().constData());
}

// Logs and also sets the flag, so one bad parameter makes the whole trigger not valid.
void badParam(const char *attribute, bool &error)
{
    qCCritical(lcTrigger, "%s: Unknown value for attribute %s in %s", kModuleUtf8.constData(), attribute,
               kTriggerParam.toUtf8().constData());
    error = true;
}
} // namespace

namespace zv {
namespace psdata {

Trigger Trigger::fromXml(const QDomElement &element)
{
    Trigger trigger;
    // The result stays null and not valid, which sets it apart from a faulty element that was
    // read.
    if (element.isNull()) {
        qCCritical(lcTrigger, "%s: XML element is null", kModuleUtf8.constData());
        return trigger;
    }
    bool error = false;
    const QString type = getStringFromXmlAttr(element, kType, true, kModule, error);
    if (kEventTypes.contains(type)) {
        trigger.eventType = kEventTypes.value(type);
    } else {
        unknownValue(kType, true);
        error = true;
    }

    // Unknown texts of these settings are reported but keep the trigger usable.
    const auto readCode = [&](const QString &name, const QStringList &names, bool critical) {
        const QString text = getStringFromXmlAttr(element, name, true, kModule, error);
        // An unknown text gives a negative code, which is stored as it is and which toJson later
        // leaves out.
        const int code = indexOfName(names, text);
        if (code < 0 && critical)
            unknownValue(name, true);
        else if (code < 0 && detail::verboseLogging())
            unknownValue(name, false);
        return code;
    };
    trigger.m_finishedAction = readCode(kFinishedAction, kFinishedActions, true);
    trigger.m_currentPlaylistHandling = readCode(kCurrentPlaylistHandling, kPlaylistHandlings, true);
    trigger.m_playbackPosition = readCode(kPlaybackPosition, kPlaybackPositions, true);
    // Must be known before the overlay settings are read. It decides whether an unknown text among
    // them is logged as critical or, with verbose logging only, as information.
    const bool asOverlay = trigger.m_playbackPosition == kAsOverlay;
    trigger.m_overlayBackgroundPlaylistAction = readCode(kOverlayBackgroundPlaylistAction, kOverlayActions, asOverlay);

    const int width = parseIntFromXmlAttr(element, kOverlayWidth, asOverlay, kModule, error);
    const int height = parseIntFromXmlAttr(element, kOverlayHeight, asOverlay, kModule, error);
    const int posX = parseIntFromXmlAttr(element, kOverlayPosX, asOverlay, kModule, error);
    const int posY = parseIntFromXmlAttr(element, kOverlayPosY, asOverlay, kModule, error);
    // QRect takes the position first and then the size, unlike the order of reading above.
    trigger.m_overlayRectangle =
        QRect(overlayValue(posX), overlayValue(posY), overlayValue(width), overlayValue(height));

    trigger.m_overlayBackgroundPlaylistTarget = readCode(kOverlayBackgroundPlaylistTarget, kOverlayTargets, asOverlay);
    trigger.m_overlayNextSpotDelay = parseIntFromXmlAttr(element, kOverlayNextSpotDelay, false, kModule, error);

    // Finds matching elements at any depth below the trigger, not just its direct children.
    const QDomNodeList params = element.elementsByTagName(kTriggerParam);
    // Only NoEvent may come without parameters.
    if (params.isEmpty() && trigger.eventType != NoEvent) {
        qCCritical(lcTrigger, "%s: Missing %s elements", kModuleUtf8.constData(), kTriggerParam.toUtf8().constData());
        error = true;
    }
    // A bad parameter does not end the loop, so the remaining ones are checked and logged too.
    for (int i = 0; i < params.count(); ++i) {
        const QDomElement param = params.at(i).toElement();
        const QString paramType = getStringFromXmlAttr(param, kType, true, kModule, error);
        const QString value = getStringFromXmlAttr(param, kValue, true, kModule, error);
        // The event types with a single parameter; a second one is surplus.
        const auto single = [&](const QString &expected) {
            // Judged by position alone: a second parameter is a fault even when the first one was
            // wrong. It is refused before its value is read, so the value of the first one stays.
            if (i >= 1) {
                qCCritical(lcTrigger, "%s: Unexpected amound of values for attribute %s in %s", kModuleUtf8.constData(),
                           kType.toUtf8().constData(), kTriggerParam.toUtf8().constData());
                error = true;
                return false;
            }
            if (paramType != expected) {
                badParam("type", error);
                return false;
            }
            return true;
        };
        switch (trigger.eventType) {
        case IdleEvent:
            if (single(kIdleSeconds)) {
                bool ok = false;
                // toInt gives 0 for a text that is no number, and `ok` tells this from a real 0.
                trigger.idleSeconds = value.toInt(&ok, 10);
                if (!ok)
                    badParam("value", error);
            }
            break;
        case TimeEvent: {
            // The one event type that takes several parameters; each adds a time. A wrong one is
            // skipped, but makes the trigger not valid.
            if (paramType != kTime) {
                badParam("type", error);
                break;
            }
            const QTime time = detail::parseTime(value, true);
            if (time.isValid())
                trigger.triggerTimes.append(time);
            else
                badParam("value", error);
            break;
        }
        case StartEvent:
        case StartStopEvent:
            // Both start events share startValue. They differ in the parameter name they expect:
            // "Start" for the first, "StartLoop" for the second.
            if (single(trigger.eventType == StartEvent ? kStart : kStartLoop)) {
                trigger.startValue = value;
                if (value.isEmpty())
                    badParam("value", error);
            }
            break;
        case NoEvent:
            // Any parameter at all is a fault for a trigger without an event.
            qCCritical(lcTrigger, "%s: Unexpecting %s type", kModuleUtf8.constData(), kTriggerParam.toUtf8().constData());
            error = true;
            break;
        }
    }

    // Set even after a fault. Such a trigger keeps what was read so far, so callers must ask for
    // validity and not just for null.
    trigger.m_isNull = false;
    if (!error) {
        // Times may stand in the file in any order, but getValidTimeTrigger needs them ascending.
        trigger.sortTriggerTimes();
        trigger.m_isValid = true;
    }
    return trigger;
}

// Without an event this and the following getters answer 0 or an empty rectangle, whatever was
// read. toJson uses the members directly and so writes the values as stored.
int Trigger::finishedAction() const { return eventType == NoEvent ? 0 : m_finishedAction; }
int Trigger::currentPlaylistHandling() const { return eventType == NoEvent ? 0 : m_currentPlaylistHandling; }
int Trigger::playbackPosition() const { return eventType == NoEvent ? 0 : m_playbackPosition; }
int Trigger::overlayBackgroundPlaylistAction() const
{
    return eventType == NoEvent ? 0 : m_overlayBackgroundPlaylistAction;
}
QRect Trigger::overlayRectangle() const { return eventType == NoEvent ? QRect() : m_overlayRectangle; }
int Trigger::overlayBackgroundPlaylistTarget() const
{
    return eventType == NoEvent ? 0 : m_overlayBackgroundPlaylistTarget;
}
int Trigger::overlayNextSpotDelay() const { return eventType == NoEvent ? 0 : m_overlayNextSpotDelay; }

// The position is read from the member, but a trigger without an event still gives false: the
// target getter then returns 0, which is not the screen.
bool Trigger::isOverlayTargetScreen() const
{
    return m_playbackPosition == kAsOverlay && overlayBackgroundPlaylistTarget() == kTargetScreen;
}

// Gives the trigger time whose 30-second window contains `t`, or a null time when there is none.
// It returns the start of the window, not `t`, so repeated calls within one window can be
// recognised by the same result.
QTime Trigger::getValidTimeTrigger(const QTime &t) const
{
    if (eventType != TimeEvent || !t.isValid())
        return QTime();
    const int ms = t.msecsSinceStartOfDay();
    // Goes from the latest time back, so the newest one wins where windows overlap. With 10:00:00
    // and 10:00:20, a moment of 10:00:25 lies in both windows and gives 10:00:20.
    for (int i = triggerTimes.size() - 1; i >= 0; --i) {
        const int start = triggerTimes.at(i).msecsSinceStartOfDay();
        // Both ends count: a time of 10:00:00 is still due at 10:00:30.000.
        if (ms >= start && ms <= start + kWindowMs)
            return triggerTimes.at(i);
    }
    // A window that starts in the last 30 seconds of the day reaches into
    // the first seconds of the next one.
    for (int i = triggerTimes.size() - 1; i >= 0; --i) {
        const int start = triggerTimes.at(i).msecsSinceStartOfDay();
        // For 23:59:50 the window ends at 86420000 ms, which is 20000 ms into the next day, so it
        // is due up to 00:00:20. Times of the new day were tried first: with 00:00:05 also set, a
        // moment of 00:00:10 gives 00:00:05.
        if (start + kWindowMs >= kDayMs && ms <= start + kWindowMs - kDayMs)
            return triggerTimes.at(i);
    }
    return QTime();
}

// Code that fills triggerTimes without fromXml has to call this before asking for a due time.
void Trigger::sortTriggerTimes()
{
    std::sort(triggerTimes.begin(), triggerTimes.end());
}

QJsonObject Trigger::toJson() const
{
    QJsonObject json;
    if (!isValid())
        return json;
    json.insert(kType, kEventTypes.key(eventType));
    const auto writeCode = [&json](const QString &name, const QStringList &names, int code) {
        // Leaves out unknown codes, which are negative and can't be used as an index.
        if (code >= 0 && code < names.size())
            json.insert(name, names.at(code));
    };
    writeCode(kFinishedAction, kFinishedActions, m_finishedAction);
    writeCode(kCurrentPlaylistHandling, kPlaylistHandlings, m_currentPlaylistHandling);
    writeCode(kPlaybackPosition, kPlaybackPositions, m_playbackPosition);
    writeCode(kOverlayBackgroundPlaylistAction, kOverlayActions, m_overlayBackgroundPlaylistAction);
    writeCode(kOverlayBackgroundPlaylistTarget, kOverlayTargets, m_overlayBackgroundPlaylistTarget);
    // All four values are written or none. One side other than 0 is enough, while a rectangle of
    // size 0 by 0 is dropped together with its position.
    if (m_overlayRectangle.width() != 0 || m_overlayRectangle.height() != 0) {
        // These are the limited values from overlayValue, so an extreme number in the XML comes
        // out as 536870912 at most.
        json.insert(kOverlayWidth, m_overlayRectangle.width());
        json.insert(kOverlayHeight, m_overlayRectangle.height());
        json.insert(kOverlayPosX, m_overlayRectangle.x());
        json.insert(kOverlayPosY, m_overlayRectangle.y());
    }
    // A delay of 0 is written; only a negative one counts as not set.
    if (m_overlayNextSpotDelay >= 0)
        json.insert(kOverlayNextSpotDelay, m_overlayNextSpotDelay);
    QJsonArray params;
    // The parameters are chosen by which fields are filled, not by the event type. An idle time of
    // 0 or less is left out.
    if (idleSeconds > 0)
        params.append(QJsonObject{{kType, kIdleSeconds}, {kValue, idleSeconds}});
    // Written in ascending order as sorted, and to the second: the format has no place for
    // milliseconds.
    for (const QTime &time : triggerTimes)
        params.append(QJsonObject{{kType, kTime}, {kValue, time.toString(kTimeFormat)}});
    if (!startValue.isNull())
        params.append(QJsonObject{{kType, eventType == StartStopEvent ? kStartLoop : kStart}, {kValue, startValue}});
    // The array is written even when empty, as for a trigger without an event.
    json.insert(kTriggerParam, params);
    return json;
}

} // namespace psdata
} // namespace zv
