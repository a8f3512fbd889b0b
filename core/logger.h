#pragma once

// The process-wide logger: the log level, the line protocol switch, one
// level-tagged line per message on standard output, and the start banner.
//
// Plain form:  9-character tag + message ("WARNING: text")
// Line form:   "zv:log:" + level + ":" + message ("zv:log:1:text"),
//              chosen when ZV_LOGSLAVE is exactly "true" at start.

#include <QString>

#include <string>

class QDateTime;

// Name of the variable that selects the line protocol. Each file that
// includes this header has its own copy (the service handlers write it into
// the service definitions they generate).
static const std::string ZV_ENV_LOGSLAVE = "ZV_LOGSLAVE";

// The tool's log folder name ("zvPlayerKestrand").
extern QString toolLogFolderName;

class Logger
{
public:
    // The one logger of the process, made before main.
    static Logger instance;

    // Levels: 0 error, 1 warning, 2 notice, 3 info, 4 debug; 5 until the
    // configuration sets it; 6 is final. Read it directly; verbose
    // information messages are for levels above 2.
    int logLevel = 5;
    // Line protocol in force (fixed at construction).
    bool logSlave = false;

    // Writes one line when `force` is set or `level` <= logLevel.
    static void write(int level, const std::string &message, bool force = false);
    static void write(int level, const QString &message, bool force = false);
    // Sets the level, unless it is already 6 (final).
    static void setLogLevel(int level);
    // Writes the start banner through the "logger" category.
    static void log_init_done();
    // "dd.MM.yyyy hh:mm:ss:zzz - ", the time stamp of the daily log files.
    static std::string getFormattedTime(const QDateTime &time);
    // Does nothing.
    static void mem_info();

    Logger(const Logger &) = delete;
    Logger &operator=(const Logger &) = delete;

private:
    Logger();
};
