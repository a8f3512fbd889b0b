// Who the process is and who owns a file: root checks, giving files to the
// box user or to root without ever following a planted link, and the
// privilege drop.
#include "system/system_linux.h"

#include "tests/core/boxuser.h"
#include "tests/support/testsupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

using namespace zvtest;

namespace {

// "uid:gid" of the entry itself (links not followed).
QString owner(const QString &path)
{
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return QStringLiteral("missing");
    return QStringLiteral("%1:%2").arg(st.st_uid).arg(st.st_gid);
}

bool giveTo(const QString &path, uid_t uid, gid_t gid)
{
    return ::lchown(QFile::encodeName(path).constData(), uid, gid) == 0;
}

} // namespace

ZV_CHILD_FUNCTION(baseDir)
{
    std::printf("%s\n", qPrintable(SystemSpecific::getBinaryBaseDir()));
    return 0;
}

class TestSystemPrivileges : public QObject
{
    Q_OBJECT

    QString m_dir;

private slots:
    void initTestCase()
    {
        if (::getuid() != 0)
            QSKIP("ownership changes need root");
        QVERIFY2(ensureBoxUser(), "the box user 1000 could not be put into the user database");
    }

    void init() { m_dir = TestEnvironment::instance().makeDir(QStringLiteral("own")); }

    void rootCheck()
    {
        QVERIFY(SystemSpecific::hasRootPriviliges());
        // Only the real user id counts.
        const ChildResult r = runInChild([] {
            if (::setresuid(1000, 0, 0) != 0)
                return 2;
            return SystemSpecific::hasRootPriviliges() ? 1 : 0;
        });
        QVERIFY(r.exitedWith(0));
    }

    void chownToUser()
    {
        const QString file = m_dir + "/config.db";
        QVERIFY(writeFile(file, "x"));
        QCOMPARE(owner(file), QStringLiteral("0:0"));
        SystemSpecific::chownToUser(file);
        QCOMPARE(owner(file), QStringLiteral("1000:1000"));
        const QString dir = m_dir + "/made";
        QVERIFY(QDir().mkpath(dir));
        SystemSpecific::chownToUser(dir);
        QCOMPARE(owner(dir), QStringLiteral("1000:1000"));
        SystemSpecific::chownToUser(m_dir + "/missing"); // silently nothing
    }

    void chownToUserNeverFollowsALink_data()
    {
        QTest::addColumn<bool>("directoryTarget");
        QTest::addColumn<QString>("suffix");
        QTest::newRow("file") << false << "";
        QTest::newRow("directory") << true << "";
        // Folder paths are built with a closing slash, which makes the system
        // resolve a link even where it was told not to follow one.
        QTest::newRow("directory, path ending in a slash") << true << "/";
        QTest::newRow("directory, path ending in two slashes") << true << "//";
    }

    void chownToUserNeverFollowsALink()
    {
        QFETCH(bool, directoryTarget);
        QFETCH(QString, suffix);
        // The box user plants a link where the runtime is about to create a
        // file; the root-owned target must stay root's.
        const QString userData = m_dir + "/userdata";
        QVERIFY(QDir().mkpath(userData));
        QVERIFY(giveTo(userData, 1000, 1000));
        const QString secret = m_dir + (directoryTarget ? "/secretdir" : "/shadow");
        if (directoryTarget)
            QVERIFY(QDir().mkpath(secret));
        else
            QVERIFY(writeFile(secret, "root only"));
        const QString planted = userData + "/fallback.ini";
        QVERIFY(QFile::link(secret, planted));

        SystemSpecific::chownToUser(planted + suffix);
        QCOMPARE(owner(secret), QStringLiteral("0:0"));
        QCOMPARE(owner(planted), QStringLiteral("1000:1000"));

        // A dangling link is not followed either.
        QVERIFY(QFile::link(m_dir + "/later", userData + "/dangling"));
        SystemSpecific::chownToUser(userData + "/dangling");
        QCOMPARE(owner(m_dir + "/later"), QStringLiteral("missing"));
    }

    void chownToUserNotRoot()
    {
        const QString file = m_dir + "/rootfile";
        QVERIFY(writeFile(file, "x"));
        // Real user not root (the effective one still could change owners).
        const ChildResult r = runInChild([file] {
            if (::setresuid(1000, 0, 0) != 0)
                return 2;
            SystemSpecific::chownToUser(file);
            return 0;
        });
        QVERIFY(r.exitedWith(0));
        QCOMPARE(owner(file), QStringLiteral("0:0"));
        QCOMPARE(r.err, QByteArray()); // and says nothing about it
    }

