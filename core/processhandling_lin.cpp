#include "core/processhandling_lin.h"

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QStringList>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

// The box user's runtime directory, given to every forked child.
const char *const childRuntimeDir = "XDG_RUNTIME_DIR=/run/user/1000";

// What the child needs to become another user, looked up before the fork:
// the user database and the group file must not be read between fork and
// exec (they take locks another thread may have held at the fork).
struct UserSwitch
{
    bool needed = false;
    bool known = false;
    uid_t uid = 0;
    gid_t gid = 0;
    std::vector<gid_t> groups;
};

UserSwitch prepareUserSwitch(int uid)
{
    UserSwitch sw;
    if (!changeUidRequired(uid))
        return sw;
    sw.needed = true;
    sw.uid = uid_t(uid);
    struct passwd pw;
    struct passwd *found = nullptr;
    std::vector<char> buffer(16384);
    if (::getpwuid_r(uid_t(uid), &pw, buffer.data(), buffer.size(), &found) != 0 || !found)
        return sw;
    sw.gid = pw.pw_gid;
    int count = 32;
    sw.groups.resize(std::size_t(count));
    if (::getgrouplist(pw.pw_name, pw.pw_gid, sw.groups.data(), &count) < 0) {
        sw.groups.resize(std::size_t(count));
        if (::getgrouplist(pw.pw_name, pw.pw_gid, sw.groups.data(), &count) < 0)
            return sw;
    }
    sw.groups.resize(std::size_t(count));
    sw.known = true;
    return sw;
}

// The files execvp tries, in its order: `program` itself when it holds a
// slash, else `program` in each folder of PATH (an empty entry is the working
// directory). Built before the fork, since the child may not allocate; the
// child then runs through them as the user it has become.
std::vector<std::string> candidatesFor(const std::string &program)
{
    std::vector<std::string> files;
    if (program.empty())
        return files;
    if (program.find('/') != std::string::npos) {
        files.push_back(program);
        return files;
    }
    const char *pathEnv = std::getenv("PATH");
    const std::string path = pathEnv ? pathEnv : "/bin:/usr/bin";
    std::string::size_type start = 0;
    while (start <= path.size()) {
        std::string::size_type end = path.find(':', start);
        if (end == std::string::npos)
            end = path.size();
        const std::string dir = path.substr(start, end - start);
        files.push_back((dir.empty() ? std::string(".") : dir) + "/" + program);
        start = end + 1;
    }
    return files;
}

// Async-signal-safe write of a whole text to standard error.
void writeErr(const char *text)
{
    std::size_t left = std::strlen(text);
    while (left > 0) {
        const ssize_t n = ::write(2, text, left);
        if (n <= 0) {
            if (n < 0 && errno == EINTR)
                continue;
            return;
        }
        text += n;
        left -= std::size_t(n);
    }
}

// perror's form, without perror's locale lookups: the child may only make
// async-signal-safe calls before it execs.
[[noreturn]] void childFail(const char *program, int error)
{
    const char *text = ::strerrordesc_np(error);
    writeErr(program);
    writeErr(": ");
    writeErr(text ? text : "Unknown error");
    writeErr("\n");
    ::_exit(127);
}

} // namespace

const char *userNameFromId(unsigned uid)
{
    struct passwd *pw = ::getpwuid(uid_t(uid));
    return pw ? pw->pw_name : nullptr;
}

gid_t groupIdFromId(unsigned uid)
{
    struct passwd *pw = ::getpwuid(uid_t(uid));
    return pw ? pw->pw_gid : gid_t(0);
}

bool changeUidRequired(int uid)
{
    if (uid <= 0)
        return false;
    return uid_t(uid) != ::getuid();
}

bool ProcessHandling::dropPrivileges(int uid)
{
    if (!changeUidRequired(uid))
        return true;
    struct passwd *pw = ::getpwuid(uid_t(uid));
    if (!pw)
        return false;
    const gid_t gid = pw->pw_gid;
    if (::initgroups(pw->pw_name, gid) != 0)
        return false;
    if (::setgid(gid) != 0)
        return false;
    if (::setuid(uid_t(uid)) != 0)
        return false;
    return ::getuid() == uid_t(uid);
}

bool ProcessHandling::isRunning(int pid)
{
    // 0 and negative ids name process groups, not one process.
    if (pid <= 0)
        return false;
    int status = 0;
    ::waitpid(pid_t(pid), &status, WNOHANG);
    return ::kill(pid_t(pid), 0) == 0;
}

bool ProcessHandling::hasAdminRights()
{
    return ::getuid() == 0 || ::geteuid() == 0;
}

