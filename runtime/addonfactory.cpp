#include "runtime/addonfactory.h"

#include "runtime/execaddon.h"
#include "runtime/helperbinaryaddon.h"
#include "runtime/libraryaddon.h"
#include "runtime/nopaddon.h"
#include "runtime/qpluginaddon.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>
#include <QLoggingCategory>
#include <QMetaObject>

#include <cmath>
#include <limits>

Q_LOGGING_CATEGORY(lcAddonFactory, "addon.factory", QtInfoMsg)

const QString AddonFactory::ADDON_FIELD_MANDATORY_NAME = QStringLiteral("Name");
const QString AddonFactory::ADDON_FIELD_MANDATORY_ADDONTYPE = QStringLiteral("AddonType");
const QString AddonFactory::ADDON_FIELD_MANDATORY_SUBTYPE = QStringLiteral("SubType");
const QString AddonFactory::ADDON_FIELD_MANDATORY_FILE = QStringLiteral("File");
const QString AddonFactory::ADDON_FIELD_EXEC_ARGS = QStringLiteral("Arguments");
const QString AddonFactory::ADDON_FIELD_EXEC_KEEPALIVE = QStringLiteral("KeepAlive");
const QString AddonFactory::ADDON_FIELD_EXEC_FORCECHILD = QStringLiteral("ForceChild");
const QString AddonFactory::ADDON_FIELD_LIBRARY_ABI = QStringLiteral("ABI");
const QString AddonFactory::ADDON_TYPE_EXEC = QStringLiteral("Exec");
const QString AddonFactory::ADDON_TYPE_HELPER = QStringLiteral("Helper");
const QString AddonFactory::ADDON_TYPE_LIB = QStringLiteral("Lib");
const QString AddonFactory::ADDON_TYPE_NOP = QStringLiteral("Nop");
const QString AddonFactory::ADDON_TYPE_QT = QStringLiteral("Qtlib");

AddonFactory *AddonFactory::s_Instance = nullptr;

namespace {

// A JSON number with an integral value that fits an int; `fallback` for anything else.
int integralOr(const QJsonValue &value, int fallback)
{
    if (!value.isDouble())
        return fallback;
    const double d = value.toDouble();
    if (!std::isfinite(d) || std::floor(d) != d || d < double(std::numeric_limits<int>::min())
        || d > double(std::numeric_limits<int>::max()))
        return fallback;
    return int(d);
}

bool isJsonTrue(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    return value.isBool() && value.toBool();
}

// The joined file must stay inside the add-on's folder: no ".." out of it,
// and, when it exists, no link that leads out of it.
bool fileInsideFolder(const QString &folder, const QString &file)
{
    const QString cleanFolder = QDir::cleanPath(folder);
    const QString cleanFile = QDir::cleanPath(file);
    const QString prefix = cleanFolder.endsWith(QLatin1Char('/')) ? cleanFolder : cleanFolder + QLatin1Char('/');
    if (cleanFile != cleanFolder && !cleanFile.startsWith(prefix))
        return false;
    const QFileInfo info(cleanFile);
    if (!info.exists())
        return true;
    const QString realFolder = QFileInfo(cleanFolder).canonicalFilePath();
    const QString realFile = info.canonicalFilePath();
    if (realFolder.isEmpty() || realFile.isEmpty())
        return false;
    return realFile == realFolder || realFile.startsWith(realFolder + QLatin1Char('/'));
}

bool createsWith(const QMetaObject *metaObject, const QMetaObject &base)
{
    if (!metaObject || !metaObject->inherits(&base))
        return false;
    // moc stores "const QString &" parameters normalised to QString, and the
    // constructor under the class name without its namespace (newInstance
    // looks it up the same way).
    QByteArray name(metaObject->className());
    const int colon = name.lastIndexOf(':');
    if (colon >= 0)
        name.remove(0, colon + 1);
    const QByteArray signature = name + "(QObject*,QString,QString,QString,QString,int)";
    return metaObject->indexOfConstructor(signature.constData()) >= 0;
}

// An instance of the class registered for the placeholder's sub-type, as `Kind`; null (with a
// warning when nothing is registered) otherwise.
template<typename Kind>
Kind *createImplementation(const QHash<QString, const QMetaObject *> &registry, const Addon *placeholder, int abi)
{
    const QMetaObject *metaObject = registry.value(placeholder->getSubType());
    if (!metaObject) {
        qCWarning(lcAddonFactory, "Addons of sub type '%s' are not supported, ignoring",
                  qUtf8Printable(placeholder->getSubType()));
        return nullptr;
    }
    QObject *created = metaObject->newInstance(
        Q_ARG(QObject *, nullptr), Q_ARG(QString, placeholder->getName()), Q_ARG(QString, placeholder->getFile()),
        Q_ARG(QString, placeholder->getSubType()), Q_ARG(QString, placeholder->getVersion()), Q_ARG(int, abi));
    auto *implementation = qobject_cast<Kind *>(created);
    if (!implementation)
        delete created;
    return implementation;
}

} // namespace

