#include "config/obxwriter.h"

#include "core/logger.h"

#include <QDateTime>
#include <QLoggingCategory>
#include <QMutexLocker>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QThread>
#include <QUuid>
#include <QVariant>

Q_LOGGING_CATEGORY(lcObxWriter, "obxwriter")

namespace {

const QString timeFormat = QStringLiteral("yyyy-MM-dd'T'hh:mm:ss");

quintptr callerKey()
{
    return quintptr(QThread::currentThread());
}

} // namespace

// Lives as long as the thread that asked for a batch.
struct ObxBatchOwner
{
    const ObxWriter *writer = nullptr;
    quintptr caller = 0;
    ~ObxBatchOwner()
    {
        if (writer)
            writer->forgetBatch(caller);
    }
};

ObxWriter *ObxWriter::mInstance = nullptr;

void ObxWriter::forgetBatch(quintptr caller) const
{
    QMutexLocker locker(&transferMutex);
    transferBatches.remove(caller);
}

ObxWriter *ObxWriter::Instance()
{
    if (!mInstance)
        mInstance = new ObxWriter;
    mInstance->connectToDatabase();
    return mInstance;
}

ObxWriter::ObxWriter() = default;

ObxWriter::~ObxWriter() = default;

QString ObxWriter::getDbTypeName() const
{
    return QStringLiteral("obx");
}

QString ObxWriter::getDbFileName() const
{
    return QStringLiteral("obx");
}

int ObxWriter::getCurrentDbVersion() const
{
    return 1;
}

bool ObxWriter::createTables()
{
    QSqlQuery q(getConnection());
    return q.exec(QStringLiteral(
        "CREATE TABLE if not exists notification (_ID INTEGER PRIMARY KEY, module INTEGER, eventCode INTEGER, "
        "eventParameter TEXT, severity INTEGER, eventValues TEXT, tableId INTEGER, guid TEXT, createDateUtc TEXT, "
        "modifiedDateUtc TEXT, handled INTEGER, sent INTEGER)"));
}

QString ObxWriter::getObxKey(int module, int code, const QString &eventParam)
{
    return QString::number(module) + QLatin1Char(':') + QString::number(code) + QLatin1Char(':') + eventParam;
}

QString ObxWriter::getObxKey(const ObxMessage &message)
{
    return getObxKey(int(message.getModule()), int(message.getCode()), message.getEventValues());
}

QString ObxWriter::needObxSolution(const QString &key) const
{
    auto it = pendingCache.constFind(key);
    return it == pendingCache.constEnd() ? QString() : it.value();
}

