#include "config/zvsqldatabase.h"

#include "core/pathbuilder.h"
#include "system/system_linux.h"

#include <QAtomicInteger>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLoggingCategory>
#include <QMutexLocker>
#include <QRecursiveMutex>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <QVariant>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcSqliteDb, "sqliteDb")

namespace {

struct ThreadEntry
{
    ZvSqlDatabase::SqlThreadState state;
    // The file held tables of its own before this thread's last open.
    bool existingSchema = false;
};

// Each thread's flags of every database object, keyed by the object's id; they
// go with the thread.
QHash<quint64, ThreadEntry> &threadEntries()
{
    static thread_local QHash<quint64, ThreadEntry> entries;
    return entries;
}

QAtomicInteger<quint64> nextObjectId(1);

} // namespace

ZvSqlDatabase::ZvSqlDatabase()
    : mMutex(new QRecursiveMutex)
    , mId(nextObjectId.fetchAndAddOrdered(1))
{
}

ZvSqlDatabase::~ZvSqlDatabase()
{
    threadEntries().remove(mId);
    delete mMutex;
}

void ZvSqlDatabase::doPreOpenWork()
{
}

ZvSqlDatabase::SqlThreadState &ZvSqlDatabase::threadState() const
{
    return threadEntries()[mId].state;
}

bool ZvSqlDatabase::hasThreadState() const
{
    return threadEntries().contains(mId);
}

QString ZvSqlDatabase::databasePath() const
{
    return QString::fromStdString(PathBuilder::getDatabase(getDbFileName().toStdString()));
}

QString ZvSqlDatabase::getConnectionName() const
{
    // One name per thread and database type, kept for the thread's life.
    static thread_local QHash<QString, QString> storage;
    const QString type = getDbTypeName();
    auto it = storage.constFind(type);
    if (it != storage.constEnd())
        return it.value();
    const QString name = type + QLatin1Char('_') + QUuid::createUuid().toString();
    storage.insert(type, name);
    return name;
}

QSqlDatabase ZvSqlDatabase::createOrReuseConnection() const
{
    const QString name = getConnectionName();
    if (QSqlDatabase::contains(name))
        return QSqlDatabase::database(name, false);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(databasePath());
    return db;
}

void ZvSqlDatabase::connectToDatabase()
{
    QMutexLocker locker(mMutex);
    const QString fileName = getDbFileName();
    QSqlDatabase db = createOrReuseConnection();
    SqlThreadState &state = threadState();

    if (!state.checked) {
        state.checked = true;
        const QByteArray path = QFile::encodeName(db.databaseName());
        struct stat sb;
        const bool exists = ::stat(path.constData(), &sb) == 0;
        if (!exists || ::access(path.constData(), W_OK) == 0) {
            state.writable = true;
        } else {
            qCWarning(lcSqliteDb, "%s.db is not writable", qUtf8Printable(fileName));
            state.writable = false;
            if (!keepReadOnlyConnection) {
                db = QSqlDatabase();
                closeConnection();
                return;
            }
        }
    }

    if (db.isOpen())
        return;
    if (!retryFailedOpen && state.openFailed)
        return;

    const QString path = databasePath();
    const bool existed = QFileInfo::exists(path);
    if (existed)
        updateFilePermissions();
    else if (privateFile)
        // Created with its final mode, so that no other user can open it
        // between the open below and the permission repair.
        createPrivateFile(path, requiredFileMode);

    const bool opened = openConnection();
    if (!opened && !keepReadOnlyConnection) {
        db = QSqlDatabase();
        closeConnection();
    }
    if (!existed)
        updateFilePermissions();

    const QString name = getConnectionName();
    const bool isOpenNow = QSqlDatabase::contains(name) && QSqlDatabase::database(name, false).isOpen();
    if (!isOpenNow) {
        qCWarning(lcSqliteDb, "%s.db is not readable", qUtf8Printable(fileName));
        SqlThreadState &after = threadState();
        after.writable = false;
        after.openFailed = true;
    }
}

