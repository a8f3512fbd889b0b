// Users, the privilege drop and child processes. A case that changes the
// process's ids runs in a forked child.
#include "core/processhandling_lin.h"

#include "tests/core/boxuser.h"
#include "tests/support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <grp.h>
#include <pwd.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace zvtest;

namespace {

// An id that no user database entry has.
const int unknownUid = 3999999;

// Exit status of a child that runProgram left running; -1 if it ended otherwise.
int reap(int pid)
{
    int status = 0;
    if (::waitpid(pid_t(pid), &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

class TestProcessHandling : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (::getuid() != 0)
            QSKIP("these cases change user ids and need root");
        QVERIFY2(ensureBoxUser(), "the box user 1000 could not be put into the user database");
    }

    void users()
    {
        QCOMPARE(QByteArray(userNameFromId(0)), QByteArray("root"));
        QCOMPARE(groupIdFromId(0), gid_t(0));
        QCOMPARE(groupIdFromId(1000), ::getpwuid(1000)->pw_gid);
        QVERIFY(userNameFromId(unknownUid) == nullptr);
        QCOMPARE(groupIdFromId(unknownUid), gid_t(0));
    }

    void changeUidRequired_data()
    {
        QTest::addColumn<int>("uid");
        QTest::addColumn<bool>("required");
        QTest::newRow("root") << 0 << false;
        QTest::newRow("negative") << -1 << false;
        QTest::newRow("own id") << int(::getuid()) << false;
        QTest::newRow("box user") << 1000 << (::getuid() != 1000);
        QTest::newRow("unknown") << unknownUid << true;
    }

    void changeUidRequired()
    {
        QFETCH(int, uid);
        QFETCH(bool, required);
        QCOMPARE(::changeUidRequired(uid), required);
    }

    void dropPrivileges()
    {
        QVERIFY(ProcessHandling::dropPrivileges(0));
        QVERIFY(ProcessHandling::dropPrivileges(int(::getuid())));
        QVERIFY(ProcessHandling::hasAdminRights());
        QCOMPARE(::getuid(), uid_t(0));

        // To the box user: supplementary groups, group and user all change.
        const ChildResult r = runInChild([] {
            if (!ProcessHandling::dropPrivileges(1000))
                return 1;
            gid_t groups[64];
            const int n = ::getgroups(64, groups);
            bool rootGroup = false;
            for (int i = 0; i < n; ++i)
                rootGroup = rootGroup || groups[i] == 0;
            std::printf("%u %u %u %u %d %d\n", ::getuid(), ::geteuid(), ::getgid(), ::getegid(), rootGroup ? 1 : 0,
                        ProcessHandling::hasAdminRights() ? 1 : 0);
            // Once dropped, the way back is closed.
            std::printf("%d\n", ProcessHandling::dropPrivileges(2000) ? 1 : 0);
            return 0;
        });
        QVERIFY2(r.exitedWith(0), r.err.constData());
        const gid_t gid = ::getpwuid(1000)->pw_gid;
        QCOMPARE(r.out, QStringLiteral("1000 1000 %1 %1 0 0\n0\n").arg(gid).toUtf8());

        // An unknown id changes nothing.
        const ChildResult unknown = runInChild([] {
            const bool ok = ProcessHandling::dropPrivileges(unknownUid);
            std::printf("%d %u %u %d\n", ok ? 1 : 0, ::getuid(), ::getgid(), ::getgroups(0, nullptr));
            return 0;
        });
        QVERIFY(unknown.exitedWith(0));
        QCOMPARE(unknown.out, QStringLiteral("0 0 0 %1\n").arg(::getgroups(0, nullptr)).toUtf8());
    }

    void isRunning()
    {
        QVERIFY(ProcessHandling::isRunning(int(::getpid())));
        QVERIFY(!ProcessHandling::isRunning(0));
        QVERIFY(!ProcessHandling::isRunning(-1));
        // An ended child is reaped and then counts as gone.
        const pid_t child = ::fork();
        if (child == 0)
            ::_exit(0);
        QVERIFY(child > 0);
        QTRY_VERIFY(!ProcessHandling::isRunning(int(child)));
        QCOMPARE(::waitpid(child, nullptr, WNOHANG), -1); // already reaped
    }

    void commandLine()
    {
        const ProcessHandling::RunResult r = ProcessHandling::runProgram("true", {"-l", "/tmp"}, 0);
        QCOMPARE(r.commandLine, std::string(" true -l /tmp"));
        QCOMPARE(r.program, std::string("true"));
        QVERIFY(r.reserved0 && !r.reserved1 && !r.reserved2 && r.reserved3 && r.reservedText.empty());
        QCOMPARE(r.exitCode, 0);
        QVERIFY(r.pid > 0);
        QCOMPARE(reap(r.pid), 0);
    }

    void runWithoutWaiting()
    {
        const QString marker = TestEnvironment::instance().tempDir() + "/nowait.env";
        StubProgram::install("zv-runprog", "echo \"$XDG_RUNTIME_DIR\" > '" + marker + "'; exit 4");
        qputenv("XDG_RUNTIME_DIR", "/somewhere/else");
        const ProcessHandling::RunResult r = ProcessHandling::runProgram("zv-runprog", {"a b", ""}, 0);
        qunsetenv("XDG_RUNTIME_DIR");
        QCOMPARE(r.exitCode, 0);
        QVERIFY(r.pid > 0);
        QCOMPARE(reap(r.pid), 4);
        QCOMPARE(StubProgram::calls("zv-runprog"), (QList<QStringList>{{"a b", ""}}));
        QCOMPARE(readFile(marker), QByteArray("/run/user/1000\n"));
    }

    void runAndWaitKeepsTheCaller()
    {
        // Waiting without a user change runs the program in a child: the
        // caller gets its exit status and goes on.
        StubProgram::install("zv-waitprog", "exit 3");
        const ProcessHandling::RunResult r =
            ProcessHandling::runProgram("zv-waitprog", {"x"}, 0, false, false, true);
        QCOMPARE(r.exitCode, 3);
        QVERIFY(r.pid > 0);
        QVERIFY(r.pid != int(::getpid()));
        QCOMPARE(StubProgram::calls("zv-waitprog"), (QList<QStringList>{{"x"}}));
        // An absolute path is run as it is.
        const ProcessHandling::RunResult abs = ProcessHandling::runProgram("/bin/sh", {"-c", "exit 9"}, 0, false, false, true);
        QCOMPARE(abs.exitCode, 9);
        // A script without an interpreter line runs through the shell, as execvp does.
        const QString bare = TestEnvironment::instance().stubDir() + "/zv-bare-script";
        QVERIFY(writeFile(bare, "exit 6\n"));
        QVERIFY(QFile::setPermissions(bare, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QCOMPARE(ProcessHandling::runProgram("zv-bare-script", {}, 0, false, false, true).exitCode, 6);
        // A program killed by a signal reports -1.
        const ProcessHandling::RunResult sig =
            ProcessHandling::runProgram("/bin/sh", {"-c", "kill -TERM $$"}, 0, false, false, true);
        QCOMPARE(sig.exitCode, -1);
    }

    void missingProgram_data()
    {
        QTest::addColumn<bool>("wait");
        QTest::addColumn<int>("uid");
        QTest::newRow("no wait") << false << 0;
        QTest::newRow("wait") << true << 0;
        QTest::newRow("wait as box user") << true << 1000;
    }

    void missingProgram()
    {
        QFETCH(bool, wait);
        QFETCH(int, uid);
        // The child writes the error in perror's form and ends with 127.
        const ChildResult r = runInChild([wait, uid] {
            // Folders every user may search: the test's own stand-in folder is
            // closed to the box user, whose search would end in "permission denied".
            ::setenv("PATH", "/bin:/usr/bin", 1);
            const ProcessHandling::RunResult res =
                ProcessHandling::runProgram("zv-no-such-program", {}, uid, false, false, wait);
            const int status = wait ? res.exitCode : reap(res.pid);
            std::printf("%d %d %d\n", res.exitCode, res.pid > 0 ? 1 : 0, status);
            return 0;
        });
        QVERIFY(r.exitedWith(0));
        QCOMPARE(r.out, wait ? QByteArray("127 1 127\n") : QByteArray("0 1 127\n"));
        QCOMPARE(r.err, QByteArray("zv-no-such-program: No such file or directory\n"));
    }

    void pathSearch_data()
    {
        // PATH is made of the folders named here, in order: "noexec" holds the
        // program without execute bits, "private" holds it in a folder only
        // root may enter, "public" holds a runnable one that ends with 5.
        QTest::addColumn<QStringList>("path");
        QTest::addColumn<int>("uid");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QByteArray>("err");
        QTest::newRow("unrunnable file passed over") << QStringList{"noexec", "public"} << 0 << 5 << QByteArray();
        QTest::newRow("only an unrunnable file")
            << QStringList{"noexec"} << 0 << 127 << QByteArray("zv-searched: Permission denied\n");
        QTest::newRow("unrunnable file, then nothing")
            << QStringList{"noexec", "empty"} << 0 << 127 << QByteArray("zv-searched: Permission denied\n");
        // The search is made as the user the child has become.
        QTest::newRow("as the box user, a folder it may not enter")
            << QStringList{"private", "public"} << 1000 << 5 << QByteArray();
        QTest::newRow("as root, the same folders") << QStringList{"private", "public"} << 0 << 3 << QByteArray();
    }

    void pathSearch()
    {
        QFETCH(QStringList, path);
        QFETCH(int, uid);
        QFETCH(int, exitCode);
        QFETCH(QByteArray, err);
        // The box user has to reach these folders, so they live in a
        // temporary folder of their own that others may enter.
        QTemporaryDir tmp(QDir::tempPath() + QStringLiteral("/zvtest-path-XXXXXX"));
        QVERIFY(tmp.isValid());
        const QString base = tmp.path();
        QVERIFY(::chmod(QFile::encodeName(base).constData(), 0755) == 0);
        auto program = [&base](const QString &dir, const QByteArray &body, mode_t dirMode, mode_t fileMode) {
            const QString folder = base + "/" + dir;
            QDir().mkpath(folder);
            const QString file = folder + "/zv-searched";
            return writeFile(file, "#!/bin/sh\n" + body + "\n")
                && ::chmod(QFile::encodeName(file).constData(), fileMode) == 0
                && ::chmod(QFile::encodeName(folder).constData(), dirMode) == 0;
        };
        QVERIFY(program("noexec", "exit 1", 0755, 0644));
        QVERIFY(program("private", "exit 3", 0700, 0755));
        QVERIFY(program("public", "exit 5", 0755, 0755));
        QVERIFY(QDir().mkpath(base + "/empty"));
        QStringList folders;
        for (const QString &dir : path)
            folders << base + "/" + dir;
        const QByteArray pathValue = folders.join(':').toUtf8();

        const ChildResult r = runInChild([&pathValue, uid] {
            ::setenv("PATH", pathValue.constData(), 1);
            const ProcessHandling::RunResult res =
                ProcessHandling::runProgram("zv-searched", {}, uid, false, false, true);
            std::printf("%d\n", res.exitCode);
            return 0;
        });
        QVERIFY2(r.exitedWith(0), r.err.constData());
        QCOMPARE(r.out, QByteArray::number(exitCode) + "\n");
        QCOMPARE(r.err, err);
    }

    void runAsAnotherUser()
    {
        const ChildResult r = runInChild([] {
            const ProcessHandling::RunResult res = ProcessHandling::runProgram(
                "/bin/sh",
                {"-c", "test \"$(id -u)\" = 1000 && test \"$(id -g)\" = \"$1\" && test \"$XDG_RUNTIME_DIR\" = "
                       "/run/user/1000 && exit 42; exit 1",
                 "sh", std::to_string(::getpwuid(1000)->pw_gid)},
                1000, false, false, true);
            std::printf("%d %u\n", res.exitCode, ::getuid());
            return 0;
        });
        QVERIFY2(r.exitedWith(0), r.err.constData());
        // The caller itself keeps its ids.
        QCOMPARE(r.out, QByteArray("42 0\n"));

        // A user that cannot be switched to: the child ends with 127 unrun.
        const QString marker = TestEnvironment::instance().tempDir() + "/unknown-user-ran";
        const ProcessHandling::RunResult unknown =
            ProcessHandling::runProgram("/bin/sh", {"-c", "touch '" + marker.toStdString() + "'"}, unknownUid, false,
                                        false, true);
        QCOMPARE(unknown.exitCode, 127);
        QVERIFY(!QFile::exists(marker));

        // Without waiting, the call returns while the child runs as the user.
        const ProcessHandling::RunResult later = ProcessHandling::runProgram(
            "/bin/sh", {"-c", "test \"$(id -u)\" = 1000 && exit 5; exit 1"}, 1000);
        QCOMPARE(later.exitCode, 0);
        QCOMPARE(reap(later.pid), 5);
    }

    void runAsAnotherUserTakesItsGroups()
    {
        // The program runs with the box user's own groups: none of the
        // caller's (root's group 0 above all) may stay with it. The box user
        // gets one extra group, in a mount namespace of the child's own.
        const passwd *box = ::getpwuid(1000);
        QVERIFY(box);
        const QByteArray boxName(box->pw_name);
        const gid_t boxGid = box->pw_gid;
        const QString groupFile = TestEnvironment::instance().tempDir() + "/group.extra";
        QByteArray groups = readFile(QStringLiteral("/etc/group"));
        if (!groups.isEmpty() && !groups.endsWith('\n'))
            groups += '\n';
        QVERIFY(writeFile(groupFile, groups + "zvextra:x:4321:" + boxName + "\n"));
        const ChildResult r = runInChild([&groupFile] {
            if (::unshare(CLONE_NEWNS) != 0
                || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
                || ::mount(QFile::encodeName(groupFile).constData(), "/etc/group", nullptr, MS_BIND, nullptr) != 0)
                return 2;
            const gid_t callerGroups[] = {0, 777};
            if (::setgroups(2, callerGroups) != 0)
                return 3;
            // What the user database gives the box user now, sorted.
            const passwd *pw = ::getpwuid(1000);
            gid_t expected[64];
            int count = 64;
            if (!pw || ::getgrouplist(pw->pw_name, pw->pw_gid, expected, &count) < 0)
                return 4;
            std::sort(expected, expected + count);
            std::printf("%u|%u|", unsigned(pw->pw_uid), unsigned(pw->pw_gid));
            for (int i = 0; i < count; ++i)
                std::printf("%u ", unsigned(expected[i]));
            std::printf("\n");
            std::fflush(stdout);
            const ProcessHandling::RunResult res = ProcessHandling::runProgram(
                "/bin/sh", {"-c", "printf '%s|' \"$(id -u)\" \"$(id -g)\"; id -G | tr ' ' '\\n' | sort -n | tr '\\n' ' '"},
                1000, false, false, true);
            return res.exitCode;
        });
        QVERIFY2(r.exitedWith(0), r.err.constData());
        const QList<QByteArray> lines = r.out.split('\n');
        QCOMPARE(lines.size(), 2);
        // The extra group reached the user database of the child.
        QVERIFY2(lines[0].startsWith(QStringLiteral("1000|%1|").arg(boxGid).toUtf8()) && lines[0].contains(" 4321 "),
                 lines[0].constData());
        // The program's ids and groups, as `id` reports them: exactly the
        // user's, without the caller's 0 and 777.
        QCOMPARE(lines[1], lines[0]);
    }

    void runAsAnotherUserWhileOtherThreadsUseTheUserDatabase()
    {
        // Another thread of the caller is inside the user database (holding
        // its lock) at the moment of the fork: the child must not need that
        // lock, so every run ends instead of hanging.
        const ChildResult r = runInChild(
            [] {
                std::atomic<bool> stop{false};
                std::thread busy([&stop] {
                    while (!stop)
                        (void)::getpwuid(0);
                });
                int wrong = 0;
                for (int i = 0; i < 200; ++i) {
                    if (ProcessHandling::runProgram("/bin/true", {}, 1000, false, false, true).exitCode != 0)
                        ++wrong;
                }
                stop = true;
                busy.join();
                return wrong;
            },
            60000);
        QVERIFY2(!r.timedOut, "a child hung between fork and exec");
        QVERIFY2(r.exitedWith(0), r.err.constData());
    }

    void windowPosition_data()
    {
        QTest::addColumn<QByteArray>("search");
        QTest::addColumn<bool>("activate");
        QTest::addColumn<QList<int>>("geometry");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QStringList>("commands"); // after the search
        QTest::newRow("two windows") << QByteArray("123\n456\n") << true << QList<int>{10, 20, 300, 200} << true
                                     << QStringList{"windowmove 123 10 20", "windowsize 123 300 200", "windowactivate 123",
                                                    "windowmove 456 10 20", "windowsize 456 300 200", "windowactivate 456"};
        QTest::newRow("no move") << QByteArray("7\n") << false << QList<int>{-1, 0, 300, 200} << true
                                 << QStringList{"windowsize 7 300 200"};
        QTest::newRow("no resize") << QByteArray("7\n") << false << QList<int>{0, 0, 0, 200} << true
                                   << QStringList{"windowmove 7 0 0"};
        QTest::newRow("blanks stripped") << QByteArray(" 8 \t\r\n") << true << QList<int>{-1, -1, 0, 0} << true
                                         << QStringList{"windowactivate 8"};
        QTest::newRow("nothing found") << QByteArray() << true << QList<int>{1, 1, 1, 1} << false << QStringList{};
        // Only digits count as a window id: nothing else reaches a command.
        QTest::newRow("hostile output")
            << QByteArray("123; touch /tmp/zv-pwned\n$(reboot)\n--help\n99\n") << true << QList<int>{1, 2, 3, 4} << true
            << QStringList{"windowmove 99 1 2", "windowsize 99 3 4", "windowactivate 99"};
        QTest::newRow("failed move skips the window") << QByteArray("666\n5\n") << true << QList<int>{1, 2, 3, 4} << true
                                                      << QStringList{"windowmove 666 1 2", "windowmove 5 1 2",
                                                                     "windowsize 5 3 4", "windowactivate 5"};
    }

    void windowPosition()
    {
        QFETCH(QByteArray, search);
        QFETCH(bool, activate);
        QFETCH(QList<int>, geometry);
        QFETCH(bool, result);
        QFETCH(QStringList, commands);
        const QString answer = TestEnvironment::instance().tempDir() + "/xdotool.search";
        QVERIFY(writeFile(answer, search));
        StubProgram::install("xdotool", "case \"$1\" in\n"
                                        "  search) cat '" + answer + "' ;;\n"
                                        "  windowmove) [ \"$2\" = 666 ] && exit 1 ;;\n"
                                        "esac\nexit 0");
        StubProgram::clearCalls("xdotool");
        QCOMPARE(ProcessHandling::setMainWindowPosition(4242, activate, false, geometry[0], geometry[1], geometry[2],
                                                         geometry[3]),
                 result);
        QCOMPARE(StubProgram::callLines("xdotool"),
                 QStringList{"search --any --pid 4242 --name dummy"} + commands);
    }

    void windowPositionWithoutXdotool()
    {
        StubProgram::remove("xdotool");
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", TestEnvironment::instance().stubDir().toUtf8());
        const bool result = ProcessHandling::setMainWindowPosition(1, true, false, 0, 0, 10, 10);
        qputenv("PATH", path);
        QVERIFY(!result);
    }
};

ZV_TEST_MAIN(TestProcessHandling)
#include "tst_processhandling.moc"
