// The daily password, checksum files, directories and copies, tool queries
// over the private bus, the screenshot, the reboot delay and the proxy.

#include "system/misccommon.h"
#include "system/system_linux.h"

#include "config/config.h"
#include "core/pathbuilder.h"
#include "tests/support/mocks/dbusmockcalls.h"
#include "tests/support/testsupport.h"

#include <QCryptographicHash>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFileInfo>
#include <QNetworkProxy>
#include <QThread>

#include <memory>

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace zvtest;

namespace {
QString fromStd(const std::string &s)
{
    return QString::fromStdString(s);
}

QByteArray md5Hex(const QByteArray &data)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex();
}

struct Owner
{
    uint uid = 99, gid = 99;
    bool operator==(const Owner &o) const { return uid == o.uid && gid == o.gid; }
};

Owner ownerOf(const QString &path)
{
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return Owner();
    return Owner{st.st_uid, st.st_gid};
}

char *toString(const Owner &o)
{
    return QTest::toString(QStringLiteral("%1:%2").arg(o.uid).arg(o.gid));
}

bool becomeBoxUser()
{
    return ::setgid(1000) == 0 && ::setuid(1000) == 0 && ::getuid() == 1000;
}
} // namespace

// A tool of the installation on the private bus: its own connection, served
// from its own thread so the test's blocking calls get their answers.
class FakeToolObject : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.zorvane.CommonDetails")
    Q_PROPERTY(QString Version READ version)
public:
    QString versionText;
    QString version() const { return versionText; }
};

class FakePlayerDetails : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.zorvane.tools.zvPlayer.Details")
public:
    bool secure = false;
    int *asked = nullptr;
public slots:
    bool hasSecureSpotModeEnabled()
    {
        if (asked)
            ++*asked;
        return secure;
    }
};

class FakeScreenController : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.zorvane.tools.zvScreenController.Info")
public:
    QByteArray image;
    QStringList requests;
public slots:
    void saveScreenshot(const QString &path)
    {
        requests << path;
        if (!image.isEmpty())
            writeFile(path, image);
    }
};

class FakeTool
{
public:
    FakeTool(const QString &busName, QObject *details, QObject *root)
        : m_name(QStringLiteral("fake-") + busName)
    {
        m_thread.start();
        QDBusConnection bus = QDBusConnection::connectToBus(PrivateBus::systemBusAddress(), m_name);
        if (details) {
            details->moveToThread(&m_thread);
            bus.registerObject(QStringLiteral("/CommonDetails"), details, QDBusConnection::ExportAllProperties);
        }
        if (root) {
            root->moveToThread(&m_thread);
            bus.registerObject(QStringLiteral("/"), root, QDBusConnection::ExportAllSlots);
        }
        m_ok = bus.registerService(busName);
    }
    ~FakeTool()
    {
        QDBusConnection::disconnectFromBus(m_name);
        m_thread.quit();
        m_thread.wait();
    }
    bool ok() const { return m_ok; }

private:
    QString m_name;
    QThread m_thread;
    bool m_ok = false;
};

// ---------------------------------------------------------------- child functions

ZV_CHILD_FUNCTION(dailyPassword)
{
    const QDate date = QDate::fromString(childArguments().value(0), QStringLiteral("yyyy-MM-dd"));
    printf("%s", qPrintable(MiscCommon::getDailyPassword(date)));
    return 0;
}

ZV_CHILD_FUNCTION(saltedChecksum)
{
    printf("%s", MiscCommon::getChecksumForFile(childArguments().value(0), true).toHex().constData());
    return 0;
}

// checkDir PATH forUser(0/1) asBoxUser(0/1)
ZV_CHILD_FUNCTION(checkDir)
{
    const QStringList a = childArguments();
    if (a.value(2) == QLatin1String("1") && !becomeBoxUser())
        return 3;
    MiscCommon::checkOrCreateDir(a.value(0), a.value(1) == QLatin1String("1"));
    return 0;
}

ZV_CHILD_FUNCTION(createStandardDirectories)
{
    MiscCommon::checkAndCreateDirectories();
    return 0;
}

// The network identity in a network namespace of its own: first with only a
// loopback interface that is down, then with it up, then with a pair of
// Ethernet interfaces (down) of a known hardware address.
ZV_CHILD_FUNCTION(networkIdentityInOwnNamespace)
{
    if (::unshare(CLONE_NEWNET) != 0)
        return 10;
    auto ip = [](const QStringList &args) {
        return runProgram(QStringLiteral("/usr/sbin/ip"), args).exitedWith(0);
    };
    printf("%s %d\n", qPrintable(MiscCommon::getFirstMacAddress()),
           MiscCommon::isLocalIpAddress(QStringLiteral("127.0.0.1")) ? 1 : 0);
    if (!ip({QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("lo"), QStringLiteral("up")}))
        return 11;
    printf("%s %d\n", qPrintable(MiscCommon::getFirstMacAddress()),
           MiscCommon::isLocalIpAddress(QStringLiteral("127.0.0.1")) ? 1 : 0);
    // Both ends share the address, so the answer does not hang on which end
    // the kernel lists first.
    if (!ip({QStringLiteral("link"), QStringLiteral("add"), QStringLiteral("zvmac0"), QStringLiteral("address"),
             QStringLiteral("02:00:5e:0a:bc:de"), QStringLiteral("type"), QStringLiteral("veth"), QStringLiteral("peer"),
             QStringLiteral("name"), QStringLiteral("zvmac1"), QStringLiteral("address"),
             QStringLiteral("02:00:5e:0a:bc:de")}))
        return 12;
    printf("%s %d\n", qPrintable(MiscCommon::getFirstMacAddress()),
           MiscCommon::isLocalIpAddress(QStringLiteral("127.0.0.01")) ? 1 : 0);
    return 0;
}

// writeChecksumFile DIR FILE: the checksum file of DIR written to FILE by the box user.
ZV_CHILD_FUNCTION(writeChecksumFileAsBoxUser)
{
    if (!becomeBoxUser())
        return 3;
    const QStringList a = childArguments();
    return MiscCommon::writeChecksumFileForDirectory(QDir(a.value(0)), a.value(1), false, true) ? 0 : 1;
}

