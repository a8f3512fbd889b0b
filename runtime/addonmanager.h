#pragma once

// The process-wide registry of a tool's add-ons, built from the "current"
// version links below the installation's add-ons root.

#include "runtime/addon.h"

#include <QMap>
#include <QObject>
#include <QString>
#include <QVector>

class AddonManager : public QObject
{
    Q_OBJECT
public:
    using AddonMap = QMap<QString, QVector<Addon *>>;

    // The process-wide manager, created on the first call; null after it was destroyed at exit.
    static AddonManager *Instance();
    // Whether the manager exists; never creates it.
    static bool isLoaded();

    // Walks the add-ons root and builds the registry; starts nothing.
    explicit AddonManager(QObject *parent = nullptr);
    // Deletes every add-on still in the registry.
    ~AddonManager() override;

    // This tool's add-ons, then the common ones.
    QVector<Addon *> getAddonsByTool() const;
    // The entries of getAddonsByTool() of kind `type`.
    QVector<Addon *> getAddonsByType(Addon::AddonType type) const;
    // The first entry of getAddonsByTool() with exactly this name, else null.
    Addon *getAddonByName(const QString &name) const;
    // A copy of the whole registry, by tool folder.
    AddonMap getAllAddons() const;

    // Loads every Exec add-on of this tool, logging each outcome.
    void startAllExecAddons();
    // stop() on every add-on of `type`; they stay registered. -1 does nothing. Always true.
    bool stopAddons(Addon::AddonType type);
    // Removes, stops and deletes (deferred) every add-on of `type`. -1 does nothing. Always true.
    bool unloadAddons(Addon::AddonType type);

private:
    void findAddons(const QString &root);
    void loadLibraryAddons();
    void reportLoadedToolAddons();

    AddonMap mAddonsByTool;
};
