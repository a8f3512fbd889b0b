// Signals and shutdown, for real: each case runs in a re-executed child that
// registers the handler and then receives SIGINT, SIGTERM, SIGSEGV or SIGABRT;
// the test checks how the child ended, its log lines and the calls that the
// stand-in supervisor received.
#include "runtime/shutdownhelper.h"

#include "runtime/addonmanager.h"
#include "tests/runtime/addontree.h"
#include "tests/support/mocks.h"
#include "tests/support/testsupport.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QProcess>
#include <QScopeGuard>
#include <QThread>
#include <QTimer>

#include <csignal>
#include <thread>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

using namespace zvtest;

namespace {

// Serves both sides: the child turns its argument into a signal to raise, the parent into the
// signal it expects the child to die from. An unknown or empty name gives 0, and raising 0 sends
// nothing, so a misspelt name would leave quitIdle waiting in its event loop until the test's
// timeout.
int signalFromName(const QString &name)
{
    if (name == QLatin1String("SIGINT"))
        return SIGINT;
    if (name == QLatin1String("SIGTERM"))
        return SIGTERM;
    if (name == QLatin1String("SIGSEGV"))
        return SIGSEGV;
    if (name == QLatin1String("SIGABRT"))
        return SIGABRT;
    return 0;
}

// Without a first argument value(0) is an empty string, which maps to 0.
int childSignal()
{
    return signalFromName(childArguments().value(0));
}

// Flushes after the line because stdout is a pipe here and so fully buffered: a child that dies by
// a signal would take unflushed text with it, and the parent's checks on r.out would miss it.
void say(const char *text)
{
    std::printf("%s\n", text);
    std::fflush(stdout);
}

// The thread is looked up inside the lambda, so it is the one that runs the stop steps and not the
// one that registers them. Prints 1 when that is the application object's thread, 0 for a watchdog
// or other helper thread.
void reportStopThread()
{
    ShutdownHelper::Instance()->setStopFunction([] {
        std::printf("stop function on main thread: %d\n",
                    QThread::currentThread() == QCoreApplication::instance()->thread() ? 1 : 0);
        std::fflush(stdout);
    });
}

// Raises `sig` from the event loop, then, if `blockMs` is set, blocks the main thread.
void raiseSoon(int sig, int blockMs = 0, int times = 1)
{
    // The delay lets the caller reach exec() first, so the signal meets a running event loop.
    QTimer::singleShot(50, [sig, blockMs, times] {
        // Signals are raised back to back without returning to the event loop, so with times = 2
        // the second arrives before the main thread can act on the first.
        for (int i = 0; i < times; ++i)
            ::raise(sig);
        if (blockMs > 0) {
            // Still inside the timer callback: the event loop cannot process the quit until the
            // sleep ends. The line after it shows that the process outlived the block.
            QThread::msleep(blockMs);
            say("main thread woke up");
        }
    });
}

// These four texts must match what the shutdown code logs, up to the end of the line. As
// countLines() compares line ends, a constant shortened at its front would still match.
const QByteArray kSigint = "SIGINT SIGINT SIGINT SIGINT SIGINT SIGINT SIGINT SIGINT SIGINT SIGINT SIGINT";
const QByteArray kSigterm = "SIGTERM SIGTERM SIGTERM SIGTERM SIGTERM SIGTERM SIGTERM SIGTERM SIGTERM SIGTERM";
const QByteArray kSegfault = "Segmentation fault found, please send log files to support!";
const QByteArray kAbort = "abort() has been called, please send log files to support!";

// Counts the lines that end with `line`, so a prefix put in front by the logging does no harm
// while trailing text does. For "a: X\nX\nX y\n" and "X" the result is 2.
int countLines(const QByteArray &text, const QByteArray &line)
{
    int n = 0;
    for (const QByteArray &l : text.split('\n'))
        n += l.endsWith(line) ? 1 : 0;
    return n;
}

// Lines that backtrace_symbols_fd writes: "<object>(<symbol>+<offset>) [<address>]".
int backtraceLines(const QByteArray &err)
{
    int n = 0;
    for (const QByteArray &l : err.split('\n'))
        n += (l.contains("[0x") && l.endsWith(']')) ? 1 : 0;
    return n;
}

// Runs a child with at most one argument. An empty `arg` is not passed on at all, so the child
// sees an empty argument list; cases with two arguments call runChildFunction() directly.
ChildResult runCase(const QString &child, const QString &arg = QString(), int timeoutMs = 30000)
{
    return runChildFunction(child, QProcessEnvironment::systemEnvironment(), timeoutMs,
                            arg.isEmpty() ? QStringList() : QStringList{arg});
}

} // namespace