// The standard directory set of this process's roots, one path a line, in the
// order in which the set is made.
ZV_CHILD_FUNCTION(standardDirectoryPaths)
{
    const std::string paths[] = {
        PathBuilder::getDataRoot(), PathBuilder::getCacheRoot(), PathBuilder::getMediaDirectory(),
        PathBuilder::getThumbnailDirectory(), PathBuilder::getComposerContentDirectory(),
        PathBuilder::getKPWMediaDirectory(), PathBuilder::getPlaytimesDirectory(), PathBuilder::getPlaylistDirectory(),
        PathBuilder::getLogRoot(), PathBuilder::getLogDirectory("zvPlayerKestrand"), PathBuilder::getDatabaseDirectory(),
        PathBuilder::getUpdatesDirectory(), PathBuilder::getTmpDirectory(), PathBuilder::getIniRoot(),
        PathBuilder::getPresetsRoot(), PathBuilder::getScreenControllerPresetsPath(), PathBuilder::getKeysDirectory(),
        PathBuilder::getScreenConfigDirectory(), PathBuilder::getQmlAddonRoot(), PathBuilder::getAddonDataRoot(),
        PathBuilder::getAddonConfigRoot()};
    for (const std::string &p : paths)
        printf("%s\n", p.c_str());
    return 0;
}

class TestMiscCommonOps : public QObject
{
    Q_OBJECT

private:
    QString boxIni() const { return fromStd(PathBuilder::getIniRoot()) + QStringLiteral("box.ini"); }
    QString commonIni() const { return fromStd(PathBuilder::getPresetsRoot()) + QStringLiteral("common.ini"); }

    QByteArray passwordFor(const QString &date)
    {
        const ChildResult r = runChildFunction(QStringLiteral("dailyPassword"), QProcessEnvironment::systemEnvironment(),
                                               30000, {date});
        return r.exitedWith(0) ? r.out : QByteArray("child failed: " + r.err);
    }

    ChildResult checkDir(const QString &path, bool forUser, bool asBoxUser)
    {
        return runChildFunction(QStringLiteral("checkDir"), QProcessEnvironment::systemEnvironment(), 30000,
                                {path, forUser ? QStringLiteral("1") : QStringLiteral("0"),
                                 asBoxUser ? QStringLiteral("1") : QStringLiteral("0")});
    }