ProcessHandling::RunResult ProcessHandling::runProgram(const std::string &program, const std::vector<std::string> &args,
                                                       int uid, bool, bool, bool wait, const std::string &, bool,
                                                       bool, bool)
{
    RunResult result;
    result.program = program;
    result.commandLine = " " + program;
    for (const std::string &a : args)
        result.commandLine += " " + a;

    // Everything the child needs is made here, before the fork; the child
    // itself only calls async-signal-safe functions until exec.
    std::vector<char *> argv;
    argv.push_back(const_cast<char *>(program.c_str()));
    for (const std::string &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);

    std::vector<char *> envp;
    for (char **e = environ; e && *e; ++e) {
        if (std::strncmp(*e, "XDG_RUNTIME_DIR=", 16) != 0)
            envp.push_back(*e);
    }
    envp.push_back(const_cast<char *>(childRuntimeDir));
    envp.push_back(nullptr);

    const std::vector<std::string> candidates = candidatesFor(program);
    // execvp hands a file without a known executable format to the shell;
    // the argument vector for that is made here too, the file filled in by the child.
    std::vector<char *> shellArgv;
    shellArgv.push_back(const_cast<char *>("/bin/sh"));
    shellArgv.push_back(nullptr);
    for (const std::string &a : args)
        shellArgv.push_back(const_cast<char *>(a.c_str()));
    shellArgv.push_back(nullptr);
    const UserSwitch sw = prepareUserSwitch(uid);

    const pid_t pid = ::fork();
    if (pid < 0) {
        result.exitCode = -1;
        return result;
    }
    if (pid == 0) {
        if (sw.needed) {
            if (!sw.known)
                ::_exit(127);
            if (::setgroups(sw.groups.size(), sw.groups.data()) != 0 || ::setgid(sw.gid) != 0
                || ::setuid(sw.uid) != 0 || ::getuid() != sw.uid)
                ::_exit(127);
        }
        // execvp's search: a file that cannot be run is passed over, and
        // "permission denied" is reported only when no later one runs.
        bool denied = false;
        for (const std::string &file : candidates) {
            ::execve(file.c_str(), argv.data(), envp.data());
            int error = errno;
            if (error == ENOEXEC) {
                shellArgv[1] = const_cast<char *>(file.c_str());
                ::execve("/bin/sh", shellArgv.data(), envp.data());
                error = errno;
            }
            switch (error) {
            case EACCES:
                denied = true;
                break;
            case ENOENT:
            case ENOTDIR:
            case ESTALE:
            case ENODEV:
            case ETIMEDOUT:
                break;
            default:
                childFail(program.c_str(), error);
            }
        }
        childFail(program.c_str(), denied ? EACCES : ENOENT);
    }

    result.pid = int(pid);
    if (!wait)
        return result;

    int status = 0;
    pid_t waited;
    do {
        waited = ::waitpid(pid, &status, 0);
    } while (waited < 0 && errno == EINTR);
    if (waited == pid && WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    else
        result.exitCode = -1;
    return result;
}

bool ProcessHandling::setMainWindowPosition(int pid, bool activate, bool, int x, int y, int width, int height)
{
    const QString xdotool = QStringLiteral("xdotool");
    auto run = [&xdotool](const QStringList &args) {
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.setStandardOutputFile(QProcess::nullDevice());
        p.start(xdotool, args);
        if (!p.waitForStarted(-1) || !p.waitForFinished(-1))
            return -1;
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    };

    QProcess search;
    search.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    search.start(xdotool, {QStringLiteral("search"), QStringLiteral("--any"), QStringLiteral("--pid"),
                           QString::number(pid), QStringLiteral("--name"), QStringLiteral("dummy")});
    if (!search.waitForStarted(-1))
        return false;
    search.waitForFinished(-1);
    const QByteArray output = search.readAllStandardOutput();
    if (output.isEmpty())
        return false;

    for (const QByteArray &line : output.split('\n')) {
        QByteArray id;
        for (char c : line) {
            if (c > ' ' && c < 127)
                id += c;
        }
        // Only a window id made of digits is handed on to the window commands.
        bool digits = !id.isEmpty();
        for (char c : id)
            digits = digits && c >= '0' && c <= '9';
        if (!digits)
            continue;
        const QString window = QString::fromLatin1(id);
        if (x >= 0 && y >= 0
            && run({QStringLiteral("windowmove"), window, QString::number(x), QString::number(y)}) != 0)
            continue;
        if (width > 0 && height > 0
            && run({QStringLiteral("windowsize"), window, QString::number(width), QString::number(height)}) != 0)
            continue;
        if (activate)
            run({QStringLiteral("windowactivate"), window});
    }
    return true;
}