void ObxWriter::writeObxMessage(const ObxMessage &message)
{
    const int module = int(message.getModule());
    const int code = int(message.getCode());
    const int severity = int(message.getSeverity());
    const QString param = message.getEventParam();
    const QString now = QDateTime::currentDateTimeUtc().toString(timeFormat);
    const bool solution = message.isSolution();

    QString guid;
    QString createDate;
    int handled = 0;
    const QString key = getObxKey(module, code, param);
    // What the cache becomes once the row is stored.
    enum { CacheKeep, CacheRemove, CacheAdd } cacheChange = CacheKeep;

    if (!message.isSolvable()) {
        handled = 3;
    } else {
        const QString cached = needObxSolution(key);
        if (!cached.isNull()) {
            const QStringList parts = cached.split(QLatin1Char(' '));
            if (parts.size() == 2) {
                guid = parts.at(0);
                createDate = parts.at(1);
            }
            if (!guid.isEmpty())
                qCDebug(lcObxWriter, "OBX is continuation for guid %s", qUtf8Printable(guid));
            if (solution && parts.size() == 2 && !guid.isEmpty()) {
                cacheChange = CacheRemove;
                handled = 2;
            } else {
                // A repeated report, or a cached value of a foreign form.
                handled = 0;
            }
        } else if (solution) {
            // A solution without an open problem has nothing to close.
            return;
        }
    }

    if (guid.isEmpty()) {
        guid = QUuid::createUuid().toString(QUuid::WithoutBraces);
        createDate = now;
        if (message.isSolvable())
            cacheChange = CacheAdd;
    }

    qCDebug(lcObxWriter, "Writing OBX (%d,%d,%s), solved: %d", module, code, qUtf8Printable(param), solution ? 1 : 0);

    QSqlDatabase db = getConnection();
    QSqlQuery q(db);
    q.prepare(QStringLiteral("INSERT INTO notification (_ID, guid, severity, eventParameter, eventValues, "
                             "createDateUtc, modifiedDateUtc, handled, module, eventCode, tableId, sent) VALUES "
                             "(NULL, :guid, :severity, :param, :values, :created, :modified, :handled, :module, "
                             ":code, :tableId, 0)"));
    q.bindValue(QStringLiteral(":guid"), guid);
    q.bindValue(QStringLiteral(":severity"), severity);
    q.bindValue(QStringLiteral(":param"), param);
    q.bindValue(QStringLiteral(":values"), message.getEventValues());
    q.bindValue(QStringLiteral(":created"), createDate);
    q.bindValue(QStringLiteral(":modified"), now);
    q.bindValue(QStringLiteral(":handled"), handled);
    q.bindValue(QStringLiteral(":module"), module);
    q.bindValue(QStringLiteral(":code"), code);
    q.bindValue(QStringLiteral(":tableId"), message.getTableId());
    if (!q.exec()) {
        // The cache stays as it was: the problem is not open (or closed)
        // until a row says so.
        qCCritical(lcObxWriter) << "Error inserting OBX notification " << module << "." << code << " '" << param
                                << "'.";
        return;
    }

    if (cacheChange == CacheRemove) {
        pendingCache.remove(key);
        qCDebug(lcObxWriter, "Removed OBX (%d,%d,%s) from cache.", module, code, qUtf8Printable(param));
    } else if (cacheChange == CacheAdd) {
        const QString value = guid + QLatin1Char(' ') + createDate;
        pendingCache.insert(key, value);
        qCDebug(lcObxWriter, "Added OBX (%d,%d,%s) -> %s to cache.", module, code, qUtf8Printable(param),
                qUtf8Printable(value));
    }

    if (handled == 2) {
        QSqlQuery close(db);
        close.prepare(QStringLiteral("UPDATE notification SET handled = 1 WHERE handled = 0 AND module = :module AND "
                                     "eventCode = :code AND eventParameter = :param"));
        close.bindValue(QStringLiteral(":module"), module);
        close.bindValue(QStringLiteral(":code"), code);
        close.bindValue(QStringLiteral(":param"), param);
        if (!close.exec())
            qCCritical(lcObxWriter) << "Unable to update OBX notification";
    }
}

void ObxWriter::addPendingObx(int module)
{
    qCDebug(lcObxWriter, "Loading pending OBX notifications from DB.");
    QSqlQuery q(getConnection());
    q.prepare(QStringLiteral("SELECT DISTINCT guid, createDateUtc, module, eventCode, eventParameter FROM "
                             "notification WHERE handled = 0 AND module = :module ORDER BY createDateUtc ASC"));
    q.bindValue(QStringLiteral(":module"), module);
    if (q.exec()) {
        while (q.next()) {
            const QString key = getObxKey(q.value(2).toInt(), q.value(3).toInt(), q.value(4).toString());
            const QString value = q.value(0).toString() + QLatin1Char(' ') + q.value(1).toString();
            pendingCache.insert(key, value);
            qCDebug(lcObxWriter, "Loaded OBX %s -> %s to cache.", qUtf8Printable(key), qUtf8Printable(value));
        }
    }
    qCDebug(lcObxWriter, "Done loading pending OBX notifications");
}

QString ObxWriter::heldByOthers(quintptr caller) const
{
    QStringList held;
    for (auto it = transferBatches.constBegin(); it != transferBatches.constEnd(); ++it) {
        if (it.key() == caller)
            continue;
        for (qint64 id : it->ids)
            held << QString::number(id);
    }
    // Only row numbers enter the statement's text.
    return held.isEmpty() ? QString() : QStringLiteral(" AND _ID NOT IN (%1)").arg(held.join(QLatin1Char(',')));
}