    // Roots of their own (data, install, and the prefix in front of the cache
    // root), so the whole set is new; the paths as the children see them.
    QProcessEnvironment freshRoots(const QString &hint, QStringList *paths)
    {
        const QString base = TestEnvironment::instance().makeDir(hint);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ZV_DATA_ROOT"), base + QStringLiteral("/data"));
        env.insert(QStringLiteral("ZV_INSTALL_ROOT"), base + QStringLiteral("/install"));
        env.insert(QStringLiteral("ZORVANE_PATH_PREFIX"), base + QStringLiteral("/prefix"));
        const ChildResult r = runChildFunction(QStringLiteral("standardDirectoryPaths"), env);
        if (r.exitedWith(0))
            *paths = QString::fromUtf8(r.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        return env;
    }

private slots:
    void initTestCase()
    {
        ZV_REQUIRE_SYSTEM_BUS();
        // The box user must reach the temporary folders of the ownership cases.
        QCOMPARE(::chmod(QFile::encodeName(TestEnvironment::instance().tempDir()).constData(), 0755), 0);
    }

    void cleanup()
    {
        QFile::remove(boxIni());
        QFile::remove(commonIni());
    }

    // ---------------------------------------------------------------- daily password

    void dailyPassword_data()
    {
        QTest::addColumn<QByteArray>("boxIniText");
        QTest::addColumn<QByteArray>("commonIniText");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QByteArray>("password");
        // The values every box of an installation with the default salts works out.
        QTest::newRow("defaults, new year") << QByteArray() << QByteArray() << "2026-01-01" << QByteArray("kkt66K4k");
        QTest::newRow("defaults, new year's eve") << QByteArray() << QByteArray() << "2026-12-31" << QByteArray("2CMi4cs8");
        QTest::newRow("invalid date") << QByteArray() << QByteArray() << "not a date" << QByteArray("UH6RuS3m");
        QTest::newRow("box salt wins") << QByteArray("[Security]\ndailyPasswordSalt=box-salt\n")
                                       << QByteArray("[Security]\ndailyPasswordSalt=inst\n") << "2026-01-01"
                                       << QByteArray("SuadShCr");
        QTest::newRow("installation salt") << QByteArray() << QByteArray("[Security]\ndailyPasswordSalt=inst\n")
                                           << "2026-01-01" << QByteArray("3hrL9g6G");
        QTest::newRow("blank box salt counts as set")
            << QByteArray("[Security]\ndailyPasswordSalt=\"  \"\n") << QByteArray("[Security]\ndailyPasswordSalt=inst\n")
            << "2026-01-01" << QByteArray("ArtnM8ML");
        // Written as the settings library escapes a character outside 7 bits.
        QTest::newRow("UTF-8 salt") << QByteArray("[Security]\ndailyPasswordSalt=s\\xe4lz\n") << QByteArray()
                                    << "2026-01-01" << QByteArray("Upp42tA7");
        QTest::newRow("base salt set for the installation")
            << QByteArray() << QByteArray("[Security]\ndailyPasswordBaseSalt=MyOwnBase\n") << "2026-01-01"
            << QByteArray("4e6GBJdc");
    }

    void dailyPassword()
    {
        QFETCH(QByteArray, boxIniText);
        QFETCH(QByteArray, commonIniText);
        QFETCH(QString, date);
        QFETCH(QByteArray, password);
        if (!boxIniText.isEmpty())
            QVERIFY(writeFile(boxIni(), boxIniText));
        if (!commonIniText.isEmpty())
            QVERIFY(writeFile(commonIni(), commonIniText));
        QCOMPARE(passwordFor(date), password);
    }

    void dailyPasswordShape()
    {
        static const QByteArray alphabet = "sTjKibMnF4J5kEAm2SfuPLN37HR9dCpeDrhgaUGcB6qt8Qv";
        QSet<QString> seen;
        for (QDate d(2026, 2, 1); d < QDate(2026, 2, 15); d = d.addDays(1)) {
            const QString pw = MiscCommon::getDailyPassword(d);
            QCOMPARE(pw.size(), 8);
            for (QChar c : pw)
                QVERIFY2(alphabet.contains(char(c.unicode())), qPrintable(pw));
            QCOMPARE(MiscCommon::getDailyPassword(d), pw);
            seen.insert(pw);
        }
        QCOMPARE(seen.size(), 14);
    }

    // ---------------------------------------------------------------- checksums

    void checksumOfOneFile()
    {
        const QString dir = TestEnvironment::instance().makeDir(QStringLiteral("sum1"));
        QVERIFY(writeFile(dir + QStringLiteral("/f"), "hello"));
        QCOMPARE(MiscCommon::getChecksumForFile(dir + QStringLiteral("/f"), false),
                 QCryptographicHash::hash("hello", QCryptographicHash::Md5));
        // The default salt, fed after the bytes.
        QCOMPARE(MiscCommon::getChecksumForFile(dir + QStringLiteral("/f"), true).toHex(),
                 QByteArray("cee457970023b215eb85a31505f6acb4"));
        QVERIFY(MiscCommon::getChecksumForFile(dir + QStringLiteral("/missing"), false).isEmpty());

        // A salt set for the installation replaces the default.
        QVERIFY(writeFile(commonIni(), "[Security]\nchecksumSalt=abc\n"));
        const ChildResult r = runChildFunction(QStringLiteral("saltedChecksum"), QProcessEnvironment::systemEnvironment(),
                                               30000, {dir + QStringLiteral("/f")});
        QVERIFY(r.exitedWith(0));
        QCOMPARE(r.out, md5Hex("helloabc"));
    }

    void checksumFileOfATree()
    {
        const QString dir = TestEnvironment::instance().makeDir(QStringLiteral("tree"));
        QVERIFY(writeFile(dir + QStringLiteral("/a.txt"), "A"));
        QVERIFY(writeFile(dir + QStringLiteral("/b.bin"), "B"));
        QVERIFY(writeFile(dir + QStringLiteral("/B.bin"), "upper"));
        QVERIFY(writeFile(dir + QStringLiteral("/X.JSON"), "json in capitals"));
        QVERIFY(writeFile(dir + QStringLiteral("/sub/c.bin"), "C"));
        QVERIFY(writeFile(dir + QStringLiteral("/a-b"), "hyphen"));
        QVERIFY(writeFile(dir + QStringLiteral("/a/b"), "slash"));
        QVERIFY(writeFile(dir + QStringLiteral("/.hidden/d.bin"), "D"));
        QVERIFY(writeFile(dir + QStringLiteral("/.dotfile"), "E"));
        QVERIFY(QFile::link(dir + QStringLiteral("/b.bin"), dir + QStringLiteral("/link-to-file")));
        QVERIFY(QFile::link(dir + QStringLiteral("/sub"), dir + QStringLiteral("/link-to-dir")));

        const QByteArray expectedSkipping = md5Hex("upper") + " B.bin\n" + md5Hex("json in capitals") + " X.JSON\n"
            + md5Hex("hyphen") + " a-b\n" + md5Hex("slash") + " a/b\n" + md5Hex("B") + " b.bin\n" + md5Hex("C")
            + " sub/c.bin\n";
        QVERIFY(MiscCommon::writeChecksumFileForDirectory(QDir(dir), QStringLiteral("sums.md5"), false, true));
        QCOMPARE(readFile(dir + QStringLiteral("/sums.md5")), expectedSkipping);

        // Rewritten with skipDataTypes true: the old checksum file is never listed.
        QVERIFY(MiscCommon::writeChecksumFileForDirectory(QDir(dir), QStringLiteral("sums.md5"), false, true));
        QCOMPARE(readFile(dir + QStringLiteral("/sums.md5")), expectedSkipping);

        // Without skipping, a.txt comes in, and so does the old checksum file
        // with the checksum of its old content (the map is made first).
        QVERIFY(MiscCommon::writeChecksumFileForDirectory(QDir(dir), QStringLiteral("sums.md5"), false, false));
        const QByteArray all = readFile(dir + QStringLiteral("/sums.md5"));
        QVERIFY(all.contains(md5Hex("A") + " a.txt\n"));
        QVERIFY(all.contains(md5Hex(expectedSkipping) + " sums.md5\n"));
        QVERIFY(!all.contains("hidden"));
        QVERIFY(!all.contains("dotfile"));
        QVERIFY(!all.contains("link-to"));
        // Nothing else is left beside it (no temporary file).
        QCOMPARE(QDir(dir).entryList({QStringLiteral("sums.md5*")}, QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("sums.md5")});
    }

    void checksumFileFailures()
    {
        const QString dir = TestEnvironment::instance().makeDir(QStringLiteral("tree-empty"));
        // An empty tree gives an empty file.
        QVERIFY(MiscCommon::writeChecksumFileForDirectory(QDir(dir), QStringLiteral("x.md5"), true, true));
        QVERIFY(QFile::exists(dir + QStringLiteral("/x.md5")));
        QCOMPARE(readFile(dir + QStringLiteral("/x.md5")), QByteArray());
        // A checksum file that cannot be written: false, and no file.
        QTest::ignoreMessage(QtCriticalMsg, "Could not write checksum file");
        QVERIFY(!MiscCommon::writeChecksumFileForDirectory(QDir(dir), QStringLiteral("no/such/dir/x.md5"), true, true));
        // A folder that cannot be written keeps its old checksum file whole.
        const QString ro = TestEnvironment::instance().makeDir(QStringLiteral("tree-ro"));
        QVERIFY(writeFile(ro + QStringLiteral("/data.bin"), "new data"));
        QVERIFY(writeFile(ro + QStringLiteral("/old.md5"), "old complete content\n"));
        QVERIFY(bindMount(ro, ro));
        QCOMPARE(::mount(nullptr, QFile::encodeName(ro).constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr), 0);
        QTest::ignoreMessage(QtCriticalMsg, "Could not write checksum file");
        QVERIFY(!MiscCommon::writeChecksumFileForDirectory(QDir(ro), QStringLiteral("old.md5"), false, true));
        QCOMPARE(readFile(ro + QStringLiteral("/old.md5")), QByteArray("old complete content\n"));
        QVERIFY(unmount(ro));
        // A full disk: the new lines fit nowhere, and the old file stays whole
        // (not replaced by the short new one).
        const QString full = TestEnvironment::instance().makeDir(QStringLiteral("tree-full"));
        QCOMPARE(::mount("tmpfs", QFile::encodeName(full).constData(), "tmpfs", 0, "size=16k"), 0);
        QVERIFY(writeFile(full + QStringLiteral("/old.md5"), "old complete content\n"));
        for (int i = 0; i < 100; ++i) // names enough for lines longer than one page
            QVERIFY(writeFile(full + QStringLiteral("/d/file-with-a-long-name-%1.bin").arg(i), QByteArray()));
        {
            QFile filler(full + QStringLiteral("/filler.txt"));
            QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
            const QByteArray page(4096, 'f');
            while (filler.write(page) == page.size()) {
            }
        }
        QTest::ignoreMessage(QtCriticalMsg, "Unexpected amount of bytes written when writing checksum file");
        QVERIFY(!MiscCommon::writeChecksumFileForDirectory(QDir(full), QStringLiteral("old.md5"), false, true));
        QCOMPARE(readFile(full + QStringLiteral("/old.md5")), QByteArray("old complete content\n"));
        QCOMPARE(QDir(full).entryList(QDir::Files | QDir::Hidden),
                 (QStringList{QStringLiteral("filler.txt"), QStringLiteral("old.md5")}));
        QVERIFY(unmount(full));
        // The name of a folder that cannot be replaced by the file.
        QVERIFY(QDir().mkpath(dir + QStringLiteral("/taken.md5/inside")));
        QTest::ignoreMessage(QtCriticalMsg, "Could not delete existing checksum file");
        QVERIFY(!MiscCommon::writeChecksumFileForDirectory(QDir(dir), QStringLiteral("taken.md5"), false, true));
        QVERIFY(QFileInfo(dir + QStringLiteral("/taken.md5/inside")).isDir());
        // A directory that does not exist yields an empty map.
        QVERIFY(MiscCommon::getChecksumsForDirectory(dir + QStringLiteral("/missing"), false, false).isEmpty());
    }

    void checksumFileWithAnUnreadableFile()
    {
        // Root reads every file: the box user is the one that meets an unreadable one.
        const QString dir = TestEnvironment::instance().makeDir(QStringLiteral("sum-unreadable"));
        QVERIFY(writeFile(dir + QStringLiteral("/open.bin"), "O"));
        QVERIFY(writeFile(dir + QStringLiteral("/secret.bin"), "S"));
        QCOMPARE(::chmod(QFile::encodeName(dir).constData(), 0755), 0);
        QCOMPARE(::chmod(QFile::encodeName(dir + QStringLiteral("/open.bin")).constData(), 0644), 0);
        QCOMPARE(::chmod(QFile::encodeName(dir + QStringLiteral("/secret.bin")).constData(), 0), 0);
        const QString out = TestEnvironment::instance().makeDir(QStringLiteral("sum-out"));
        QCOMPARE(::chmod(QFile::encodeName(out).constData(), 0777), 0);
        // An absolute file name is used as it is, outside the directory.
        const ChildResult r = runChildFunction(QStringLiteral("writeChecksumFileAsBoxUser"),
                                               QProcessEnvironment::systemEnvironment(), 30000,
                                               {dir, out + QStringLiteral("/sums.md5")});
        QVERIFY2(r.exitedWith(0), r.err.constData());
        // The file that could not be opened has a line without digits.
        QCOMPARE(readFile(out + QStringLiteral("/sums.md5")), md5Hex("O") + " open.bin\n secret.bin\n");
        QVERIFY(!QFile::exists(dir + QStringLiteral("/sums.md5")));
    }

    // ---------------------------------------------------------------- directories

    void checkOrCreateDirAsRoot()
    {
        const QString base = TestEnvironment::instance().makeDir(QStringLiteral("dirs-root"));

        // A new nested path for the box user: every level made, the last given away.
        const QString nested = base + QStringLiteral("/a/b/c");
        QVERIFY(checkDir(nested, true, false).exitedWith(0));
        QVERIFY(QFileInfo(nested).isDir());
        QCOMPARE(ownerOf(nested), (Owner{1000, 1000}));

        // A new directory meant for root.
        const QString forRoot = base + QStringLiteral("/root-only");
        QVERIFY(checkDir(forRoot, false, false).exitedWith(0));
        QCOMPARE(ownerOf(forRoot), (Owner{0, 0}));

        // An existing directory with forUser false: nothing happens, whoever owns it.
        QVERIFY(checkDir(nested, false, false).exitedWith(0));
        QCOMPARE(ownerOf(nested), (Owner{1000, 1000}));

        // A root-owned directory for the box user is given to it.
        QVERIFY(checkDir(forRoot, true, false).exitedWith(0));
        QCOMPARE(ownerOf(forRoot), (Owner{1000, 1000}));

        // A regular file in the way ends the process.
        QVERIFY(writeFile(base + QStringLiteral("/file"), "x"));
        for (bool forUser : {true, false}) {
            const ChildResult r = checkDir(base + QStringLiteral("/file"), forUser, false);
            QVERIFY(r.exitedWith(1));
            QVERIFY(r.err.contains("Cannot create directory '" + (base + QStringLiteral("/file")).toUtf8()
                                   + "'. There is a file with this name."));
        }
    }

    void checkOrCreateDirAsBoxUser()
    {
        const QString base = TestEnvironment::instance().makeDir(QStringLiteral("dirs-user"));
        QCOMPARE(::chmod(QFile::encodeName(base).constData(), 0755), 0);

        // Root-owned but writable for everyone: returns without change.
        const QString open = base + QStringLiteral("/open");
        QVERIFY(QDir().mkpath(open));
        QCOMPARE(::chmod(QFile::encodeName(open).constData(), 0777), 0);
        QVERIFY(checkDir(open, true, true).exitedWith(0));
        QCOMPARE(ownerOf(open), (Owner{0, 0}));

        // Root-owned and closed: the warning, the standard-output text and status 1.
        const QString closed = base + QStringLiteral("/closed");
        QVERIFY(QDir().mkpath(closed));
        const ChildResult r = checkDir(closed, true, true);
        QVERIFY(r.exitedWith(1));
        QVERIFY(r.out.contains("Cannot make directory '" + closed.toUtf8()
                               + "' writable. Exiting and hoping for elevated tool to do that."));

        // Cannot even be made.
        const ChildResult made = checkDir(closed + QStringLiteral("/sub"), true, true);
        QVERIFY(made.exitedWith(1));
        // Built on a debug stream: its parts stand one blank apart.
        QVERIFY2(made.err.contains("Cannot create directory ' " + (closed + QStringLiteral("/sub")).toUtf8()
                                   + " '. Exiting and hoping for elevated tool to do that."),
                 made.err.constData());
        QVERIFY(!QFileInfo::exists(closed + QStringLiteral("/sub")));
    }

    void standardDirectories()
    {
        const ChildResult r = runChildFunction(QStringLiteral("createStandardDirectories"));
        QVERIFY2(r.exitedWith(0), r.err.constData());
        const std::string paths[] = {PathBuilder::getDataRoot(), PathBuilder::getCacheRoot(),
                                     PathBuilder::getMediaDirectory(), PathBuilder::getKPWMediaDirectory(),
                                     PathBuilder::getLogDirectory("zvPlayerKestrand"),
                                     PathBuilder::getPresetsRoot(), PathBuilder::getScreenControllerPresetsPath(),
                                     PathBuilder::getAddonConfigRoot(), PathBuilder::getQmlAddonRoot()};
        for (const std::string &p : paths) {
            const QString path = fromStd(p);
            QVERIFY2(QFileInfo(path).isDir(), qPrintable(path));
            QCOMPARE(ownerOf(path), (Owner{1000, 1000}));
        }
    }

    void standardDirectoriesEveryRow()
    {
        QStringList paths;
        const QProcessEnvironment env = freshRoots(QStringLiteral("std-all"), &paths);
        QCOMPARE(paths.size(), 21);
        for (const QString &path : paths)
            QVERIFY2(path.startsWith(TestEnvironment::instance().tempDir()), qPrintable(path));
        const ChildResult r = runChildFunction(QStringLiteral("createStandardDirectories"), env);
        QVERIFY2(r.exitedWith(0), r.err.constData());
        for (const QString &path : paths) {
            QVERIFY2(QFileInfo(path).isDir(), qPrintable(path));
            QCOMPARE(ownerOf(path), (Owner{1000, 1000}));
        }
        // A second run finds everything in place and changes nothing.
        QVERIFY(runChildFunction(QStringLiteral("createStandardDirectories"), env).exitedWith(0));
    }

    void standardDirectoriesStopAtTheFirstFailure()
    {
        QStringList paths;
        const QProcessEnvironment env = freshRoots(QStringLiteral("std-stop"), &paths);
        QCOMPARE(paths.size(), 21);
        // A file where the database folder (row 11) belongs.
        const QString blocked = QDir::cleanPath(paths.at(10));
        QVERIFY(writeFile(blocked, "not a folder"));
        const ChildResult r = runChildFunction(QStringLiteral("createStandardDirectories"), env);
        QVERIFY(r.exitedWith(1));
        QVERIFY2(r.err.contains(blocked.toUtf8()), r.err.constData());
        // The rows before it were made in order; none after it was reached.
        for (int i = 0; i < 10; ++i) {
            QVERIFY2(QFileInfo(paths.at(i)).isDir(), qPrintable(paths.at(i)));
            QCOMPARE(ownerOf(paths.at(i)), (Owner{1000, 1000}));
        }
        QVERIFY(QFileInfo(blocked).isFile());
        for (int i = 11; i < 21; ++i)
            QVERIFY2(!QFileInfo::exists(paths.at(i)), qPrintable(paths.at(i)));
    }

    void settingsPaths()
    {
        MiscCommon::setQSettingsPaths();
        QSettings user(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("zvprobe"));
        QCOMPARE(QDir::cleanPath(QFileInfo(user.fileName()).absolutePath()),
                 QDir::cleanPath(fromStd(PathBuilder::getIniRoot())));
        QSettings system(QSettings::IniFormat, QSettings::SystemScope, QStringLiteral("zvprobe"));
        QCOMPARE(QDir::cleanPath(QFileInfo(system.fileName()).absolutePath()),
                 QDir::cleanPath(fromStd(PathBuilder::getPresetsRoot())));
    }

    // ---------------------------------------------------------------- copies

    void copyTree()
    {
        const QString x = TestEnvironment::instance().makeDir(QStringLiteral("copy-src"));
        QVERIFY(writeFile(x + QStringLiteral("/y/z"), "zz"));
        QVERIFY(writeFile(x + QStringLiteral("/.hidden"), "h"));
        QVERIFY(writeFile(x + QStringLiteral("/target/inside"), "in"));
        QVERIFY(QFile::link(x + QStringLiteral("/y/z"), x + QStringLiteral("/a")));
        QVERIFY(QFile::link(x + QStringLiteral("/nowhere"), x + QStringLiteral("/dangling")));
        QVERIFY(QFile::link(x + QStringLiteral("/target"), x + QStringLiteral("/dirlink")));

        const QString out = TestEnvironment::instance().makeDir(QStringLiteral("copy-dst"));
        const QString dst = out + QStringLiteral("/copy");
        QVERIFY(MiscCommon::copyRecursively(x, dst, false));
        QCOMPARE(readFile(dst + QStringLiteral("/y/z")), QByteArray("zz"));
        QCOMPARE(readFile(dst + QStringLiteral("/.hidden")), QByteArray("h"));
        // A link to a file becomes a link with the relative target.
        QVERIFY(QFileInfo(dst + QStringLiteral("/a")).isSymLink());
        char buf[256] = {};
        QVERIFY(::readlink(QFile::encodeName(dst + QStringLiteral("/a")).constData(), buf, sizeof buf - 1) > 0);
        QCOMPARE(QByteArray(buf), QByteArray("y/z"));
        QCOMPARE(readFile(dst + QStringLiteral("/a")), QByteArray("zz"));
        // A dangling link is recreated too.
        QVERIFY(QFileInfo(dst + QStringLiteral("/dangling")).isSymLink());
        // A link to a directory becomes a real directory with the contents.
        QVERIFY(!QFileInfo(dst + QStringLiteral("/dirlink")).isSymLink());
        QCOMPARE(readFile(dst + QStringLiteral("/dirlink/inside")), QByteArray("in"));

        // Copying again without overwrite fails at the first existing file.
        QVERIFY(!MiscCommon::copyRecursively(x + QStringLiteral("/y/z"), dst + QStringLiteral("/y/z"), false));
        QVERIFY(writeFile(x + QStringLiteral("/y/z"), "new"));
        QVERIFY(!MiscCommon::copyRecursively(x + QStringLiteral("/y/z"), dst + QStringLiteral("/y/z"), false));
        QCOMPARE(readFile(dst + QStringLiteral("/y/z")), QByteArray("zz"));
        QVERIFY(MiscCommon::copyRecursively(x + QStringLiteral("/y/z"), dst + QStringLiteral("/y/z"), true));
        QCOMPARE(readFile(dst + QStringLiteral("/y/z")), QByteArray("new"));
        QVERIFY(MiscCommon::copyRecursively(x, dst, true));

        // A destination whose parent is missing: false, nothing made.
        QVERIFY(!MiscCommon::copyRecursively(x, out + QStringLiteral("/missing/copy"), false));
        QVERIFY(!QFileInfo::exists(out + QStringLiteral("/missing")));
    }

    void cleanDirectory()
    {
        const QString d = TestEnvironment::instance().makeDir(QStringLiteral("clean"));
        const QString other = TestEnvironment::instance().makeDir(QStringLiteral("clean-other"));
        QVERIFY(writeFile(d + QStringLiteral("/f"), "f"));
        QVERIFY(writeFile(d + QStringLiteral("/.hiddenfile"), "h"));
        QVERIFY(writeFile(d + QStringLiteral("/sub/deep/x"), "x"));
        QVERIFY(writeFile(d + QStringLiteral("/.hiddendir/y"), "y"));
        QVERIFY(writeFile(other + QStringLiteral("/kept"), "k"));
        QVERIFY(QFile::link(other + QStringLiteral("/kept"), d + QStringLiteral("/filelink")));
        QVERIFY(QFile::link(other, d + QStringLiteral("/dirlink")));
        QVERIFY(QFile::link(d + QStringLiteral("/nothing"), d + QStringLiteral("/dangling")));

        QDir dir(d);
        QVERIFY(MiscCommon::cleanDir(dir));
        QStringList left = QDir(d).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        left.sort();
        QCOMPARE(left, (QStringList{QStringLiteral(".hiddendir"), QStringLiteral("dirlink")}));
        // Links were removed themselves, never their targets.
        QCOMPARE(readFile(other + QStringLiteral("/kept")), QByteArray("k"));
    }

    void cleanDirectoryStopsAtTheFirstFailure()
    {
        // A file mounted over an entry cannot be removed (busy): false, and the
        // subdirectories, which come after the files, are not touched.
        const QString d = TestEnvironment::instance().makeDir(QStringLiteral("clean-busy"));
        QVERIFY(writeFile(d + QStringLiteral("/busy"), "b"));
        QVERIFY(writeFile(d + QStringLiteral("/sub/x"), "x"));
        const QString over = TestEnvironment::instance().tempDir() + QStringLiteral("/clean-busy-over");
        QVERIFY(writeFile(over, "mounted"));
        QVERIFY(bindMount(over, d + QStringLiteral("/busy")));
        QDir dir(d);
        QVERIFY(!MiscCommon::cleanDir(dir));
        QCOMPARE(readFile(d + QStringLiteral("/busy")), QByteArray("mounted"));
        QCOMPARE(readFile(d + QStringLiteral("/sub/x")), QByteArray("x"));
        QVERIFY(unmount(d + QStringLiteral("/busy")));
        // Once nothing holds it, the same directory is emptied.
        QVERIFY(MiscCommon::cleanDir(dir));
        QVERIFY(QDir(d).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).isEmpty());
    }

