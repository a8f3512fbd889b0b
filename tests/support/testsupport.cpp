#include "tests/support/testsupport.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMap>
#include <QTemporaryDir>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zvtest {

namespace {

// A function-local static, so it is constructed on first use even when a registrar in another
// source file runs earlier during static initialisation.
QMap<QString, ChildFunction> &childRegistry()
{
    static QMap<QString, ChildFunction> registry;
    return registry;
}

// Filled by runTestMain with whatever follows the child function's name; childArguments hands out
// a copy.
QStringList &childArgs()
{
    static QStringList args;
    return args;
}

// Set once by runTestMain. While it is false, refuseOutside makes the mount helpers fail, so
// nothing is mounted over folders of the host.
bool g_privateNs = false;

// Processes to end when the test process ends (buses, mocks).
QList<qint64> &ownedPids()
{
    // Never destroyed: the exit handler that kills them runs after statics go.
    static auto *pids = new QList<qint64>;
    return *pids;
}

// Ends the listed processes one after another. Each gets SIGTERM and up to 100 polls of 10 ms, so
// a process that ignores the signal costs about one second before SIGKILL.
void killOwned()
{
    for (qint64 pid : ownedPids()) {
        if (pid > 0) {
            ::kill(pid_t(pid), SIGTERM);
            int st = 0;
            for (int i = 0; i < 100; ++i) {
                // Any result but 0 ends the wait: the pid when it was reaped now, or -1 when it
                // had already been reaped elsewhere.
                if (::waitpid(pid_t(pid), &st, WNOHANG) != 0)
                    break;
                ::usleep(10000);
            }
            ::kill(pid_t(pid), SIGKILL);
            ::waitpid(pid_t(pid), &st, WNOHANG);
        }
    }
    ownedPids().clear();
}

// The argument and environment vectors of one exec, built before the fork
// (nothing between fork and exec may allocate).
struct ExecArgs
{
    // Fills both stores first and only then takes pointers into them. A program with three
    // arguments gives an argv of five entries, the last one null.
    ExecArgs(const QString &program, const QStringList &args, const QProcessEnvironment &env)
    {
        argStore << QFile::encodeName(program);
        for (const QString &a : args)
            argStore << a.toUtf8();
        for (const QString &e : env.toStringList())
            envStore << e.toUtf8();
        for (QByteArray &a : argStore)
            argv.push_back(a.data());
        // The exec functions find the end of both vectors by this null pointer, as no length is
        // passed.
        argv.push_back(nullptr);
        for (QByteArray &e : envStore)
            envp.push_back(e.data());
        envp.push_back(nullptr);
    }
    // These own the bytes that argv and envp point into, so the object must live until the exec. A
    // copied object would still point into the buffers of the first.
    QList<QByteArray> argStore, envStore;
    std::vector<char *> argv, envp;
};

// Starts a program with its output in `logFile`; the child gets SIGTERM when
// the thread that started it dies, so nothing outlives a crashed test.
qint64 spawn(const QString &program, const QStringList &args, const QProcessEnvironment &env,
             const QString &logFile, int stdoutFd = -1)
{
    // Must come before the fork: if another thread held the allocator's lock at that moment, an
    // allocation in the child could block forever.
    ExecArgs x(program, args, env);
    char **argv = x.argv.data(), **envp = x.envp.data();
    QByteArray log = QFile::encodeName(logFile);
    // Taken before the fork so that the child can tell whether it still has the same parent.
    const pid_t parent = ::getpid();

    pid_t pid = ::fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        // The death signal covers only a parent that dies after the prctl call. If it died between
        // the fork and that call, the child has a new parent by now and leaves here.
        if (::getppid() != parent)
            ::_exit(127);
        ::setpgid(0, 0);
        // Standard input reads as empty, so a background program cannot wait on the terminal or
        // take its input.
        int devnull = ::open("/dev/null", O_RDONLY);
        if (devnull >= 0)
            ::dup2(devnull, 0);
        // The log is opened for appending. With a stdoutFd, only standard error goes to the log
        // and standard output goes to that descriptor, which is how startBus receives the daemon's
        // address.
        int fd = log.isEmpty() ? ::open("/dev/null", O_WRONLY)
                               : ::open(log.constData(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (fd >= 0) {
            ::dup2(stdoutFd >= 0 ? stdoutFd : fd, 1);
            ::dup2(fd, 2);
        }
        ::execvpe(argv[0], argv, envp);
        ::_exit(127);
    }
    // A valid pid means only that the fork worked. A program that cannot be executed shows up
    // later as exit code 127.
    return pid;
}

// One bus of this process. A start is attempted once: tried is set before anything can fail, so a
// failed start is remembered and later calls return false without another attempt. The pid stays
// -1 for a bus taken over from the parent.
struct BusState
{
    bool tried = false;
    bool ok = false;
    QString address;
    qint64 pid = -1;
};

BusState g_systemBus, g_sessionBus;

// Makes the bus available and publishes its address in the environment. Qt connects on the first
// use of QDBusConnection::systemBus() or sessionBus(), so this has to run before that first use.
bool startBus(BusState &state, bool system)
{
    if (state.tried)
        return state.ok;
    state.tried = true;
    const char *var = system ? "DBUS_SYSTEM_BUS_ADDRESS" : "DBUS_SESSION_BUS_ADDRESS";
    // A re-executed child inherits its parent's bus.
    const QByteArray inherited = qgetenv(system ? "ZV_TEST_SYSTEM_BUS" : "ZV_TEST_SESSION_BUS");
    // The parent's daemon is used as it is and its pid is not added to ownedPids, so a child that
    // exits does not take the bus away from its parent.
    if (!inherited.isEmpty()) {
        state.address = QString::fromUtf8(inherited);
        qputenv(var, inherited);
        state.ok = true;
        return true;
    }
    const QString config = supportFile(QStringLiteral("dbus/test-bus.conf"));
    if (!QFile::exists(config))
        return false;
    int fds[2];
    if (::pipe(fds) != 0)
        return false;
    const QString log = TestEnvironment::instance().tempDir()
        + (system ? QStringLiteral("/system-bus.log") : QStringLiteral("/session-bus.log"));
    qint64 pid = spawn(QStringLiteral("dbus-daemon"),
                       {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                        QStringLiteral("--print-address=1")},
                       QProcessEnvironment::systemEnvironment(), log, fds[1]);
    ::close(fds[1]);
    if (pid < 0) {
        ::close(fds[0]);
        return false;
    }
    // Listed before the address is known, so a daemon that starts but never reports an address is
    // still ended at exit.
    ownedPids() << pid;
    QByteArray address;
    char buf[512];
    // A pipe may deliver the line in pieces, so they are collected up to the newline. This process
    // has closed its own write end, so if the daemon dies early, read returns 0 and the loop ends
    // instead of blocking.
    for (;;) {
        ssize_t n = ::read(fds[0], buf, sizeof buf);
        if (n <= 0)
            break;
        address.append(buf, int(n));
        if (address.contains('\n'))
            break;
    }
    ::close(fds[0]);
    address = address.trimmed();
    if (address.isEmpty())
        return false;
    state.address = QString::fromUtf8(address);
    state.pid = pid;
    // Two variables with two readers: the DBUS_ one is for D-Bus libraries in this process and its
    // children, the ZV_TEST_ one tells a re-executed test binary to take the inherited branch
    // above.
    qputenv(var, address);
    qputenv(system ? "ZV_TEST_SYSTEM_BUS" : "ZV_TEST_SESSION_BUS", address);
    state.ok = true;
    return true;
}

} // namespace

// Its destructor is the exit handler of the test process. Processes are ended first, as they may
// still write logs into the folder removed next. Only the process that created the folder removes
// it, and a non-empty ZV_TEST_KEEP leaves it in place. Children that leave through _exit never get
// here.
struct TestEnvironmentCleanup
{
    ~TestEnvironmentCleanup()
    {
        killOwned();
        TestEnvironment &env = TestEnvironment::instance();
        if (env.m_owner && !env.m_tempDir.isEmpty() && qgetenv("ZV_TEST_KEEP").isEmpty())
            QDir(env.m_tempDir).removeRecursively();
    }
};

TestEnvironment &TestEnvironment::instance()
{
    static TestEnvironment env;
    return env;
}

// Returns a new folder on each call by counting up until a name is free: the hint "overlay" gives
// overlay, then overlay1, then overlay2.
QString TestEnvironment::makeDir(const QString &hint) const
{
    for (int i = 0;; ++i) {
        const QString path = m_tempDir + QLatin1Char('/') + hint + (i ? QString::number(i) : QString());
        if (!QFileInfo::exists(path)) {
            QDir().mkpath(path);
            return path;
        }
    }
}

// The environment variable wins over the path compiled in; an empty value counts as unset.
QString TestEnvironment::sourceDir()
{
    const QByteArray v = qgetenv("ZV_TEST_SOURCE_DIR");
    if (!v.isEmpty())
        return QString::fromUtf8(v);
    return QStringLiteral(ZV_TEST_SOURCE_DIR_DEFAULT);
}

QString TestEnvironment::binaryDir()
{
    const QByteArray v = qgetenv("ZV_TEST_BINARY_DIR");
    if (!v.isEmpty())
        return QString::fromUtf8(v);
    return QStringLiteral(ZV_TEST_BINARY_DIR_DEFAULT);
}

// Creates the folder tree or, in a child, takes over the parent's. A child without an inherited
// folder makes and owns a new one.
void TestEnvironment::setUp(bool isChild)
{
    // Constructed after the TestEnvironment singleton, because setUp is already running on it.
    // Statics are destroyed in reverse order, so the singleton is still alive when the cleanup
    // uses it.
    static TestEnvironmentCleanup cleanup;
    const QByteArray inherited = qgetenv("ZV_TEST_TEMP_DIR");
    if (isChild && !inherited.isEmpty()) {
        m_tempDir = QString::fromUtf8(inherited);
        m_owner = false;
    } else {
        QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/zvtest-XXXXXX"));
        // dir is a local object; with automatic removal on, the folder would vanish at the end of
        // this block.
        dir.setAutoRemove(false);
        m_tempDir = dir.path();
        m_owner = true;
        qputenv("ZV_TEST_TEMP_DIR", m_tempDir.toUtf8());
        // Bus addresses left over from an outer test run would make startBus attach to that run's
        // daemon instead of starting its own.
        qunsetenv("ZV_TEST_SYSTEM_BUS");
        qunsetenv("ZV_TEST_SESSION_BUS");
    }
    m_dataRoot = m_tempDir + QStringLiteral("/data");
    m_installRoot = m_tempDir + QStringLiteral("/install");
    m_prefix = m_tempDir + QStringLiteral("/prefix");
    m_stubDir = m_tempDir + QStringLiteral("/bin");
    for (const QString &d : {m_dataRoot, m_installRoot, m_prefix, m_stubDir})
        QDir().mkpath(d);
    // A child keeps the variables it was started with, so a test can hand it a changed environment
    // without having it overwritten here.
    if (!isChild) {
        qputenv("ZV_DATA_ROOT", m_dataRoot.toUtf8());
        qputenv("ZV_INSTALL_ROOT", m_installRoot.toUtf8());
        qputenv("ZORVANE_PATH_PREFIX", m_prefix.toUtf8());
        qputenv("ZV_STUB_DIR", m_stubDir.toUtf8());
        QByteArray path = qgetenv("PATH");
        qputenv("PATH", m_stubDir.toUtf8() + (path.isEmpty() ? QByteArray(":/usr/bin:/bin") : ":" + path));
        // Nothing of the host's logging set-up or buses leaks into a test.
        qunsetenv("ZV_SNAP");
        qunsetenv("ZV_LOGSLAVE");
        qunsetenv("ZV_SERVICE_MANAGER");
        // Until startBus replaces these, a connection attempt fails instead of reaching the host's
        // buses.
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/zvtest-no-system-bus");
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/zvtest-no-session-bus");
    }
}

bool writeFile(const QString &path, const QByteArray &contents)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return f.write(contents) == contents.size();
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

QString supportFile(const QString &relative)
{
    return TestEnvironment::sourceDir() + QStringLiteral("/tests/support/") + relative;
}

// ---------------------------------------------------------------- buses

bool PrivateBus::startSystemBus() { return startBus(g_systemBus, true); }
bool PrivateBus::startSessionBus() { return startBus(g_sessionBus, false); }
QString PrivateBus::systemBusAddress() { return g_systemBus.address; }
QString PrivateBus::sessionBusAddress() { return g_sessionBus.address; }

// Asks the bus about every 20 ms and handles Qt events in between. It returns false at once
// without a connection, and a timeout of 0 gives up before asking even once.
bool PrivateBus::waitForName(const QString &name, int timeoutMs, bool sessionBus)
{
    QDBusConnection bus = sessionBus ? QDBusConnection::sessionBus() : QDBusConnection::systemBus();
    if (!bus.isConnected())
        return false;
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < timeoutMs) {
        if (bus.interface()->isServiceRegistered(name))
            return true;
        QThread::msleep(20);
        QCoreApplication::processEvents();
    }
    return false;
}