QSqlQuery ObxWriter::getObxMessagesForTransfer(int count, bool &more) const
{
    qCDebug(lcObxWriter, "Retrieving up to %d obx notifications for transfer", count);
    QSqlDatabase db = getConnection();
    // Requests of several senders run one at a time, so that no row is handed
    // to two of them.
    QMutexLocker locker(&transferMutex);
    const quintptr caller = callerKey();
    transferBatches.remove(caller);

    // Rows in transfer that no other sender holds go back to new: this
    // caller's unconfirmed batch, and rows left by an earlier run.
    {
        QSqlQuery reset(db);
        if (!reset.exec(QStringLiteral("UPDATE notification SET sent = 0 WHERE sent = 1") + heldByOthers(caller)))
            qCCritical(lcObxWriter) << "Unable to set notification.sent=0";
    }

    QSqlQuery bounds(db);
    if (!bounds.exec(QStringLiteral("SELECT MIN(_ID), MAX(_ID) FROM notification WHERE sent = 0")) || !bounds.next()) {
        qCCritical(lcObxWriter) << "Unable to get MIN/MAX _ID from notification";
        return QSqlQuery();
    }
    Batch batch;
    if (bounds.value(0).isNull()) {
        more = false;
    } else {
        const qint64 minId = bounds.value(0).toLongLong();
        const qint64 maxId = bounds.value(1).toLongLong();
        const qint64 last = minId + qint64(count) - 1;
        QSqlQuery pick(db);
        pick.prepare(QStringLiteral("SELECT _ID FROM notification WHERE sent = 0 AND _ID >= :first AND _ID <= :last"));
        pick.bindValue(QStringLiteral(":first"), minId);
        pick.bindValue(QStringLiteral(":last"), last);
        bool marked = pick.exec();
        while (marked && pick.next())
            batch.ids << pick.value(0).toLongLong();
        pick.finish();
        if (marked && !batch.ids.isEmpty()) {
            QStringList numbers;
            for (qint64 id : qAsConst(batch.ids))
                numbers << QString::number(id);
            QSqlQuery mark(db);
            marked = mark.exec(QStringLiteral("UPDATE notification SET sent = 1 WHERE _ID IN (%1)")
                                   .arg(numbers.join(QLatin1Char(','))));
        }
        if (!marked) {
            qCCritical(lcObxWriter) << "Unable to set notification.sent=1";
            batch.ids.clear();
        }
        more = maxId > last;
        if (!batch.ids.isEmpty()) {
            transferBatches.insert(caller, batch);
            static thread_local ObxBatchOwner owner;
            owner.writer = this;
            owner.caller = caller;
        }
    }
    bounds.finish();

    QStringList numbers;
    for (qint64 id : qAsConst(batch.ids))
        numbers << QString::number(id);
    QSqlQuery rows(db);
    if (!rows.exec(QStringLiteral("SELECT _ID, module, eventCode, eventParameter, severity, eventValues, tableId, "
                                  "guid, createDateUtc, modifiedDateUtc, handled FROM notification WHERE sent = 1 AND "
                                  "_ID IN (%1)")
                       .arg(numbers.join(QLatin1Char(','))))) {
        qCCritical(lcObxWriter) << "Unable to fetch notifications for transfer";
        return QSqlQuery();
    }
    return rows;
}

void ObxWriter::markSent()
{
    QSqlDatabase db = getConnection();
    QMutexLocker locker(&transferMutex);
    const quintptr caller = callerKey();
    // Only rows that no other sender still holds become sent.
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("UPDATE notification SET sent = 2 WHERE sent = 1") + heldByOthers(caller)))
        qCCritical(lcObxWriter) << "Unable to set notification.sent=2";
    else
        transferBatches.remove(caller);
}

void ObxWriter::cleanUp()
{
    // The threshold in the stored form: a row written in its very second counts as old.
    const QString threshold = QDateTime::currentDateTimeUtc().addDays(-7).toString(timeFormat);
    QSqlQuery q(getConnection());
    q.prepare(QStringLiteral("DELETE FROM notification WHERE sent = 2 AND modifiedDateUtc <= :threshold"));
    q.bindValue(QStringLiteral(":threshold"), threshold);
    if (!q.exec()) {
        qCCritical(lcObxWriter) << "Could not clean up OBX database, error:";
        qCCritical(lcObxWriter) << q.lastError().text();
    }
}

void ObxWriter::destroyMessages()
{
    QSqlQuery q(getConnection());
    if (!q.exec(QStringLiteral("DELETE FROM notification"))) {
        qCCritical(lcObxWriter) << "Could not destroy OBX database, error:";
        qCCritical(lcObxWriter) << q.lastError().text();
    }
}
