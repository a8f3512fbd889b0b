#pragma once

// The event that starts a block, what happens when it has finished, and how
// it plays (in the standard way or as an overlay).

#include "playback/playlistdata.h"

#include <QJsonObject>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QRect>
#include <QString>
#include <QTime>

class QDomElement;

namespace zv {
namespace psdata {

class Trigger : public PlaylistData
{
    Q_GADGET
public:
    enum EventType {
        NoEvent = 1,
        IdleEvent = 2,
        TimeEvent = 4,
        StartEvent = 8,
        StartStopEvent = 16,
    };
    Q_ENUM(EventType)

    Trigger() = default;

    // Reads a "Trigger" element with its "TriggerParam" children.
    static Trigger fromXml(const QDomElement &element);
    // The JSON form; empty when not valid.
    QJsonObject toJson() const;

    // The settings below answer 0 (a null rectangle) for a trigger without event.
    int finishedAction() const;
    int currentPlaylistHandling() const;
    int playbackPosition() const;
    int overlayBackgroundPlaylistAction() const;
    QRect overlayRectangle() const;
    int overlayBackgroundPlaylistTarget() const;
    int overlayNextSpotDelay() const;
    // An overlay whose background target is the screen.
    bool isOverlayTargetScreen() const;
    // The latest trigger time whose 30-second window holds `t`; invalid when none.
    QTime getValidTimeTrigger(const QTime &t) const;
    // Sorts triggerTimes earliest first.
    void sortTriggerTimes();

    EventType eventType = NoEvent;
    int idleSeconds = -1;
    QString startValue;
    QList<QTime> triggerTimes;

private:
    int m_finishedAction = -1;
    int m_currentPlaylistHandling = -1;
    int m_playbackPosition = -1;
    int m_overlayBackgroundPlaylistAction = -1;
    QRect m_overlayRectangle{0, 0, 0, 0};
    int m_overlayBackgroundPlaylistTarget = -1;
    int m_overlayNextSpotDelay = -1;
};

} // namespace psdata
} // namespace zv

Q_DECLARE_METATYPE(zv::psdata::Trigger)
