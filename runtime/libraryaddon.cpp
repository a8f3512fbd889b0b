#include "runtime/libraryaddon.h"

#include <QFileInfo>
#include <QLibrary>

LibraryAddon::LibraryAddon(QObject *parent, const QString &name, const QString &file, const QString &subType,
                           const QString &version, int abi)
    : Addon(parent, Addon::Lib, name, file, subType, version)
    , mAbi(abi)
{
    // The library object takes the name without ".so" and adds it when it loads.
    if (hasLibraryFile(file))
        mLibrary = new QLibrary(file, this);
}

bool LibraryAddon::hasLibraryFile(const QString &file)
{
    const QString library = file + QStringLiteral(".so");
    return QFileInfo::exists(library) && QLibrary::isLibrary(library);
}

QString LibraryAddon::getDir() const
{
    return QFileInfo(mFile).absolutePath();
}

bool LibraryAddon::loadAddonImplementation()
{
    return false;
}
