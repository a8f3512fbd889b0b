#include "runtime/addon.h"

Addon::Addon(QObject *parent, AddonType type, const QString &name, const QString &file,
             const QString &subType, const QString &version)
    : QObject(parent)
    , mType(type)
    , mName(name)
    , mFile(file)
    , mSubType(subType)
    , mVersion(version)
{
}

bool Addon::load()
{
    if (!mLoaded && !mFile.isEmpty() && !mSubType.isEmpty())
        mLoaded = loadAddonImplementation();
    return mLoaded;
}

void Addon::stop()
{
    mLoaded = false;
}

bool Addon::isPlainName(const QString &name)
{
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (const QChar c : name) {
        const ushort u = c.unicode();
        const bool ok = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '.'
            || u == '_' || u == '-';
        if (!ok)
            return false;
    }
    return true;
}