    // ---------------------------------------------------------------- tool queries

    void versionOfATool()
    {
        QCOMPARE(MiscCommon::getVersion(QStringLiteral("zvPlayer")), QString());
        auto *details = new FakeToolObject;
        details->versionText = QStringLiteral("11.5.3");
        {
            FakeTool player(QStringLiteral("com.zorvane.tools.zvPlayer"), details, nullptr);
            QVERIFY(player.ok());
            QCOMPARE(MiscCommon::getVersion(QStringLiteral("zvPlayer")), QStringLiteral("11.5.3"));
        }
        delete details;
    }

    void secureSpotMode()
    {
        // Two screens, as xrandr reports them.
        StubProgram::install(QStringLiteral("xrandr"),
                             QStringLiteral("printf 'Screen 0: minimum 8 x 8\\nHDMI-1 connected 1920x1080+0+0\\n"
                                            "HDMI-2 connected 1920x1080+1920+0\\nDP-1 disconnected\\n'"));
        int askedFirst = 0, askedSecond = 0;
        auto *first = new FakePlayerDetails;
        first->secure = false;
        first->asked = &askedFirst;
        auto *second = new FakePlayerDetails;
        second->secure = true;
        second->asked = &askedSecond;
        {
            FakeTool p1(QStringLiteral("com.zorvane.tools.zvPlayer"), nullptr, first);
            FakeTool p2(QStringLiteral("com.zorvane.tools.zvPlayer2"), nullptr, second);
            QVERIFY(p1.ok() && p2.ok());
            QVERIFY(MiscCommon::isPlayerInSecureSpotMode());
            QCOMPARE(askedFirst, 1);
            QCOMPARE(askedSecond, 1);

            // No screen counted: false, and no player is asked.
            StubProgram::install(QStringLiteral("xrandr"), QStringLiteral("printf 'Screen 0:\\n'"));
            QVERIFY(!MiscCommon::isPlayerInSecureSpotMode());
            QCOMPARE(askedFirst, 1);
            QCOMPARE(askedSecond, 1);
        }
        delete first;
        delete second;
        // Players not on the bus are skipped.
        QVERIFY(!MiscCommon::isPlayerInSecureSpotMode());
    }

