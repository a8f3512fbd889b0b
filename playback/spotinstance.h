#pragma once

// One content item of a playlist (an "SI" element): its ids, validity by
// date, weekday, time of day and loop, playback attributes, tags, content
// file and the values derived from them.

#include "playback/livetag.h"
#include "playback/playlistdata.h"

#include <QDateTime>
#include <QJsonObject>
#include <QMap>
#include <QMetaType>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QVariant>

class QDomElement;

namespace zv {
namespace psdata {

class SpotInstance : public PlaylistData
{
    Q_GADGET
    Q_PROPERTY(int spotId MEMBER spotId CONSTANT)
    Q_PROPERTY(int spotInstanceId MEMBER spotInstanceId CONSTANT)
    Q_PROPERTY(QString spotFilename MEMBER spotFilename CONSTANT)
    Q_PROPERTY(QString displayName READ displayName CONSTANT)
    Q_PROPERTY(SpotType spotType MEMBER spotType CONSTANT)

public:
    enum SpotType : int {
        UnknownSpotType = 0,
        Default = 1,
        Weather_Flash = 2,
        News_Flash = 3,
        Composer = 4,
        Trigger = 5,
        NetCallUp = 6,
        TV = 7,
        Ticker = 8,
        Transparent = 9,
        Url = 10,
        OverlayTrigger = 11,
        XmlDataSpot = 12,
        Audio = 13,
        Stream = 14,
        Zip = 16,
        WebsiteSpot = 17,
        HtmlComposerSpot = 18,
        WizardSpot = 19,
        Font = 20,
        WizardSpotMedia = 21,
        QML = 24,
        HubPlugin = 25,
        ComposerPlayer = 100,
        RoomManager = 101,
        ConvertedSpot = 102,
    };
    Q_ENUM(SpotType)

    enum DefaultSpotContentType : int {
        UnknownContentType = 0,
        Image = 1,
        Video = 2,
        Pdf = 3,
        Flash = 4,
        HubRule = 5,
        Powerpoint = 6,
    };
    Q_ENUM(DefaultSpotContentType)

    explicit SpotInstance(int blockInstanceId = -1, int blockId = -1, int programSchemaId = -1);

    // ---- reading and the JSON form

    // Reads an "SI" element; a faulty one comes back not valid, a null element null.
    static SpotInstance fromXml(const QDomElement &element, int blockInstanceId = -1, int blockId = -1,
                                int programSchemaId = -1);
    // Reads the JSON form that toJson writes; an empty object gives a null spot.
    static SpotInstance fromJson(const QJsonObject &object, int blockInstanceId = -1, int blockId = -1,
                                 int programSchemaId = -1);
    // The JSON form; an empty object for a spot that is not valid.
    QJsonObject toJson() const;

    // A local date-time bound from a date text and a time text; a to-bound
    // ends at the last millisecond of its second or minute. Sets `error` when
    // a text was given but no valid bound results.
    static QDateTime getFromToDateTime(const QString &date, const QString &time, bool isTo, bool &error);
    // A time of day ("HH:mm:ss" or "HH:mm", to-rounded when `isTo`); null when
    // it does not parse, an error then only when `reportMissing`.
    static QTime getFromToTime(const QString &time, bool isTo, bool reportMissing, bool &error);

    // Stores a value for callers, replacing an earlier one of that key.
    void setCustomData(const QString &key, const QVariant &value);

    // Same spot instance in the same place with the same content and parameters.
    bool operator==(const SpotInstance &other) const;
    bool operator!=(const SpotInstance &other) const { return !(*this == other); }

    // ---- validity and derived values

    // Narrow the effective bounds: the later start and the earlier end win; an invalid bound changes nothing.
    void checkSetEffectiveValidFromDateTime(QDateTime bound);
    void checkSetEffectiveValidToDateTime(QDateTime bound);
    // Whether the moment (null: now) lies within the effective bounds, both inclusive.
    bool isApprovedAtDateTime(const QDateTime &t = QDateTime()) const;
    // Approved, and allowed on that weekday or holiday and time of day.
    bool isValidByDateTime(const QDateTime &t = QDateTime()) const;
    // Whether the spot's own end bound has been reached.
    bool hasExpired() const;
    // The next loop index (0..5) from `startLoop` on that validLoops allows; `startLoop` when none.
    int getValidLoop(int startLoop) const;
    // Whether every live tag passes against the player's current live-tag values.
    bool isValidWithLiveTags(const QMap<QString, QSet<QString>> &currentLiveTags) const;
    void calcSpotFilename();
    void calcDefaultSpotContentType();
    // Whether `suffix` equals one of `list`, ignoring case.
    static bool suffixInList(const QString &suffix, const QStringList &list);
    void calcThumbnail();
    bool doesPlaySound() const;
    bool shouldPreload() const;
    // The "displayname" item of data1, else the spot name.
    QString displayName() const;
    // Media directory followed by the content file name; empty when the
    // name would lead outside the media directory.
    QString contentFilePath() const;

    // ---- media availability

    // Whether the media directory followed by `name` exists (false for a name leading outside it).
    bool isMediaFileAvailable(const QString &name) const;
    // Whether the content file of a spot type that has one is missing.
    bool isContentFileMissing(bool log) const;
    // Number of files this spot needs and the box lacks; `deep` also checks
    // the files named inside composer and QVK spot files.
    int nrOfMissingFiles(bool log, bool deep) const;
    // nrOfMissingFiles(false, false) == 0.
    bool isDataAvailable() const;

    int spotId = -1;
    int spotInstanceId = -1;
    QDateTime validFrom;
    QDateTime validTo;
    QDateTime effectiveValidFrom;
    QDateTime effectiveValidTo;
    int validWeekdays = 255;
    QTime validFromTime;
    QTime validToTime;
    int validLoops = 63;
    int sequenceNo = -1;
    QString param;
    int duration = -1;
    SpotType spotType = UnknownSpotType;
    bool mute = false;
    QString spotName;
    QString data1;
    QString spotTypeData1;
    bool isPreloadable = false;
    QString contentFilename;
    QMap<QString, LiveTag> liveTags;
    QMap<QString, SyncTag> syncTags;
    QMap<QString, SpotTag> spotTags;
    int blockInstanceId = -1;
    int blockId = -1;
    int programSchemaId = -1;
    QString spotFilename;
    DefaultSpotContentType defaultSpotContentType = UnknownContentType;
    int thumbnailId = -1;
    QString thumbnail;
    QMap<QString, QVariant> customData;

private:
    void finishRead(bool error);
    int checkParamEntry(const QString &key, bool log, bool deep) const;
};

} // namespace psdata
} // namespace zv

Q_DECLARE_METATYPE(zv::psdata::SpotInstance)
