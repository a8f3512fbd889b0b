#pragma once

// The abstract base of every add-on kind. An add-on is described by its
// "addon.json" (see AddonFactory) and kept by the AddonManager.

#include <QObject>
#include <QString>

class Addon : public QObject
{
    Q_OBJECT
public:
    // The kinds; the manager's filters by kind treat -1 as "no kind".
    enum AddonType : int {
        Exec = 0,
        Lib = 1,
        Nop = 2,
        Qtlib = 3,
        Helper = 4,
    };

    // Whether the implementation has been loaded or started.
    Q_INVOKABLE bool isLoaded() const { return mLoaded; }

    AddonType getType() const { return mType; }
    QString getName() const { return mName; }
    QString getFile() const { return mFile; }
    QString getSubType() const { return mSubType; }
    QString getVersion() const { return mVersion; }

    // Loads the kind once; false for an empty file or sub-type (the kind is then not asked).
    bool load();

    // Clears the loaded flag; a started program keeps running.
    virtual void stop();
    // Loads or starts the kind's implementation; the result becomes the loaded flag.
    virtual bool loadAddonImplementation() = 0;

    // Whether `name` may become part of a folder path: only letters, digits,
    // ".", "_" and "-", and neither "." nor "..".
    static bool isPlainName(const QString &name);

protected:
    Addon(QObject *parent, AddonType type, const QString &name, const QString &file,
          const QString &subType, const QString &version);

    AddonType mType;
    bool mLoaded = false;
    QString mName;
    QString mFile;
    QString mSubType;
    QString mVersion;
};
