#include "runtime/qpluginaddon.h"

#include "runtime/libraryaddon.h"

#include <QDebug>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QPluginLoader>

Q_LOGGING_CATEGORY(lcQPluginAddon, "addon.impl.qplugin", QtInfoMsg)

QPluginAddon::QPluginAddon(QObject *parent, const QString &name, const QString &file, const QString &subType,
                           const QString &version, int abi)
    : Addon(parent, Addon::Qtlib, name, file, subType, version)
    , mAbi(abi)
{
    if (LibraryAddon::hasLibraryFile(file))
        mLoader = new QPluginLoader(file, this);
}

bool QPluginAddon::hasPluginFile(const QString &file)
{
    const QString library = file + QStringLiteral(".so");
    if (LibraryAddon::hasLibraryFile(file)) {
        qCDebug(lcQPluginAddon) << "QPluginAddon:" << QFileInfo(library).absoluteFilePath();
        return true;
    }
    qCInfo(lcQPluginAddon) << "failed to load file" << QFileInfo(library).absoluteFilePath();
    return false;
}

QObject *QPluginAddon::getObject() const
{
    return mLoader ? mLoader->instance() : nullptr;
}

QString QPluginAddon::getDir() const
{
    return QFileInfo(mFile).absolutePath();
}

bool QPluginAddon::loadAddonImplementation()
{
    if (!mLoader)
        return false;
    const bool loaded = mLoader->load();
    if (!loaded)
        qCWarning(lcQPluginAddon) << "QPluginAddon error:" << mLoader->errorString();
    return loaded;
}
