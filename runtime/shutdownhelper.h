#pragma once

// Signal and shutdown handling shared by every tool: orderly stop on SIGINT
// and SIGTERM, backtrace and restart request on SIGSEGV and SIGABRT, and
// watchdog threads behind every way out so that a hanging shutdown still ends.

#include <atomic>
#include <functional>

class ShutdownHelper
{
public:
    // The process-wide object, created on the first call (make it on the main thread first).
    static ShutdownHelper *Instance();

    // Installs the handler for SIGSEGV, SIGINT, SIGTERM and SIGABRT and ignores SIGPIPE.
    void registerSignals();
    // The signal handler itself.
    static void sigCatcher(int sig);

    // Orderly quit: 2 s force-quit watchdog, stop steps queued to the main thread, event loop quit.
    void quitGracefully();
    // Forced exit with `status`, guarded by a 5 s kill watchdog; does not return.
    [[noreturn]] void Exit(int status);
    // The shutdown steps: unload Exec add-ons, close the buses, run the stop function.
    void stop();
    // Stores the step that stop() runs last; an empty function keeps the stored one.
    void setStopFunction(std::function<void()> fn);
    // Whether the shutdown has begun.
    bool isShuttingDown() const { return mShuttingDown.load(); }

private:
    ShutdownHelper() = default;
    void handleCrash(int sig);

    std::function<void()> mStopFunction;
    std::atomic<bool> mShuttingDown{false};

    static ShutdownHelper *mInstance;
};
