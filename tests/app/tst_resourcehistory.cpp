// The resource history on a real SQLite file: the table as other readers
// expect it, the refused duplicate, and the retention at the default, at 0
// and across the turn of the year, checked with SQL.
#include "app/resourcehistory.h"
#include "tests/support/testsupport.h"

#include <QSqlQuery>

// The stored date is text of month, day and time without a year, so sorting by it gives the order
// within a year, not the order in time. Most of the retention cases follow from that. Qt Test runs
// init and cleanup around every test function and every data row, so each row of the retention
// table opens its own connection.
class TestResourceHistory : public QObject
{
    Q_OBJECT

    QSqlDatabase db;

    static QDateTime at(int year, int month, int day, int h, int m = 0, int s = 0)
    {
        return QDateTime(QDate(year, month, day), QTime(h, m, s), Qt::LocalTime);
    }

    // Returns the remaining dates in text order, so January comes before December even when it is
    // the later month. Expected lists must be written in that order.
    QStringList dates()
    {
        QStringList result;
        QSqlQuery q(db);
        q.exec(QStringLiteral("SELECT date FROM resources ORDER BY date"));
        while (q.next())
            result << q.value(0).toString();
        return result;
    }

private slots:
    void init()
    {
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("history"));
        db.setDatabaseName(zvtest::TestEnvironment::instance().makeDir(QStringLiteral("history")) + "/h.db");
        QVERIFY(db.open());
        QVERIFY(ResourceHistory::createTable(db));
    }

    void cleanup()
    {
        db.close();
        // The member is a handle on the connection too. It has to let go before removeDatabase, or
        // Qt warns that the connection is still in use.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("history"));
    }

    void tableAndRows()
    {
        QVERIFY(ResourceHistory::createTable(db)); // a second start finds the table
        const QDateTime now = at(2026, 5, 10, 10);
        QVERIFY(ResourceHistory::insertRow(db, "zvPlayer", now, 120, 3, 45, 12));
        // Same second, other service: accepted, because the key is the pair of service and date.
        QVERIFY(ResourceHistory::insertRow(db, "zvWardmoor", now, 20, 0, 9, 4));
        // The key refuses a second row of the service within the same second.
        QVERIFY(!ResourceHistory::insertRow(db, "zvPlayer", now, 1, 1, 1, 1));

        QSqlQuery q(db);
        QVERIFY(q.exec("SELECT service, date, memory, virtualmemory, handles, threads FROM resources ORDER BY service"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QString("zvPlayer"));
        QCOMPARE(q.value(1).toString(), QString("05.10 10:00:00"));
        // Still 120, not 1: the refused insert must leave the first row as it was.
        QCOMPARE(q.value(2).toInt(), 120);
        QCOMPARE(q.value(3).toInt(), 3);
        QCOMPARE(q.value(4).toInt(), 45);
        QCOMPARE(q.value(5).toInt(), 12);
        QVERIFY(q.next());
        QVERIFY(!q.next());

        QVERIFY(q.exec("SELECT sql FROM sqlite_master WHERE name = 'resources'"));
        QVERIFY(q.next());
        // SQLite keeps the text after the table name as it was written, so even the two spaces
        // before the bracket count.
        QCOMPARE(q.value(0).toString(),
                 QString("CREATE TABLE resources  (service TEXT not null, date TEXT not null, memory INTEGER, "
                         "virtualmemory INTEGER, handles INTEGER, threads INTEGER, PRIMARY KEY(service, date))"));
        // The retention's range is served by an index, not by reading the table.
        QVERIFY(q.exec("EXPLAIN QUERY PLAN DELETE FROM resources WHERE date < '01.01 00:00:00'"));
        QVERIFY(q.next());
        // Column 3 of the plan is its readable detail. The primary key starts with service and
        // does not help a range on date alone.
        QVERIFY2(q.value(3).toString().contains("INDEX"), qPrintable(q.value(3).toString()));
    }

    void retention_data()
    {
        QTest::addColumn<int>("days");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QList<QDateTime>>("rows");
        QTest::addColumn<QStringList>("kept");

        const QList<QDateTime> may{at(2026, 5, 10, 10), at(2026, 5, 12, 9), at(2026, 5, 13, 9, 59, 59),
                                   at(2026, 5, 13, 10, 0, 1)};
        QTest::newRow("default: the 10th 10:00 stays until the 13th 10:00")
            << 3 << at(2026, 5, 13, 10) << may
            << QStringList{"05.10 10:00:00", "05.12 09:00:00", "05.13 09:59:59", "05.13 10:00:01"};
        // The limit is now 05.10 10:00:01, one second past the oldest row. A row exactly on the
        // limit stays, as the case above shows.
        QTest::newRow("default: gone one second later")
            << 3 << at(2026, 5, 13, 10, 0, 1) << may
            << QStringList{"05.12 09:00:00", "05.13 09:59:59", "05.13 10:00:01"};
        QTest::newRow("0: everything older than the current second goes")
            << 0 << at(2026, 5, 13, 10, 0, 1) << may << QStringList{"05.13 10:00:01"};

        const QList<QDateTime> turn{at(2025, 6, 1, 12),     at(2025, 12, 29, 10),    at(2025, 12, 30, 10),
                                    at(2025, 12, 31, 23, 59), at(2026, 1, 1, 0, 0, 1), at(2026, 1, 2, 9)};
        // The limit is 12.30 10:00:00, which sorts after now, 01.02 10:00:00. What goes lies
        // between the two as text: 06.01 and 12.29. A plain "less than the limit" would delete the
        // January rows.
        QTest::newRow("across the new year: the last 3 days stay")
            << 3 << at(2026, 1, 2, 10) << turn
            << QStringList{"01.01 00:00:01", "01.02 09:00:00", "12.30 10:00:00", "12.31 23:59:00"};
        // Here the limit, 12.28 23:59:30, sorts before now, so 01.05 falls below it and goes.
        QTest::newRow("on new year's eve: January's rows are last year's")
            << 3 << at(2025, 12, 31, 23, 59, 30)
            << QList<QDateTime>{at(2025, 1, 5, 8), at(2025, 12, 29, 10), at(2025, 12, 31, 23, 59)}
            << QStringList{"12.29 10:00:00", "12.31 23:59:00"};
        // 01.02 and the December rows sort after now, yet count as last year's and go too.
        QTest::newRow("early January, retention 0")
            << 0 << at(2026, 1, 1, 0, 0, 5) << turn << QStringList{};
        // The row 40 minutes ahead of now stays, while 10.21 lies before the limit of 10.22
        // 02:30:00 and goes.
        QTest::newRow("a clock set back an hour keeps the hour ahead")
            << 3 << at(2026, 10, 25, 2, 30)
            << QList<QDateTime>{at(2026, 10, 25, 3, 10), at(2026, 10, 21, 3)} << QStringList{"10.25 03:10:00"};
        // 400 days back is 8 April 2025, but its text would read like this year's April.
        QTest::newRow("a year of retention cannot tell old from young: nothing goes")
            << 400 << at(2026, 5, 13, 10) << may
            << QStringList{"05.10 10:00:00", "05.12 09:00:00", "05.13 09:59:59", "05.13 10:00:01"};
    }

    void retention()
    {
        QFETCH(int, days);
        QFETCH(QDateTime, now);
        QFETCH(QList<QDateTime>, rows);
        QFETCH(QStringList, kept);
        for (const QDateTime &row : rows)
            QVERIFY(ResourceHistory::insertRow(db, "zvPlayer", row, 1, 2, 3, 4));
        QVERIFY(ResourceHistory::deleteOlderThan(db, days, now));
        QCOMPARE(dates(), kept);
    }
};

ZV_TEST_MAIN(TestResourceHistory)
#include "tst_resourcehistory.moc"
