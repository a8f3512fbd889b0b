// One refresh's history work, as the model does it (one transaction: the
// retention delete, then one row per running service), with an empty table
// and with 3 million rows of the last three days. The rows are made here, in
// a temporary database, and removed again.
#include "app/resourcehistory.h"
#include "bench/app/benchutil.h"

#include <QCoreApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariant>

#include <algorithm>
#include <cstdio>

namespace {

const int Services = 12;

void fill(QSqlDatabase &db, qint64 rows, const QDateTime &now)
{
    // 12 services, one row a second each, back from a minute ago: all within the retention.
    db.transaction();
    QSqlQuery q(db);
    q.prepare(QStringLiteral("INSERT into resources (service, date, memory, virtualmemory, handles, threads) "
                             "VALUES (?, ?, 100, 0, 40, 8)"));
    const qint64 seconds = rows / Services;
    for (qint64 s = 0; s < seconds; ++s) {
        const QString date = now.addSecs(-60 - s).toString(ResourceHistory::DateFormat);
        for (int k = 0; k < Services; ++k) {
            q.bindValue(0, QStringLiteral("zvService%1").arg(k));
            q.bindValue(1, date);
            q.exec();
        }
    }
    db.commit();
}

double refresh(QSqlDatabase &db, const QDateTime &now, int round)
{
    return zvbench::measure([&] {
               db.transaction();
               ResourceHistory::deleteOlderThan(db, 3, now);
               for (int k = 0; k < Services; ++k)
                   ResourceHistory::insertRow(db, QStringLiteral("zvService%1").arg(k), now.addSecs(round), 100, 0, 40, 8);
               db.commit();
           }).wallMs;
}

double medianRefresh(QSqlDatabase &db, const QDateTime &now)
{
    QList<double> t;
    for (int i = 0; i < 21; ++i)
        t << refresh(db, now, i);
    std::sort(t.begin(), t.end());
    return t.at(t.size() / 2);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    // Not at the year's turn, so the plain case of the delete is measured.
    const QDateTime now(QDate(2026, 6, 15), QTime(12, 0));
    const qint64 big = argc > 1 ? QByteArray(argv[1]).toLongLong() : 3000000;
    double figures[2] = {0, 0};
    int i = 0;
    for (const qint64 rows : {qint64(0), big}) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("h%1").arg(rows));
        db.setDatabaseName(dir.filePath(QStringLiteral("h%1.db").arg(rows)));
        db.open();
        ResourceHistory::createTable(db);
        const double fillMs = zvbench::measure([&] { fill(db, rows, now); }).wallMs;
        figures[i++] = medianRefresh(db, now);
        QSqlQuery q(db);
        q.exec(QStringLiteral("SELECT count(*) FROM resources"));
        q.next();
        std::printf("%9lld rows (made in %.0f ms): one refresh %.3f ms\n", rows, fillMs, figures[i - 1]);
        if (rows > 0) {
            // The same work without the date index, to show what it is for.
            q.exec(QStringLiteral("DROP INDEX resources_date"));
            std::printf("%9s without the date index: one refresh %.3f ms\n", "", medianRefresh(db, now));
        }
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("h%1").arg(rows));
    }
    std::printf("ratio %lld rows / 0 rows: %.2f\n", big, figures[1] / figures[0]);
    return 0;
}
