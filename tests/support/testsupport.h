#pragma once

// Test support shared by every test executable.
//
// ZV_TEST_MAIN(TestClass) gives each test process, before anything else runs:
//  - its own private mount namespace (private propagation), so a test may put
//    tmpfs or bind mounts over fixed system paths; they vanish with the process;
//  - a temporary folder with a data root, an install root and a path prefix
//    (ZV_DATA_ROOT, ZV_INSTALL_ROOT, ZORVANE_PATH_PREFIX), so no path of the
//    installation reaches the real system;
//  - a stand-in program folder put first on PATH (ZV_STUB_DIR);
//  - the child-process entry points registered with ZV_CHILD_FUNCTION.
// The private buses are started on demand (PrivateBus).

#include <QByteArray>
#include <QList>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QtTest/QtTest>

#include <functional>

namespace zvtest {

// The process-wide temporary folders of one test process.
class TestEnvironment
{
public:
    static TestEnvironment &instance();

    QString tempDir() const { return m_tempDir; }     // scratch folder, removed at exit
    QString dataRoot() const { return m_dataRoot; }   // value of ZV_DATA_ROOT
    QString installRoot() const { return m_installRoot; } // value of ZV_INSTALL_ROOT
    QString pathPrefix() const { return m_prefix; }   // value of ZORVANE_PATH_PREFIX
    QString stubDir() const { return m_stubDir; }     // first folder on PATH
    // A new empty folder below tempDir(), named after `hint`.
    QString makeDir(const QString &hint) const;
    // Source and build folders of the project (for fixtures and built helpers).
    static QString sourceDir();
    static QString binaryDir();

    // Called by ZV_TEST_MAIN; a re-executed child keeps the roots it inherited.
    void setUp(bool isChild);

private:
    QString m_tempDir, m_dataRoot, m_installRoot, m_prefix, m_stubDir;
    bool m_owner = false;
    friend struct TestEnvironmentCleanup;
};

// Writes `contents` to `path`, creating parent folders; false on failure.
bool writeFile(const QString &path, const QByteArray &contents);
// Reads a whole file; empty when it cannot be read.
QByteArray readFile(const QString &path);

// ---------------------------------------------------------------- buses

// Private dbus-daemon instances, one system and one session bus per test
// process, started on first use and killed when the process ends.
class PrivateBus
{
public:
    // Starts the private system bus (once) and exports DBUS_SYSTEM_BUS_ADDRESS.
    static bool startSystemBus();
    // Starts the private session bus (once) and exports DBUS_SESSION_BUS_ADDRESS.
    static bool startSessionBus();
    static QString systemBusAddress();
    static QString sessionBusAddress();
    // Waits until `name` has an owner on the system (or session) bus.
    static bool waitForName(const QString &name, int timeoutMs = 10000, bool sessionBus = false);
};

// A bus test refuses to run without its private bus.
#define ZV_REQUIRE_SYSTEM_BUS()                                                     \
    do {                                                                            \
        if (!zvtest::PrivateBus::startSystemBus())                                  \
            QFAIL("the private system bus could not be started (dbus-daemon)");     \
    } while (0)
#define ZV_REQUIRE_SESSION_BUS()                                                    \
    do {                                                                            \
        if (!zvtest::PrivateBus::startSessionBus())                                 \
            QFAIL("the private session bus could not be started (dbus-daemon)");    \
    } while (0)

// A helper process started by a test (a mock on the bus, a stand-in service),
// killed when the object goes or the test process ends.
class BackgroundProcess
{
public:
    BackgroundProcess() = default;
    ~BackgroundProcess();
    BackgroundProcess(const BackgroundProcess &) = delete;
    BackgroundProcess &operator=(const BackgroundProcess &) = delete;

