// Which of the files a spot needs are missing on the box.

#include "playback/spotinstance.h"

#include "playback/mediaavailabilitychecker.h"
#include "playback/playbackutil_p.h"

#include <QFileInfo>
#include <QLoggingCategory>
#include <QUrlQuery>

namespace zv {
namespace psdata {
Q_DECLARE_LOGGING_CATEGORY(lcSpotInstance)
}
} // namespace zv

using zv::psdata::lcSpotInstance;

namespace {
QByteArray u8(const QString &s) { return s.toUtf8(); }

const QString kTriggerSuffix = QStringLiteral(".trigger");
} // namespace

namespace zv {
namespace psdata {

namespace {
// Names from the playlist are relative to their folder and must stay in it;
// one that would leave it is logged and treated as missing. `suffix` is our
// own part of the path (such as "/index.html") and is not judged.
bool presentIn(const QString &spotName, const QString &dir, const QString &name, const QString &suffix = QString())
{
    if (!detail::isSafeRelativeName(name)) {
        qCWarning(lcSpotInstance, "Spot '%s': Refusing file name '%s' outside its media folder",
                  u8(spotName).constData(), u8(name).constData());
        return false;
    }
    return QFileInfo::exists(dir + name + suffix);
}

// Tests one further file and writes its availability line; 1 when missing.
int checkFile(const QString &spotName, const QString &dir, const QString &name, const char *what, bool log,
              const QString &suffix = QString())
{
    const QByteArray shown = u8(name + suffix);
    if (!presentIn(spotName, dir, name, suffix)) {
        if (log)
            qCInfo(lcSpotInstance, "MISSING: Spot '%s': %s '%s'", u8(spotName).constData(), what, shown.constData());
        return 1;
    }
    if (log)
        qCDebug(lcSpotInstance, "Available: Spot '%s': %s '%s'", u8(spotName).constData(), what, shown.constData());
    return 0;
}
} // namespace

bool SpotInstance::isMediaFileAvailable(const QString &name) const
{
    return presentIn(spotName, detail::mediaDirectory(), name);
}

bool SpotInstance::isContentFileMissing(bool log) const
{
    switch (spotType) {
    case Default:
    case Composer:
    case Audio:
    case Zip:
    case WebsiteSpot:
    case HtmlComposerSpot:
    case WizardSpot:
    case QML:
        break;
    default:
        return false;
    }
    if (!isMediaFileAvailable(contentFilename)) {
        if (log)
            qCInfo(lcSpotInstance, "MISSING: Spot '%s': Content file '%s'", u8(spotName).constData(),
                   u8(contentFilename).constData());
        return true;
    }
    if (log)
        qCDebug(lcSpotInstance, "Available: Spot '%s': Content file '%s'", u8(spotName).constData(),
                u8(contentFilename).constData());
    return false;
}

// Entry check of one item of `param`, with the deep check of the file it
// names where the spot type has one.
int SpotInstance::checkParamEntry(const QString &key, bool log, bool deep) const
{
    const QUrlQuery query(param);
    const QString value = query.queryItemValue(key, QUrl::FullyDecoded);
    if (value.isEmpty()) {
        qCCritical(lcSpotInstance, "MISSING: Spot '%s': %s entry", u8(spotName).constData(), u8(key).constData());
        return 1;
    }
    const QByteArray k = u8(key);
    if (checkFile(spotName, detail::mediaDirectory(), value, k.constData(), log))
        return 1;
    if (!deep)
        return 0;
    if (spotType == Composer)
        return MediaAvailabilityChecker::nrOfMissingFlashComposerMediaFiles(spotName, value, log);
    if (key == QLatin1String("spotDataPath"))
        return MediaAvailabilityChecker::nrOfMissingQVKMediaFiles(spotName, value, log);
    return 0;
}

int SpotInstance::nrOfMissingFiles(bool log, bool deep) const
{
    int missing = isContentFileMissing(log) ? 1 : 0;
    switch (spotType) {
    case Composer:
        missing += checkParamEntry(QStringLiteral("sourcefile"), log, deep);
        break;
    case Trigger: {
        // Only the suffix names the kind of file: "abc.Trigger" is tested as "abc.xml".
        QString name = contentFilename;
        if (name.endsWith(kTriggerSuffix, Qt::CaseInsensitive))
            name = name.left(name.size() - kTriggerSuffix.size()) + QStringLiteral(".xml");
        missing += checkFile(spotName, detail::playlistDirectory(), name, "trigger", log);
        break;
    }
    case Zip:
        missing += checkFile(spotName, detail::zipSpotDirectory(), contentFilename, "index file", log,
                             QStringLiteral("/index.html"));
        break;
    case HtmlComposerSpot:
        missing += checkParamEntry(QStringLiteral("site"), log, false);
        missing += checkParamEntry(QStringLiteral("spotDataPath"), log, deep);
        break;
    case WizardSpot:
        missing += checkParamEntry(QStringLiteral("spotDataPath"), log, deep);
        break;
    case Default:
    case Url:
    case Audio:
    case Stream:
    case WebsiteSpot:
    case QML:
    case HubPlugin:
        break;
    default:
        qCWarning(lcSpotInstance, "Data-available-check not implemented for spot %s", u8(spotName).constData());
        return 0;
    }
    if (missing > 0 && log)
        qCInfo(lcSpotInstance, "%d file(s) for spot %s are missing", missing, u8(spotName).constData());
    return missing;
}

bool SpotInstance::isDataAvailable() const
{
    return nrOfMissingFiles(false, false) == 0;
}

} // namespace psdata
} // namespace zv
