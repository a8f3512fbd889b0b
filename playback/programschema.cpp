/*
 * Reads a program schema with its blocks and writes it as JSON. fromXml copies each valid block
 * into the list, the id hash and the priority map, and these copies are independent: a block
 * changed through blocks() stays unchanged in the other two. toJson works from the list alone.
 */
#include "playback/programschema.h"

#include <QDomElement>
#include <QDomNodeList>
#include <QJsonArray>
#include <QLoggingCategory>

namespace {
Q_LOGGING_CATEGORY(lcProgramSchema, "playback.data.programschema")

const QString kModule = QStringLiteral("ProgramSchema");
// Depends on kModule being initialised first, so it must stay below it.
const QByteArray kModuleUtf8 = kModule.toUtf8();
const QString kId = QStringLiteral("id");
const QString kName = QStringLiteral("name");
const QString kNumberOfPriorities = QStringLiteral("numberofpriorities");
const QString kBlock = QStringLiteral("Block");
} // namespace

namespace zv {
namespace psdata {

ProgramSchema ProgramSchema::fromXml(const QDomElement &element)
{
    ProgramSchema schema;
    if (element.isNull()) {
        qCCritical(lcProgramSchema, "%s: XML element is null", kModuleUtf8.constData());
        return schema;
    }
    bool error = false;
    schema.id = parseIntFromXmlAttr(element, kId, true, kModule, error);
    schema.name = getStringFromXmlAttr(element, kName, true, kModule, error);
    schema.numberofpriorities = parseIntFromXmlAttr(element, kNumberOfPriorities, false, kModule, error);

    const QDomNodeList blocks = element.elementsByTagName(kBlock);
    if (blocks.isEmpty())
        qCWarning(lcProgramSchema, "%s: No %s elements found. Nothing to play in this %s.", kModuleUtf8.constData(),
                  kBlock.toUtf8().constData(), kModuleUtf8.constData());
    for (int i = 0; i < blocks.count(); ++i) {
        // The block receives the schema's id, which therefore has to be read before this loop.
        const Block block = Block::fromXml(blocks.at(i).toElement(), schema.id);
        if (!block.isValid()) {
            // One bad block makes the whole schema invalid, though the good ones are still stored.
            // A schema with no blocks at all stays valid.
            error = true;
            continue;
        }
        schema.m_blocks.append(block);
        // If two blocks share an id, the hash keeps only the later one, while the list and the
        // priority map keep both.
        schema.blocksById.insert(block.id, block);
        // QMultiMap::insert puts a new value before those of an equal key.
        schema.blocksByPriority.insert(block.priority, block);
    }
    schema.m_isNull = false;
    schema.m_isValid = !error;
    return schema;
}

int ProgramSchema::getHighestPriority() const
{
    // lastKey() must not be called on an empty map. Keys are sorted upwards, so priorities 1, 5
    // and 3 give 5.
    if (blocksByPriority.isEmpty())
        return -1;
    return blocksByPriority.lastKey();
}

Block ProgramSchema::getBlockById(int id) const
{
    return blocksById.value(id, Block());
}

QJsonObject ProgramSchema::toJson(bool withBlockInstances, bool withSpots) const
{
    QJsonObject json;
    if (!isValid())
        return json;
    if (id >= 0)
        json.insert(kId, id);
    if (!name.isNull())
        json.insert(kName, name);
    if (numberofpriorities >= 0)
        json.insert(kNumberOfPriorities, numberofpriorities);
    QJsonArray array;
    for (const Block &block : m_blocks)
        array.append(block.toJson(withBlockInstances, withSpots));
    // Inserted even when the array is empty, so the JSON of a valid schema has this key in every
    // case.
    json.insert(kBlock, array);
    return json;
}

} // namespace psdata
} // namespace zv
