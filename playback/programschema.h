#pragma once

// A program schema ("PS" element): the blocks that a screen region plays,
// in file order, by id and by priority.

#include "playback/block.h"
#include "playback/playlistdata.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QMultiMap>
#include <QString>

class QDomElement;

namespace zv {
namespace psdata {

class ProgramSchema : public PlaylistData
{
public:
    ProgramSchema() = default;

    // Reads a "PS" element with every "Block" below it.
    static ProgramSchema fromXml(const QDomElement &element);

    // The valid blocks in document order.
    const QList<Block> &blocks() const { return m_blocks; }
    QList<Block> &blocks() { return m_blocks; }
    // The largest priority of the valid blocks; -1 when there is none.
    int getHighestPriority() const;
    // A copy of the block with that id (the one read last), or a default block.
    Block getBlockById(int id) const;
    // The JSON form with the blocks under "Block"; empty when not valid.
    QJsonObject toJson(bool withBlockInstances, bool withSpots) const;

    int id = -1;
    QString name;
    int numberofpriorities = -1;
    QHash<int, Block> blocksById;
    // Increasing priority; of equal priority the block read last comes first.
    QMultiMap<int, Block> blocksByPriority;

private:
    QList<Block> m_blocks;
};

} // namespace psdata
} // namespace zv
