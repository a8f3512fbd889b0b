#pragma once

// Turns an "addon.json" into an add-on of its kind, and replaces library and
// Qt plug-in placeholders by the implementation classes registered for their
// sub-types.

#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QString>

class Addon;

class AddonFactory : public QObject
{
    Q_OBJECT
public:
    static const QString ADDON_FIELD_MANDATORY_NAME;
    static const QString ADDON_FIELD_MANDATORY_ADDONTYPE;
    static const QString ADDON_FIELD_MANDATORY_SUBTYPE;
    static const QString ADDON_FIELD_MANDATORY_FILE;
    static const QString ADDON_FIELD_EXEC_ARGS;
    static const QString ADDON_FIELD_EXEC_KEEPALIVE;
    static const QString ADDON_FIELD_EXEC_FORCECHILD;
    static const QString ADDON_FIELD_LIBRARY_ABI;
    static const QString ADDON_TYPE_EXEC;
    static const QString ADDON_TYPE_HELPER;
    static const QString ADDON_TYPE_LIB;
    static const QString ADDON_TYPE_NOP;
    static const QString ADDON_TYPE_QT;

    // The one factory, created on the first call.
    static AddonFactory *Instance();

    // A new add-on (owned by the caller) from the metadata file, or null with a warning.
    Addon *createAddonFromMetadata(QString metadataPath, QString version);
    // A new implementation (owned by the caller) for a Lib or Qtlib placeholder, or null.
    Addon *createAddonImplementationFromPlaceholder(Addon *placeholder);

    // Whether `key` is present (any value, null included); warns when it is not.
    bool checkForJsonField(const QJsonObject &object, const QString &key);
    // Tolerant readers of one field, for the add-on implementations.
    int parseJsonFieldInt(const QJsonObject &object, const QString &key, int defaultValue);
    bool parseJsonFieldBool(const QJsonObject &object, const QString &key, bool defaultValue);

    // Entry points for code that brings implementation classes: `metaObject`
    // must derive from LibraryAddon (resp. QPluginAddon) and have an invokable
    // constructor (QObject*, QString, QString, QString, QString, int).
    // False when the class does not fit; a later registration replaces an earlier one.
    bool registerLibraryAddon(const QString &subType, const QMetaObject *metaObject);
    bool registerQtPluginAddon(const QString &subType, const QMetaObject *metaObject);

private:
    AddonFactory() = default;

    static AddonFactory *s_Instance;
    QHash<QString, const QMetaObject *> mLibraryAddons;
    QHash<QString, const QMetaObject *> mQtPluginAddons;
};
