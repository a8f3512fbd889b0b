#include "system/osinfo.h"

#include "core/logger.h"

#include <QLoggingCategory>
#include <QSysInfo>

namespace {
Q_LOGGING_CATEGORY(lcOsInfo, "osinfo", QtDebugMsg)
} // namespace

OsInfo *OsInfo::Instance()
{
    static OsInfo *instance = nullptr;
    if (!instance)
        instance = new OsInfo;
    return instance;
}

OsInfo::OsInfo()
    : QObject(nullptr)
{
    m_architectures.insert(QStringLiteral("Any"), Arch_Any);
    m_architectures.insert(QStringLiteral("any"), Arch_Any);
    m_architectures.insert(QStringLiteral("x86_64"), Arch_x86_64);
    for (const char *name : {"i686", "i386", "i486", "i586"})
        m_architectures.insert(QLatin1String(name), Arch_i686);

    m_platforms.insert(QStringLiteral("Any"), OS_Any);
    m_platforms.insert(QStringLiteral("any"), OS_Any);
    for (const char *name : {"GNU+Linux", "GNU/Linux", "GNULinux"})
        m_platforms.insert(QLatin1String(name), OS_GNULinux);
    m_platforms.insert(QStringLiteral("Windows"), OS_Windows);
}

OsInfo::OsVariant OsInfo::getPlatform() const
{
    return OS_GNULinux;
}

QString OsInfo::getPlatformString() const
{
    const OsVariant current = getPlatform();
    for (auto it = m_platforms.constBegin(); it != m_platforms.constEnd(); ++it) {
        if (it.value() == current)
            return it.key();
    }
    return QString();
}

QString OsInfo::getArchitectureString() const
{
    return QSysInfo::currentCpuArchitecture();
}

OsInfo::ArchitectureVariant OsInfo::getArchitecture() const
{
    const QString name = getArchitectureString();
    const auto it = m_architectures.constFind(name);
    if (it == m_architectures.constEnd()) {
        qCWarning(lcOsInfo, "No mapping found for architecture '%s'", qUtf8Printable(name));
        return Arch_Unknown;
    }
    return it.value();
}

bool OsInfo::equalsCurrentArchitecture(const QString &name) const
{
    const auto it = m_architectures.constFind(name);
    if (it == m_architectures.constEnd())
        return false;
    const ArchitectureVariant current = getArchitecture();
    if (current == Arch_Unknown || it.value() == Arch_Unknown)
        return false;
    return it.value() == current || it.value() == Arch_Any;
}

bool OsInfo::equalsCurrentPlatform(const QString &name) const
{
    const auto it = m_platforms.constFind(name);
    if (it == m_platforms.constEnd())
        return false;
    const OsVariant current = getPlatform();
    if (current == OS_Unknown || it.value() == OS_Unknown)
        return false;
    return it.value() == current || it.value() == OS_Any;
}