// An idle tool, connected to both buses, that gets SIGINT or SIGTERM.
ZV_CHILD_FUNCTION(quitIdle)
{
    // systemBus() and sessionBus() open the connections on first use, so this line also sets up
    // what the shutdown has to close. Without it the check after exec() would prove nothing.
    std::printf("buses connected before: %d %d\n", QDBusConnection::systemBus().isConnected() ? 1 : 0,
                QDBusConnection::sessionBus().isConnected() ? 1 : 0);
    reportStopThread();
    ShutdownHelper::Instance()->registerSignals();
    raiseSoon(childSignal());
    const int rc = QCoreApplication::exec();
    std::printf("exec returned %d\n", rc);
    // Looks the connections up by the names Qt gives its shared buses. Constructing by name does
    // not open a connection, whereas systemBus() could connect again and hide that the shutdown
    // closed it.
    std::printf("buses connected after: %d %d\n",
                QDBusConnection(QStringLiteral("qt_default_system_bus")).isConnected() ? 1 : 0,
                QDBusConnection(QStringLiteral("qt_default_session_bus")).isConnected() ? 1 : 0);
    std::printf("manager loaded: %d\n", AddonManager::isLoaded() ? 1 : 0);
    std::fflush(stdout);
    return rc;
}

// An idle tool connected to both buses, waiting in its event loop for a
// signal that another process sends.
ZV_CHILD_FUNCTION(idleTool)
{
    // The returned objects are dropped on purpose: the calls matter because they open Qt's shared
    // connections, which stay open afterwards.
    QDBusConnection::systemBus();
    QDBusConnection::sessionBus();
    ShutdownHelper::Instance()->registerSignals();
    // Fires once the event loop runs, after the handlers are registered. The parent waits for this
    // line before it sends the signal, which would otherwise hit a process with default signal
    // handling.
    QTimer::singleShot(0, [] { say("ready"); });
    const int rc = QCoreApplication::exec();
    std::printf("exec returned %d\n", rc);
    std::fflush(stdout);
    return rc;
}

// The main thread blocks right after the signal (argument 1: the signal,
// argument 2: how many of them).
ZV_CHILD_FUNCTION(quitBlocked)
{
    reportStopThread();
    ShutdownHelper::Instance()->registerSignals();
    // Blocks for 10 s after the signals, far beyond the 2 s watchdog. The count falls back to one
    // signal if the second argument is absent.
    raiseSoon(childSignal(), 10000, childArguments().value(1, QStringLiteral("1")).toInt());
    QCoreApplication::exec();
    say("exec returned");
    // A status that differs from the 0 of a forced quit, so a child that got this far cannot pass
    // for one.
    return 3;
}

ZV_CHILD_FUNCTION(exitHandlerHangs)
{
    // exit() runs atexit handlers, so this one holds up the process end for 30 s, after the stop
    // steps are through.
    std::atexit([] { QThread::sleep(30); });
    ShutdownHelper::Instance()->registerSignals();
    ShutdownHelper::Instance()->Exit(0);
}

// Exit(status) from a running tool (argument 1) or after stop() has run
// already (argument 2 "stopped").
ZV_CHILD_FUNCTION(exitWith)
{
    ShutdownHelper *helper = ShutdownHelper::Instance();
    helper->setStopFunction([] { say("stop function ran"); });
    helper->registerSignals();
    // Runs the stop steps ahead of Exit(). The stop function prints one line per run, so a second
    // run inside Exit() would show up as a second line in the output.
    if (childArguments().value(1) == QLatin1String("stopped"))
        helper->stop();
    helper->Exit(childArguments().value(0).toInt());
}

