// Validity of a spot at a moment, in a loop and under live tags, and the
// values derived from its attributes.

#include "playback/spotinstance.h"

#include "playback/holidayhelper.h"
#include "playback/playbackutil_p.h"
#include "system/misccommon.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMutex>
#include <QUrlQuery>

#include <sys/stat.h>

namespace zv {
namespace psdata {
Q_DECLARE_LOGGING_CATEGORY(lcSpotInstance)
}
} // namespace zv

using zv::psdata::lcSpotInstance;

namespace {
// One calendar for every spot of the process, used without a lock.
HolidayHelper holidayHelper;

// Suffixes are listed without their dot and in lower case. suffixInList ignores case, so "MP4"
// matches "mp4". calcDefaultSpotContentType tries the lists in a fixed order, so a suffix put in
// two lists would count for the earlier one.
const QStringList fileext_video = {QStringLiteral("mov"), QStringLiteral("mp4"),  QStringLiteral("mkv"),
                                   QStringLiteral("flv"), QStringLiteral("wmv"),  QStringLiteral("avi"),
                                   QStringLiteral("m2v"), QStringLiteral("m4v"),  QStringLiteral("webm"),
                                   QStringLiteral("mpeg"), QStringLiteral("mpg")};
const QStringList fileext_image = {QStringLiteral("bmp"), QStringLiteral("gif"), QStringLiteral("jpeg"),
                                   QStringLiteral("jpg"), QStringLiteral("png"), QStringLiteral("svg")};
const QStringList fileext_pdf = {QStringLiteral("pdf")};
const QStringList fileext_flash = {QStringLiteral("swf"), QStringLiteral("swf3")};
const QStringList fileext_hub = {QStringLiteral("qml")};
const QStringList fileext_powerpoint = {QStringLiteral("pptx"), QStringLiteral("pptm"), QStringLiteral("ppt"),
                                        QStringLiteral("xps"),  QStringLiteral("ppsx"), QStringLiteral("ppsm"),
                                        QStringLiteral("pps"),  QStringLiteral("odp")};

// A playlist reads thousands of spots against one thumbnail folder; the
// folder is listed again only when it has changed since the last listing.
// A listing is trusted only when the folder's last change lies clearly
// before it, so a change within the same timestamp tick is never missed.
QStringList thumbnailListing(const QString &path)
{
    // Guards the four cache variables below, which are shared by all callers. Only one folder is
    // remembered: a call with another path replaces the listing.
    static QMutex mutex;
    static QString cachedPath;
    static struct stat cached;
    static qint64 listedAtMs = 0;
    static QStringList cachedNames;

    // stat() directly: Qt's file times are converted to local time, which
    // consults the time zone on every call.
    struct stat st;
    // A path that can't be read or is no folder gives an empty list and leaves the cache as it
    // was.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return QStringList();
    const qint64 modifiedMs = qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
    // The folder's state was read before the listing is made. A change that falls between the two
    // leaves the older time in the cache, so the next call sees a difference and lists again.
    QMutexLocker lock(&mutex);
    // With a change at 7000 ms and a listing at 10000 ms the gap is 3000, so the names are reused.
    // With the change at 9000 ms the gap is only 1000 and the folder is listed again, even though
    // the times match. Device and inode catch a folder that was replaced under the same path.
    if (path == cachedPath && st.st_dev == cached.st_dev && st.st_ino == cached.st_ino
        && st.st_mtim.tv_sec == cached.st_mtim.tv_sec && st.st_mtim.tv_nsec == cached.st_mtim.tv_nsec
        && listedAtMs - modifiedMs > 2000)
        return cachedNames;
    // Taken before the listing, so the gap to the last change is never overstated.
    listedAtMs = QDateTime::currentMSecsSinceEpoch();
    // calcThumbnail takes the first match, so this sort order decides which thumbnail wins.
    cachedNames = QDir(path).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    cachedPath = path;
    cached = st;
    return cachedNames;
}

const QString kSourcefile = QStringLiteral("sourcefile");
const QString kSpotDataPath = QStringLiteral("spotDataPath");
const QString kDisplayname = QStringLiteral("displayname");
} // namespace

