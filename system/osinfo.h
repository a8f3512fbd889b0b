#pragma once

// OsInfo: which operating system and processor architecture this program runs
// on, and whether a name from a description ("GNU/Linux", "x86_64", "any")
// matches them.

#include <QMap>
#include <QObject>
#include <QString>

class OsInfo : public QObject
{
    Q_OBJECT
    Q_PROPERTY(OsVariant operatingsystem READ getPlatform CONSTANT)
    Q_PROPERTY(ArchitectureVariant architecture READ getArchitecture CONSTANT)

public:
    enum OsVariant { OS_Unknown = 0, OS_Any = 1, OS_GNULinux = 2, OS_Windows = 3 };
    Q_ENUM(OsVariant)
    enum ArchitectureVariant {
        Arch_Unknown = 0,
        Arch_Any = 1,
        Arch_x86_64 = 2,
        Arch_i686 = 3,
        Arch_armv6 = 4,
        Arch_armv7 = 5,
        Arch_aarch64 = 6
    };
    Q_ENUM(ArchitectureVariant)

    // The one object of the process, made on first use and never deleted.
    static OsInfo *Instance();

    // Always OS_GNULinux here.
    OsVariant getPlatform() const;
    // First platform name (sorted) of the running platform: "GNU+Linux".
    QString getPlatformString() const;
    // Qt's name of the running processor architecture ("x86_64", "i386", ...).
    QString getArchitectureString() const;
    // The running architecture; Arch_Unknown (with a warning) for an unmapped name.
    ArchitectureVariant getArchitecture() const;
    // True when the name is known and names the running architecture or "any".
    bool equalsCurrentArchitecture(const QString &name) const;
    // True when the name is known and names the running platform or "any".
    bool equalsCurrentPlatform(const QString &name) const;

private:
    OsInfo();

    QMap<QString, ArchitectureVariant> m_architectures;
    QMap<QString, OsVariant> m_platforms;
};
