#pragma once

// Real add-on trees below the test's temporary install root:
// <install root>/addons/<tool>/<name>/<version>/addon.json with a "current"
// link next to the version folder, as an installation lays them out.

#include "tests/support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <sys/stat.h>

namespace rtest {

inline QString addonsRoot()
{
    return zvtest::TestEnvironment::instance().installRoot() + QStringLiteral("/addons");
}

// Removes every add-on of the install root.
inline void clearAddons()
{
    QDir(addonsRoot()).removeRecursively();
}

// Writes the version folder with its "addon.json" (the raw bytes given) and,
// when `link` is set, the "current" link to it; returns the version folder.
inline QString installAddonRaw(const QString &tool, const QString &name, const QString &version,
                               const QByteArray &metadata, bool link = true)
{
    const QString base = addonsRoot() + QLatin1Char('/') + tool + QLatin1Char('/') + name;
    const QString folder = base + QLatin1Char('/') + version;
    QDir().mkpath(folder);
    zvtest::writeFile(folder + QStringLiteral("/addon.json"), metadata);
    if (link) {
        QFile::remove(base + QStringLiteral("/current"));
        QFile::link(version, base + QStringLiteral("/current"));
    }
    return folder;
}

inline QString installAddon(const QString &tool, const QString &name, const QString &version,
                            const QJsonObject &metadata, bool link = true)
{
    return installAddonRaw(tool, name, version, QJsonDocument(metadata).toJson(), link);
}

// An executable bash script.
inline bool writeScript(const QString &path, const QByteArray &body)
{
    if (!zvtest::writeFile(path, "#!/bin/bash\n" + body + "\n"))
        return false;
    return ::chmod(QFile::encodeName(path).constData(), 0755) == 0;
}

} // namespace rtest
