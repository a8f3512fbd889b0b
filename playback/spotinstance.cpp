#include "playback/spotinstance.h"

#include "playback/playbackutil_p.h"

#include <QDomElement>
#include <QDomNodeList>
#include <QDomText>
#include <QJsonObject>
#include <QLoggingCategory>

namespace zv {
namespace psdata {
// Shared by the spot's source files (reading, validity, media checks).
Q_LOGGING_CATEGORY(lcSpotInstance, "playback.data.spotinstance")
} // namespace psdata
} // namespace zv

using zv::psdata::lcSpotInstance;

namespace {
const QString kModule = QStringLiteral("SpotInstance");
const QString kSpotId = QStringLiteral("spotID");
const QString kSpotInstanceId = QStringLiteral("spotInstanceID");
const QString kValidFromDate = QStringLiteral("validFromDate");
const QString kValidFromDateTime = QStringLiteral("validFromDateTime");
const QString kValidToDate = QStringLiteral("validToDate");
const QString kValidToDateTime = QStringLiteral("validToDateTime");
const QString kValidWeekdays = QStringLiteral("validWeekdays");
const QString kValidFromTime = QStringLiteral("validFromTime");
const QString kValidToTime = QStringLiteral("validToTime");
const QString kValidLoops = QStringLiteral("validLoops");
const QString kSequenceNo = QStringLiteral("sequenceNo");
const QString kParam = QStringLiteral("param");
const QString kDuration = QStringLiteral("duration");
const QString kTypNr = QStringLiteral("typNr");
const QString kMute = QStringLiteral("mute");
const QString kSpotName = QStringLiteral("spotName");
const QString kData1 = QStringLiteral("data1");
const QString kSpotTypeData1 = QStringLiteral("spotTypeData1");
const QString kIsPreloadable = QStringLiteral("isPreloadable");
const QString kContentFilename = QStringLiteral("contentFilename");
const QString kLiveTags = QStringLiteral("LiveTags");
const QString kLiveTag = QStringLiteral("LiveTag");
const QString kSyncTags = QStringLiteral("SyncTags");
const QString kSyncTag = QStringLiteral("SyncTag");
const QString kSpotTags = QStringLiteral("SpotTags");
const QString kSpotTag = QStringLiteral("SpotTag");
const QString kDateFormat = QStringLiteral("dd.MM.yyyy");
const QString kTimeFormat = QStringLiteral("HH:mm:ss");
// Only written for an end bound that does not fall on the last millisecond
// of a second (a bound moved out of a daylight-saving gap), so that it reads
// back as the same moment.
const QString kExactTimeFormat = QStringLiteral("HH:mm:ss.zzz");

const QByteArray kModuleUtf8 = kModule.toUtf8();

// The exact form of an end bound that toJson writes ("HH:mm:ss.zzz"), taken
// as it stands; invalid for any other text, which then goes the usual way.
QDateTime exactEndBound(const QString &date, const QString &time)
{
    if (time.size() != kExactTimeFormat.size())
        return QDateTime();
    const QDate day = zv::psdata::detail::parseDate(date);
    const QTime timeOfDay = QTime::fromString(time, kExactTimeFormat);
    if (!day.isValid() || !timeOfDay.isValid())
        return QDateTime();
    return zv::psdata::detail::localDateTime(day, timeOfDay);
}

// Reads the tags of one kind: the inner elements of the single outer
// element; more than one outer element is an error.
template<typename Tag>
void readTags(const QDomElement &element, const QString &outer, const QString &inner, QMap<QString, Tag> &into,
              bool &error)
{
    const QDomNodeList outers = element.elementsByTagName(outer);
    if (outers.count() == 0)
        return;
    if (outers.count() > 1) {
        qCCritical(lcSpotInstance, "%s: Unexpected amount of %s entries", kModuleUtf8.constData(),
                   outer.toUtf8().constData());
        error = true;
        return;
    }
    const QDomNodeList tags = outers.at(0).toElement().elementsByTagName(inner);
    for (int i = 0; i < tags.count(); ++i) {
        const Tag tag = Tag::fromXml(tags.at(i).toElement());
        if (tag.isValid())
            into.insert(tag.key(), tag);
        else
            error = true;
    }
}
} // namespace