AddonFactory *AddonFactory::Instance()
{
    if (!s_Instance)
        s_Instance = new AddonFactory;
    return s_Instance;
}

Addon *AddonFactory::createAddonFromMetadata(QString metadataPath, QString version)
{
    qCDebug(lcAddonFactory, "Trying to load metadata '%s'", qUtf8Printable(metadataPath));

    QFile file(metadataPath);
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcAddonFactory, "Failed to open addon metadata");
        return nullptr;
    }
    const QByteArray contents = file.readAll();
    file.close();
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(contents, &error);
    if (error.error != QJsonParseError::NoError) {
        qCWarning(lcAddonFactory, "Failed to parse addon metadata, reason: %s", qUtf8Printable(error.errorString()));
        return nullptr;
    }
    const QJsonObject root = document.object();

    for (const QString &key : {ADDON_FIELD_MANDATORY_NAME, ADDON_FIELD_MANDATORY_ADDONTYPE,
                               ADDON_FIELD_MANDATORY_SUBTYPE, ADDON_FIELD_MANDATORY_FILE}) {
        if (!checkForJsonField(root, key))
            return nullptr;
    }

    const QString folder = QFileInfo(metadataPath).absolutePath();
    const QString fileText = root.value(ADDON_FIELD_MANDATORY_FILE).toString();
    const QString addonFile = folder + QLatin1Char('/') + fileText;
    const QString name = root.value(ADDON_FIELD_MANDATORY_NAME).toString();
    const QString subType = root.value(ADDON_FIELD_MANDATORY_SUBTYPE).toString();
    const QString typeText = root.value(ADDON_FIELD_MANDATORY_ADDONTYPE).toString();

    const QString kinds[] = {ADDON_TYPE_EXEC, ADDON_TYPE_HELPER, ADDON_TYPE_LIB, ADDON_TYPE_NOP, ADDON_TYPE_QT};
    QString kind;
    for (const QString &k : kinds) {
        if (typeText.compare(k, Qt::CaseInsensitive) == 0) {
            kind = k;
            break;
        }
    }
    if (kind.isEmpty())
        return nullptr;

    // The name becomes part of folder paths and the file is run or loaded:
    // neither may lead out of where the add-on belongs.
    if (!Addon::isPlainName(name)) {
        qCWarning(lcAddonFactory, "Addon name '%s' is not a plain name, skipping addon '%s'", qUtf8Printable(name),
                  qUtf8Printable(metadataPath));
        return nullptr;
    }
    if (!fileInsideFolder(folder, addonFile)) {
        qCWarning(lcAddonFactory, "Addon file '%s' lies outside of the addon folder '%s', skipping addon",
                  qUtf8Printable(fileText), qUtf8Printable(folder));
        return nullptr;
    }

    const QString arguments =
        root.contains(ADDON_FIELD_EXEC_ARGS) ? root.value(ADDON_FIELD_EXEC_ARGS).toString() : QString();

    if (kind == ADDON_TYPE_EXEC) {
        return new ExecAddon(nullptr, name, addonFile, subType, version, arguments,
                             isJsonTrue(root, ADDON_FIELD_EXEC_KEEPALIVE),
                             isJsonTrue(root, ADDON_FIELD_EXEC_FORCECHILD));
    }
    if (kind == ADDON_TYPE_HELPER)
        return new HelperBinaryAddon(nullptr, name, addonFile, subType, version, arguments);
    if (kind == ADDON_TYPE_NOP)
        return new NopAddon(nullptr, name, addonFile, subType, version);

    // Lib and Qtlib.
    if (!checkForJsonField(root, ADDON_FIELD_LIBRARY_ABI))
        return nullptr;
    const int abi = integralOr(root.value(ADDON_FIELD_LIBRARY_ABI), 0);
    // What gets loaded is the ".so" next to the named file: it must not be a
    // link that leads out of the add-on's folder either.
    if (!fileInsideFolder(folder, addonFile + QStringLiteral(".so"))) {
        qCWarning(lcAddonFactory, "Addon file '%s' lies outside of the addon folder '%s', skipping addon",
                  qUtf8Printable(fileText + QStringLiteral(".so")), qUtf8Printable(folder));
        return nullptr;
    }
    if (kind == ADDON_TYPE_LIB) {
        if (!LibraryAddon::hasLibraryFile(addonFile))
            return nullptr;
        return new LibraryAddon(nullptr, name, addonFile, subType, version, abi);
    }
    if (!QPluginAddon::hasPluginFile(addonFile))
        return nullptr;
    return new QPluginAddon(nullptr, name, addonFile, subType, version, abi);
}

