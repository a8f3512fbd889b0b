/*
 * Builds a Playlist from an XML file and answers questions about it. processPlaylistFile parses
 * the file into a DOM tree, hands the root to fromXml and then lets hasAvailableSpot log missing
 * media. fromXml gathers faults in one flag and keeps reading, so a faulty playlist comes back
 * non-null with whatever could be read; callers must look at isValid() as well as isNull().
 */
#include "playback/playlist.h"

#include "playback/playbackutil_p.h"

#include <QDomDocument>
#include <QDomElement>
#include <QDomNodeList>
#include <QFile>
#include <QLoggingCategory>

namespace {
Q_LOGGING_CATEGORY(lcPlaylist, "playback.data.playlist")

const QString kModule = QStringLiteral("Playlist");
const QString kScreenGroupID = QStringLiteral("screenGroupID");
const QString kScreenGroupName = QStringLiteral("screenGroupName");
const QString kVersion = QStringLiteral("version");
const QString kScreenDefinition = QStringLiteral("ScreenDefinition");
const QString kPS = QStringLiteral("PS");

// The returned bytes live until the end of the full expression, so constData() can be used inside
// a log call but must not be stored.
QByteArray u8(const QString &s) { return s.toUtf8(); }
} // namespace

namespace zv {
namespace psdata {

Playlist Playlist::processPlaylistFile(const QString &path)
{
    if (!QFile::exists(path)) {
        qCCritical(lcPlaylist, "Playlist file '%s' does not exist.", u8(path).constData());
        return Playlist();
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        qCCritical(lcPlaylist, "Playlist file '%s' cannot be opened.", u8(path).constData());
        return Playlist();
    }
    QDomDocument document;
    QString message;
    int line = 0;
    int column = 0;
    // The whole tree is built in memory here, so the file can be closed before the result is
    // examined.
    const bool parsed = document.setContent(&file, false, &message, &line, &column);
    file.close();
    if (!parsed) {
        qCCritical(lcPlaylist, "Error in playlist file: %s '%s' (%d:%d)", u8(message).constData(), u8(path).constData(),
                   line, column);
        return Playlist();
    }
    const Playlist playlist = fromXml(document.documentElement());
    // A playlist without any playable spot is still returned, and its validity does not change;
    // the check only logs.
    if (!hasAvailableSpot(playlist))
        qCWarning(lcPlaylist, "Playlist file '%s' has no spot whose data is present.", u8(path).constData());
    return playlist;
}

Playlist Playlist::fromXml(const QDomElement &root)
{
    Playlist playlist;
    if (root.isNull()) {
        qCCritical(lcPlaylist, "Playlist: XML element is null");
        return playlist;
    }
    if (root.tagName() != kModule) {
        qCCritical(lcPlaylist, "Unexpected name of root node - should be '%s'", u8(kModule).constData());
        return playlist;
    }
    bool error = false;
    playlist.screenGroupID = parseIntFromXmlAttr(root, kScreenGroupID, false, kModule, error);
    playlist.screenGroupName = getStringFromXmlAttr(root, kScreenGroupName, true, kModule, error);

    if (root.hasAttribute(kVersion)) {
        // A malformed version only draws a warning: it leaves an invalid date-time but does not
        // make the playlist invalid.
        playlist.version = detail::parseLocalDateTime(root.attribute(kVersion));
        if (!playlist.version.isValid())
            qCWarning(lcPlaylist, "Playlist: Unexpected format for %s attribute", u8(kVersion).constData());
    } else if (detail::verboseLogging()) {
        qCInfo(lcPlaylist, "Playlist: Missing attribute: %s", u8(kVersion).constData());
    }

    // elementsByTagName finds descendants at any depth, not just direct children. With no match or
    // several, the screen definition stays null and the playlist becomes invalid.
    const QDomNodeList definitions = root.elementsByTagName(kScreenDefinition);
    if (definitions.count() == 1) {
        playlist.screenDefinition = ScreenDefinition::fromXml(definitions.at(0).toElement());
        if (!playlist.screenDefinition.isValid())
            error = true;
    } else {
        qCCritical(lcPlaylist, "Playlist: Unexpected amount of %s entries", u8(kScreenDefinition).constData());
        error = true;
    }

    const QDomNodeList schemas = root.elementsByTagName(kPS);
    if (schemas.isEmpty())
        qCWarning(lcPlaylist, "Playlist: Missing %s elements. Player won't be able to play any content.",
                  u8(kPS).constData());
    for (int i = 0; i < schemas.count(); ++i) {
        // A faulty schema is left out of the map and makes the playlist invalid, but the remaining
        // ones are still read. Of two schemas with the same id, the later replaces the earlier.
        const ProgramSchema schema = ProgramSchema::fromXml(schemas.at(i).toElement());
        if (schema.isValid())
            playlist.programSchemas.insert(schema.id, schema);
        else
            error = true;
    }

    playlist.m_isNull = false;
    // This check needs both the regions and the schema map, so it must follow the two reading
    // steps above.
    if (playlist.programSchemasArePresent()) {
        playlist.m_isValid = !error;
    } else {
        qCCritical(lcPlaylist, "Playlist: SplitScreen refers to not existing programschema");
        playlist.m_isValid = false;
    }
    return playlist;
}

bool Playlist::hasAvailableSpot(const Playlist &playlist)
{
    if (detail::verboseLogging())
        qCInfo(lcPlaylist, "Checking spot availability for playlist '%s'", u8(playlist.screenGroupName).constData());
    bool available = false;
    for (const ProgramSchema &schema : playlist.programSchemas) {
        for (const Block &block : schema.blocks()) {
            for (const BlockInstance &instance : block.blockInstances) {
                for (const SpotInstance &spot : instance.spots) {
                    // Every spot is checked so that the log names each missing file.
                    if (spot.nrOfMissingFiles(true, true) == 0)
                        available = true;
                }
            }
        }
    }
    return available;
}

ProgramSchema Playlist::getProgramSchemaById(int id) const
{
    // The caller gets a copy, so changes to it do not reach the map. For an unknown id the copy is
    // a null schema.
    return programSchemas.value(id, ProgramSchema());
}

bool Playlist::programSchemasArePresent() const
{
    const QList<SplitScreenRectangle> regions =
        screenDefinition.visibleRectangles + screenDefinition.hiddenRectangles;
    for (const SplitScreenRectangle &region : regions) {
        // A negative psID means that the region names no schema. With schemas 3 and 5 in the map,
        // a region with psID -1 passes and one with psID 7 fails the check.
        if (region.psID >= 0 && !programSchemas.contains(region.psID))
            return false;
    }
    return true;
}

} // namespace psdata
} // namespace zv
