#include "playback/mediaavailabilitychecker.h"

#include "playback/playbackutil_p.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QXmlStreamReader>

namespace {
Q_LOGGING_CATEGORY(lcChecker, "playback.data.mediavailabilitychecker")

using zv::psdata::detail::isSafeRelativeName;

QByteArray u8(const QString &s) { return s.toUtf8(); }

// A name from a control file must stay inside its folder; one that does not
// is logged and counts as missing. `suffix` is our own part of the path
// ("/index.html", "/style.css") and is not judged, so an empty name still
// tests the file of that name directly in the folder.
bool fileIsPresent(const QString &spotName, const QString &dir, const QString &name,
                   const QString &suffix = QString())
{
    if (!isSafeRelativeName(name)) {
        qCWarning(lcChecker, "Spot '%s': Refusing file name '%s' outside its media folder",
                  u8(spotName).constData(), u8(name).constData());
        return false;
    }
    return QFileInfo::exists(dir + name + suffix);
}

// The entries of one list ("MediaList" or "FontList") of a control file.
int countList(const QString &spotName, const QString &path, const QJsonObject &content, bool log,
              const QString &key, const char *entryWord, const char *fileWord, const QString &dir,
              const QString &suffix)
{
    const QByteArray sn = u8(spotName), p = u8(path);
    const QJsonValue value = content.value(key);
    if (!value.isArray()) {
        if (log)
            qCDebug(lcChecker, "Info: Spot '%s': Json file '%s' does not contain a valid '%s' array.", sn.constData(),
                    p.constData(), u8(key).constData());
        return 0;
    }
    if (log)
        qCDebug(lcChecker, "Info: Spot '%s': Json file '%s' contains a '%s' array.", sn.constData(), p.constData(),
                u8(key).constData());
    int missing = 0;
    const QJsonArray entries = value.toArray();
    for (const QJsonValue &entry : entries) {
        if (!entry.isObject()) {
            if (log)
                qCInfo(lcChecker, "Spot '%s': A %s list entry of json file '%s' is not an object.", sn.constData(),
                       entryWord, p.constData());
            continue;
        }
        const QJsonValue fileName = entry.toObject().value(QStringLiteral("FileName"));
        if (!fileName.isString()) {
            if (log)
                qCInfo(lcChecker, "Spot '%s': A %s list entry of json file '%s' does not have a 'FileName' attribute.",
                       sn.constData(), entryWord, p.constData());
            continue;
        }
        const QString name = fileName.toString();
        const QByteArray tested = u8(dir + name + suffix);
        if (!fileIsPresent(spotName, dir, name, suffix)) {
            ++missing;
            if (log)
                qCInfo(lcChecker, "MISSING: Spot '%s': QVK spot %s file '%s'", sn.constData(), fileWord,
                       tested.constData());
        } else if (log) {
            qCDebug(lcChecker, "Available: Spot '%s': QVK spot %s file '%s'", sn.constData(), fileWord,
                    tested.constData());
        }
    }
    return missing;
}
} // namespace

