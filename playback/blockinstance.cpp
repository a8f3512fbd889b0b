#include "playback/blockinstance.h"

#include "playback/playbackutil_p.h"

#include <QDomElement>
#include <QDomNodeList>
#include <QJsonArray>
#include <QLoggingCategory>

namespace {
Q_LOGGING_CATEGORY(lcBlockInstance, "playback.data.blockinstance")

const QString kModule = QStringLiteral("BlockInstance");
const QString kId = QStringLiteral("id");
const QString kValidFromDate = QStringLiteral("validFromDate");
const QString kValidFromTime = QStringLiteral("validFromTime");
const QString kValidToDate = QStringLiteral("validToDate");
const QString kValidToTime = QStringLiteral("validToTime");
const QString kDateFormat = QStringLiteral("dd.MM.yyyy");
const QString kTimeFormat = QStringLiteral("HH:mm:ss");
const QString kSI = QStringLiteral("SI");

// One bound of the period; an end is moved to the last millisecond of the
// second or minute its time names. Sets `error` when a text was given but
// gives no bound.
QDateTime readBound(const QDomElement &element, const QString &dateName, const QString &timeName, bool isTo,
                    bool &error)
{
    using zv::psdata::PlaylistData;
    const QString dateText = PlaylistData::getStringFromXmlAttr(element, dateName, false, kModule, error);
    const QString timeText = PlaylistData::getStringFromXmlAttr(element, timeName, false, kModule, error);
    const QDate date = zv::psdata::detail::parseDate(dateText);
    QTime time = zv::psdata::detail::parseTime(timeText, true);
    if (time.isValid()) {
        if (isTo)
            time = time.addMSecs(999);
    } else {
        time = zv::psdata::detail::parseTime(timeText, false);
        if (time.isValid() && isTo)
            time = time.addSecs(59).addMSecs(999);
    }
    const QDateTime bound = zv::psdata::detail::localDateTime(date, time);
    if ((!dateText.isEmpty() || !timeText.isEmpty()) && !bound.isValid()) {
        qCWarning(lcBlockInstance, isTo ? "%s: Could not parse 'valid to' data" : "%s: Could not parse 'valid from' data",
                  kModule.toUtf8().constData());
        error = true;
    }
    return bound;
}
} // namespace

namespace zv {
namespace psdata {

BlockInstance::BlockInstance(int blockId, int programSchemaId)
    : blockId(blockId)
    , programSchemaId(programSchemaId)
{
}

BlockInstance BlockInstance::fromXml(const QDomElement &element, int blockId, int programSchemaId)
{
    BlockInstance instance(blockId, programSchemaId);
    if (element.isNull()) {
        qCCritical(lcBlockInstance, "%s: XML element is null", kModule.toUtf8().constData());
        return instance;
    }
    bool error = false;
    instance.id = parseIntFromXmlAttr(element, kId, true, kModule, error);
    instance.validFrom = readBound(element, kValidFromDate, kValidFromTime, false, error);
    instance.validTo = readBound(element, kValidToDate, kValidToTime, true, error);

    const QDomNodeList spotElements = element.elementsByTagName(kSI);
    if (spotElements.isEmpty())
        qCInfo(lcBlockInstance, "%s: Missing %s elements. Empty blockinstance!", kModule.toUtf8().constData(),
               kSI.toUtf8().constData());
    for (int i = 0; i < spotElements.count(); ++i) {
        SpotInstance spot = SpotInstance::fromXml(spotElements.at(i).toElement(), instance.id, blockId, programSchemaId);
        if (!spot.isValid()) {
            error = true;
            continue;
        }
        if (spot.hasExpired()) {
            qCDebug(lcBlockInstance, "%s: Ignoring expired spot with siid %d", kModule.toUtf8().constData(),
                    spot.spotInstanceId);
            continue;
        }
        spot.checkSetEffectiveValidFromDateTime(instance.validFrom);
        spot.checkSetEffectiveValidToDateTime(instance.validTo);
        instance.spots.append(spot);
        instance.spotsById.insert(spot.spotInstanceId, spot);
    }
    instance.m_isNull = false;
    instance.m_isValid = !error;
    return instance;
}

bool BlockInstance::isValidByDateTime(const QDateTime &t) const
{
    const QDateTime moment = t.isNull() ? QDateTime::currentDateTime() : t;
    if (validFrom.isValid() && moment < validFrom)
        return false;
    if (validTo.isValid() && moment > validTo)
        return false;
    return true;
}

SpotInstance BlockInstance::spotBySpotInstanceId(int id) const
{
    return spotsById.value(id, SpotInstance());
}

int BlockInstance::getSpotIndex(const SpotInstance &spot) const
{
    return spots.indexOf(spot);
}

bool BlockInstance::hasSpotWithSpotType(SpotInstance::SpotType type) const
{
    return hasSpotWithSpotTypes({type});
}

bool BlockInstance::hasSpotWithSpotTypes(const QList<SpotInstance::SpotType> &types) const
{
    for (const SpotInstance &spot : spots) {
        if (types.contains(spot.spotType))
            return true;
    }
    return false;
}

bool BlockInstance::hasSpotWithContentType(SpotInstance::DefaultSpotContentType type) const
{
    return hasSpotWithContentTypes({type});
}

bool BlockInstance::hasSpotWithContentTypes(const QList<SpotInstance::DefaultSpotContentType> &types) const
{
    for (const SpotInstance &spot : spots) {
        if (types.contains(spot.defaultSpotContentType))
            return true;
    }
    return false;
}

QJsonObject BlockInstance::toJson(bool withSpots) const
{
    QJsonObject json;
    if (!isValid())
        return json;
    if (id >= 0)
        json.insert(kId, id);
    if (validFrom.isValid()) {
        json.insert(kValidFromDate, validFrom.date().toString(kDateFormat));
        json.insert(kValidFromTime, validFrom.time().toString(kTimeFormat));
    }
    if (validTo.isValid()) {
        json.insert(kValidToDate, validTo.date().toString(kDateFormat));
        json.insert(kValidToTime, validTo.time().toString(kTimeFormat));
    }
    if (withSpots) {
        QJsonArray array;
        for (const SpotInstance &spot : spots)
            array.append(spot.toJson());
        json.insert(kSI, array);
    }
    return json;
}

} // namespace psdata
} // namespace zv
