#pragma once

// Users, privileges and child processes.

#include <string>
#include <vector>

#include <sys/types.h>

// User name of `uid` from the user database; null when it has no entry.
const char *userNameFromId(unsigned uid);
// Primary group of `uid`; 0 when it has no entry.
gid_t groupIdFromId(unsigned uid);
// True when `uid` is above 0 and differs from the real user id.
bool changeUidRequired(int uid);

class ProcessHandling
{
public:
    ProcessHandling() = delete;

    struct RunResult
    {
        // 0 when started without waiting; the exit status after a wait;
        // -1 when it could not start, ended through a signal or the wait failed.
        int exitCode = 0;
        // The child's process id; 0 when no child was made.
        int pid = 0;
        std::string program;
        // " program arg1 arg2 ..." (each element after a blank).
        std::string commandLine;
        // Kept so the record keeps its shape for its users; runProgram fills
        // them with fixed values (true, false, false, true, empty).
        bool reserved0 = true;
        bool reserved1 = false;
        bool reserved2 = false;
        bool reserved3 = true;
        std::string reservedText;
    };

    // Switches the process to `uid` (supplementary groups, group, user);
    // true when nothing needed changing or the real user id is then `uid`.
    // On failure errno is left as the failing call set it.
    static bool dropPrivileges(int uid);
    // Reaps `pid` if it is an ended child, then whether it can be signalled.
    // False for a pid of 0 or below.
    static bool isRunning(int pid);
    // Real or effective user id is 0.
    static bool hasAdminRights();
    // Runs `program` (PATH searched when it has no slash) with `args` in a
    // child, as `uid` when that differs from the real user id, with
    // XDG_RUNTIME_DIR=/run/user/1000. With `wait` it blocks until the child
    // ends. A child that cannot drop its privileges or exec ends with 127.
    // The unnamed parameters are accepted for existing callers and ignored.
    static RunResult runProgram(const std::string &program, const std::vector<std::string> &args,
                                int uid, bool = false, bool = false, bool wait = false,
                                const std::string & = std::string(), bool = false, bool = false,
                                bool = false);
    // Moves (x, y >= 0), resizes (width, height > 0) and activates the windows
    // of `pid` through xdotool. False when the search cannot run or finds nothing.
    static bool setMainWindowPosition(int pid, bool activate, bool, int x, int y, int width, int height);
};
