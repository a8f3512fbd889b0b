// Feeds arbitrary bytes to the add-on factory as an "addon.json" and to its
// tolerant field readers; whatever the input, no crash and no leak.
#include "runtime/addon.h"
#include "runtime/addonfactory.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

namespace {

QString metadataPath()
{
    static QTemporaryDir dir;
    static const QString path = dir.path() + QStringLiteral("/1.0/addon.json");
    return path;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // The factory warns about every bad file; that is expected here.
    QLoggingCategory::setFilterRules(QStringLiteral("addon.*=false\naddon.*.critical=false"));
    QFile::remove(metadataPath());
    QDir().mkpath(QFileInfo(metadataPath()).absolutePath());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    QFile file(metadataPath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    file.write(bytes);
    file.close();

    AddonFactory *factory = AddonFactory::Instance();
    delete factory->createAddonFromMetadata(metadataPath(), QStringLiteral("1.0"));

    const QJsonObject root = QJsonDocument::fromJson(bytes).object();
    for (auto it = root.begin(); it != root.end(); ++it) {
        factory->parseJsonFieldInt(root, it.key(), -7);
        factory->parseJsonFieldBool(root, it.key(), true);
        factory->checkForJsonField(root, it.key());
    }
    return 0;
}