BackgroundProcess::~BackgroundProcess() { stop(); }

// Ends the process this object held before, so one object stands for at most one process. Each
// start gets a numbered log, for example bg-python3-1.log for /usr/bin/python3.
bool BackgroundProcess::start(const QString &program, const QStringList &args,
                              const QProcessEnvironment &env)
{
    stop();
    static int counter = 0;
    m_log = TestEnvironment::instance().tempDir() + QStringLiteral("/bg-%1-%2.log")
                .arg(QFileInfo(program).fileName()).arg(++counter);
    m_pid = spawn(program, args, env, m_log);
    if (m_pid > 0)
        ownedPids() << m_pid;
    // True says that the fork worked, not that the program runs; callers wait for a sign of life
    // such as a bus name.
    return m_pid > 0;
}

// Polls for about two seconds (200 times 10 ms) after SIGTERM. After SIGKILL the wait may block,
// since that signal cannot be ignored.
void BackgroundProcess::stop()
{
    if (m_pid <= 0)
        return;
    ::kill(pid_t(m_pid), SIGTERM);
    int st = 0;
    bool gone = false;
    for (int i = 0; i < 200 && !gone; ++i) {
        gone = ::waitpid(pid_t(m_pid), &st, WNOHANG) != 0;
        if (!gone)
            ::usleep(10000);
    }
    if (!gone) {
        ::kill(pid_t(m_pid), SIGKILL);
        ::waitpid(pid_t(m_pid), &st, 0);
    }
    // Once reaped, the pid may be given to an unrelated process, so the exit handler must not find
    // it in the list.
    ownedPids().removeAll(m_pid);
    m_pid = -1;
}

