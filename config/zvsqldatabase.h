#pragma once

// ZvSqlDatabase: the common base of the local SQLite databases (configuration,
// reports, notifications). Every thread gets its own named QSQLITE connection
// to one file below the data root's database folder; the base creates the
// version table, runs the registered upgrade steps in one transaction and
// gives the file to the box user.

#include <QMap>
#include <QSqlDatabase>
#include <QString>

#include <functional>

class QRecursiveMutex;

class ZvSqlDatabase
{
public:
    // What one thread knows about its connection of this database.
    struct SqlThreadState
    {
        bool checked = false;    // the writability test has run on this thread
        bool writable = false;   // the file may be written from this thread
        bool openFailed = false; // the last open attempt of this thread failed
    };

    ZvSqlDatabase();
    virtual ~ZvSqlDatabase();

    ZvSqlDatabase(const ZvSqlDatabase &) = delete;
    ZvSqlDatabase &operator=(const ZvSqlDatabase &) = delete;

    // Hook run before every open attempt; empty here.
    virtual void doPreOpenWork();
    // Prefix of the connection names.
    virtual QString getDbTypeName() const = 0;
    // Base name of the file, without ".db".
    virtual QString getDbFileName() const = 0;
    // Creates the tables of the subclass on the calling thread's connection.
    virtual bool createTables() = 0;
    // The schema version the code expects.
    virtual int getCurrentDbVersion() const = 0;

    // Gives the calling thread its connection, opened when possible; callers
    // look at isOpen() or isWritable() afterwards.
    void connectToDatabase();
    // The calling thread's connection; connects first when it has none.
    QSqlDatabase getConnection();
    // The calling thread's registered connection (registered, not opened, when
    // missing); never opens.
    QSqlDatabase getConnection() const;

    // True when the calling thread's connection is open.
    bool isReadable() const;
    bool isOpen() const;
    // Open, and the file may be written from this thread.
    bool isWritable() const;
    // The connection reports an error from its last open.
    bool isOpenError() const;

    bool transaction();
    bool commit();
    bool rollback();

    // Removes the calling thread's connection of this database from Qt's registry.
    void closeConnection();
    // Clears the calling thread's flags and closes its connection.
    void deinit();

protected:
    // Opens the thread's connection, creates the tables and upgrades the schema;
    // true when the database is open and up to date.
    bool openConnection();
    // Runs the upgrade steps from the stored version to the current one in one
    // transaction; false (and rolled back) when a step fails.
    bool updateDatabase();
    // Gives the file to the box user and adds the permission bits it needs.
    void updateFilePermissions();
    // The calling thread's connection name for this database type.
    QString getConnectionName() const;
    // The registered connection of that name, or a new unopened one.
    QSqlDatabase createOrReuseConnection() const;
    // Path of the database file.
    QString databasePath() const;
    // Adds the bits of `requiredMode` to a regular file's mode (and, with
    // `dropOthers`, takes every right of others away) without following a
    // symbolic link; false when the file cannot be opened or changed.
    static bool ensureFileMode(const QString &path, unsigned int requiredMode, bool dropOthers);
    // Creates a missing file empty with `mode`, never through a symbolic link.
    static bool createPrivateFile(const QString &path, unsigned int mode);

private:
    QRecursiveMutex *mMutex; // guards connectToDatabase() and deinit()
    const quint64 mId;       // finds this object's state among the thread's

protected:
    // Upgrade steps by the stored version they upgrade from.
    QMap<int, std::function<bool()>> upgradeSteps;
    // Keep a connection that is read-only or whose open or upgrade failed.
    bool keepReadOnlyConnection = false;
    // Try again on a thread whose open failed.
    bool retryFailedOpen = true;
    // Permission bits the file must have. Databases that hold secrets set
    // 0640 and privateFile, so that others lose their rights on it.
    unsigned int requiredFileMode = 0644;
    bool privateFile = false;

private:
    SqlThreadState &threadState() const;
    bool hasThreadState() const;
};
