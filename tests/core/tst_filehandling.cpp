// File queries, version links and directory listing, in a temporary tree.
#include "core/filehandling_lin.h"

#include "tests/support/testsupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <sys/mount.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace zvtest;

namespace {

std::string s(const QString &q) { return q.toStdString(); }

} // namespace

class TestFileHandling : public QObject
{
    Q_OBJECT

    QString m_dir;

private slots:
    void init() { m_dir = TestEnvironment::instance().makeDir(QStringLiteral("fh")); }

    void queries()
    {
        const QString file = m_dir + "/f", dir = m_dir + "/d", link = m_dir + "/l";
        QVERIFY(writeFile(file, "x"));
        QVERIFY(QDir().mkpath(dir));
        QVERIFY(QFile::link(dir, link));

        QVERIFY(FileHandling::fileExists(s(file)));
        QVERIFY(FileHandling::fileExists(s(dir)));
        QVERIFY(!FileHandling::fileExists(s(m_dir + "/missing")));
        QVERIFY(FileHandling::directoryExists(s(dir)));
        QVERIFY(FileHandling::directoryExists(s(link)));
        QVERIFY(!FileHandling::directoryExists(s(file)));
        QVERIFY(!FileHandling::directoryExists(s(m_dir + "/missing")));
        QVERIFY(FileHandling::isSymLink(s(link)));
        QVERIFY(!FileHandling::isSymLink(s(dir)));
        QVERIFY(!FileHandling::isSymLink(s(m_dir + "/missing")));

        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
        QVERIFY(!FileHandling::isExecutable(s(file)));
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QVERIFY(FileHandling::isExecutable(s(file)));

        QVERIFY(FileHandling::removeFile(s(file)));
        QVERIFY(!QFileInfo::exists(file));
        QVERIFY(!FileHandling::removeFile(s(file)));
        QVERIFY(!FileHandling::removeFile(s(dir)));
    }

    void symLinkMode_data()
    {
        QTest::addColumn<uint>("mode");
        QTest::addColumn<bool>("isLink");
        QTest::newRow("link 0777") << 0xA1FFu << true;
        QTest::newRow("link no bits") << 0xA000u << true;
        QTest::newRow("link with setuid bits") << 0xAFFFu << true;
        QTest::newRow("directory") << 0x41EDu << false;
        QTest::newRow("regular") << 0x81A4u << false;
        QTest::newRow("socket") << 0xC000u << false;
    }

    void symLinkMode()
    {
        QFETCH(uint, mode);
        QFETCH(bool, isLink);
        QCOMPARE(FileHandling::isSymLink(static_cast<unsigned int>(mode)), isLink);
    }

    void symlinkTarget()
    {
        QVERIFY(QDir().mkpath(m_dir + "/frameworks/5.11.3"));
        QVERIFY(QFile::link(m_dir + "/frameworks/5.11.3/", m_dir + "/frameworks/current"));
        const QString canonical = QFileInfo(m_dir + "/frameworks/5.11.3").canonicalFilePath();
        QCOMPARE(QString::fromStdString(FileHandling::getSymlinkTarget(s(m_dir + "/frameworks/current"))), canonical);
        QCOMPARE(FileHandling::getSymlinkTarget(s(m_dir + "/missing")), std::string());
        QVERIFY(QFile::link(m_dir + "/nowhere", m_dir + "/dangling"));
        QCOMPARE(FileHandling::getSymlinkTarget(s(m_dir + "/dangling")), std::string());
        QCOMPARE(QString::fromStdString(FileHandling::getApplicationFilePath()),
                 QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath());
    }

    void isValidCurrent_data()
    {
        QTest::addColumn<QString>("kind");   // what is at the link path
        QTest::addColumn<QString>("target"); // link target text (for links)
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("version"); // "-" when it must stay untouched
        QTest::newRow("missing") << "none" << "" << 3 << "-";
        QTest::newRow("regular file") << "file" << "" << 2 << "-";
        QTest::newRow("directory") << "dir" << "" << 2 << "-";
        QTest::newRow("dangling absolute") << "link" << "@/frameworks/9.9.9" << 1 << "9.9.9";
        QTest::newRow("absolute") << "link" << "@/frameworks/5.11.3" << 0 << "5.11.3";
        QTest::newRow("absolute trailing slash") << "link" << "@/frameworks/5.11.3/" << 0 << "5.11.3";
        QTest::newRow("relative") << "link" << "5.11.3" << 0 << "5.11.3";
        QTest::newRow("relative trailing slash") << "link" << "5.11.3//" << 0 << "5.11.3";
        QTest::newRow("relative dotted") << "link" << "./5.11.3" << 0 << "5.11.3";
        QTest::newRow("relative dangling") << "link" << "9.9.9" << 1 << "9.9.9";
        QTest::newRow("relative to a file") << "link" << "notadir" << 1 << "notadir";
        QTest::newRow("slashes only") << "link" << "/" << 1 << "-";
    }