// A crash of a running tool.
ZV_CHILD_FUNCTION(crash)
{
    const int sig = childSignal();
    ShutdownHelper::Instance()->setStopFunction([] { say("stop function ran"); });
    ShutdownHelper::Instance()->registerSignals();
    // SIGABRT goes through the real abort(), which ends the process even when a handler returns.
    // After a raised SIGSEGV the code would simply go on if the handler returned, and the line
    // after exec() could then be printed.
    auto crashNow = [sig] {
        if (sig == SIGABRT)
            std::abort();
        ::raise(sig);
    };
    const bool onWorker = childArguments().value(1) == QLatin1String("worker");
    QTimer::singleShot(50, [crashNow, onWorker] {
        // raise() and abort() deliver to the calling thread, so the handler runs on the worker.
        // The main thread sits in join() meanwhile, and a crash path that needed its event loop
        // would get stuck.
        if (onWorker)
            std::thread(crashNow).join();
        else
            crashNow();
    });
    QCoreApplication::exec();
    say("survived the crash");
    return 3;
}

// A crash while the SIGTERM shutdown runs its stop steps.
ZV_CHILD_FUNCTION(crashWhileStopping)
{
    const int sig = childSignal();
    // The second signal comes from within the stop steps, when the SIGTERM shutdown is already
    // under way. That puts the crash handler in the state where it must neither write a backtrace
    // nor ask for a restart.
    ShutdownHelper::Instance()->setStopFunction([sig] {
        say("stopping");
        ::raise(sig);
    });
    ShutdownHelper::Instance()->registerSignals();
    raiseSoon(SIGTERM);
    QCoreApplication::exec();
    say("exec returned");
    return 3;
}

// A crash whose stop steps hang: the crash path's own watchdog ends it.
ZV_CHILD_FUNCTION(crashPathHangs)
{
    // Hangs inside the stop steps, which the crash path runs as well. No event loop has been
    // started here, so the signal raised below interrupts plain code on the main thread.
    ShutdownHelper::Instance()->setStopFunction([] {
        say("stop hangs");
        QThread::sleep(60);
    });
    ShutdownHelper::Instance()->registerSignals();
    ::raise(SIGSEGV);
    say("survived the crash");
    return 3;
}

ZV_CHILD_FUNCTION(brokenPipe)
{
    // Writing to a pipe without a reader raises SIGPIPE, whose default action kills the process.
    // Getting as far as the printf therefore shows that registerSignals() changed that.
    ShutdownHelper::Instance()->registerSignals();
    int fds[2];
    if (::pipe(fds) != 0)
        return 4;
    ::close(fds[0]);
    // With the read end closed the write fails with -1 and EPIPE in place of a signal.
    const ssize_t n = ::write(fds[1], "x", 1);
    std::printf("write %zd errno EPIPE %d\n", n, errno == EPIPE ? 1 : 0);
    return 0;
}

// Calls stop() directly, without a signal or event loop, and prints the state before and after it.
// In "stored" mode an empty function is set after a real one, and the first must still run; any
// other mode sets none.
ZV_CHILD_FUNCTION(stopFunctionKept)
{
    ShutdownHelper *helper = ShutdownHelper::Instance();
    std::printf("shutting down: %d\n", helper->isShuttingDown() ? 1 : 0);
    if (childArguments().value(0) == QLatin1String("stored")) {
        helper->setStopFunction([] { say("first stop function"); });
        helper->setStopFunction(std::function<void()>());
    }
    helper->stop();
    std::printf("shutting down: %d\nmanager loaded: %d\n", helper->isShuttingDown() ? 1 : 0,
                AddonManager::isLoaded() ? 1 : 0);
    return 0;
}

