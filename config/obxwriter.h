#pragma once

// ObxWriter: the notification store (obx.db in the data root's database
// folder). Rows of one problem share a guid and a creation date; a solution
// closes the open rows of its problem. Rows leave in batches: handed out for
// transfer, confirmed as sent, deleted seven days later.

#include "config/obxmessage.h"
#include "config/zvsqldatabase.h"

#include <QHash>
#include <QList>
#include <QMutex>
#include <QSqlQuery>
#include <QString>

class ObxWriter : public ZvSqlDatabase
{
public:
    // The instance (made on the first call); connects the calling thread.
    static ObxWriter *Instance();

    ~ObxWriter() override;

    // Stores one notification with its problem and solution tracking.
    void writeObxMessage(const ObxMessage &message);
    // Loads the open problems of a module from the database into the cache.
    void addPendingObx(int module);
    // Hands the calling thread a batch of up to `count` new rows (marked as in
    // transfer) and returns the executed query over that batch; `more` tells
    // whether further new rows wait. An invalid query on failure.
    QSqlQuery getObxMessagesForTransfer(int count, bool &more) const;
    // The calling thread's rows in transfer become sent.
    void markSent();
    // Deletes sent rows written more than seven days ago.
    void cleanUp();
    // Deletes every row.
    void destroyMessages();

    // Cache key: module, ":", code, ":", event parameter.
    static QString getObxKey(int module, int code, const QString &eventParam);
    // Key of a message from its module, code and event values.
    static QString getObxKey(const ObxMessage &message);
    // The cached "guid creation-date" of an open problem, or a null text.
    QString needObxSolution(const QString &key) const;

    QString getDbTypeName() const override;
    QString getDbFileName() const override;
    bool createTables() override;
    int getCurrentDbVersion() const override;

private:
    ObxWriter();
    static ObxWriter *mInstance;

    // Open problems: key -> "guid creation-date".
    QHash<QString, QString> pendingCache;

    // Batches handed out and not yet confirmed, by the thread that asked for
    // them, so that one sender's rows are never handed to another. A batch
    // keeps the numbers of its rows: the id ranges of two batches overlap once
    // rows are written after the first of them was taken.
    struct Batch
    {
        QList<qint64> ids;
    };
    mutable QMutex transferMutex;
    mutable QHash<quintptr, Batch> transferBatches;
    // " AND _ID NOT IN (...)" over the rows other senders hold; empty when none.
    QString heldByOthers(quintptr caller) const;
    // Forgets the batch of a thread that ends, so that its rows are offered again.
    void forgetBatch(quintptr caller) const;
    friend struct ObxBatchOwner;
};
