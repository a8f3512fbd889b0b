#pragma once

// A block of a program schema: priority, colour, one trigger, one
// transition and the block instances in which it plays.

#include "playback/blockinstance.h"
#include "playback/playlistdata.h"
#include "playback/transition.h"
#include "playback/trigger.h"

#include <QColor>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>

class QDomElement;

namespace zv {
namespace psdata {

class Block : public PlaylistData
{
public:
    explicit Block(int programSchemaId = -1);

    // Reads a "Block" element; block instances that have ended are left out.
    static Block fromXml(const QDomElement &element, int programSchemaId = -1);
    // The JSON form, optionally with the block instances and their spots; empty when not valid.
    QJsonObject toJson(bool withBlockInstances, bool withSpots) const;
    // The priority raised by the trigger's kind of event (idle +0.3, timed or started +0.5).
    double eventWeightedPriority() const;
    // The first valid block instance that is valid now, or a default one.
    BlockInstance validBlockInstance() const;
    // A copy of the block instance with that id, or a default one.
    BlockInstance getBlockInstanceById(int id) const;
    // Number of spots in all listed block instances.
    int spotCount() const;

    int id = -1;
    int priority = -1;
    int sequenceNo = -1;
    QString name;
    bool isRandom = false;
    QColor backColor;
    int numberOfSpotsToPlay = -1;
    int playlistPlaytimeLimit = -1;
    QString subTypeNR;
    bool isEmergencyBlock = false;
    bool isAirportBlock = false;
    Trigger trigger;
    Transition transition;
    QList<BlockInstance> blockInstances;
    QHash<int, BlockInstance> blockInstancesById;
    int programSchemaId = -1;
};

} // namespace psdata
} // namespace zv
