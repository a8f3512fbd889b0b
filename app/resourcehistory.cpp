#include "app/resourcehistory.h"

#include <QLoggingCategory>
#include <QSqlError>
#include <QSqlQuery>

// The history is the model's: its messages go to the model's category.
Q_DECLARE_LOGGING_CATEGORY(lcPlayerKestrand)

namespace {

// A row is taken to lie in the year that puts it at most this far ahead of
// now, so rows stamped just before a clock step back (the end of summer
// time, a corrected clock) are not mistaken for last year's.
constexpr int FutureToleranceDays = 1;
// With a retention this long, a date without a year cannot tell a young row
// from an old one; nothing is deleted then.
constexpr int UnambiguousDays = 365 - FutureToleranceDays;

} // namespace

const QString ResourceHistory::DateFormat = QStringLiteral("MM.dd hh:mm:ss");

bool ResourceHistory::createTable(QSqlDatabase &db)
{
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("CREATE TABLE if not exists resources  (service TEXT not null, date TEXT not null, "
                                   "memory INTEGER, virtualmemory INTEGER, handles INTEGER, threads INTEGER, "
                                   "PRIMARY KEY(service, date));"))) {
        qCCritical(lcPlayerKestrand, "Error creating PlayerKestrand output database!");
        return false;
    }
    // The retention selects by date alone, which the key (service first)
    // cannot serve; without this index every refresh reads the whole table.
    if (!query.exec(QStringLiteral("CREATE INDEX if not exists resources_date ON resources (date);")))
        qCWarning(lcPlayerKestrand) << "Cannot index the resource history:" << query.lastError().text();
    return true;
}

bool ResourceHistory::insertRow(QSqlDatabase &db, const QString &service, const QDateTime &now, int memory,
                                int virtualMemory, int handles, int threads)
{
    QSqlQuery query(db);
    query.prepare(QStringLiteral("INSERT into resources (service, date, memory, virtualmemory, handles, threads) "
                                 "VALUES (:service, :date, :memory, :virtualmemory, :handles, :threads)"));
    query.bindValue(QStringLiteral(":service"), service);
    query.bindValue(QStringLiteral(":date"), now.toLocalTime().toString(DateFormat));
    query.bindValue(QStringLiteral(":memory"), memory);
    query.bindValue(QStringLiteral(":virtualmemory"), virtualMemory);
    query.bindValue(QStringLiteral(":handles"), handles);
    query.bindValue(QStringLiteral(":threads"), threads);
    return query.exec();
}

bool ResourceHistory::deleteOlderThan(QSqlDatabase &db, int days, const QDateTime &now)
{
    if (days >= UnambiguousDays)
        return true;
    const QDateTime local = now.toLocalTime();
    const QDateTime cutoff = local.addDays(-days);
    const QDateTime latest = local.addDays(FutureToleranceDays);
    const QString cutoffText = cutoff.toString(DateFormat);
    const QString latestText = latest.toString(DateFormat);

    // A row stays when its date lies between the cutoff and the latest
    // moment. Within one calendar year that is one range of the date texts;
    // across the new year it wraps: the December rows from the cutoff on and
    // the January rows up to the latest moment stay.
    QSqlQuery query(db);
    bool ok = true;
    if (cutoff.date().year() == latest.date().year()) {
        // Two plain ranges, each served by the date index.
        query.prepare(QStringLiteral("DELETE FROM resources WHERE date < :date"));
        query.bindValue(QStringLiteral(":date"), cutoffText);
        ok = query.exec();
        query.prepare(QStringLiteral("DELETE FROM resources WHERE date > :latest"));
        query.bindValue(QStringLiteral(":latest"), latestText);
        ok = query.exec() && ok;
    } else {
        query.prepare(QStringLiteral("DELETE FROM resources WHERE date < :date AND date > :latest"));
        query.bindValue(QStringLiteral(":date"), cutoffText);
        query.bindValue(QStringLiteral(":latest"), latestText);
        ok = query.exec();
    }
    return ok;
}
