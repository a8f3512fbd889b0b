// Report storage on a real reports.db: storing, batches of unsent reports,
// send status, and the clean-up of sent and old reports.

#include "config/reportstorage.h"

#include "tests/config/dbtestutil.h"
#include "tests/support/logcapture.h"
#include "tests/support/testsupport.h"

#include "core/pathbuilder.h"

#include <QDir>
#include <QJsonArray>
#include <QRegularExpression>
#include <QThread>

namespace {

const QString guid = QStringLiteral("{6f1c2a9e-3b4d-4e5f-8a7b-1c2d3e4f5a6b}");

QString dbFile()
{
    return QString::fromStdString(PathBuilder::getDatabase("reports"));
}

QJsonObject report(int n)
{
    return QJsonObject{{QStringLiteral("n"), n}, {QStringLiteral("text"), QStringLiteral("report %1").arg(n)}};
}

} // namespace

class TestReportStorage : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(QDir().mkpath(QString::fromStdString(PathBuilder::getDatabaseDirectory())));
        ReportStorage *s = ReportStorage::getInstance();
        QVERIFY(s->isWritable());
        QCOMPARE(ReportStorage::getInstance(), s);
        // A new file ran the step of version 0 and records version 1.
        QCOMPARE(dbtest::rows(dbFile(), QStringLiteral("SELECT ver FROM version")), QStringList{"1"});
    }

    void init()
    {
        QVERIFY(dbtest::exec(dbFile(), {QStringLiteral("DELETE FROM reports")}));
    }

    void pluginGuids_data()
    {
        QTest::addColumn<QString>("pluginGuid");
        QTest::addColumn<bool>("stored");
        QTest::newRow("braces") << guid << true;
        QTest::newRow("no braces") << guid.mid(1, 36) << true;
        QTest::newRow("nil") << "00000000-0000-0000-0000-000000000000" << false;
        QTest::newRow("no uuid") << "plugin-one" << false;
        QTest::newRow("empty") << "" << false;
    }

    void pluginGuids()
    {
        QFETCH(QString, pluginGuid);
        QFETCH(bool, stored);
        ReportStorage *s = ReportStorage::getInstance();
        zvtest::LogCapture log;
        QCOMPARE(s->addReport(pluginGuid, QStringLiteral("r1"), QStringLiteral("box"), report(1), ReportStorage::Info),
                 stored);
        QCOMPARE(log.lines(), QStringList());
        QCOMPARE(dbtest::rows(dbFile(), QStringLiteral("SELECT pluginGuid FROM reports")),
                 stored ? QStringList{pluginGuid} : QStringList());
    }

    void storedRow()
    {
        ReportStorage *s = ReportStorage::getInstance();
        QVERIFY(s->addReport(guid, QStringLiteral("r7"), QString(), report(7), ReportStorage::Error));
        const QStringList row = dbtest::rows(dbFile(), QStringLiteral("SELECT reportID, boxID, reportLevel, sent, "
                                                                      "timestamp FROM reports"));
        QCOMPARE(row.size(), 1);
        const QStringList cols = row.first().split(QLatin1Char('|'));
        QCOMPARE(cols.mid(0, 4), (QStringList{"r7", "", QString::number(ReportStorage::Error), "0"}));
        static const QRegularExpression iso(
            QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}(Z|[+-]\\d\\d:\\d\\d)$"));
        QVERIFY2(iso.match(cols.at(4)).hasMatch(), qPrintable(cols.at(4)));
        QCOMPARE(s->getUnsentReportBoxIds(), QStringList{QString()});
        QCOMPARE(s->getUnsentReportGuids(QString()), QStringList{guid});
    }

    void batches()
    {
        ReportStorage *s = ReportStorage::getInstance();
        for (int i = 0; i < 5; ++i)
            QVERIFY(s->addReport(guid, QStringLiteral("r%1").arg(i), QStringLiteral("box-a"), report(i),
                                 ReportStorage::Info));
        QVERIFY(s->addReport(guid, QStringLiteral("other"), QStringLiteral("box-b"), report(9), ReportStorage::Info));
        QCOMPARE(s->getUnsentReportBoxIds(), (QStringList{"box-a", "box-b"}));

        QList<int> entries{42};
        QJsonArray two = s->getUnsentReports(guid, QStringLiteral("box-a"), entries, 2);
        QCOMPARE(two.size(), 2);
        QCOMPARE(entries.size(), 2);
        const QJsonObject first = two.at(0).toObject();
        QCOMPARE(first.keys(), (QStringList{"data", "reportId", "timestamp"}));
        QCOMPARE(first.value("data").toObject(), report(first.value("reportId").toString().mid(1).toInt()));

        QList<int> all;
        QCOMPARE(s->getUnsentReports(guid, QStringLiteral("box-a"), all, -1).size(), 5);
        QCOMPARE(all.size(), 5);

        s->updateReportSendStatus(entries, ReportStorage::Sent);
        QList<int> rest;
        QCOMPARE(s->getUnsentReports(guid, QStringLiteral("box-a"), rest, -1).size(), 3);
        for (int e : entries)
            QVERIFY(!rest.contains(e));

        zvtest::LogCapture log;
        s->updateReportSendStatus({}, ReportStorage::Sent);
        QCOMPARE(log.lines(), QStringList());

        s->cleanupReports();
        QCOMPARE(dbtest::rows(dbFile(), QStringLiteral("SELECT count(*) FROM reports")), QStringList{"4"});
        QCOMPARE(dbtest::rows(dbFile(), QStringLiteral("SELECT count(*) FROM reports WHERE sent = 1")),
                 QStringList{"0"});
    }

    void dataThatIsNoObject()
    {
        QVERIFY(dbtest::exec(dbFile(), {QStringLiteral("INSERT INTO reports (pluginGuid, reportID, boxID, timestamp, "
                                                       "data, reportLevel, sent) VALUES ('%1', 'a', 'b', 't', "
                                                       "'[1,2]', 0, 0)")
                                            .arg(guid),
                                        QStringLiteral("INSERT INTO reports (pluginGuid, reportID, boxID, timestamp, "
                                                       "data, reportLevel, sent) VALUES ('%1', 'c', 'b', 't', "
                                                       "'not json', 0, 0)")
                                            .arg(guid)}));
        QList<int> entries;
        const QJsonArray reports = ReportStorage::getInstance()->getUnsentReports(guid, QStringLiteral("b"), entries, 10);
        QCOMPARE(reports.size(), 2);
        for (const QJsonValue &r : reports)
            QCOMPARE(r.toObject().value("data").toObject(), QJsonObject());
    }

    void cleanupComparesPointsInTime_data()
    {
        QTest::addColumn<QString>("stamp");
        QTest::addColumn<bool>("kept");
        const QDateTime now = QDateTime::currentDateTimeUtc();
        auto at = [](const QDateTime &utc, int offsetHours) {
            return utc.toOffsetFromUtc(offsetHours * 3600).toString(Qt::ISODateWithMs);
        };
        QTest::newRow("31 days, UTC") << at(now.addDays(-31), 0) << false;
        QTest::newRow("29 days, UTC") << at(now.addDays(-29), 0) << true;
        // Written east of UTC its text reads later than the instant.
        QTest::newRow("30 days and an hour, +05:00") << at(now.addDays(-30).addSecs(-3600), 5) << false;
        // Written west of UTC its text reads earlier than the instant.
        QTest::newRow("an hour short of 30 days, -05:00") << at(now.addDays(-30).addSecs(3600), -5) << true;
        QTest::newRow("no time at all") << "garbage" << true;
    }

    void cleanupComparesPointsInTime()
    {
        QFETCH(QString, stamp);
        QFETCH(bool, kept);
        QVERIFY(dbtest::exec(dbFile(), {QStringLiteral("INSERT INTO reports (pluginGuid, reportID, boxID, timestamp, "
                                                       "data, reportLevel, sent) VALUES ('%1', 'a', 'b', '%2', "
                                                       "'{}', 0, 0)")
                                            .arg(guid, stamp)}));
        ReportStorage::getInstance()->cleanupReports();
        QCOMPARE(dbtest::rows(dbFile(), QStringLiteral("SELECT count(*) FROM reports")),
                 QStringList{kept ? "1" : "0"});
    }

    void failuresAreWarnings()
    {
        ReportStorage *s = ReportStorage::getInstance();
        QVERIFY(dbtest::exec(dbFile(), {QStringLiteral("DROP TABLE reports")}));
        zvtest::LogCapture log;
        QCOMPARE(s->getUnsentReportBoxIds(), QStringList());
        QList<int> entries{1};
        QCOMPARE(s->getUnsentReports(guid, "b", entries, 1), QJsonArray());
        QVERIFY(entries.isEmpty());
        QVERIFY(!s->addReport(guid, "x", "b", report(1), ReportStorage::Info));
        QCOMPARE(log.count(QStringLiteral("QStringList ReportStorage::getUnsentReportBoxIds() const: ")), 1);
        QCOMPARE(log.count(QStringLiteral("QJsonArray ReportStorage::getUnsentReports(const QString&, const QString&, "
                                          "QList<int>&, int) const: ")),
                 1);
        QCOMPARE(log.count(QStringLiteral("bool ReportStorage::addReport(const QString&, const QString&, const "
                                          "QString&, const QJsonObject&, ReportStorage::ReportLevel): ")),
                 1);
        QVERIFY(s->createTables());
    }

    void workerThreadStores()
    {
        bool stored = false;
        QThread *worker = QThread::create([&stored] {
            ReportStorage *s = ReportStorage::getInstance();
            stored = s->addReport(guid, QStringLiteral("from-worker"), QStringLiteral("box-w"), report(3),
                                  ReportStorage::Warning);
            s->deinit();
        });
        worker->start();
        QVERIFY(worker->wait(30000));
        delete worker;
        QVERIFY(stored);
        QCOMPARE(ReportStorage::getInstance()->getUnsentReportGuids(QStringLiteral("box-w")), QStringList{guid});
    }
};

ZV_TEST_MAIN(TestReportStorage)
#include "tst_reportstorage.moc"