    void chownToSystem()
    {
        const QString file = m_dir + "/userfile";
        QVERIFY(writeFile(file, "x"));
        QVERIFY(giveTo(file, 1000, 1000));
        SystemSpecific::chownToSystem(file);
        QCOMPARE(owner(file), QStringLiteral("0:0"));

        // A link is changed itself, its target stays with its owner.
        const QString target = m_dir + "/usertarget";
        QVERIFY(writeFile(target, "x"));
        QVERIFY(giveTo(target, 1000, 1000));
        const QString link = m_dir + "/link";
        QVERIFY(QFile::link(target, link));
        QVERIFY(giveTo(link, 1000, 1000));
        SystemSpecific::chownToSystem(link);
        QCOMPARE(owner(target), QStringLiteral("1000:1000"));
        QCOMPARE(owner(link), QStringLiteral("0:0"));

        // A failure is logged; the process goes on.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Unable to give .*missing.* to root")));
        SystemSpecific::chownToSystem(m_dir + "/missing");
        QCOMPARE(owner(m_dir + "/missing"), QStringLiteral("missing"));

        // Without root nothing changes either.
        const QString other = m_dir + "/other";
        QVERIFY(writeFile(other, "x"));
        QVERIFY(giveTo(other, 1000, 1000));
        const ChildResult r = runInChild([other] {
            if (::setgid(1000) != 0 || ::setuid(1000) != 0)
                return 2;
            SystemSpecific::chownToSystem(other);
            return 0;
        });
        QVERIFY(r.exitedWith(0));
        QCOMPARE(owner(other), QStringLiteral("1000:1000"));
    }

    void isWritableByUser()
    {
        const QString file = m_dir + "/w";
        QVERIFY(writeFile(file, "x"));
        QVERIFY(!SystemSpecific::isWritableByUser(file));
        QVERIFY(!SystemSpecific::isWritableByUser(m_dir));
        QVERIFY(!SystemSpecific::isWritableByUser(m_dir + "/missing"));
    }

    void dropPrivilegesOrDie()
    {
        const ChildResult r = runInChild([] {
            SystemSpecific::dropPrivilegesOrDie();
            std::printf("%u %u\n", ::getuid(), ::geteuid());
            return 0;
        });
        QVERIFY2(r.exitedWith(0), r.err.constData());
        QCOMPARE(r.out, QByteArray("1000 1000\n"));

        // A process that can no longer change its groups ends with status 1,
        // after the bare line on standard error and the critical message.
        const ChildResult failed = runInChild([] {
            if (::setgid(2000) != 0 || ::setuid(2000) != 0)
                return 2;
            qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &context, const QString &message) {
                std::fprintf(stderr, "[%s|%d|%s]\n", context.category, int(type), qPrintable(message));
            });
            SystemSpecific::dropPrivilegesOrDie();
            std::printf("still running\n");
            return 0;
        });
        QVERIFY(failed.exitedWith(1));
        QVERIFY(!failed.out.contains("still running"));
        // (The sanitizer's leak check may add its own lines behind, at the exit.)
        QVERIFY2(failed.err.startsWith("setuid: Unable to drop user privileges: Operation not permitted"
                                       "[systemspecific|2|setuid: Unable to drop user privileges: Operation not permitted]\n"),
                 failed.err.constData());
    }

    void binaryBaseDir()
    {
        const QString real = QFileInfo(QCoreApplication::applicationFilePath()).canonicalPath();
        QCOMPARE(SystemSpecific::getBinaryBaseDir(), real);
        // Started through a link: the folder of the real program.
        const QString link = m_dir + "/linked-test";
        QVERIFY(QFile::link(QCoreApplication::applicationFilePath(), link));
        const ChildResult r = zvtest::runProgram(link, {QStringLiteral("--zv-child"), QStringLiteral("baseDir")});
        QVERIFY2(r.exitedWith(0), r.err.constData());
        QCOMPARE(r.out, (real + "\n").toUtf8());
    }
};

ZV_TEST_MAIN(TestSystemPrivileges)
#include "tst_systemprivileges.moc"