bool ZvSqlDatabase::openConnection()
{
    doPreOpenWork();

    const QString fileName = getDbFileName();
    QSqlDatabase db = createOrReuseConnection();
    if (!db.open()) {
        qCWarning(lcSqliteDb, "Could not open %s.db: %s", qUtf8Printable(fileName),
                  qUtf8Printable(db.lastError().text()));
        return false;
    }

    // A file that already holds tables of its own but no version row is an
    // old database to be upgraded, not a new one to be stamped.
    {
        QSqlQuery q(db);
        bool existing = false;
        if (q.exec(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name <> 'version'"))
            && q.next())
            existing = q.value(0).toInt() > 0;
        threadEntries()[mId].existingSchema = existing;
    }

    QSqlQuery(db).exec(QStringLiteral("CREATE TABLE if not exists version (ver INTEGER)"));

    if (!createTables()) {
        qCCritical(lcSqliteDb, "Error creating tables in %s database! Database might be corrupt.",
                   qUtf8Printable(fileName));
        threadState().writable = false;
        return false;
    }
    return updateDatabase();
}

bool ZvSqlDatabase::updateDatabase()
{
    QSqlDatabase db = getConnection();
    const QString type = getDbTypeName();

    int stored = 0;
    {
        QSqlQuery q(db);
        if (q.exec(QStringLiteral("SELECT ver FROM version")) && q.next())
            stored = q.value(0).toInt();
    }
    qCDebug(lcSqliteDb, "Current %s database version %d.", qUtf8Printable(type), stored);

    const int target = getCurrentDbVersion();
    if (quint32(stored) >= quint32(target))
        return true;

    if (!db.transaction()) {
        qCCritical(lcSqliteDb, "Failed to update %s database to version %d", qUtf8Printable(type), target);
        return false;
    }

    const bool existingSchema = threadEntries().value(mId).existingSchema;
    // A new database: createTables has just made the current schema.
    const bool visitNone = stored == 0 && !upgradeSteps.contains(0) && !existingSchema;

    bool failed = false;
    int failedStep = 0;
    if (!visitNone) {
        for (auto it = upgradeSteps.constBegin(); it != upgradeSteps.constEnd(); ++it) {
            const quint32 v = quint32(it.key());
            if (v < quint32(stored) || v > quint32(target))
                continue;
            if (!it.value() || !it.value()()) {
                qCWarning(lcSqliteDb, "Failed to update to version %d", it.key());
                failed = true;
                failedStep = it.key();
                break;
            }
        }
    }

    if (failed) {
        // Every change of this run goes, and the version row keeps the old
        // version. The general line is for a run that stopped short of the
        // target; the step's own line is written for every failed step.
        if (quint32(failedStep) < quint32(target))
            qCCritical(lcSqliteDb, "Failed to update %s database to version %d", qUtf8Printable(type), target);
        qCCritical(lcSqliteDb, "Upgrade step %d of the %s database failed; it stays at version %d", failedStep,
                   qUtf8Printable(type), stored);
        db.rollback();
        return false;
    }

    qCInfo(lcSqliteDb, "Updating %s database from version %d to %d.", qUtf8Printable(type), stored, target);
    QSqlQuery q(db);
    bool ok = q.exec(QStringLiteral("DELETE FROM version"));
    if (ok) {
        q.prepare(QStringLiteral("INSERT INTO version (ver) VALUES (:ver)"));
        q.bindValue(QStringLiteral(":ver"), target);
        ok = q.exec();
    }
    if (!ok) {
        db.rollback();
        return false;
    }
    if (!db.commit()) {
        qCCritical(lcSqliteDb, "Failed to update %s database to version %d", qUtf8Printable(type), target);
        db.rollback();
        return false;
    }
    return true;
}

bool ZvSqlDatabase::createPrivateFile(const QString &path, unsigned int mode)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          mode_t(mode));
    if (fd < 0)
        return false;
    // The process umask may have taken bits the file needs.
    ::fchmod(fd, mode_t(mode));
    ::close(fd);
    return true;
}

bool ZvSqlDatabase::ensureFileMode(const QString &path, unsigned int requiredMode, bool dropOthers)
{
    const QByteArray p = QFile::encodeName(path);
    int fd = ::open(p.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        fd = ::open(p.constData(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool ok = false;
    struct stat sb;
    if (::fstat(fd, &sb) == 0 && S_ISREG(sb.st_mode)) {
        const mode_t mode = sb.st_mode & 07777;
        mode_t wanted = mode | mode_t(requiredMode);
        if (dropOthers)
            wanted &= ~mode_t(S_IRWXO);
        ok = wanted == mode || ::fchmod(fd, wanted) == 0;
    }
    ::close(fd);
    return ok;
}

void ZvSqlDatabase::updateFilePermissions()
{
    const QString path = databasePath();
    SystemSpecific::chownToUser(path);
    ensureFileMode(path, requiredFileMode, privateFile);
}

QSqlDatabase ZvSqlDatabase::getConnection()
{
    if (!QSqlDatabase::contains(getConnectionName()))
        connectToDatabase();
    return createOrReuseConnection();
}

QSqlDatabase ZvSqlDatabase::getConnection() const
{
    return createOrReuseConnection();
}

bool ZvSqlDatabase::isReadable() const
{
    return getConnection().isOpen();
}

bool ZvSqlDatabase::isOpen() const
{
    return getConnection().isOpen();
}

bool ZvSqlDatabase::isWritable() const
{
    if (!isOpen())
        return false;
    return hasThreadState() && threadEntries().value(mId).state.writable;
}

bool ZvSqlDatabase::isOpenError() const
{
    return getConnection().isOpenError();
}

bool ZvSqlDatabase::transaction()
{
    return getConnection().transaction();
}

bool ZvSqlDatabase::commit()
{
    return getConnection().commit();
}

bool ZvSqlDatabase::rollback()
{
    return getConnection().rollback();
}

void ZvSqlDatabase::closeConnection()
{
    // Only the name is needed: no handle of the connection may be alive when
    // it leaves Qt's registry.
    const QString name = getConnectionName();
    if (QSqlDatabase::contains(name))
        QSqlDatabase::removeDatabase(name);
}

void ZvSqlDatabase::deinit()
{
    QMutexLocker locker(mMutex);
    SqlThreadState &state = threadState();
    state.checked = false;
    state.writable = false;
    state.openFailed = false;
    closeConnection();
}
