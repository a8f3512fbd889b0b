#include "core/filehandling_lin.h"

#include "core/stringops.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

// Last non-empty piece of a path text; empty when it has none.
std::string lastPiece(const std::string &text)
{
    std::vector<std::string> pieces;
    StringOps::split(text, '/', pieces);
    return pieces.empty() ? std::string() : pieces.back();
}

// Folder part of a path as written ("." for a bare name).
std::string folderOf(const std::string &path)
{
    const std::string::size_type slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

} // namespace

bool FileHandling::fileExists(std::string path)
{
    return ::access(path.c_str(), F_OK) == 0;
}

bool FileHandling::directoryExists(std::string path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool FileHandling::isExecutable(std::string path)
{
    return ::access(path.c_str(), X_OK) == 0;
}

bool FileHandling::isSymLink(unsigned int mode)
{
    return (mode & 0xF000u) == 0xA000u;
}

bool FileHandling::isSymLink(std::string path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 && isSymLink(static_cast<unsigned int>(st.st_mode));
}

bool FileHandling::removeFile(std::string path)
{
    return ::unlink(path.c_str()) == 0;
}

std::string FileHandling::getSymlinkTarget(const std::string &path)
{
    char *resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved)
        return std::string();
    std::string result(resolved);
    std::free(resolved);
    return result;
}

std::string FileHandling::getApplicationFilePath()
{
    return getSymlinkTarget("/proc/self/exe");
}

int FileHandling::isValidCurrent(std::string link, std::string &version, std::string root)
{
    (void)root; // the link's own text decides
    struct stat st;
    if (::lstat(link.c_str(), &st) != 0)
        return CurrentMissing;
    if (!S_ISLNK(st.st_mode))
        return CurrentNotALink;

    char buffer[1024];
    const ssize_t n = ::readlink(link.c_str(), buffer, sizeof(buffer) - 1);
    if (n < 0)
        return CurrentMissing; // vanished or unreadable since lstat: nothing usable there
    buffer[n] = '\0';
    const std::string target(buffer);

    const std::string piece = lastPiece(target);
    if (piece.empty())
        return CurrentNoDirectory; // a target of slashes only names no version
    version = piece;

    // The kernel resolves a relative target from the link's folder, so that
    // is where the version directory has to be looked for.
    const std::string resolved = target[0] == '/' ? target : folderOf(link) + "/" + target;
    return directoryExists(resolved) ? CurrentValid : CurrentNoDirectory;
}

int FileHandling::setCurrent(std::string link, std::string &version, std::string root)
{
    const std::string target = root + "/" + version;
    if (!directoryExists(target))
        return CurrentNoDirectory;

    // Make the new link beside the old one and rename it over it: the
    // installation is never without its link, not even when this fails.
    static std::atomic<unsigned> counter{0};
    const std::string temp = link + ".zvnew." + std::to_string(::getpid()) + "." + std::to_string(counter++);
    ::unlink(temp.c_str());
    if (::symlink(target.c_str(), temp.c_str()) != 0)
        return CurrentMissing;
    if (::rename(temp.c_str(), link.c_str()) != 0) {
        ::unlink(temp.c_str());
        return CurrentMissing;
    }
    return isValidCurrent(link, version, root);
}

std::string FileHandling::getCurrent(std::string link)
{
    if (!isSymLink(link))
        return std::string();
    return lastPiece(getSymlinkTarget(link));
}

bool DirHandling::mkpath(const std::string &path)
{
    if (path.empty())
        return false;
    std::string::size_type pos = 0;
    while (pos != std::string::npos) {
        pos = path.find('/', pos + 1);
        const std::string part = path.substr(0, pos);
        if (part.empty() || part.back() == '/')
            continue; // doubled slashes
        if (::mkdir(part.c_str(), 0777) != 0 && errno != EEXIST)
            return false;
    }
    return FileHandling::directoryExists(path);
}

std::vector<std::string> DirHandling::getDirectoriesFromPath(std::string path)
{
    std::vector<std::string> names;
    DIR *dir = ::opendir(path.c_str());
    if (!dir)
        return names;
    while (struct dirent *entry = ::readdir(dir)) {
        if (entry->d_type != DT_DIR)
            continue;
        const std::string name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        names.push_back(name);
    }
    ::closedir(dir);
    return names;
}
