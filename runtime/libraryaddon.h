#pragma once

// Add-on kind Lib: a shared library. A placeholder that the factory replaces
// by the implementation class registered for its sub-type; such a class
// derives from LibraryAddon, has an invokable constructor
// (QObject*, QString name, QString file, QString subType, QString version, int abi)
// and overrides loadAddonImplementation() to use mLibrary.

#include "runtime/addon.h"

class QLibrary;

class LibraryAddon : public Addon
{
    Q_OBJECT
public:
    // Expects hasLibraryFile(file) to hold; otherwise no library object is made.
    LibraryAddon(QObject *parent, const QString &name, const QString &file, const QString &subType,
                 const QString &version, int abi);

    int getABI() const { return mAbi; }
    // Absolute path of the folder that holds the add-on's file, without a trailing "/".
    QString getDir() const;
    // The placeholder never loads: false.
    bool loadAddonImplementation() override;

    // Whether file + ".so" exists and is named like a loadable library.
    static bool hasLibraryFile(const QString &file);

protected:
    QLibrary *mLibrary = nullptr;
    int mAbi = 0;
};
