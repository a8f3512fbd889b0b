#include "runtime/addonmanager.h"

#include "core/filehandling_lin.h"
#include "core/pathbuilder.h"
#include "core/toolidentity.h"
#include "runtime/addonfactory.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QGlobalStatic>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcAddonManager, "addon.manager", QtInfoMsg)

Q_GLOBAL_STATIC(AddonManager, gAddonManager)

namespace {

const QString kCommonTool = QStringLiteral("common");

QString ownTool()
{
    return QString::fromUtf8(zv::tool::name());
}

} // namespace

AddonManager *AddonManager::Instance()
{
    return gAddonManager();
}

bool AddonManager::isLoaded()
{
    return gAddonManager.exists() && !gAddonManager.isDestroyed();
}

AddonManager::AddonManager(QObject *parent)
    : QObject(parent)
{
    findAddons(QString::fromStdString(PathBuilder::getAddonsRoot()));
    loadLibraryAddons();
    reportLoadedToolAddons();
}

AddonManager::~AddonManager()
{
    for (QVector<Addon *> &list : mAddonsByTool)
        qDeleteAll(list);
    mAddonsByTool.clear();
}

void AddonManager::findAddons(const QString &root)
{
    const QStringList tools =
        QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Unsorted);
    for (const QString &tool : tools) {
        QDirIterator it(root + QLatin1Char('/') + tool, QDirIterator::Subdirectories | QDirIterator::FollowSymlinks);
        while (it.hasNext()) {
            it.next();
            if (it.fileName() != QLatin1String("current"))
                continue;
            const std::string link = it.filePath().toStdString();
            if (!FileHandling::isSymLink(link))
                continue;
            const QString target = QString::fromStdString(FileHandling::getSymlinkTarget(link));
            if (target.isEmpty())
                continue;
            const QFileInfo targetInfo(target);
            if (!targetInfo.exists() || !targetInfo.isDir())
                continue;
            const QString metadataPath = targetInfo.absoluteFilePath() + QStringLiteral("/addon.json");
            const QFileInfo metadata(metadataPath);
            if (!metadata.exists() || !metadata.isFile()) {
                qCWarning(lcAddonManager, "Addon metadata does not exist: '%s'", qUtf8Printable(metadataPath));
                continue;
            }
            qCDebug(lcAddonManager, "Found addon %s", qUtf8Printable(metadata.absoluteFilePath()));
            Addon *addon = AddonFactory::Instance()->createAddonFromMetadata(metadataPath, targetInfo.fileName());
            if (!addon) {
                qCWarning(lcAddonManager, "Failed to load addon '%s'", qUtf8Printable(targetInfo.absoluteFilePath()));
                continue;
            }
            mAddonsByTool[tool].append(addon);
        }
    }
}

void AddonManager::loadLibraryAddons()
{
    const QVector<Addon *> placeholders = getAddonsByType(Addon::Lib) + getAddonsByType(Addon::Qtlib);
    const QString tool = ownTool();
    for (Addon *placeholder : placeholders) {
        Addon *implementation = AddonFactory::Instance()->createAddonImplementationFromPlaceholder(placeholder);
        if (implementation)
            mAddonsByTool[tool].append(implementation);
        else
            qCWarning(lcAddonManager, "Failed to load implementation of addon '%s'",
                      qUtf8Printable(placeholder->getName()));
    }
    for (Addon *placeholder : placeholders) {
        for (const QString &key : {tool, kCommonTool}) {
            auto it = mAddonsByTool.find(key);
            if (it != mAddonsByTool.end())
                it->removeAll(placeholder);
        }
        placeholder->deleteLater();
    }
}

void AddonManager::reportLoadedToolAddons()
{
    const QVector<Addon *> addons = getAddonsByTool();
    if (addons.isEmpty()) {
        qCInfo(lcAddonManager, "No addons detected");
        return;
    }
    qCInfo(lcAddonManager, "The following addons have been detected for this tool:");
    for (const Addon *addon : addons)
        qCInfo(lcAddonManager, "Addon '%s', Version '%s'", qUtf8Printable(addon->getName()),
               qUtf8Printable(addon->getVersion()));
}

QVector<Addon *> AddonManager::getAddonsByTool() const
{
    return mAddonsByTool.value(ownTool()) + mAddonsByTool.value(kCommonTool);
}

QVector<Addon *> AddonManager::getAddonsByType(Addon::AddonType type) const
{
    QVector<Addon *> result;
    for (Addon *addon : getAddonsByTool()) {
        if (addon && addon->getType() == type)
            result.append(addon);
    }
    return result;
}

Addon *AddonManager::getAddonByName(const QString &name) const
{
    for (Addon *addon : getAddonsByTool()) {
        if (addon && addon->getName() == name)
            return addon;
    }
    return nullptr;
}

AddonManager::AddonMap AddonManager::getAllAddons() const
{
    return mAddonsByTool;
}

void AddonManager::startAllExecAddons()
{
    for (Addon *addon : getAddonsByType(Addon::Exec)) {
        if (addon->load())
            qCInfo(lcAddonManager, "Started addon %s", qUtf8Printable(addon->getFile()));
        else
            qCWarning(lcAddonManager, "Failed to start addon %s", qUtf8Printable(addon->getFile()));
    }
}

bool AddonManager::stopAddons(Addon::AddonType type)
{
    if (int(type) == -1)
        return true;
    for (QVector<Addon *> &list : mAddonsByTool) {
        for (int i = list.size() - 1; i >= 0; --i) {
            if (list.at(i) && list.at(i)->getType() == type)
                list.at(i)->stop();
        }
    }
    return true;
}

bool AddonManager::unloadAddons(Addon::AddonType type)
{
    if (int(type) == -1)
        return true;
    for (QVector<Addon *> &list : mAddonsByTool) {
        for (int i = list.size() - 1; i >= 0; --i) {
            Addon *addon = list.at(i);
            if (!addon || addon->getType() != type)
                continue;
            list.removeAt(i);
            addon->stop();
            addon->setParent(nullptr);
            // Deferred: an Exec add-on's destructor ends its program.
            addon->deleteLater();
        }
    }
    return true;
}