    // Starts `program` with `args`; its output goes to logFile() . False when it cannot start.
    bool start(const QString &program, const QStringList &args,
               const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment());
    void stop();
    bool isRunning() const;
    qint64 pid() const { return m_pid; }
    QString logFile() const { return m_log; }

private:
    qint64 m_pid = -1;
    QString m_log;
};

// python3-dbusmock on the private system bus: `templ` is a template name
// ("logind", "timedated", "systemd", "networkmanager", ...) or a path to a
// template file of tests/support; `parameters` is its JSON parameter text.
// Waits until `busName` is owned. False when dbusmock cannot be started.
bool startDBusMock(BackgroundProcess &process, const QString &templ, const QString &busName,
                   const QString &parameters = QString(), bool sessionBus = false);

// Path of a file below tests/support (python mocks, bus configuration).
QString supportFile(const QString &relative);

// ---------------------------------------------------------------- stand-in programs

// Stand-in programs in the folder first on PATH. Each call appends a record of
// its arguments to <stubDir>/<name>.calls, then runs `body` (bash) with the
// original arguments. The default body answers nothing and exits 0.
class StubProgram
{
public:
    // Installs (or replaces) the stand-in `name`; returns its path.
    static QString install(const QString &name, const QString &body = QStringLiteral("exit 0"));
    // Installs a stand-in into `dir` instead of the PATH folder (for absolute paths).
    static QString installAt(const QString &dir, const QString &name,
                             const QString &body = QStringLiteral("exit 0"));
    // Removes the stand-in and its record.
    static void remove(const QString &name);
    // The argument lists of every call so far, oldest first.
    static QList<QStringList> calls(const QString &name);
    // The calls, each joined by single blanks (handy for QCOMPARE).
    static QStringList callLines(const QString &name);
    // Forgets the recorded calls.
    static void clearCalls(const QString &name);
    // Path of the record file of `name`.
    static QString callsFile(const QString &name);
};

// ---------------------------------------------------------------- child processes

struct ChildResult
{
    bool started = false;     // the child could be created
    bool timedOut = false;    // killed after the time limit
    int exitCode = -1;        // exit status when it exited
    int signal = 0;           // terminating signal, 0 when it exited
    QByteArray out;           // its standard output
    QByteArray err;           // its standard error
    bool exitedWith(int code) const { return started && !timedOut && signal == 0 && exitCode == code; }
};

// Runs `fn` in a forked child (its return value is the exit status) and
// collects its output. The child shares the parent's memory image: use it for
// code without threads or bus connections; otherwise use runChildFunction.
ChildResult runInChild(const std::function<int()> &fn, int timeoutMs = 30000);

// Re-executes this test binary to run the function registered with
// ZV_CHILD_FUNCTION(name), in a fresh process with `env` (by default the
// parent's environment, roots included).
ChildResult runChildFunction(const QString &name,
                             const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment(),
                             int timeoutMs = 60000, const QStringList &extraArgs = QStringList());

// Runs a program to its end and collects its output.
ChildResult runProgram(const QString &program, const QStringList &args,
                       const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment(),
                       int timeoutMs = 60000, const QByteArray &input = QByteArray());

// Arguments given after "--zv-child NAME" to a child function.
QStringList childArguments();

using ChildFunction = int (*)();
struct ChildFunctionRegistrar
{
    ChildFunctionRegistrar(const char *name, ChildFunction fn);
};
#define ZV_CHILD_FUNCTION(name)                                                     \
    static int zvChild_##name();                                                    \
    static zvtest::ChildFunctionRegistrar zvChildReg_##name(#name, &zvChild_##name); \
    static int zvChild_##name()

// ---------------------------------------------------------------- mount namespace

// True when this process runs in its own mount namespace (ZV_TEST_MAIN does it).
bool inPrivateMountNamespace();
// Mounts an empty tmpfs over `dir`, creating `dir` when it is missing only
// below the test's temporary folder. False on failure.
bool mountTmpfs(const QString &dir);
// Bind-mounts `source` over `target` (file or folder; the target must exist).
bool bindMount(const QString &source, const QString &target);
// Puts a writable overlay over an existing folder such as /usr/bin, so that a
// file can be added or replaced there; returns the folder to write into (the
// overlay itself is `dir`), or an empty text on failure.
QString overlayDir(const QString &dir);
// Undoes a mount made by one of the above.
bool unmount(const QString &target);

// ---------------------------------------------------------------- main

int runTestMain(int argc, char **argv, QObject *(*makeTest)(), int appKind);

} // namespace zvtest

// appKind: 0 QCoreApplication, 1 QGuiApplication, 2 QApplication.
#define ZV_TEST_MAIN_KIND(TestClass, kind)                                          \
    int main(int argc, char **argv)                                                 \
    {                                                                               \
        return zvtest::runTestMain(argc, argv, []() -> QObject * { return new TestClass; }, kind); \
    }
#define ZV_TEST_MAIN(TestClass) ZV_TEST_MAIN_KIND(TestClass, 0)
#define ZV_TEST_GUI_MAIN(TestClass) ZV_TEST_MAIN_KIND(TestClass, 1)
#define ZV_TEST_WIDGETS_MAIN(TestClass) ZV_TEST_MAIN_KIND(TestClass, 2)