// A tool with a running Exec add-on gets SIGTERM: its program must end with it.
ZV_CHILD_FUNCTION(quitWithExecAddon)
{
    // Starts the add-on that quitEndsExecAddons() has installed, before the signal handlers go in
    // and the event loop begins.
    AddonManager::Instance()->startAllExecAddons();
    ShutdownHelper::Instance()->registerSignals();
    raiseSoon(SIGTERM);
    const int rc = QCoreApplication::exec();
    // Asked after exec() has returned, so it shows what the stop steps left behind; the parent
    // expects 0.
    std::printf("exec addons left: %d\n", AddonManager::Instance()->getAddonsByType(Addon::Exec).size());
    return rc;
}

// The parent side: a case starts a child by its function's name, then judges exit status, output,
// log lines and the calls in the supervisor's log. One supervisor process serves all cases, so its
// log has to be emptied between them.
class TestShutdownHelper : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // The children get this process's environment and reach the same buses through it. If
        // anything here fails, Qt Test skips the cases.
        ZV_REQUIRE_SYSTEM_BUS();
        ZV_REQUIRE_SESSION_BUS();
        QVERIFY(m_supervisor.start());
    }

    // Runs before each data row as well as each plain case. Without it the restartTool call of one
    // crash row would still be in the log when the next row expects exactly one.
    void init() { m_supervisor.clearCalls(); }

    // Qt Test turns a plain literal into a QString, so the QByteArray columns need their type
    // spelled out to match what QFETCH asks for.
    void gracefulQuit_data()
    {
        QTest::addColumn<QString>("sig");
        QTest::addColumn<QByteArray>("warning");
        QTest::addColumn<QByteArray>("banner");
        QTest::newRow("SIGTERM") << "SIGTERM" << QByteArray("Terminate signal received.") << kSigterm;
        QTest::newRow("SIGINT") << "SIGINT" << QByteArray("Interrupt signal received.") << kSigint;
    }

    void gracefulQuit()
    {
        QFETCH(QString, sig);
        QFETCH(QByteArray, warning);
        QFETCH(QByteArray, banner);
        const ChildResult r = runCase(QStringLiteral("quitIdle"), sig);
        QVERIFY2(r.exitedWith(0), r.err.constData());
        QVERIFY2(r.out.contains("buses connected before: 1 1\n"), r.out.constData());
        QVERIFY2(r.out.contains("exec returned 0\n"), r.out.constData());
        QVERIFY2(r.out.contains("buses connected after: 0 0\n"), r.out.constData());
        // The stop steps ran on the main thread, not on a watchdog or signal thread.
        QVERIFY2(r.out.contains("stop function on main thread: 1\n"), r.out.constData());
        QVERIFY(r.out.contains("manager loaded: 0\n"));
        QVERIFY(!r.out.contains("Terminating due to force quit timeout!"));

        QCOMPARE(countLines(r.err, warning), 1);
        QCOMPARE(countLines(r.err, banner), 1);
        QCOMPARE(countLines(r.err, "Exiting PlayerKestrand"), 1);
        QCOMPARE(countLines(r.err, "Sending quit to Qt Event Handler"), 1);
        // The counts above have shown that each text occurs, so none of the three positions is -1
        // and comparing them gives the order: warning, stop steps, then the quit of the event
        // loop.
        const int w = r.err.indexOf(warning), e = r.err.indexOf("Exiting PlayerKestrand"),
                  q = r.err.indexOf("Sending quit to Qt Event Handler");
        QVERIFY2(w < e && e < q, r.err.constData());
        QVERIFY(m_supervisor.callLines().filter(QStringLiteral("restartTool")).isEmpty());
    }

    // The signal comes from another process, as from the init system or a
    // user, while the tool waits in its event loop.
    void signalFromOutside_data()
    {
        QTest::addColumn<int>("sig");
        QTest::addColumn<QByteArray>("message");
        QTest::newRow("SIGTERM") << int(SIGTERM) << QByteArray("Terminate signal received.");
        QTest::newRow("SIGINT") << int(SIGINT) << QByteArray("Interrupt signal received.");
        QTest::newRow("SIGSEGV") << int(SIGSEGV) << kSegfault;
        QTest::newRow("SIGABRT") << int(SIGABRT) << kAbort;
    }

    // Uses QProcess directly because the child's process id is needed while it is still running.
    // SIGTERM and SIGINT must end it normally with 0, the two crash signals by the signal itself
    // and with a restart request.
    void signalFromOutside()
    {
        QFETCH(int, sig);
        QFETCH(QByteArray, message);
        QProcess child;
        child.setProgram(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath());
        child.setArguments({QStringLiteral("--zv-child"), QStringLiteral("idleTool")});
        child.start();
        QVERIFY(child.waitForStarted(10000));
        // A failing QVERIFY returns from this function at once; the guard then ends a child that
        // would otherwise go on waiting for its signal.
        auto killChild = qScopeGuard([&child] {
            if (child.state() != QProcess::NotRunning) {
                child.kill();
                child.waitForFinished(5000);
            }
        });
        QByteArray out;
        // Output may come in pieces, so it is collected until the marker is complete. The loop
        // also ends when 20 s pass without new output or the child exits, and the check below then
        // reports its stderr.
        while (!out.contains("ready\n") && child.waitForReadyRead(20000))
            out += child.readAllStandardOutput();
        QVERIFY2(out.contains("ready\n"), child.readAllStandardError().constData());

        QCOMPARE(::kill(pid_t(child.processId()), sig), 0);
        QVERIFY(child.waitForFinished(30000));
        out += child.readAllStandardOutput();
        const QByteArray err = child.readAllStandardError();
        QCOMPARE(countLines(err, "Exiting PlayerKestrand"), 1);
        if (sig == SIGTERM || sig == SIGINT) {
            QCOMPARE(child.exitStatus(), QProcess::NormalExit);
            QCOMPARE(child.exitCode(), 0);
            QVERIFY2(out.contains("exec returned 0\n"), out.constData());
            QCOMPARE(countLines(err, message), 1);
            QCOMPARE(countLines(err, "Sending quit to Qt Event Handler"), 1);
            QVERIFY(!out.contains("Terminating due to force quit timeout!"));
            // The supervisor logs in a process of its own, so a stray call could turn up shortly
            // after the child's end. An immediate look at the log might miss it.
            QTest::qWait(300);
            QVERIFY(m_supervisor.callLines().isEmpty());
        } else {
            // Death by the signal itself: QProcess reports a crash whose code is the signal.
            QCOMPARE(child.exitStatus(), QProcess::CrashExit);
            QCOMPARE(child.exitCode(), sig);
            QVERIFY(!out.contains("exec returned"));
            QVERIFY2(backtraceLines(err) >= 1, err.constData());
            QCOMPARE(countLines(err, message), 2);
            // The restart request may reach the log only after the child is dead, hence the wait
            // before comparing.
            QVERIFY(m_supervisor.waitForCalls(1));
            QCOMPARE(m_supervisor.callLines(), QStringList{QStringLiteral("restartTool zvPlayerKestrand")});
        }
    }

    void forceQuitWhenMainThreadIsBlocked()
    {
        QElapsedTimer t;
        t.start();
        const ChildResult r = runCase(QStringLiteral("quitBlocked"), QStringLiteral("SIGTERM"));
        QVERIFY2(r.exitedWith(0), r.err.constData());
        // Not before the watchdog's 2 s; and not by the main thread waking up
        // after its 10 s, which would have printed its line.
        QVERIFY(t.elapsed() >= 1900);
        // An exact match, which also rules out the stop function's line, "main thread woke up" and
        // "exec returned".
        QCOMPARE(r.out, QByteArray("Terminating due to force quit timeout!\n"));
        QCOMPARE(countLines(r.err, "Terminate signal received."), 1);
        // The stop steps wait for the main thread; the watchdog does not run them.
        QCOMPARE(countLines(r.err, "Exiting PlayerKestrand"), 0);
    }

    void secondSignalEndsAtOnce()
    {
        const ChildResult twice =
            runChildFunction(QStringLiteral("quitBlocked"), QProcessEnvironment::systemEnvironment(), 30000,
                             {QStringLiteral("SIGINT"), QStringLiteral("2")});
        QVERIFY2(twice.exitedWith(0), twice.err.constData());
        QVERIFY(!twice.out.contains("Terminating due to force quit timeout!"));
        QVERIFY(!twice.out.contains("main thread woke up"));
        // Both signals are logged, but only the second one ends the process, so its message
        // appears once. The missing timeout line shows that the watchdog had no part in it.
        QCOMPARE(countLines(twice.err, "Interrupt signal received."), 2);
        QCOMPARE(countLines(twice.err, "shutdownhelper: Terminating"), 1);
    }

    void hangingExitIsKilled()
    {
        QElapsedTimer t;
        t.start();
        const ChildResult r = runCase(QStringLiteral("exitHandlerHangs"));
        // The child's time limit equals the 30 s that its exit handler sleeps, so timedOut has to
        // be false before SIGKILL can be put down to the exit watchdog.
        QVERIFY(r.started && !r.timedOut);
        QCOMPARE(r.signal, int(SIGKILL));
        QVERIFY(t.elapsed() >= 4900);
        QCOMPARE(r.out, QByteArray("Killing process due to exit timeout!\n"));
        QCOMPARE(countLines(r.err, "Exiting PlayerKestrand"), 1);
    }

    void exitStatus_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("stoppedBefore");
        // Two different statuses show that the value is handed through; the third row has stop()
        // run before Exit().
        QTest::newRow("0") << 0 << false;
        QTest::newRow("3") << 3 << false;
        QTest::newRow("after stop") << 5 << true;
    }

    // The status given is the exit status; the stop steps run once, and the
    // kill watchdog never fires on an exit that goes through.
    void exitStatus()
    {
        QFETCH(int, status);
        QFETCH(bool, stoppedBefore);
        const ChildResult r = runChildFunction(QStringLiteral("exitWith"), QProcessEnvironment::systemEnvironment(),
                                               30000,
                                               {QString::number(status), stoppedBefore ? "stopped" : "running"});
        QVERIFY2(r.exitedWith(status), r.err.constData());
        QCOMPARE(r.out, QByteArray("stop function ran\n"));
        QCOMPARE(countLines(r.err, "Exiting PlayerKestrand"), 1);
    }

    void crash_data()
    {
        QTest::addColumn<QString>("sig");
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<QString>("where");
        QTest::newRow("SIGSEGV") << "SIGSEGV" << kSegfault << "main";
        QTest::newRow("SIGABRT") << "SIGABRT" << kAbort << "main";
        QTest::newRow("SIGSEGV on a worker thread") << "SIGSEGV" << kSegfault << "worker";
        QTest::newRow("SIGABRT on a worker thread") << "SIGABRT" << kAbort << "worker";
    }

    void crash()
    {
        QFETCH(QString, sig);
        QFETCH(QByteArray, message);
        QFETCH(QString, where);
        const ChildResult r = runChildFunction(QStringLiteral("crash"), QProcessEnvironment::systemEnvironment(),
                                               30000, {sig, where});
        QVERIFY2(r.started && !r.timedOut, r.err.constData());
        QCOMPARE(r.signal, signalFromName(sig));
        QVERIFY(!r.out.contains("survived"));
        const int frames = backtraceLines(r.err);
        // The lower bound rejects an empty or broken trace, the upper one a trace without a limit.
        QVERIFY2(frames >= 3 && frames <= 50, r.err.constData());
        // Critical, then the same text at debug level.
        QCOMPARE(countLines(r.err, message), 2);
        QCOMPARE(countLines(r.err, "Exiting PlayerKestrand"), 1);
        QVERIFY(r.out.contains("stop function ran\n"));
        QVERIFY(m_supervisor.waitForCalls(1));
        QCOMPARE(m_supervisor.callLines(), QStringList{QStringLiteral("restartTool zvPlayerKestrand")});
    }

    void crashDuringShutdown()
    {
        QFETCH(QString, sig);
        QFETCH(QByteArray, message);
        const ChildResult r = runCase(QStringLiteral("crashWhileStopping"), sig);
        QVERIFY2(r.started && !r.timedOut, r.err.constData());
        QVERIFY(r.out.contains("stopping\n"));
        // Ends by the crash, never with a success status; no backtrace, no restart request.
        QCOMPARE(r.signal, signalFromName(sig));
        QCOMPARE(countLines(r.err, message), 0);
        QCOMPARE(backtraceLines(r.err), 0);
        QTest::qWait(300);
        QVERIFY(m_supervisor.callLines().isEmpty());
    }
    // The message column is there to be counted as absent: a crash during shutdown must not log
    // it.
    void crashDuringShutdown_data()
    {
        QTest::addColumn<QString>("sig");
        QTest::addColumn<QByteArray>("message");
        QTest::newRow("SIGSEGV") << "SIGSEGV" << kSegfault;
        QTest::newRow("SIGABRT") << "SIGABRT" << kAbort;
    }

    void hangingCrashPathStillDies()
    {
        const ChildResult r = runCase(QStringLiteral("crashPathHangs"), QString(), 30000);
        QVERIFY2(r.started && !r.timedOut, r.out.constData());
        // It is a timer that cuts the hang short, yet the reported cause of death must still be
        // the original crash signal.
        QCOMPARE(r.signal, int(SIGSEGV));
        // The stop steps sleep far longer than the child may run: only the
        // crash path's own alarm can have ended it.
        QVERIFY(r.out.contains("stop hangs\n"));
    }

    void brokenPipeIsIgnored()
    {
        const ChildResult r = runCase(QStringLiteral("brokenPipe"));
        QVERIFY2(r.exitedWith(0), r.err.constData());
        QCOMPARE(r.out, QByteArray("write -1 errno EPIPE 1\n"));
    }

    void stopFunction_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QByteArray>("out");
        QTest::newRow("empty function keeps the stored one")
            << "stored" << QByteArray("shutting down: 0\nfirst stop function\nshutting down: 1\nmanager loaded: 0\n");
        // The child only tests for "stored", so "none" leaves the stop function unset and no line
        // stands between the two states.
        QTest::newRow("none stored") << "none" << QByteArray("shutting down: 0\nshutting down: 1\nmanager loaded: 0\n");
    }

    void stopFunction()
    {
        QFETCH(QString, mode);
        QFETCH(QByteArray, out);
        const ChildResult r = runCase(QStringLiteral("stopFunctionKept"), mode);
        QVERIFY2(r.exitedWith(0), r.err.constData());
        QCOMPARE(r.out, out);
        QCOMPARE(countLines(r.err, "Exiting PlayerKestrand"), 1);
    }

    void quitEndsExecAddons()
    {
        // Leftover add-ons would be started by the child too and would blur the result.
        rtest::clearAddons();
        const QString folder = rtest::installAddon(
            QStringLiteral("zvPlayerKestrand"), QStringLiteral("sleeper"), QStringLiteral("1.0"),
            QJsonObject{{"Name", "sleeper"}, {"AddonType", "Exec"}, {"SubType", "Oneshot"}, {"File", "run.sh"}});
        // $$ is the shell's own process id, and exec replaces the shell without changing it, so
        // the number in the file is that of the sleep. Its 60 s outlast the child, so it has to be
        // ended by the shutdown.
        QVERIFY(rtest::writeScript(folder + QStringLiteral("/run.sh"), "echo $$ > pid\nexec sleep 60"));
        // The script writes to a relative path, so the file appears here only if the add-on runs
        // with this folder as its working directory.
        const QString pidFile = TestEnvironment::instance().dataRoot()
            + QStringLiteral("/addons/zvPlayerKestrand/sleeper/pid");
        const ChildResult r = runCase(QStringLiteral("quitWithExecAddon"));
        // Before the checks, because a failing one returns at once and would leave the add-on
        // installed for later cases.
        rtest::clearAddons();
        QVERIFY2(r.exitedWith(0), r.err.constData());
        QCOMPARE(r.out, QByteArray("exec addons left: 0\n"));
        const qint64 pid = readFile(pidFile).trimmed().toLongLong();
        // A missing or empty file gives 0, and as /proc/0 does not exist, the next check would
        // pass without the program ever having run.
        QVERIFY(pid > 0);
        QVERIFY(!QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid)));
    }

private:
    WardmoorMock m_supervisor;
};

ZV_TEST_MAIN(TestShutdownHelper)
#include "tst_shutdownhelper.moc"
