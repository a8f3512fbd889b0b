#pragma once

// Counts the missing media named inside a spot's own data files: the QVK
// spot control file (JSON) and the composer spot file (XML).

#include <QString>

namespace zv {
namespace psdata {

class MediaAvailabilityChecker
{
public:
    MediaAvailabilityChecker() = delete;

    // Missing files named by the QVK control file `fileName` (relative to the
    // media directory); 1 when the file cannot be read or lacks its objects.
    static int nrOfMissingQVKMediaFiles(const QString &spotName, const QString &fileName, bool log);
    // Missing files named by "file" attributes of the composer XML file
    // `fileName` (relative to the media directory); 1 when it cannot be opened.
    static int nrOfMissingFlashComposerMediaFiles(const QString &spotName, const QString &fileName, bool log);
};

} // namespace psdata
} // namespace zv