    void isValidCurrent()
    {
        QFETCH(QString, kind);
        QFETCH(QString, target);
        QFETCH(int, code);
        QFETCH(QString, version);
        const QString fw = m_dir + "/frameworks";
        QVERIFY(QDir().mkpath(fw + "/5.11.3"));
        QVERIFY(writeFile(fw + "/notadir", "x"));
        const QString link = fw + "/current";
        if (kind == "file")
            QVERIFY(writeFile(link, "x"));
        else if (kind == "dir")
            QVERIFY(QDir().mkpath(link));
        else if (kind == "link")
            QVERIFY(::symlink(QString(target).replace("@", m_dir).toUtf8().constData(), link.toUtf8().constData()) == 0);

        // A relative target counts from the link's folder, not from the
        // working directory, which holds a decoy of the same name.
        const QString decoy = TestEnvironment::instance().makeDir("cwd");
        QVERIFY(QDir().mkpath(decoy + "/9.9.9"));
        const QString oldCwd = QDir::currentPath();
        QVERIFY(QDir::setCurrent(decoy));
        std::string got = "untouched";
        const int result = FileHandling::isValidCurrent(s(link), got, s(fw));
        QDir::setCurrent(oldCwd);
        QCOMPARE(result, code);
        QCOMPARE(QString::fromStdString(got), version == "-" ? QStringLiteral("untouched") : version);
    }

