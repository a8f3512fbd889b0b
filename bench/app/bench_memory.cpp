// The model's resident memory after a thousand and after a million samples
// per series of a running service, fed through the same handlers a sampling
// pass reaches, with the chart windows the user interface sets.
#include "app/playerkestrand.h"
#include "bench/app/benchutil.h"
#include "tests/support/mocks.h"

#include <QSqlQuery>

using namespace zvtest;

class BenchMemory : public QObject
{
    Q_OBJECT

private slots:
    void samples()
    {
        ZV_REQUIRE_SYSTEM_BUS();
        QVERIFY(mountServiceFolders());
        QVERIFY(SystemctlStub::install({"zvBench.service"}));
        PlayerKestrand model;
        QSignalSpy data(&model, &PlayerKestrand::dataChanged);
        QVERIFY(data.wait(20000));
        // Rows of the same second are refused by the key; the rest need not reach the disk.
        QSqlQuery(QSqlDatabase::database(QStringLiteral("PLAYERKESTRANDOUTPUT"))).exec(QStringLiteral("PRAGMA synchronous=OFF"));
        model.setResourceChartValueQuantity(620);
        model.setIORateChartValueQuantity(620);
        model.setCurrentService(QStringLiteral("zvBench"));
        QMap<QString, bool> running{{QStringLiteral("zvBench"), true}};
        QVERIFY(QMetaObject::invokeMethod(&model, "servicesRunningReceived",
                                          QGenericArgument("QMap<QString,bool>", &running)));
        const QString service = QStringLiteral("zvBench");
        qint64 total = 0;
        auto onePass = [&](qint64 i) {
            for (int k = 0; k < 4; ++k) {
                auto figure = ServiceResourceStats(k);
                qint64 v = 100 + (i * 7 + k) % 50;
                QMetaObject::invokeMethod(&model, "serviceResourceStatReceived", Q_ARG(QString, service),
                                          QGenericArgument("ServiceResourceStats", &figure), Q_ARG(qint64, v));
            }
            total += 1 + i % 13;
            for (int k : {0, 1, 3, 4}) {
                auto figure = ServiceIORateStats(k);
                QMetaObject::invokeMethod(&model, "serviceIORateReceived", Q_ARG(QString, service),
                                          QGenericArgument("ServiceIORateStats", &figure), Q_ARG(qint64, total));
            }
            // What the user interface copies each repaint.
            return model.getCurrentServiceMemoryUsage()->getStoredValues().size();
        };
        qint64 i = 0;
        int copied = 0;
        for (; i < 1000; ++i)
            copied = onePass(i);
        const qint64 after1k = zvbench::residentKb();
        const int copied1k = copied;
        const zvbench::Cost cost = zvbench::measure([&] {
            for (; i < 1000000; ++i)
                copied = onePass(i);
        });
        const qint64 after1m = zvbench::residentKb();
        std::printf("resident after 1000 samples: %lld KiB (series holds %d values)\n", after1k, copied1k);
        std::printf("resident after 1000000 samples: %lld KiB (series holds %d values), %+lld KiB\n", after1m, copied,
                    after1m - after1k);
        std::printf("feeding 999000 passes took %.0f ms (%.2f us per pass)\n", cost.wallMs, cost.wallMs * 1000 / 999000);
        QVERIFY(copied <= 622);
    }
};

ZV_TEST_MAIN(BenchMemory)
#include "bench_memory.moc"
