// One sampling pass for 1, 10 and 50 running stand-in services (real
// processes owning their bus names on a private system bus, listed by a
// stand-in systemctl): wall and CPU time of the pass, with the CPU time of
// the child programs it waits for (the service-list command) shown apart.
#include "app/playerkestrandinforetriever.h"
#include "bench/app/benchutil.h"
#include "system/system_linux.h"
#include "tests/support/mocks.h"

#include <algorithm>
#include <memory>
#include <vector>

using namespace zvtest;

class BenchSampling : public QObject
{
    Q_OBJECT

    std::vector<std::unique_ptr<ServiceProcess>> services;

private slots:
    void initTestCase()
    {
        ZV_REQUIRE_SYSTEM_BUS();
        QVERIFY(mountServiceFolders());
        std::printf("%9s %10s %10s %12s %14s %12s\n", "services", "wall ms", "cpu ms", "child cpu ms",
                    "list wall ms", "figures/pass");
    }

    // The counts must rise: processes are added but not stopped between rows, so a smaller count
    // after a larger one would leave more of them running than are listed.
    void pass_data()
    {
        QTest::addColumn<int>("count");
        QTest::newRow("1") << 1;
        QTest::newRow("10") << 10;
        QTest::newRow("50") << 50;
    }

    void pass()
    {
        QFETCH(int, count);
        QStringList units;
        // Starts only the missing ones: the row for 10 adds 9 to the first, the row for 50 adds
        // 40.
        while (int(services.size()) < count) {
            const int i = int(services.size());
            ServiceProcessSetup setup;
            // The index is padded to two digits, and the unit names below must be formed the same
            // way: index 7 gives zvBench07 in both.
            setup.busName = QStringLiteral("com.zorvane.tools.zvBench%1").arg(i, 2, 10, QLatin1Char('0'));
            setup.memoryMb = 4;
            setup.files = 3;
            setup.threads = 1;
            services.emplace_back(new ServiceProcess);
            QVERIFY(services.back()->start(setup));
        }
        for (int i = 0; i < count; ++i)
            units << QStringLiteral("zvBench%1.service").arg(i, 2, 10, QLatin1Char('0'));
        QVERIFY(SystemctlStub::install(units, {}));

        PlayerKestrandInfoRetriever sampler;
        int figures = 0;
        connect(&sampler, &PlayerKestrandInfoRetriever::serviceResourceStatChanged, this, [&] { ++figures; });
        connect(&sampler, &PlayerKestrandInfoRetriever::serviceIORateChanged, this, [&] { ++figures; });
        sampler.refresh(); // warm-up
        QList<zvbench::Cost> costs;
        QList<double> list;
        const int runs = 7;
        for (int i = 0; i < runs; ++i) {
            // Reset before each pass, so after the loop the count is that of the last pass alone.
            figures = 0;
            costs << zvbench::measure([&] { sampler.refresh(); });
            // A separate call next to the pass, so its time is not part of the pass's own figures.
            list << zvbench::measure([] { SystemSpecific::getZorvaneServiceList(); }).wallMs;
        }
        // The whole cost records are sorted by wall time. The CPU times printed are therefore
        // those of the pass with the median wall time, not medians of their own.
        std::sort(costs.begin(), costs.end(), [](const zvbench::Cost &a, const zvbench::Cost &b) { return a.wallMs < b.wallMs; });
        std::sort(list.begin(), list.end());
        const zvbench::Cost &m = costs.at(runs / 2);
        std::printf("%9d %10.1f %10.1f %12.1f %14.1f %12d\n", count, m.wallMs, m.cpuMs, m.childCpuMs,
                    list.at(runs / 2), figures);
        // Each service yields eight figures, four resource values and four I/O rates, as DataRate
        // is not sampled. Fifty services must give 400.
        QCOMPARE(figures, count * 8);
    }

    void cleanupTestCase()
    {
        services.clear();
    }
};

ZV_TEST_MAIN(BenchSampling)
#include "bench_sampling.moc"
