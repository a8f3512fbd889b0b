#pragma once

// Add-on kind Qtlib: a Qt plug-in. A placeholder replaced by the
// implementation class registered for its sub-type (a QPluginAddon with an
// invokable constructor of the same six arguments as LibraryAddon's).

#include "runtime/addon.h"

class QPluginLoader;

class QPluginAddon : public Addon
{
    Q_OBJECT
public:
    // Expects hasPluginFile(file) to hold; otherwise no loader is made.
    QPluginAddon(QObject *parent, const QString &name, const QString &file, const QString &subType,
                 const QString &version, int abi);

    // The plug-in's root object (loads it when needed); null when it cannot be loaded.
    QObject *getObject() const;
    int getABI() const { return mAbi; }
    // Absolute path of the folder that holds the add-on's file, without a trailing "/".
    QString getDir() const;
    // Loads the plug-in; false (with a warning) when the loader fails.
    bool loadAddonImplementation() override;

    // Whether file + ".so" exists and is named like a loadable library; logs the outcome.
    static bool hasPluginFile(const QString &file);

protected:
    QPluginLoader *mLoader = nullptr;
    int mAbi = 0;
};
