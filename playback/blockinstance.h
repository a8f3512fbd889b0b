#pragma once

// One period in which a block plays (a "BI" element) with the spots that
// play in it, each narrowed to the period.

#include "playback/playlistdata.h"
#include "playback/spotinstance.h"

#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QList>

class QDomElement;

namespace zv {
namespace psdata {

class BlockInstance : public PlaylistData
{
public:
    explicit BlockInstance(int blockId = -1, int programSchemaId = -1);

    // Reads a "BI" element; expired spots are left out, faulty ones make the instance not valid.
    static BlockInstance fromXml(const QDomElement &element, int blockId = -1, int programSchemaId = -1);
    // The JSON form, with the spots under "SI" when `withSpots`; empty when not valid.
    QJsonObject toJson(bool withSpots) const;
    // Whether the moment (null: now) lies within the bounds, both inclusive.
    bool isValidByDateTime(const QDateTime &t = QDateTime()) const;
    // A copy of the spot with that spot instance id, or a default spot.
    SpotInstance spotBySpotInstanceId(int id) const;
    // Index of the first equal spot in the list, or -1.
    int getSpotIndex(const SpotInstance &spot) const;
    bool hasSpotWithSpotType(SpotInstance::SpotType type) const;
    bool hasSpotWithSpotTypes(const QList<SpotInstance::SpotType> &types) const;
    bool hasSpotWithContentType(SpotInstance::DefaultSpotContentType type) const;
    bool hasSpotWithContentTypes(const QList<SpotInstance::DefaultSpotContentType> &types) const;

    int id = -1;
    QDateTime validFrom;
    QDateTime validTo;
    QList<SpotInstance> spots;
    int blockId = -1;
    int programSchemaId = -1;
    QHash<int, SpotInstance> spotsById;
};

} // namespace psdata
} // namespace zv
