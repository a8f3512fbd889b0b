#pragma once

// Helpers of the hardware tests: checks inside child functions (which cannot
// use QVERIFY) and the id-file fixtures over the system's hwdata folder.

#include "tests/support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>

// A failed check ends a child function with status 1 and says why on stderr.
#define HW_CHECK(cond)                                                                      \
    do {                                                                                    \
        if (!(cond)) {                                                                      \
            std::fprintf(stderr, "check failed at %s:%d: %s\n", __FILE__, __LINE__, #cond); \
            return 1;                                                                       \
        }                                                                                   \
    } while (0)
#define HW_CHECK_EQ(actual, expected)                                                                   \
    do {                                                                                                \
        const auto hwA = (actual);                                                                      \
        const auto hwE = (expected);                                                                    \
        if (!(hwA == hwE)) {                                                                            \
            std::fprintf(stderr, "check failed at %s:%d: %s == %s (got %s)\n", __FILE__, __LINE__, #actual, \
                         #expected, qPrintable(QVariant::fromValue(hwA).toString()));                   \
            return 1;                                                                                   \
        }                                                                                               \
    } while (0)

namespace hwtest {

inline QString dataFile(const QString &name)
{
    return zvtest::TestEnvironment::sourceDir() + QStringLiteral("/tests/hardware/data/") + name;
}

// Makes /usr/share/hwdata writable (an overlay over /usr/share inside the
// test's own mount namespace) and returns it; empty on failure.
inline QString hwdataDir()
{
    static QString dir;
    if (!dir.isEmpty())
        return dir;
    if (zvtest::overlayDir(QStringLiteral("/usr/share")).isEmpty())
        return QString();
    QDir().mkpath(QStringLiteral("/usr/share/hwdata"));
    dir = QStringLiteral("/usr/share/hwdata");
    return dir;
}

// Puts a fixture in place as the id file `name` ("usb.ids", "pci.ids"); an
// empty fixture name removes the id file.
inline bool installIdFile(const QString &name, const QString &fixture)
{
    const QString dir = hwdataDir();
    if (dir.isEmpty())
        return false;
    const QString target = dir + QLatin1Char('/') + name;
    QFile::remove(target);
    if (fixture.isEmpty())
        return !QFileInfo::exists(target);
    return QFile::copy(dataFile(fixture), target);
}

// Runs the child function `name` of this test binary under umockdev-run with
// the device description `description` of tests/hardware/data.
inline zvtest::ChildResult runUnderUmockdev(const QString &description, const QString &name,
                                            const QStringList &args = QStringList(), int timeoutMs = 60000)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // umockdev preloads its library ahead of the sanitizer runtime.
    const QString asan = env.value(QStringLiteral("ASAN_OPTIONS"));
    env.insert(QStringLiteral("ASAN_OPTIONS"),
               asan + (asan.isEmpty() ? QString() : QStringLiteral(":")) + QStringLiteral("verify_asan_link_order=0"));
    const QString self = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    return zvtest::runProgram(QStringLiteral("umockdev-run"),
                              QStringList{QStringLiteral("-d"), dataFile(description), QStringLiteral("--"), self,
                               QStringLiteral("--zv-child"), name} + args,
                              env, timeoutMs);
}

} // namespace hwtest