// waitpid returns 0 only while the child is alive. The first call after its end reaps it, and
// later calls get -1, which also reads as not running.
bool BackgroundProcess::isRunning() const
{
    if (m_pid <= 0)
        return false;
    int st = 0;
    return ::waitpid(pid_t(m_pid), &st, WNOHANG) == 0;
}

// The bus must be up before the environment is copied below, since the mock finds the bus through
// the address in it. On a timeout the process is left to its BackgroundProcess object, and its log
// goes into the warning.
bool startDBusMock(BackgroundProcess &process, const QString &templ, const QString &busName,
                   const QString &parameters, bool sessionBus)
{
    if (sessionBus ? !PrivateBus::startSessionBus() : !PrivateBus::startSystemBus())
        return false;
    QStringList args{QStringLiteral("-m"), QStringLiteral("dbusmock"),
                     sessionBus ? QStringLiteral("--session") : QStringLiteral("--system"),
                     QStringLiteral("--template"), templ};
    if (!parameters.isEmpty())
        args << QStringLiteral("--parameters") << parameters;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Debian's interpreter with Debian's python3-dbusmock, whatever python is first on PATH.
    env.remove(QStringLiteral("PYTHONPATH"));
    env.remove(QStringLiteral("PYTHONHOME"));
    if (!process.start(QStringLiteral("/usr/bin/python3"), args, env))
        return false;
    if (!PrivateBus::waitForName(busName, 15000, sessionBus)) {
        qWarning() << "dbusmock did not claim" << busName << ":" << readFile(process.logFile());
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- stand-in programs

QString StubProgram::callsFile(const QString &name)
{
    return TestEnvironment::instance().stubDir() + QStringLiteral("/.") + name + QStringLiteral(".calls");
}

// Writes a script that logs its call before running the body, so a body that fails or hangs is
// still recorded. Byte 037 (octal) precedes each argument and 036 with a newline ends the call,
// which keeps arguments with spaces or newlines whole.
QString StubProgram::installAt(const QString &dir, const QString &name, const QString &body)
{
    const QString path = dir + QLatin1Char('/') + name;
    const QString record = callsFile(name);
    QByteArray script = "#!/bin/bash\n"
                        "# stand-in written by the tests: records its arguments, then answers\n"
                        "{ printf '%s' \"$0\"; for a in \"$@\"; do printf '\\037%s' \"$a\"; done; printf '\\036\\n'; } >> '"
        + record.toUtf8() + "'\n" + body.toUtf8() + "\n";
    QDir().mkpath(dir);
    // Removing first replaces a symbolic link at this path instead of writing through it to its
    // target.
    QFile::remove(path);
    if (!writeFile(path, script))
        return QString();
    ::chmod(QFile::encodeName(path).constData(), 0755);
    return path;
}

QString StubProgram::install(const QString &name, const QString &body)
{
    return installAt(TestEnvironment::instance().stubDir(), name, body);
}

void StubProgram::remove(const QString &name)
{
    QFile::remove(TestEnvironment::instance().stubDir() + QLatin1Char('/') + name);
    QFile::remove(callsFile(name));
}

// Reads the record back. A call "systemctl stop a" is stored as path, 037, stop, 037, a, 036,
// newline and yields the list (stop, a); a call without arguments yields an empty list.
QList<QStringList> StubProgram::calls(const QString &name)
{
    QList<QStringList> result;
    const QByteArray all = readFile(callsFile(name));
    for (const QByteArray &rec : all.split('\036')) {
        QByteArray r = rec;
        // The split is at 036, so the newline behind it ends up at the front of the next piece.
        // After the last call only that newline is left, and the piece is skipped as empty.
        if (r.startsWith('\n'))
            r.remove(0, 1);
        if (r.isEmpty())
            continue;
        QStringList parts = QString::fromUtf8(r).split(QChar(0x1f));
        parts.removeFirst(); // the program path
        result << parts;
    }
    return result;
}

// Joining with spaces loses the argument boundaries: ("a b") and ("a", "b") give the same line.
// Use calls() where that matters.
QStringList StubProgram::callLines(const QString &name)
{
    QStringList lines;
    for (const QStringList &c : calls(name))
        lines << c.join(QLatin1Char(' '));
    return lines;
}

void StubProgram::clearCalls(const QString &name)
{
    QFile::remove(callsFile(name));
}

// ---------------------------------------------------------------- child processes

namespace {

// Polls every 2 ms until the child ends or the time is up, then collects its output and deletes
// both files.
ChildResult waitChild(pid_t pid, int timeoutMs, const QString &outFile, const QString &errFile)
{
    ChildResult r;
    r.started = true;
    int st = 0;
    QElapsedTimer t;
    t.start();
    for (;;) {
        pid_t w = ::waitpid(pid, &st, WNOHANG);
        if (w == pid)
            break;
        // The child cannot be waited for, so there is no status; started turns false and the exit
        // code carries no meaning.
        if (w < 0 && errno != EINTR) {
            r.started = false;
            break;
        }
        // The blocking wait after the kill fills in the status, so a timed-out child normally
        // reports SIGKILL as its signal along with timedOut.
        if (t.elapsed() > timeoutMs) {
            r.timedOut = true;
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &st, 0);
            break;
        }
        ::usleep(2000);
    }
    if (WIFEXITED(st))
        r.exitCode = WEXITSTATUS(st);
    else if (WIFSIGNALED(st))
        r.signal = WTERMSIG(st);
    r.out = readFile(outFile);
    r.err = readFile(errFile);
    QFile::remove(outFile);
    QFile::remove(errFile);
    return r;
}

// The pid keeps parent and child processes apart, as they share the temporary folder. The counter
// runs across all kinds: the first runInChild of a process uses number 1 for out and 2 for err.
QString outputName(const char *kind)
{
    static int counter = 0;
    return TestEnvironment::instance().tempDir()
        + QStringLiteral("/child-%1-%2.%3").arg(::getpid()).arg(++counter).arg(QLatin1String(kind));
}

} // namespace

// Runs fn in a forked copy of this process, without an exec: it sees the parent's memory as it
// was, but only the calling thread exists there. The exit status keeps just the low 8 bits, so a
// result of 256 arrives as 0.
ChildResult runInChild(const std::function<int()> &fn, int timeoutMs)
{
    const QString outFile = outputName("out"), errFile = outputName("err");
    const QByteArray o = QFile::encodeName(outFile), e = QFile::encodeName(errFile);
    // Text still in the buffers would be copied by the fork and written by both processes.
    std::fflush(stdout);
    std::fflush(stderr);
    pid_t pid = ::fork();
    if (pid < 0)
        return ChildResult();
    if (pid == 0) {
        int fo = ::open(o.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int fe = ::open(e.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fo >= 0)
            ::dup2(fo, 1);
        if (fe >= 0)
            ::dup2(fe, 2);
        // The parent's exit handlers (temporary folder, buses) are not the child's.
        int code = fn();
        // _exit does not flush stdio, so output of fn still in the buffers would be lost.
        std::fflush(stdout);
        std::fflush(stderr);
        ::_exit(code);
    }
    return waitChild(pid, timeoutMs, outFile, errFile);
}

// Input comes from a file rather than a pipe, so a large input cannot block the parent when the
// program does not read it. The program is looked up on this process's PATH, not the one in env;
// if it cannot be executed, the result is exit code 127 with started still true.
ChildResult runProgram(const QString &program, const QStringList &args, const QProcessEnvironment &env,
                       int timeoutMs, const QByteArray &input)
{
    const QString outFile = outputName("out"), errFile = outputName("err"), inFile = outputName("in");
    writeFile(inFile, input);
    ExecArgs x(program, args, env);
    char **argv = x.argv.data(), **envp = x.envp.data();
    const QByteArray o = QFile::encodeName(outFile), e = QFile::encodeName(errFile),
                     i = QFile::encodeName(inFile);
    std::fflush(stdout);
    std::fflush(stderr);
    pid_t pid = ::fork();
    if (pid < 0)
        return ChildResult();
    if (pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        int fi = ::open(i.constData(), O_RDONLY);
        int fo = ::open(o.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int fe = ::open(e.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fi >= 0)
            ::dup2(fi, 0);
        if (fo >= 0)
            ::dup2(fo, 1);
        if (fe >= 0)
            ::dup2(fe, 2);
        ::execvpe(argv[0], argv, envp);
        ::_exit(127);
    }
    ChildResult r = waitChild(pid, timeoutMs, outFile, errFile);
    QFile::remove(inFile);
    return r;
}

// Runs this same test binary again, for example with --zv-child name x y; runTestMain there
// recognises the option and calls the registered function. Unlike runInChild, the function starts
// in a fresh process image with the given environment.
ChildResult runChildFunction(const QString &name, const QProcessEnvironment &env, int timeoutMs,
                             const QStringList &extraArgs)
{
    QStringList args{QStringLiteral("--zv-child"), name};
    args << extraArgs;
    return runProgram(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath(), args, env, timeoutMs);
}

QStringList childArguments() { return childArgs(); }

// Meant for static objects, which fill the registry before main runs. A second registration under
// the same name replaces the first.
ChildFunctionRegistrar::ChildFunctionRegistrar(const char *name, ChildFunction fn)
{
    childRegistry().insert(QString::fromLatin1(name), fn);
}

// ---------------------------------------------------------------- mount namespace

static bool enterPrivateMountNamespace()
{
    // Fails without the privilege to create a mount namespace; the tests still run then, but the
    // mount helpers refuse.
    if (::unshare(CLONE_NEWNS) != 0)
        return false;
    // A new namespace still shares mount events with the old one where the root is mounted shared.
    // Making the whole tree private keeps later mounts from spreading back to the host.
    if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return false;
    return true;
}

bool inPrivateMountNamespace() { return g_privateNs; }

// True means the caller must stop.
static bool refuseOutside()
{
    if (!g_privateNs) {
        qWarning("zvtest: refusing to mount outside a private mount namespace");
        return true;
    }
    return false;
}

// Mounting on the same folder again stacks a new empty tmpfs over the old one, which hides the
// earlier contents.
bool mountTmpfs(const QString &dir)
{
    if (refuseOutside())
        return false;
    // A missing folder is created only below the test's own temporary folder; elsewhere creating
    // it would change the real file system.
    if (!QFileInfo(dir).isDir()) {
        if (!dir.startsWith(TestEnvironment::instance().tempDir()))
            return false;
        QDir().mkpath(dir);
    }
    return ::mount("tmpfs", QFile::encodeName(dir).constData(), "tmpfs", 0, "mode=0755") == 0;
}

bool bindMount(const QString &source, const QString &target)
{
    if (refuseOutside())
        return false;
    return ::mount(QFile::encodeName(source).constData(), QFile::encodeName(target).constData(), nullptr,
                   MS_BIND, nullptr) == 0;
}

// Makes an existing folder writable without changing it: its contents stay visible as the lower
// layer and changes land in a tmpfs. Returns dir on success and an empty string on failure.
QString overlayDir(const QString &dir)
{
    if (refuseOutside() || !QFileInfo(dir).isDir())
        return QString();
    // The overlay's upper and work folders must lie on one file system that
    // is not an overlay itself: a tmpfs of our own.
    const QString base = TestEnvironment::instance().makeDir(QStringLiteral("overlay"));
    if (::mount("tmpfs", QFile::encodeName(base).constData(), "tmpfs", 0, "mode=0755") != 0)
        return QString();
    const QString upper = base + QStringLiteral("/upper"), work = base + QStringLiteral("/work");
    QDir().mkpath(upper);
    QDir().mkpath(work);
    // For /etc this gives lowerdir=/etc with upperdir and workdir under the new overlay folder.
    const QByteArray opts = "lowerdir=" + QFile::encodeName(dir) + ",upperdir=" + QFile::encodeName(upper)
        + ",workdir=" + QFile::encodeName(work);
    if (::mount("overlay", QFile::encodeName(dir).constData(), "overlay", 0, opts.constData()) != 0) {
        qWarning("zvtest: overlay over %s failed: %s", qPrintable(dir), std::strerror(errno));
        return QString();
    }
    return dir;
}

// Detaches the topmost mount on target even while files in it are open; a mount stacked below it
// becomes visible again.
bool unmount(const QString &target)
{
    return ::umount2(QFile::encodeName(target).constData(), MNT_DETACH) == 0;
}

// ---------------------------------------------------------------- main

int runTestMain(int argc, char **argv, QObject *(*makeTest)(), int appKind)
{
    QString childName;
    std::vector<char *> args;
    for (int i = 0; i < argc; ++i) {
        // Splits the command line: "test --zv-child f a b" leaves only "test" for Qt, with f as
        // the function and a, b as its arguments. The option without a name behind it is passed on
        // like any other.
        if (std::strcmp(argv[i], "--zv-child") == 0 && i + 1 < argc) {
            childName = QString::fromLocal8Bit(argv[i + 1]);
            for (int j = i + 2; j < argc; ++j)
                childArgs() << QString::fromLocal8Bit(argv[j]);
            break;
        }
        args.push_back(argv[i]);
    }
    const bool isChild = !childName.isEmpty();
    // Before any thread exists: the whole process gets its own mount namespace.
    g_privateNs = enterPrivateMountNamespace();
    if (!g_privateNs)
        std::fprintf(stderr, "zvtest: no private mount namespace (%s); mount cases will fail\n",
                     std::strerror(errno));
    // A safety net below every test and every program it starts: whatever a
    // service handler writes into the unit and autostart folders lands on a
    // tmpfs of this namespace, never on the machine.
    if (g_privateNs) {
        for (const char *dir : {"/etc/systemd/system", "/etc/xdg/autostart"}) {
            struct stat st;
            if (::stat(dir, &st) == 0 && S_ISDIR(st.st_mode))
                ::mount("tmpfs", dir, "tmpfs", 0, "mode=0755");
        }
    }
    TestEnvironment::instance().setUp(isChild);
    if (isChild) {
        // These calls take the inherited branch of startBus and set the DBUS_ address again. A
        // child that is to find no bus therefore needs the ZV_TEST_ variable unset too, not just a
        // different DBUS_ address.
        if (!qgetenv("ZV_TEST_SYSTEM_BUS").isEmpty())
            PrivateBus::startSystemBus();
        if (!qgetenv("ZV_TEST_SESSION_BUS").isEmpty())
            PrivateBus::startSessionBus();
    }
    // Counted before the closing null is added. Qt keeps references to both the count and the
    // array, so they are declared before app and outlive it.
    int qargc = int(args.size());
    args.push_back(nullptr);
    QScopedPointer<QCoreApplication> app;
    if (appKind == 2)
        app.reset(new QApplication(qargc, args.data()));
    else if (appKind == 1)
        app.reset(new QGuiApplication(qargc, args.data()));
    else
        app.reset(new QCoreApplication(qargc, args.data()));

    if (isChild) {
        // An unknown name gives an empty function, reported as exit code 125 to tell it from the
        // 127 of a failed exec.
        ChildFunction fn = childRegistry().value(childName);
        if (!fn) {
            std::fprintf(stderr, "zvtest: no child function %s\n", qPrintable(childName));
            return 125;
        }
        int code = fn();
        std::fflush(stdout);
        return code;
    }
    // Created after the application, so the test object can use it from its constructor on and is
    // destroyed before it.
    QScopedPointer<QObject> test(makeTest());
    const int rc = QTest::qExec(test.data(), qargc, args.data());
    return rc;
}

} // namespace zvtest
