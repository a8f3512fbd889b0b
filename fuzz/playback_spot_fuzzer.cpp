// Feeds arbitrary bytes to the spot JSON reader, writes the spot back and
// reads it again: the second reading must give the same JSON form.

#include "playback/spotinstance.h"

#include <QByteArray>
#include <QDir>
#include <QJsonDocument>
#include <QLoggingCategory>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // libFuzzer calls this once before the first input, so the data root exists and ZV_DATA_ROOT
    // is set before any spot is read.
    static const QByteArray root = QDir::tempPath().toUtf8() + "/zv-spot-fuzz";
    QDir().mkpath(QString::fromUtf8(root) + QStringLiteral("/media/thumbnails"));
    qputenv("ZV_DATA_ROOT", root);
    QLoggingCategory::setFilterRules(QStringLiteral("*=false"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // fromRawData wraps the fuzzer's buffer without copying it; the buffer outlives this call, and
    // nothing is kept past the return.
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray::fromRawData(reinterpret_cast<const char *>(data), int(size)));
    if (!document.isObject())
        return 0;
    using zv::psdata::SpotInstance;
    const SpotInstance spot = SpotInstance::fromJson(document.object(), 1, 2, 3);
    if (!spot.isValid())
        return 0;
    // The results from here to nrOfMissingFiles are dropped, as the calls only run the accessors
    // on odd field values.
    spot.isValidByDateTime(QDateTime(QDate(2030, 6, 1), QTime(12, 0)));
    spot.hasExpired();
    spot.getValidLoop(2);
    spot.doesPlaySound();
    spot.shouldPreload();
    spot.displayName();
    spot.contentFilePath();
    spot.nrOfMissingFiles(false, true);
    const QJsonObject json = spot.toJson();
    const SpotInstance again = SpotInstance::fromJson(json, 1, 2, 3);
    // Both dates are also compared as fields, so a changed date counts even where the two JSON
    // forms agree; abort makes the fuzzer keep the input.
    if (!again.isValid() || again.toJson() != json || again.validTo != spot.validTo || again.validFrom != spot.validFrom)
        abort();
    return 0;
}