    void secureSpotModeAsksEveryPlayer_data()
    {
        // Per player of the two screens: -1 not on the bus, 0 answers false, 1 answers true.
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("second");
        QTest::addColumn<bool>("secure");
        QTest::newRow("only the second player, secure") << -1 << 1 << true;
        QTest::newRow("first secure, the second is still asked") << 1 << 0 << true;
        QTest::newRow("both secure") << 1 << 1 << true;
        QTest::newRow("neither secure") << 0 << 0 << false;
        QTest::newRow("only the first player, not secure") << 0 << -1 << false;
        QTest::newRow("no player") << -1 << -1 << false;
    }

    void secureSpotModeAsksEveryPlayer()
    {
        QFETCH(int, first);
        QFETCH(int, second);
        QFETCH(bool, secure);
        StubProgram::install(QStringLiteral("xrandr"),
                             QStringLiteral("printf 'Screen 0: minimum 8 x 8\\nHDMI-1 connected 1920x1080+0+0\\n"
                                            "HDMI-2 connected 1920x1080+1920+0\\n'"));
        int asked[2] = {0, 0};
        const int answers[2] = {first, second};
        // The players outlive the tools that serve them (destroyed in reverse order).
        std::unique_ptr<FakePlayerDetails> players[2];
        std::unique_ptr<FakeTool> tools[2];
        for (int i = 0; i < 2; ++i) {
            if (answers[i] < 0)
                continue;
            players[i].reset(new FakePlayerDetails);
            players[i]->secure = answers[i] == 1;
            players[i]->asked = &asked[i];
            tools[i].reset(new FakeTool(i == 0 ? QStringLiteral("com.zorvane.tools.zvPlayer")
                                               : QStringLiteral("com.zorvane.tools.zvPlayer2"),
                                        nullptr, players[i].get()));
            QVERIFY(tools[i]->ok());
        }
        QCOMPARE(MiscCommon::isPlayerInSecureSpotMode(), secure);
        for (int i = 0; i < 2; ++i)
            QCOMPARE(asked[i], answers[i] < 0 ? 0 : 1);
    }

