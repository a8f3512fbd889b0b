#include "runtime/shutdownhelper.h"

#include "core/toolidentity.h"
#include "runtime/addonmanager.h"
#include "system/dbusutils.h"
#include "system/wardmoorcomm.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QLoggingCategory>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <execinfo.h>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcShutdown, "shutdownhelper", QtDebugMsg)

static const char *const sigintmsg =
    "SIGINT SIGINT SIGINT SIGINT SIGINT SIGINT SIGINT SIGINT SIGINT SIGINT SIGINT";
static const char *const sigtermmsg =
    "SIGTERM SIGTERM SIGTERM SIGTERM SIGTERM SIGTERM SIGTERM SIGTERM SIGTERM SIGTERM";
static const char *const segfaultmsg = "Segmentation fault found, please send log files to support!";
static const char *const abortmsg = "abort() has been called, please send log files to support!";

ShutdownHelper *ShutdownHelper::mInstance = nullptr;

namespace {

// SIGINT and SIGTERM only write their number here; a thread of our own reads
// it and does the work that is not allowed in signal context.
int g_signalPipe[2] = {-1, -1};
// The crash being handled, for the alarm that guards the crash path.
volatile sig_atomic_t g_crashSignal = 0;

// How long the crash path may take before the process dies by its signal anyway.
const unsigned kCrashWatchdogSeconds = 5;

// Sleeps the whole time, also when a signal interrupts the sleep.
void sleepFully(time_t seconds)
{
    timespec req{seconds, 0}, rem{0, 0};
    while (nanosleep(&req, &rem) != 0 && errno == EINTR)
        req = rem;
}

// Ends the process by `sig` with its default action; async-signal-safe.
[[noreturn]] void dieBySignal(int sig)
{
    signal(sig, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    // The handler runs with its own signal blocked; let the re-raised one through.
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    raise(sig);
    // Only reached if the signal did not end us (it should always do).
    _exit(128 + sig);
}

void crashWatchdog(int)
{
    const int sig = g_crashSignal;
    dieBySignal(sig > 0 ? int(sig) : SIGKILL);
}

// The restart request is sent without waiting, and this process is about to
// die: a round trip to the bus daemon on the same connection returns only
// after everything queued before it has left, so the request is not lost.
void flushPreferredBus()
{
    QDBusConnection bus = DBusUtils::getPreferedZVBus();
    if (!bus.isConnected())
        return;
    const QDBusMessage ping = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping"));
    bus.call(ping, QDBus::Block, 1000);
}

void dispatchSignals()
{
    for (;;) {
        unsigned char sig = 0;
        const ssize_t n = read(g_signalPipe[0], &sig, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        if (sig == SIGINT) {
            qCWarning(lcShutdown, "Interrupt signal received.");
            qCDebug(lcShutdown, "%s", sigintmsg);
            ShutdownHelper::Instance()->quitGracefully();
        } else if (sig == SIGTERM) {
            qCWarning(lcShutdown, "Terminate signal received.");
            qCDebug(lcShutdown, "%s", sigtermmsg);
            ShutdownHelper::Instance()->quitGracefully();
        }
    }
}

} // namespace

ShutdownHelper *ShutdownHelper::Instance()
{
    if (!mInstance)
        mInstance = new ShutdownHelper;
    return mInstance;
}

void ShutdownHelper::registerSignals()
{
    if (g_signalPipe[0] < 0) {
        if (pipe2(g_signalPipe, O_CLOEXEC) == 0) {
            // A full pipe must never block the handler; a lost byte only means
            // a signal that is already being handled.
            fcntl(g_signalPipe[1], F_SETFL, O_NONBLOCK);
            std::thread(dispatchSignals).detach();
        } else {
            g_signalPipe[0] = g_signalPipe[1] = -1;
            qCCritical(lcShutdown, "Unable to set up the signal pipe, SIGINT and SIGTERM are not handled");
        }
        // The first backtrace() loads the unwinder, which allocates: do it
        // now, not in a crash handler.
        void *frames[2];
        backtrace(frames, 2);
    }
    signal(SIGSEGV, &ShutdownHelper::sigCatcher);
    signal(SIGINT, &ShutdownHelper::sigCatcher);
    signal(SIGTERM, &ShutdownHelper::sigCatcher);
    signal(SIGABRT, &ShutdownHelper::sigCatcher);
    signal(SIGPIPE, SIG_IGN);
}

void ShutdownHelper::sigCatcher(int sig)
{
    switch (sig) {
    case SIGINT:
    case SIGTERM:
        if (g_signalPipe[1] >= 0) {
            const int savedErrno = errno;
            const unsigned char byte = static_cast<unsigned char>(sig);
            ssize_t ignored = write(g_signalPipe[1], &byte, 1);
            (void)ignored;
            errno = savedErrno;
        }
        break;
    case SIGSEGV:
    case SIGABRT:
        Instance()->handleCrash(sig);
        break;
    default:
        break;
    }
}

void ShutdownHelper::handleCrash(int sig)
{
    // A crash while stopping: no restart request, no second stop, but the
    // process still ends by the crash, not with a success status.
    if (mShuttingDown.load())
        dieBySignal(sig);

    g_crashSignal = sig;
    signal(SIGALRM, crashWatchdog);
    alarm(kCrashWatchdogSeconds);

    void *frames[50];
    const int depth = backtrace(frames, 50);
    backtrace_symbols_fd(frames, depth, STDERR_FILENO);

    // From here on nothing is async-signal-safe; it is a best effort under
    // the alarm above.
    const char *msg = sig == SIGSEGV ? segfaultmsg : abortmsg;
    qCCritical(lcShutdown, "%s", msg);
    qCDebug(lcShutdown, "%s", msg);
    if (WardmoorComm *wardmoor = WardmoorComm::Instance()) {
        wardmoor->restartToolName(QString::fromUtf8(zv::tool::name()));
        flushPreferredBus();
    }
    stop();
    dieBySignal(sig);
}

void ShutdownHelper::quitGracefully()
{
    std::thread([this] {
        sleepFully(2);
        std::fputs("Terminating due to force quit timeout!\n", stdout);
        std::fflush(stdout);
        Exit(0);
    }).detach();

    if (mShuttingDown.exchange(true)) {
        qCDebug(lcShutdown, "Terminating");
        Exit(0);
    }

    // The stop steps touch the add-ons and the bus connections, which belong
    // to the main thread: run them there. Should it be blocked, the watchdog
    // above ends the process.
    QCoreApplication *app = QCoreApplication::instance();
    if (!app) {
        stop();
        qCDebug(lcShutdown, "Sending quit to Qt Event Handler");
        return;
    }
    QMetaObject::invokeMethod(
        app,
        [this] {
            stop();
            qCDebug(lcShutdown, "Sending quit to Qt Event Handler");
            QCoreApplication::quit();
        },
        Qt::QueuedConnection);
}

void ShutdownHelper::Exit(int status)
{
    if (!mShuttingDown.load())
        stop();
    std::thread([] {
        sleepFully(5);
        std::fputs("Killing process due to exit timeout!\n", stdout);
        std::fflush(stdout);
        kill(getpid(), SIGKILL);
    }).detach();
    std::exit(status);
}

void ShutdownHelper::stop()
{
    mShuttingDown = true;
    qCInfo(lcShutdown, "Exiting %s", zv::tool::shortName());
    // Only a manager that exists already: never build one just to unload it.
    if (AddonManager::isLoaded()) {
        if (AddonManager *manager = AddonManager::Instance())
            manager->unloadAddons(Addon::Exec);
    }
    // By name, so that a connection that was never made is not made now.
    QDBusConnection::disconnectFromBus(QStringLiteral("qt_default_session_bus"));
    QDBusConnection::disconnectFromBus(QStringLiteral("qt_default_system_bus"));
    if (mStopFunction)
        mStopFunction();
}

void ShutdownHelper::setStopFunction(std::function<void()> fn)
{
    if (!fn)
        return;
    mStopFunction = std::move(fn);
}
