#pragma once

// File queries and the installation's version links, without Qt.
//
// A version link is a symbolic link R/current whose target is R + "/" + the
// version in use; the version is the last non-empty piece of the target.
// Nothing here logs or keeps state; failures are plain false or empty results.

#include <string>
#include <vector>

class FileHandling
{
public:
    FileHandling() = default;

    // Codes of isValidCurrent() and setCurrent().
    enum CurrentResult {
        CurrentValid = 0,      // a link whose target is an existing directory / link made
        CurrentNoDirectory = 1, // a link whose target is no directory / version missing
        CurrentNotALink = 2,   // something that is not a link is there
        CurrentMissing = 3     // nothing there / the link could not be made
    };

    // access(F_OK) succeeds.
    static bool fileExists(std::string path);
    // stat (following links) succeeds and names a directory.
    static bool directoryExists(std::string path);
    // access(X_OK) succeeds for the real user.
    static bool isExecutable(std::string path);
    // The file-type bits of `mode` are those of a symbolic link.
    static bool isSymLink(unsigned int mode);
    // lstat succeeds and the entry itself is a symbolic link.
    static bool isSymLink(std::string path);
    // unlink succeeds.
    static bool removeFile(std::string path);
    // Canonical absolute path (realpath), empty when it cannot be resolved.
    static std::string getSymlinkTarget(const std::string &path);
    // The running program's file, empty when unknown.
    static std::string getApplicationFilePath();

    // 0 valid, 1 target no directory, 2 not a link, 3 nothing there; `version`
    // gets the last piece of the link's target when it is a readable link.
    // A relative target is looked up from the link's own folder.
    static int isValidCurrent(std::string link, std::string &version, std::string root);
    // Points `link` at root + "/" + version. 1 when that directory is missing,
    // 3 when the link could not be made (the old link then stays), else the
    // result of isValidCurrent. The link is replaced atomically.
    static int setCurrent(std::string link, std::string &version, std::string root);
    // The version a link finally leads to (every link followed), or empty.
    static std::string getCurrent(std::string link);
};

class DirHandling
{
public:
    DirHandling() = delete;

    // Creates `path` and its missing parents; true when it exists as a directory afterwards.
    static bool mkpath(const std::string &path);
    // Names of the sub-directories the listing reports as directories (no
    // links, no "." and ".."), in the directory's own order; empty on failure.
    static std::vector<std::string> getDirectoriesFromPath(std::string path);
};