namespace zv {
namespace psdata {

// Narrows the start of the effective period: the later of the two moments is kept, so the order in
// which bounds are applied does not matter. An invalid bound changes nothing.
void SpotInstance::checkSetEffectiveValidFromDateTime(QDateTime bound)
{
    if (!bound.isValid())
        return;
    if (!effectiveValidFrom.isValid() || effectiveValidFrom < bound)
        effectiveValidFrom = bound;
}

// The counterpart for the end of the period: the earlier moment is kept, and an unset end takes
// the first valid bound.
void SpotInstance::checkSetEffectiveValidToDateTime(QDateTime bound)
{
    if (!bound.isValid())
        return;
    if (!effectiveValidTo.isValid() || bound < effectiveValidTo)
        effectiveValidTo = bound;
}

// Tests only the effective period. Both ends belong to it, an unset end is open, and a null moment
// stands for now.
bool SpotInstance::isApprovedAtDateTime(const QDateTime &t) const
{
    const QDateTime moment = t.isNull() ? QDateTime::currentDateTime() : t;
    if (effectiveValidFrom.isValid() && moment < effectiveValidFrom)
        return false;
    if (effectiveValidTo.isValid())
        return !(moment > effectiveValidTo);
    return true;
}

bool SpotInstance::isValidByDateTime(const QDateTime &t) const
{
    // Compares points in time, so `t` can go in before its conversion to local time.
    if (!isApprovedAtDateTime(t))
        return false;
    // Weekdays and times of day are wall-clock rules of the box.
    const QDateTime moment = t.isNull() ? QDateTime::currentDateTime() : t.toLocalTime();
    // A moment without a valid date lies on no weekday (and has no weekday bit to test).
    if (!moment.date().isValid())
        return false;
    const bool holiday = t.isNull() ? holidayHelper.isHolidayNow() : holidayHelper.isHoliday(moment);
    // Bits 0 to 6 are Monday to Sunday and bit 7 is a holiday. The holiday replaces the weekday: a
    // mask of 1 (Monday only) does not match a Monday that is a holiday, for which bit 7 is
    // needed.
    const int bit = holiday ? 7 : moment.date().dayOfWeek() - 1;
    if (!(validWeekdays & (1 << bit)))
        return false;
    // The time of day limits the spot only when both ends are set. Both ends count, to the
    // millisecond: an end of 18:00:00.000 still admits that moment but not 18:00:00.001.
    if (!validFromTime.isNull() && !validToTime.isNull()) {
        const int ms = moment.time().msecsSinceStartOfDay();
        if (ms < validFromTime.msecsSinceStartOfDay() || ms > validToTime.msecsSinceStartOfDay())
            return false;
    }
    return true;
}

// Looks at validTo itself, not at the effective end that the checkSet methods narrow. A spot
// without a valid end never expires.
bool SpotInstance::hasExpired() const
{
    if (!validTo.isValid())
        return false;
    // The division cuts toward zero, so the last 999 ms before the end already count as expired:
    // -999 / 1000 is 0, while -1000 / 1000 is -1.
    return validTo.msecsTo(QDateTime::currentDateTime()) / 1000 >= 0;
}

// Finds the first loop at or after startLoop whose bit is set, going round after loop 5. With bits
// 0 and 2 set, a start of 1 gives 2 and a start of 5 gives 0.
int SpotInstance::getValidLoop(int startLoop) const
{
    for (int k = 0; k < 6; ++k) {
        // 64-bit, so a start index near the int limit does not overflow.
        const int loop = int(((qint64(startLoop) + k) % 6 + 6) % 6);
        if (validLoops & (1 << loop))
            return loop;
    }
    // None of the six bits is set. The start index comes back as it was given, not reduced to
    // 0..5.
    return startLoop;
}

// Every tag of the spot must pass, while one shared value is enough within a tag. A spot without
// tags always passes.
bool SpotInstance::isValidWithLiveTags(const QMap<QString, QSet<QString>> &currentLiveTags) const
{
    for (auto it = liveTags.cbegin(); it != liveTags.cend(); ++it) {
        const LiveTag &tag = it.value();
        const auto current = currentLiveTags.constFind(tag.key());
        if (current == currentLiveTags.cend()) {
            // playsIfNoTagIsSet counts only when the key is absent from the current tags. A key
            // that is present with an empty set shares no value and fails the spot.
            if (!tag.playsIfNoTagIsSet())
                return false;
        } else if (!current.value().intersects(tag.values())) {
            return false;
        }
    }
    return true;
}

// Has to run before calcDefaultSpotContentType and calcThumbnail, which both read spotFilename. A
// query item that is present but empty gives an empty name; the content file name is used only
// when the item is absent.
void SpotInstance::calcSpotFilename()
{
    const QUrlQuery query(param);
    if (spotType == Composer && query.hasQueryItem(kSourcefile))
        spotFilename = query.queryItemValue(kSourcefile, QUrl::FullyDecoded);
    else if ((spotType == HtmlComposerSpot || spotType == WizardSpot) && query.hasQueryItem(kSpotDataPath))
        spotFilename = query.queryItemValue(kSpotDataPath, QUrl::FullyDecoded);
    else
        spotFilename = contentFilename;
}

// Spots of other types, names without a dot and unknown suffixes leave the content type unchanged.
void SpotInstance::calcDefaultSpotContentType()
{
    if (spotType == QML) {
        defaultSpotContentType = HubRule;
        return;
    }
    if (spotType != Default)
        return;
    // The folder part is dropped first, so a dot in it is not taken for a suffix: "v1.2/clip" has
    // none.
    const QString fileName = QFileInfo(spotFilename).fileName();
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return;
    const QString suffix = fileName.mid(dot + 1);
    const QList<QPair<const QStringList *, DefaultSpotContentType>> lists = {
        {&fileext_video, Video}, {&fileext_image, Image}, {&fileext_pdf, Pdf},
        {&fileext_flash, Flash}, {&fileext_hub, HubRule}, {&fileext_powerpoint, Powerpoint}};
    for (const auto &entry : lists) {
        if (suffixInList(suffix, *entry.first)) {
            defaultSpotContentType = entry.second;
            return;
        }
    }
}

bool SpotInstance::suffixInList(const QString &suffix, const QStringList &list)
{
    return list.contains(suffix, Qt::CaseInsensitive);
}

// Leaves `thumbnail` unchanged when no name fits.
void SpotInstance::calcThumbnail()
{
    thumbnailId = MiscCommon::getSpotFileIdFromFileName(spotFilename);
    if (thumbnailId <= 0)
        thumbnailId = spotId;
    // The first of the names "<id>.*" (files and folders, not hidden) by name ignoring case.
    const QString prefix = QString::number(thumbnailId) + QLatin1Char('.');
    const QStringList names = thumbnailListing(detail::thumbnailDirectory());
    for (const QString &name : names) {
        // The dot in the prefix keeps id 12 from matching "123.png".
        if (name.startsWith(prefix, Qt::CaseInsensitive)) {
            thumbnail = name;
            return;
        }
    }
}

// The order of the tests matters: an audio spot reports sound even when `mute` is set. The image
// and PDF test needs calcDefaultSpotContentType to have run.
bool SpotInstance::doesPlaySound() const
{
    if (spotType == Trigger)
        return false;
    if (spotType == Audio)
        return true;
    if (defaultSpotContentType == Image || defaultSpotContentType == Pdf)
        return false;
    return !mute;
}

bool SpotInstance::shouldPreload() const
{
    if (spotType == Trigger || spotType == Audio)
        return true;
    if (defaultSpotContentType == Image || defaultSpotContentType == Video || defaultSpotContentType == Pdf
        || defaultSpotContentType == HubRule)
        return true;
    return isPreloadable;
}

// An item that is present but empty still replaces the spot name.
QString SpotInstance::displayName() const
{
    const QUrlQuery query(data1);
    if (query.hasQueryItem(kDisplayname))
        return query.queryItemValue(kDisplayname, QUrl::FullyDecoded);
    return spotName;
}

// Callers must expect an empty string for a refused name. Whether the file exists is not tested
// here.
QString SpotInstance::contentFilePath() const
{
    if (!detail::isSafeRelativeName(contentFilename)) {
        qCWarning(lcSpotInstance, "Spot '%s': Content file '%s' leads outside the media folder",
                  spotName.toUtf8().constData(), contentFilename.toUtf8().constData());
        return QString();
    }
    return detail::mediaDirectory() + contentFilename;
}

} // namespace psdata
} // namespace zv