namespace zv {
namespace psdata {

SpotInstance::SpotInstance(int blockInstanceId, int blockId, int programSchemaId)
    : blockInstanceId(blockInstanceId)
    , blockId(blockId)
    , programSchemaId(programSchemaId)
{
}

QDateTime SpotInstance::getFromToDateTime(const QString &date, const QString &time, bool isTo, bool &error)
{
    const QDate day = detail::parseDate(date);
    const QTime timeOfDay = getFromToTime(time, isTo, false, error);
    QDateTime result;
    if (day.isValid())
        result = detail::localDateTime(day, timeOfDay.isValid() ? timeOfDay : QTime(0, 0));
    if ((!date.isEmpty() || !time.isEmpty()) && !result.isValid()) {
        qCCritical(lcSpotInstance, "%s: Could not parse valid '%s datetime' data", kModuleUtf8.constData(),
                   isTo ? "to" : "from");
        error = true;
    }
    return result;
}

QTime SpotInstance::getFromToTime(const QString &time, bool isTo, bool reportMissing, bool &error)
{
    QTime result = detail::parseTime(time, true);
    if (result.isValid()) {
        if (isTo)
            result = result.addMSecs(999);
    } else if ((result = detail::parseTime(time, false)).isValid()) {
        if (isTo)
            result = result.addSecs(59).addMSecs(999);
    }
    if (!result.isValid() && reportMissing) {
        qCCritical(lcSpotInstance, "%s: Could not parse valid '%s time' data", kModuleUtf8.constData(),
                   isTo ? "to" : "from");
        error = true;
    }
    return result;
}

SpotInstance SpotInstance::fromXml(const QDomElement &element, int blockInstanceId, int blockId,
                                   int programSchemaId)
{
    SpotInstance spot(blockInstanceId, blockId, programSchemaId);
    if (element.isNull()) {
        qCCritical(lcSpotInstance, "%s: XML element is null", kModuleUtf8.constData());
        return spot;
    }
    bool error = false;
    spot.spotId = parseIntFromXmlAttr(element, kSpotId, true, kModule, error);
    spot.spotInstanceId = parseIntFromXmlAttr(element, kSpotInstanceId, true, kModule, error);

    const QString fromDate = getStringFromXmlAttr(element, kValidFromDate, false, kModule, error);
    const QString fromTime = getStringFromXmlAttr(element, kValidFromDateTime, false, kModule, error);
    const QString toDate = getStringFromXmlAttr(element, kValidToDate, false, kModule, error);
    const QString toTime = getStringFromXmlAttr(element, kValidToDateTime, false, kModule, error);
    spot.validFrom = getFromToDateTime(fromDate, fromTime, false, error);
    spot.validTo = getFromToDateTime(toDate, toTime, true, error);
    spot.effectiveValidFrom = spot.validFrom;
    spot.effectiveValidTo = spot.validTo;

    spot.validWeekdays = parseIntFromXmlAttr(element, kValidWeekdays, true, kModule, error);
    spot.validFromTime =
        getFromToTime(getStringFromXmlAttr(element, kValidFromTime, false, kModule, error), false, true, error);
    spot.validToTime =
        getFromToTime(getStringFromXmlAttr(element, kValidToTime, false, kModule, error), true, true, error);
    spot.validLoops = parseIntFromXmlAttr(element, kValidLoops, true, kModule, error);
    spot.sequenceNo = parseIntFromXmlAttr(element, kSequenceNo, true, kModule, error);
    spot.param = getStringFromXmlAttr(element, kParam, true, kModule, error);
    spot.duration = parseIntFromXmlAttr(element, kDuration, true, kModule, error);
    spot.spotType = static_cast<SpotType>(parseIntFromXmlAttr(element, kTypNr, true, kModule, error));
    spot.mute = isTrueText(getStringFromXmlAttr(element, kMute, true, kModule, error));
    spot.spotName = getStringFromXmlAttr(element, kSpotName, true, kModule, error);
    spot.data1 = getStringFromXmlAttr(element, kData1, true, kModule, error);
    spot.spotTypeData1 = getStringFromXmlAttr(element, kSpotTypeData1, true, kModule, error);
    spot.isPreloadable = isTrueText(getStringFromXmlAttr(element, kIsPreloadable, true, kModule, error));

    const QDomNode first = element.firstChild();
    if (first.isText())
        spot.contentFilename = first.toText().data();
    if (spot.contentFilename.isEmpty()) {
        qCCritical(lcSpotInstance, "%s: Empty content file name", kModuleUtf8.constData());
        error = true;
    }

    readTags(element, kLiveTags, kLiveTag, spot.liveTags, error);
    readTags(element, kSyncTags, kSyncTag, spot.syncTags, error);
    // Spot tags come last, so a second "SpotTags" element ends the read there.
    readTags(element, kSpotTags, kSpotTag, spot.spotTags, error);
    spot.finishRead(error);
    return spot;
}

SpotInstance SpotInstance::fromJson(const QJsonObject &object, int blockInstanceId, int blockId,
                                    int programSchemaId)
{
    SpotInstance spot(blockInstanceId, blockId, programSchemaId);
    if (object.isEmpty()) {
        qCCritical(lcSpotInstance, "%s: JSON object is empty", kModuleUtf8.constData());
        return spot;
    }
    bool error = false;
    spot.spotId = parseIntFromJsonAttr(object, kSpotId, false, kModule, error);
    spot.spotInstanceId = parseIntFromJsonAttr(object, kSpotInstanceId, false, kModule, error);
    const QString fromDate = getStringFromJsonAttr(object, kValidFromDate, false, kModule, error);
    const QString fromTime = getStringFromJsonAttr(object, kValidFromDateTime, false, kModule, error);
    const QString toDate = getStringFromJsonAttr(object, kValidToDate, false, kModule, error);
    const QString toTime = getStringFromJsonAttr(object, kValidToDateTime, false, kModule, error);
    spot.validFrom = getFromToDateTime(fromDate, fromTime, false, error);
    spot.validTo = exactEndBound(toDate, toTime);
    if (!spot.validTo.isValid())
        spot.validTo = getFromToDateTime(toDate, toTime, true, error);
    spot.effectiveValidFrom = spot.validFrom;
    spot.effectiveValidTo = spot.validTo;
    spot.validWeekdays = parseIntFromJsonAttr(object, kValidWeekdays, false, kModule, error);
    spot.validFromTime =
        getFromToTime(getStringFromJsonAttr(object, kValidFromTime, false, kModule, error), false, false, error);
    spot.validToTime =
        getFromToTime(getStringFromJsonAttr(object, kValidToTime, false, kModule, error), true, false, error);
    spot.validLoops = parseIntFromJsonAttr(object, kValidLoops, false, kModule, error);
    spot.sequenceNo = parseIntFromJsonAttr(object, kSequenceNo, false, kModule, error);
    spot.param = getStringFromJsonAttr(object, kParam, false, kModule, error);
    spot.duration = parseIntFromJsonAttr(object, kDuration, false, kModule, error);
    spot.spotType = static_cast<SpotType>(parseIntFromJsonAttr(object, kTypNr, true, kModule, error));
    spot.mute = isTrueText(getStringFromJsonAttr(object, kMute, false, kModule, error));
    spot.spotName = getStringFromJsonAttr(object, kSpotName, true, kModule, error);
    spot.data1 = getStringFromJsonAttr(object, kData1, false, kModule, error);
    spot.spotTypeData1 = getStringFromJsonAttr(object, kSpotTypeData1, false, kModule, error);
    spot.isPreloadable = isTrueText(getStringFromJsonAttr(object, kIsPreloadable, false, kModule, error));
    spot.contentFilename = getStringFromJsonAttr(object, kContentFilename, true, kModule, error);
    spot.finishRead(error);
    return spot;
}

void SpotInstance::finishRead(bool error)
{
    m_isNull = false;
    m_isValid = !error;
    if (m_isValid) {
        calcSpotFilename();
        calcDefaultSpotContentType();
        calcThumbnail();
    }
}

QJsonObject SpotInstance::toJson() const
{
    QJsonObject json;
    if (!isValid())
        return json;
    if (spotId >= 0)
        json.insert(kSpotId, spotId);
    if (spotInstanceId >= 0)
        json.insert(kSpotInstanceId, spotInstanceId);
    if (validFrom.isValid()) {
        json.insert(kValidFromDate, validFrom.date().toString(kDateFormat));
        json.insert(kValidFromDateTime, validFrom.time().toString(kTimeFormat));
    }
    if (validTo.isValid()) {
        json.insert(kValidToDate, validTo.date().toString(kDateFormat));
        // A to-bound is read back rounded up to the last millisecond of its
        // second; write it so that it reads back as the same moment.
        const QTime end = validTo.time();
        if (end.msec() == 999)
            json.insert(kValidToDateTime, end.toString(kTimeFormat));
        else if (end.msecsSinceStartOfDay() != 0)
            json.insert(kValidToDateTime, end.toString(kExactTimeFormat));
        // A bound at midnight came from a date alone and goes back the same way.
    }
    json.insert(kValidWeekdays, validWeekdays);
    if (validFromTime.isValid())
        json.insert(kValidFromTime, validFromTime.toString(kTimeFormat));
    if (validToTime.isValid())
        json.insert(kValidToTime, validToTime.toString(kTimeFormat));
    json.insert(kValidLoops, validLoops);
    if (sequenceNo >= 0)
        json.insert(kSequenceNo, sequenceNo);
    if (!param.isNull())
        json.insert(kParam, param);
    if (duration >= 0)
        json.insert(kDuration, duration);
    json.insert(kTypNr, int(spotType));
    json.insert(kMute, mute ? QStringLiteral("1") : QStringLiteral("0"));
    if (!spotName.isNull())
        json.insert(kSpotName, spotName);
    if (!data1.isNull())
        json.insert(kData1, data1);
    if (!spotTypeData1.isNull())
        json.insert(kSpotTypeData1, spotTypeData1);
    json.insert(kIsPreloadable, isPreloadable ? QStringLiteral("1") : QStringLiteral("0"));
    json.insert(kContentFilename, contentFilename);
    return json;
}

void SpotInstance::setCustomData(const QString &key, const QVariant &value)
{
    customData.insert(key, value);
}

bool SpotInstance::operator==(const SpotInstance &other) const
{
    return spotInstanceId == other.spotInstanceId && blockInstanceId == other.blockInstanceId
        && blockId == other.blockId && programSchemaId == other.programSchemaId
        && contentFilename == other.contentFilename && param == other.param;
}

} // namespace psdata
} // namespace zv