    void setCurrent()
    {
        const QString fw = m_dir + "/frameworks";
        const QString link = fw + "/current";
        QVERIFY(QDir().mkpath(fw + "/5.11.3"));
        QVERIFY(QDir().mkpath(fw + "/5.12.0"));

        std::string v = "5.11.3/";
        QCOMPARE(FileHandling::setCurrent(s(link), v, s(fw)), 0);
        QCOMPARE(v, std::string("5.11.3"));
        QCOMPARE(QFileInfo(link).symLinkTarget(), fw + "/5.11.3");

        // A missing version changes nothing.
        v = "6.0.0";
        QCOMPARE(FileHandling::setCurrent(s(link), v, s(fw)), 1);
        QCOMPARE(QFileInfo(link).symLinkTarget(), fw + "/5.11.3");

        // An existing version replaces the link.
        v = "5.12.0";
        QCOMPARE(FileHandling::setCurrent(s(link), v, s(fw)), 0);
        QCOMPARE(QFile::symLinkTarget(link), fw + "/5.12.0");
        QCOMPARE(FileHandling::getCurrent(s(link)), std::string("5.12.0"));

        // A regular file in the way is replaced too.
        QVERIFY(QFile::remove(link));
        QVERIFY(writeFile(link, "x"));
        v = "5.11.3";
        QCOMPARE(FileHandling::setCurrent(s(link), v, s(fw)), 0);
        QCOMPARE(QFile::symLinkTarget(link), fw + "/5.11.3");

        // A directory at the link path stays; nothing is left behind.
        const QString dirLink = fw + "/asdir";
        QVERIFY(QDir().mkpath(dirLink + "/inside"));
        v = "5.11.3";
        QCOMPARE(FileHandling::setCurrent(s(dirLink), v, s(fw)), 3);
        QVERIFY(QFileInfo(dirLink + "/inside").isDir());
        QCOMPARE(QDir(fw).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System),
                 (QStringList{"5.11.3", "5.12.0", "asdir", "current"}));
    }

    void setCurrentNeverLeavesTheLinkMissing()
    {
        // Another process looking at the link while it is switched must
        // always find it: the new link replaces the old one in one step.
        const QString fw = m_dir + "/frameworks";
        const std::string link = s(fw + "/current");
        QVERIFY(QDir().mkpath(fw + "/a"));
        QVERIFY(QDir().mkpath(fw + "/b"));
        std::string v = "a";
        QCOMPARE(FileHandling::setCurrent(link, v, s(fw)), 0);

        std::atomic<bool> stop{false};
        std::atomic<int> missing{0};
        std::thread watcher([&] {
            struct stat st;
            while (!stop)
                if (::lstat(link.c_str(), &st) != 0)
                    ++missing;
        });
        int failures = 0;
        for (int i = 0; i < 3000; ++i) {
            std::string version = (i % 2) ? "a" : "b";
            if (FileHandling::setCurrent(link, version, s(fw)) != 0)
                ++failures;
        }
        stop = true;
        watcher.join();
        QCOMPARE(failures, 0);
        QCOMPARE(missing.load(), 0);
    }

    void failedSetCurrentKeepsTheOldLink()
    {
        // The disk fills up while an update switches the version: the new
        // link cannot be made, and the installation must still find the
        // version it had. On a full tmpfs a short link target still fits
        // (it lives in the inode) while a long one needs a page of its own,
        // so removing the old link would free nothing the new one can use.
        QVERIFY(inPrivateMountNamespace());
        const QString fw = m_dir + "/fw";
        QVERIFY(QDir().mkpath(fw));
        const QByteArray native = QFile::encodeName(fw);
        QVERIFY(::mount("tmpfs", native.constData(), "tmpfs", 0, "size=64k,mode=0755") == 0);
        const QString shortVersion = QStringLiteral("5.11.3");
        const QString longVersion = QStringLiteral("5.12.0-") + QString(160, QLatin1Char('x'));
        const QString link = fw + "/current";
        bool prepared = QDir().mkpath(fw + "/" + shortVersion) && QDir().mkpath(fw + "/" + longVersion)
            && (fw + "/" + shortVersion).size() < 100;
        std::string v = shortVersion.toStdString();
        const int first = prepared ? FileHandling::setCurrent(s(link), v, s(fw)) : -1;
        // Fill every page that is left.
        QFile fill(fw + "/fill");
        prepared = prepared && fill.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
        const QByteArray page(4096, 'f');
        while (prepared && fill.write(page) == page.size()) {
        }
        fill.close();

        v = longVersion.toStdString();
        const int result = prepared ? FileHandling::setCurrent(s(link), v, s(fw)) : -1;
        std::string kept;
        const int keptCode = FileHandling::isValidCurrent(s(link), kept, s(fw));
        const QStringList entries = QDir(fw).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
        const QString target = QFile::symLinkTarget(link);
        QVERIFY(unmount(fw));

        QVERIFY(prepared);
        QCOMPARE(first, 0);
        QCOMPARE(result, 3);
        QCOMPARE(keptCode, 0);
        QCOMPARE(QString::fromStdString(kept), shortVersion);
        QCOMPARE(target, fw + "/" + shortVersion);
        // Nothing half-made is left beside it.
        QCOMPARE(entries, (QStringList{shortVersion, longVersion, "current", "fill"}));
    }

    void getCurrent()
    {
        const QString fw = m_dir + "/frameworks";
        QVERIFY(QDir().mkpath(fw + "/5.12.0"));
        QVERIFY(writeFile(fw + "/file", "x"));
        QCOMPARE(FileHandling::getCurrent(s(fw + "/file")), std::string());
        QCOMPARE(FileHandling::getCurrent(s(fw + "/missing")), std::string());
        QCOMPARE(FileHandling::getCurrent(s(fw + "/5.12.0")), std::string());
        // current -> middle -> 5.12.0: the last directory of the chain.
        QVERIFY(QFile::link(fw + "/5.12.0", fw + "/middle"));
        QVERIFY(QFile::link(fw + "/middle", fw + "/current"));
        QCOMPARE(FileHandling::getCurrent(s(fw + "/current")), std::string("5.12.0"));
        QVERIFY(QFile::link(fw + "/gone", fw + "/dangling"));
        QCOMPARE(FileHandling::getCurrent(s(fw + "/dangling")), std::string());
        QVERIFY(QFile::link("/", fw + "/root"));
        QCOMPARE(FileHandling::getCurrent(s(fw + "/root")), std::string());
    }

    void directories()
    {
        QVERIFY(QDir().mkpath(m_dir + "/list/a"));
        QVERIFY(QDir().mkpath(m_dir + "/list/b"));
        QVERIFY(writeFile(m_dir + "/list/f", "x"));
        QVERIFY(QFile::link(m_dir + "/list/a", m_dir + "/list/l"));
        std::vector<std::string> names = DirHandling::getDirectoriesFromPath(s(m_dir + "/list"));
        std::sort(names.begin(), names.end());
        QCOMPARE(names, (std::vector<std::string>{"a", "b"}));
        QVERIFY(DirHandling::getDirectoriesFromPath(s(m_dir + "/missing")).empty());
        QVERIFY(DirHandling::getDirectoriesFromPath(s(m_dir + "/list/f")).empty());
    }

    void mkpath()
    {
        const QString deep = m_dir + "/m/one//two/three";
        QVERIFY(DirHandling::mkpath(s(deep)));
        QVERIFY(QFileInfo(deep).isDir());
        QVERIFY(DirHandling::mkpath(s(deep)));       // already there
        QVERIFY(DirHandling::mkpath(s(deep + "/"))); // trailing slash
        // Failures are reported: a file in the way, an empty path.
        QVERIFY(writeFile(m_dir + "/m/file", "x"));
        QVERIFY(!DirHandling::mkpath(s(m_dir + "/m/file")));
        QVERIFY(!DirHandling::mkpath(s(m_dir + "/m/file/below")));
        QVERIFY(!DirHandling::mkpath(std::string()));
        // A relative path is made below the working directory.
        const QString oldCwd = QDir::currentPath();
        QVERIFY(QDir::setCurrent(m_dir));
        const bool made = DirHandling::mkpath("rel/x");
        QDir::setCurrent(oldCwd);
        QVERIFY(made);
        QVERIFY(QFileInfo(m_dir + "/rel/x").isDir());
    }
};

ZV_TEST_MAIN(TestFileHandling)
#include "tst_filehandling.moc"
