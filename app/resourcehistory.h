#pragma once

// The resource history: one row of the four resource figures per running
// service and sample, in table "resources" of playerkestrandoutput.db, kept
// for a configured number of days. The dates carry no year ("MM.dd hh:mm:ss",
// local time); the retention places each row in the year that makes it
// recent, so the turn of the year deletes nothing that is younger.

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>

class ResourceHistory
{
public:
    ResourceHistory() = delete;

    // The form of the date column.
    static const QString DateFormat;

    // Creates the table (and the index the retention uses) on an open
    // connection; false, with the critical message, when the table cannot be made.
    static bool createTable(QSqlDatabase &db);
    // Inserts one row dated `now`; false when it was refused (a second row of
    // the service within the same second) or failed.
    static bool insertRow(QSqlDatabase &db, const QString &service, const QDateTime &now, int memory,
                          int virtualMemory, int handles, int threads);
    // Deletes the rows older than `days` days before `now` (local time); a
    // retention of a year or more deletes nothing. False when a statement failed.
    static bool deleteOlderThan(QSqlDatabase &db, int days, const QDateTime &now);
};
