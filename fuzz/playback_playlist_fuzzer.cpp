// Feeds arbitrary bytes to the playlist reader: the DOM parse as the
// playlist file reader does it, the whole element tree, the screen regions,
// the JSON forms and the media check of every spot.

#include "playback/playlist.h"

#include <QByteArray>
#include <QDir>
#include <QDomDocument>
#include <QJsonObject>
#include <QLoggingCategory>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // Every path the media check builds stays below a scratch data root.
    static const QByteArray root = QDir::tempPath().toUtf8() + "/zv-playlist-fuzz";
    QDir().mkpath(QString::fromUtf8(root) + QStringLiteral("/media/thumbnails"));
    qputenv("ZV_DATA_ROOT", root);
    QLoggingCategory::setFilterRules(QStringLiteral("*=false"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QDomDocument document;
    if (!document.setContent(QByteArray::fromRawData(reinterpret_cast<const char *>(data), int(size))))
        return 0;
    using namespace zv::psdata;
    const Playlist playlist = Playlist::fromXml(document.documentElement());
    Playlist::hasAvailableSpot(playlist);
    playlist.programSchemasArePresent();
    const ScreenDefinition &screen = playlist.screenDefinition;
    screen.getRelativeRect(QRect(0, 0, 1920, 1080));
    screen.dimensionsEqualTo(screen);
    for (const SplitScreenRectangle &region : screen.visibleRectangles)
        region.getRelativeRect(QRect(0, 0, 1920, 1080));
    for (const ProgramSchema &schema : playlist.programSchemas) {
        schema.toJson(true, true);
        schema.getHighestPriority();
        for (const Block &block : schema.blocks()) {
            block.eventWeightedPriority();
            block.validBlockInstance();
            block.trigger.getValidTimeTrigger(QTime(12, 0));
            for (const BlockInstance &instance : block.blockInstances) {
                for (const SpotInstance &spot : instance.spots) {
                    spot.isValidByDateTime(QDateTime(QDate(2030, 6, 1), QTime(12, 0)));
                    spot.getValidLoop(3);
                    spot.isValidWithLiveTags({});
                    spot.displayName();
                    SpotInstance::fromJson(spot.toJson());
                }
            }
        }
    }
    return 0;
}