namespace zv {
namespace psdata {

int MediaAvailabilityChecker::nrOfMissingQVKMediaFiles(const QString &spotName, const QString &fileName, bool log)
{
    const QString path = detail::mediaDirectory() + fileName;
    const QByteArray sn = u8(spotName), p = u8(path);
    if (log)
        qCDebug(lcChecker, "Info: Spot '%s': Checking content of qvk spot control json '%s'", sn.constData(),
                p.constData());
    QFile file(path);
    if (!isSafeRelativeName(fileName) || !file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        qCCritical(lcChecker, "Spot '%s': File '%s' cannot be opened.", sn.constData(), p.constData());
        return 1;
    }
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (parseError.error != QJsonParseError::NoError || doc.isNull()) {
        qCCritical(lcChecker, "Spot '%s': File '%s' is not a valid json file.", sn.constData(), p.constData());
        return 1;
    }
    if (!doc.isObject()) {
        qCCritical(lcChecker, "Spot '%s': Json content in '%s' is not a valid json object.", sn.constData(),
                   p.constData());
        return 1;
    }
    const QJsonValue contentValue = doc.object().value(QStringLiteral("Content"));
    if (!contentValue.isObject()) {
        qCCritical(lcChecker, "Spot '%s': Json file '%s' does not contain a valid 'Content' object.", sn.constData(),
                   p.constData());
        return 1;
    }
    const QJsonObject content = contentValue.toObject();
    const QString zipDir = detail::qvkZipContentDirectory();
    int missing = 0;
    const QJsonValue mainMedia = content.value(QStringLiteral("MainMedia"));
    if (!mainMedia.isObject()) {
        if (log)
            qCDebug(lcChecker, "Info: Spot '%s': Json file '%s' does not contain 'MainMedia' object. (Html composer)",
                    sn.constData(), p.constData());
    } else {
        if (log)
            qCDebug(lcChecker, "Info: Spot '%s': Json file '%s' contains a 'MainMedia' object.", sn.constData(),
                    p.constData());
        const QJsonValue mainName = mainMedia.toObject().value(QStringLiteral("FileName"));
        if (!mainName.isString()) {
            qCCritical(lcChecker, "Spot '%s': Main media of json file '%s' does not contain a valid 'FileName' string.",
                       sn.constData(), p.constData());
            return 1;
        }
        const QString name = mainName.toString();
        const QString suffix = QStringLiteral("/index.html");
        const QByteArray tested = u8(zipDir + name + suffix);
        if (!fileIsPresent(spotName, zipDir, name, suffix)) {
            missing = 1;
            if (log)
                qCInfo(lcChecker, "MISSING: Spot '%s': QVK spot main media file '%s'", sn.constData(),
                       tested.constData());
        } else if (log) {
            qCDebug(lcChecker, "Available: Spot '%s': QVK spot main media file '%s'", sn.constData(),
                    tested.constData());
        }
    }
    missing += countList(spotName, path, content, log, QStringLiteral("MediaList"), "media", "media",
                         detail::qvkMediaDirectory(), QString());
    missing += countList(spotName, path, content, log, QStringLiteral("FontList"), "font", "font", zipDir,
                         QStringLiteral("/style.css"));
    return missing;
}

int MediaAvailabilityChecker::nrOfMissingFlashComposerMediaFiles(const QString &spotName, const QString &fileName,
                                                                 bool log)
{
    const QString path = detail::mediaDirectory() + fileName;
    const QByteArray sn = u8(spotName), p = u8(path);
    if (log)
        qCDebug(lcChecker, "Info: Spot '%s': Checking content of composer spot '%s'", sn.constData(), p.constData());
    QFile file(path);
    if (!isSafeRelativeName(fileName) || !file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        qCCritical(lcChecker, "Spot '%s': File '%s' cannot be opened.", sn.constData(), p.constData());
        return 1;
    }
    const QString dir = detail::composerContentDirectory();
    int missing = 0;
    QXmlStreamReader reader(&file);
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QString value = reader.attributes().value(QStringLiteral("file")).toString().trimmed();
        if (value.isEmpty())
            continue;
        if (!fileIsPresent(spotName, dir, value)) {
            ++missing;
            qCInfo(lcChecker, "MISSING: Spot '%s': Composer spot content file '%s'", sn.constData(),
                   u8(value).constData());
        } else if (log) {
            qCDebug(lcChecker, "Available: Spot '%s': Composer spot content file '%s'", sn.constData(),
                    u8(value).constData());
        }
    }
    if (reader.hasError())
        qCCritical(lcChecker, "Spot '%s': Error reading file: %s", sn.constData(), u8(reader.errorString()).constData());
    return missing;
}

} // namespace psdata
} // namespace zv
