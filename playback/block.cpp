#include "playback/block.h"

#include <QDomElement>
#include <QDomNodeList>
#include <QJsonArray>
#include <QLoggingCategory>

namespace {
Q_LOGGING_CATEGORY(lcBlock, "playback.data.block")

const QString kModule = QStringLiteral("Block");
const QByteArray kModuleUtf8 = kModule.toUtf8();
const QString kId = QStringLiteral("id");
const QString kPriority = QStringLiteral("priority");
const QString kSequenceNo = QStringLiteral("sequenceNo");
const QString kName = QStringLiteral("name");
const QString kIsRandom = QStringLiteral("isRandom");
const QString kBackColor = QStringLiteral("backColor");
const QString kOpacity = QStringLiteral("opacity");
const QString kNumberOfSpotsToPlay = QStringLiteral("numberOfSpotsToPlay");
const QString kPlaylistPlaytimeLimit = QStringLiteral("playlistPlaytimeLimit");
const QString kSubTypeNR = QStringLiteral("subTypeNR");
const QString kIsEmergencyBlock = QStringLiteral("isEmergencyBlock");
const QString kIsAirportBlock = QStringLiteral("isAirportBlock");
const QString kTrigger = QStringLiteral("Trigger");
const QString kTransition = QStringLiteral("Transition");
const QString kBI = QStringLiteral("BI");

// The one child of a kind (trigger, transition): exactly one element, or an error.
template<typename Child>
void readSingleChild(const QDomElement &element, const QString &name, Child &into, bool &error)
{
    const QDomNodeList found = element.elementsByTagName(name);
    if (found.count() != 1) {
        qCCritical(lcBlock, "%s: Unexpected amount of %s entries", kModuleUtf8.constData(), name.toUtf8().constData());
        error = true;
        return;
    }
    into = Child::fromXml(found.at(0).toElement());
    if (!into.isValid())
        error = true;
}
} // namespace

namespace zv {
namespace psdata {

Block::Block(int programSchemaId)
    : programSchemaId(programSchemaId)
{
}

Block Block::fromXml(const QDomElement &element, int programSchemaId)
{
    Block block(programSchemaId);
    if (element.isNull()) {
        qCCritical(lcBlock, "%s: XML element is null", kModuleUtf8.constData());
        return block;
    }
    bool error = false;
    block.id = parseIntFromXmlAttr(element, kId, true, kModule, error);
    block.priority = parseIntFromXmlAttr(element, kPriority, true, kModule, error);
    block.sequenceNo = parseIntFromXmlAttr(element, kSequenceNo, true, kModule, error);
    block.name = getStringFromXmlAttr(element, kName, true, kModule, error);
    block.isRandom = isTrueText(getStringFromXmlAttr(element, kIsRandom, true, kModule, error));

    QString colorText = getStringFromXmlAttr(element, kBackColor, true, kModule, error);
    bool isNumber = false;
    colorText.toInt(&isNumber, 16);
    if (isNumber)
        colorText.prepend(QLatin1Char('#'));
    block.backColor.setNamedColor(colorText);
    if (!block.backColor.isValid()) {
        qCCritical(lcBlock, "%s: Unknown value for attribute %s", kModuleUtf8.constData(),
                   kBackColor.toUtf8().constData());
        error = true;
    }
    const int opacity = parseIntFromXmlAttr(element, kOpacity, false, kModule, error);
    if (opacity >= 0)
        block.backColor.setAlphaF(opacity > 99 ? 1.0 : opacity / 100.0);

    block.numberOfSpotsToPlay = parseIntFromXmlAttr(element, kNumberOfSpotsToPlay, false, kModule, error);
    block.playlistPlaytimeLimit = parseIntFromXmlAttr(element, kPlaylistPlaytimeLimit, false, kModule, error);
    block.subTypeNR = getStringFromXmlAttr(element, kSubTypeNR, false, kModule, error);
    block.isEmergencyBlock = isTrueText(getStringFromXmlAttr(element, kIsEmergencyBlock, false, kModule, error));
    block.isAirportBlock = isTrueText(getStringFromXmlAttr(element, kIsAirportBlock, false, kModule, error));

    readSingleChild(element, kTrigger, block.trigger, error);
    readSingleChild(element, kTransition, block.transition, error);

    const QDomNodeList instances = element.elementsByTagName(kBI);
    if (instances.isEmpty())
        qCInfo(lcBlock, "%s: Unexpected amount of %s entries. Empty Block!", kModuleUtf8.constData(),
               kBI.toUtf8().constData());
    for (int i = 0; i < instances.count(); ++i) {
        const BlockInstance instance = BlockInstance::fromXml(instances.at(i).toElement(), block.id, programSchemaId);
        if (!instance.isValid()) {
            error = true;
            continue;
        }
        if (instance.validTo.isValid() && !(instance.validTo > QDateTime::currentDateTime()))
            continue;
        block.blockInstances.append(instance);
        block.blockInstancesById.insert(instance.id, instance);
    }
    block.m_isNull = false;
    block.m_isValid = !error;
    return block;
}

double Block::eventWeightedPriority() const
{
    double weight = 0.0;
    switch (trigger.eventType) {
    case Trigger::NoEvent: weight = 0.0; break;
    case Trigger::IdleEvent: weight = 0.3; break;
    case Trigger::TimeEvent:
    case Trigger::StartEvent:
    case Trigger::StartStopEvent: weight = 0.5; break;
    }
    return double(priority) + weight;
}

BlockInstance Block::validBlockInstance() const
{
    for (const BlockInstance &instance : blockInstances) {
        if (instance.isValid() && instance.isValidByDateTime(QDateTime()))
            return instance;
    }
    return BlockInstance();
}

BlockInstance Block::getBlockInstanceById(int id) const
{
    return blockInstancesById.value(id, BlockInstance());
}

int Block::spotCount() const
{
    int count = 0;
    for (const BlockInstance &instance : blockInstances)
        count += instance.spots.size();
    return count;
}

QJsonObject Block::toJson(bool withBlockInstances, bool withSpots) const
{
    QJsonObject json;
    if (!isValid())
        return json;
    if (id >= 0)
        json.insert(kId, id);
    if (priority >= 0)
        json.insert(kPriority, priority);
    if (sequenceNo >= 0)
        json.insert(kSequenceNo, sequenceNo);
    if (!name.isNull())
        json.insert(kName, name);
    json.insert(kIsRandom, isRandom);
    if (backColor.isValid()) {
        json.insert(kBackColor, backColor.name(QColor::HexRgb).mid(1));
        json.insert(kOpacity, int(backColor.alphaF() * 100));
    }
    if (numberOfSpotsToPlay >= 0)
        json.insert(kNumberOfSpotsToPlay, numberOfSpotsToPlay);
    if (playlistPlaytimeLimit >= 0)
        json.insert(kPlaylistPlaytimeLimit, playlistPlaytimeLimit);
    if (!subTypeNR.isNull())
        json.insert(kSubTypeNR, subTypeNR);
    json.insert(kIsEmergencyBlock, isEmergencyBlock);
    json.insert(kIsAirportBlock, isAirportBlock);
    if (trigger.isValid())
        json.insert(kTrigger, trigger.toJson());
    if (transition.isValid())
        json.insert(kTransition, transition.toJson());
    if (withBlockInstances) {
        QJsonArray array;
        for (const BlockInstance &instance : blockInstances)
            array.append(instance.toJson(withSpots));
        json.insert(kBI, array);
    }
    return json;
}

} // namespace psdata
} // namespace zv
