#pragma once

// Add-on kind Nop: nothing to load, it only records that the add-on is installed.

#include "runtime/addon.h"

class NopAddon : public Addon
{
    Q_OBJECT
public:
    NopAddon(QObject *parent, const QString &name, const QString &file, const QString &subType,
             const QString &version);

    // Always true.
    bool loadAddonImplementation() override;
};