    void screenshot()
    {
        const QString path = fromStd(PathBuilder::getCacheRoot()) + QStringLiteral("screenshot.png");
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));

        // Through the screen controller on the bus.
        auto *controller = new FakeScreenController;
        controller->image = "\x89PNG new from the controller";
        {
            FakeTool tool(QStringLiteral("com.zorvane.tools.zvScreenController"), nullptr, controller);
            QVERIFY(tool.ok());
            QVERIFY(writeFile(path, "old screenshot"));
            QCOMPARE(MiscCommon::getScreenContent(), QByteArray("\x89PNG new from the controller"));
            QCOMPARE(controller->requests, QStringList{path});
        }
        delete controller;

        // Through the screen-utils program started by the launcher.
        const QString launcher = fromStd(PathBuilder::pathToToolVersion("zvLauncher", "current"));
        const QString launcherDir = QFileInfo(launcher).absolutePath();
        // "$6" is the quoted "-f PATH" argument.
        StubProgram::installAt(launcherDir, QStringLiteral("zvLauncher"),
                               QStringLiteral("a=\"$6\"; a=\"${a#\\\"-f }\"; a=\"${a%\\\"}\"; printf 'PNG by utils' > \"$a\""));
        QVERIFY(writeFile(path, "old screenshot"));
        QCOMPARE(MiscCommon::getScreenContent(), QByteArray("PNG by utils"));
        QCOMPARE(StubProgram::calls(QStringLiteral("zvLauncher")).last(),
                 (QStringList{QStringLiteral("-t"), QStringLiteral("zvScreenUtils"), QStringLiteral("-u"),
                              QStringLiteral("1000"), QStringLiteral("-a"), QLatin1Char('"') + QStringLiteral("-f ") + path + QLatin1Char('"')}));

        // Neither way writes a new one: the old file never passes for the new.
        StubProgram::installAt(launcherDir, QStringLiteral("zvLauncher"), QStringLiteral("exit 1"));
        QVERIFY(writeFile(path, "old screenshot"));
        QTest::ignoreMessage(QtCriticalMsg, "Error opening the screenshot file. Exists: 0 isOpen: 0");
        QCOMPARE(MiscCommon::getScreenContent(), QByteArray());
    }

    void screenshotThatCannotBeRemoved()
    {
        // A screenshot file mounted on its own cannot be removed before the new
        // one is asked for, but can be written: only a file written after the
        // request counts as the new screenshot.
        const QString path = fromStd(PathBuilder::getCacheRoot()) + QStringLiteral("screenshot.png");
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        const QString held = TestEnvironment::instance().tempDir() + QStringLiteral("/held-screenshot.png");
        QVERIFY(writeFile(held, "old screenshot"));
        QVERIFY(writeFile(path, "placeholder"));
        QVERIFY(bindMount(held, path));
        const QDateTime hourAgo = QDateTime::currentDateTime().addSecs(-3600);
        auto makeOld = [&]() {
            QFile f(path);
            return writeFile(path, "old screenshot") && f.open(QIODevice::ReadWrite)
                && f.setFileTime(hourAgo, QFileDevice::FileModificationTime);
        };

        // Nothing writes a new one: the old content is not passed off as new.
        const QString launcherDir = QFileInfo(fromStd(PathBuilder::pathToToolVersion("zvLauncher", "current"))).absolutePath();
        StubProgram::installAt(launcherDir, QStringLiteral("zvLauncher"), QStringLiteral("exit 1"));
        QVERIFY(makeOld());
        QTest::ignoreMessage(QtCriticalMsg, "Error opening the screenshot file. Exists: 1 isOpen: 0");
        QCOMPARE(MiscCommon::getScreenContent(), QByteArray());
        QVERIFY(QFile::exists(path));

        // The screen controller writes over it: that is the new screenshot.
        auto *controller = new FakeScreenController;
        controller->image = "\x89PNG written over the held file";
        {
            FakeTool tool(QStringLiteral("com.zorvane.tools.zvScreenController"), nullptr, controller);
            QVERIFY(tool.ok());
            QVERIFY(makeOld());
            QCOMPARE(MiscCommon::getScreenContent(), QByteArray("\x89PNG written over the held file"));
        }
        delete controller;
        QVERIFY(unmount(path));
    }

    void rebootDelay_data()
    {
        QTest::addColumn<QString>("delayText");
        QTest::addColumn<bool>("reboots");
        const QString format = QStringLiteral("dd.MM.yyyy HH:mm:ss");
        QTest::newRow("no file") << QString() << true;
        QTest::newRow("future") << QDateTime::currentDateTime().addSecs(3600).toString(format) + QStringLiteral(" by zvX")
                                << false;
        QTest::newRow("past") << QDateTime::currentDateTime().addSecs(-3600).toString(format) << true;
        QTest::newRow("not a date") << QStringLiteral("tomorrow, maybe") << true;
    }

    void rebootDelay()
    {
        QFETCH(QString, delayText);
        QFETCH(bool, reboots);
        // Stand-in over the reboot program in case the bus way fails.
        const QString sbin = overlayDir(QStringLiteral("/usr/sbin"));
        QVERIFY(!sbin.isEmpty());
        StubProgram::installAt(sbin, QStringLiteral("reboot"));
        QVERIFY(readFile(QStringLiteral("/sbin/reboot")).contains("stand-in written by the tests"));
        BackgroundProcess logind;
        QVERIFY(startDBusMock(logind, QStringLiteral("logind"), QStringLiteral("org.freedesktop.login1")));

        const QString file = fromStd(PathBuilder::getLifelineRebootDelayFile());
        QFile::remove(file);
        if (!delayText.isNull())
            QVERIFY(writeFile(file, delayText.toUtf8()));
        if (reboots)
            QTest::ignoreMessage(QtInfoMsg, "Reboot...");
        MiscCommon::doReboot();
        const int calls = mockMethodCalls(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                                          QStringLiteral("Reboot")).size();
        QCOMPARE(calls, reboots ? 1 : 0);
        QVERIFY(StubProgram::calls(QStringLiteral("reboot")).isEmpty());
        QVERIFY(unmount(QStringLiteral("/usr/sbin")));
    }

    // ---------------------------------------------------------------- proxy

    void proxyFromParams_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<bool>("critical");
        const int http = QNetworkProxy::HttpProxy, deflt = QNetworkProxy::DefaultProxy;
        QTest::newRow("host and port") << "proxy.example:3128" << http << "proxy.example" << 3128 << false;
        QTest::newRow("host only") << "proxy.example" << http << "proxy.example" << 0 << false;
        QTest::newRow("letters as port") << "proxy.example:abc" << deflt << "" << 0 << true;
        QTest::newRow("no host") << ":8080" << deflt << "" << 0 << false;
        QTest::newRow("two colons") << "a:b:c" << http << "a:b:c" << 0 << false;
        QTest::newRow("port 65535") << "p:65535" << http << "p" << 65535 << false;
        QTest::newRow("port 65536 refused") << "p:65536" << deflt << "" << 0 << true;
        QTest::newRow("port 0 refused") << "p:0" << deflt << "" << 0 << true;
        QTest::newRow("negative port refused") << "p:-1" << deflt << "" << 0 << true;
        QTest::newRow("empty") << "" << deflt << "" << 0 << false;
    }

    void proxyFromParams()
    {
        QFETCH(QString, text);
        QFETCH(int, type);
        QFETCH(QString, host);
        QFETCH(int, port);
        QFETCH(bool, critical);
        if (critical)
            QTest::ignoreMessage(QtCriticalMsg, qPrintable(QStringLiteral("Invalid proxy specified ' %1 '").arg(text)));
        const QNetworkProxy p = MiscCommon::createProxyFromParams(text, QStringLiteral("u"), QStringLiteral("pw"));
        QCOMPARE(int(p.type()), type);
        QCOMPARE(p.hostName(), host);
        QCOMPARE(int(p.port()), port);
        if (type == QNetworkProxy::HttpProxy) {
            QCOMPARE(p.user(), QStringLiteral("u"));
            QCOMPARE(p.password(), QStringLiteral("pw"));
        }
    }

    void proxyFromConfiguration()
    {
        QVERIFY(!MiscCommon::setGlobalProxyFromConfig(nullptr, false));
        Config config;
        config.set(QStringLiteral("PROXY"), QStringLiteral("cms.example:8080"));
        config.set(QStringLiteral("PROXY_USER"), QStringLiteral("cmsuser"));
        config.set(QStringLiteral("PROXY_PASS"), QStringLiteral("cmspass"));
        config.set(QStringLiteral("WEBPROXY"), QString());
        config.set(QStringLiteral("WEBPROXY_USER"), QString());
        config.set(QStringLiteral("WEBPROXY_PASS"), QString());
        config.set(QStringLiteral("USE_CMSPROXY_AS_WEBPROXY"), QStringLiteral("true"));

        QVERIFY(MiscCommon::setGlobalProxyFromConfig(&config, true));
        QNetworkProxy app = QNetworkProxy::applicationProxy();
        QCOMPARE(app.type(), QNetworkProxy::HttpProxy);
        QCOMPARE(app.hostName(), QStringLiteral("cms.example"));
        QCOMPARE(int(app.port()), 8080);
        QCOMPARE(app.user(), QStringLiteral("cmsuser"));

        // Web content with its own, empty, proxy: back to the default.
        config.set(QStringLiteral("USE_CMSPROXY_AS_WEBPROXY"), QStringLiteral("false"));
        QVERIFY(MiscCommon::setGlobalProxyFromConfig(&config, true));
        QVERIFY(QNetworkProxy::applicationProxy().type() != QNetworkProxy::HttpProxy);
        QVERIFY(QNetworkProxy::applicationProxy().hostName().isEmpty());

        config.set(QStringLiteral("WEBPROXY"), QStringLiteral("web.example:3128"));
        QVERIFY(MiscCommon::setGlobalProxyFromConfig(&config, true));
        QCOMPARE(QNetworkProxy::applicationProxy().hostName(), QStringLiteral("web.example"));
        // The CMS proxy when webProxy is false, whatever the switch says.
        QVERIFY(MiscCommon::setGlobalProxyFromConfig(&config, false));
        QCOMPARE(QNetworkProxy::applicationProxy().hostName(), QStringLiteral("cms.example"));
        QNetworkProxy::setApplicationProxy(QNetworkProxy());
    }

    // ---------------------------------------------------------------- box figures

    void networkIdentityOfABox()
    {
        if (!QFile::exists(QStringLiteral("/usr/sbin/ip")))
            QSKIP("needs ip (iproute2) to build the interfaces");
        const ChildResult r = runChildFunction(QStringLiteral("networkIdentityInOwnNamespace"));
        QVERIFY2(r.exitedWith(0), (QByteArray::number(r.exitCode) + " " + r.err).constData());
        // No interface but loopback: the zero address. Loopback's address counts
        // once it is up. The first other interface gives its address in upper
        // case, down as it is; another spelling of an address is not the address.
        QCOMPARE(r.out, QByteArray("00:00:00:00:00:00 0\n"
                                   "00:00:00:00:00:00 1\n"
                                   "02:00:5E:0A:BC:DE 0\n"));
    }

    void networkIdentityAndFigures()
    {
        QVERIFY(MiscCommon::isLocalIpAddress(QStringLiteral("127.0.0.1")));
        QVERIFY(!MiscCommon::isLocalIpAddress(QStringLiteral("127.0.0.1 ")));
        QVERIFY(!MiscCommon::isLocalIpAddress(QStringLiteral("203.0.113.77")));
        QVERIFY(MiscCommon::getTotalDiskSizeMb() > 0);
        QVERIFY(MiscCommon::getFreeDiskSizeMb() + MiscCommon::getUsedDiskSizeMb() <= MiscCommon::getTotalDiskSizeMb() + 1);

        const QString file = TestEnvironment::instance().tempDir() + QStringLiteral("/meminfo");
        QVERIFY(writeFile(file, "MemTotal: 4097 kB\nMemAvailable: 2049 kB\nSwapTotal: 1023 kB\nSwapFree: 2048 kB\n"));
        QVERIFY(bindMount(file, QStringLiteral("/proc/meminfo")));
        QCOMPARE(MiscCommon::getTotalRamMb(), quint64(4));
        QCOMPARE(MiscCommon::getFreeRamMb(), quint64(2));
        // Subtracted in kB first: 2048 kB is 2 MB, so free and used add up to 4.
        QCOMPARE(MiscCommon::getUsedRamMb(), quint64(2));
        QCOMPARE(MiscCommon::getTotalVirtualMemoryMb(), quint64(0));
        // More free than total never wraps round.
        QCOMPARE(MiscCommon::getUsedVirtualMemoryMb(), quint64(0));
        QVERIFY(unmount(QStringLiteral("/proc/meminfo")));
    }
};

ZV_TEST_MAIN(TestMiscCommonOps)
#include "tst_misccommon_ops.moc"
