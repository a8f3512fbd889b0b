#include "runtime/nopaddon.h"

NopAddon::NopAddon(QObject *parent, const QString &name, const QString &file, const QString &subType,
                   const QString &version)
    : Addon(parent, Addon::Nop, name, file, subType, version)
{
}

bool NopAddon::loadAddonImplementation()
{
    return true;
}
