#pragma once

// The root of the playlist model: one playlist file of the player with its
// screen definition and program schemas.

#include "playback/playlistdata.h"
#include "playback/programschema.h"
#include "playback/screendefinition.h"

#include <QDateTime>
#include <QMap>
#include <QString>

class QDomElement;

namespace zv {
namespace psdata {

class Playlist : public PlaylistData
{
public:
    Playlist() = default;

    // Reads, checks and returns the playlist file at `path`; a null playlist
    // when it is missing, unreadable or not well-formed XML.
    static Playlist processPlaylistFile(const QString &path);
    // Reads a "Playlist" root element.
    static Playlist fromXml(const QDomElement &root);
    // Whether at least one spot of the playlist has all its media (checks and logs every spot).
    static bool hasAvailableSpot(const Playlist &playlist);

    // A copy of the program schema with that id, or a default one.
    ProgramSchema getProgramSchemaById(int id) const;
    // Whether every region that names a program schema names an existing one.
    bool programSchemasArePresent() const;

    int screenGroupID = -1;
    QString screenGroupName;
    QDateTime version;
    ScreenDefinition screenDefinition;
    QMap<int, ProgramSchema> programSchemas;
};

} // namespace psdata
} // namespace zv