Addon *AddonFactory::createAddonImplementationFromPlaceholder(Addon *placeholder)
{
    if (!placeholder)
        return nullptr;

    if (placeholder->getType() == Addon::Lib) {
        auto *library = qobject_cast<LibraryAddon *>(placeholder);
        if (!library) {
            qCWarning(lcAddonFactory, "Requested addon is not a library addon, but claims to be one");
            return nullptr;
        }
        auto *implementation = createImplementation<LibraryAddon>(mLibraryAddons, library, library->getABI());
        // A library implementation is only any good once it has loaded.
        if (implementation && !implementation->load()) {
            delete implementation;
            return nullptr;
        }
        return implementation;
    }

    if (placeholder->getType() == Addon::Qtlib) {
        auto *plugin = qobject_cast<QPluginAddon *>(placeholder);
        if (!plugin) {
            qCWarning(lcAddonFactory, "Requested addon is not a QPluginAddon, but claims to be one");
            return nullptr;
        }
        // Returned unloaded: loading the plug-in is up to the code that uses it.
        return createImplementation<QPluginAddon>(mQtPluginAddons, plugin, plugin->getABI());
    }

    return nullptr;
}

bool AddonFactory::checkForJsonField(const QJsonObject &object, const QString &key)
{
    if (object.contains(key))
        return true;
    qCWarning(lcAddonFactory, "Metadata field '%s' is missing! Skipping addon.", qUtf8Printable(key));
    return false;
}

int AddonFactory::parseJsonFieldInt(const QJsonObject &object, const QString &key, int defaultValue)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return defaultValue;
    if (value.isString()) {
        bool ok = false;
        const int parsed = value.toString().toInt(&ok, 10);
        return ok ? parsed : defaultValue;
    }
    return integralOr(value, defaultValue);
}

bool AddonFactory::parseJsonFieldBool(const QJsonObject &object, const QString &key, bool defaultValue)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return defaultValue;
    if (value.isBool())
        return value.toBool();
    if (value.isString()) {
        const QString text = value.toString();
        if (text == QLatin1String("y") || text == QLatin1String("yes") || text == QLatin1String("true")
            || text == QLatin1String("1"))
            return true;
        if (text == QLatin1String("n") || text == QLatin1String("no") || text == QLatin1String("false")
            || text == QLatin1String("0"))
            return false;
    }
    return defaultValue;
}

bool AddonFactory::registerLibraryAddon(const QString &subType, const QMetaObject *metaObject)
{
    if (!createsWith(metaObject, LibraryAddon::staticMetaObject))
        return false;
    mLibraryAddons.insert(subType, metaObject);
    return true;
}

bool AddonFactory::registerQtPluginAddon(const QString &subType, const QMetaObject *metaObject)
{
    if (!createsWith(metaObject, QPluginAddon::staticMetaObject))
        return false;
    mQtPluginAddons.insert(subType, metaObject);
    return true;
}
