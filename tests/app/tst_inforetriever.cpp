// The sampler against real processes: stand-in services that own their bus
// names on the private system bus and hold known memory, handles and
// threads, a stand-in systemctl that lists and runs the units, and the order
// and content of the signals of one pass.
#include "app/playerkestrandinforetriever.h"
#include "tests/support/mocks.h"

using namespace zvtest;

namespace {

// One recorded signal of the sampler. kind decides which of the other fields were filled in; the
// rest keep their defaults, and shape() relies on figure staying -1 for signals that carry no
// figure.
struct Emitted
{
    QString kind; // running, created, resource, io, finished
    QString service;
    // The number of either a ServiceResourceStats or a ServiceIORateStats value, so it means
    // nothing without kind: "resource 0" is the resident memory, "io 0" the read total.
    int figure = -1;
    qint64 value = 0;
    QMap<QString, bool> running;
    QDateTime time;
};

// Runs one pass on a new sampler and gives back its signals in the order of emission. The lambdas
// are connected without a receiver object and so run directly inside the emit; the list is read as
// soon as refresh() returns.
QList<Emitted> runPass()
{
    PlayerKestrandInfoRetriever sampler;
    QList<Emitted> out;
    QObject::connect(&sampler, &PlayerKestrandInfoRetriever::servicesRunningChanged,
                     [&](QMap<QString, bool> m) { Emitted e; e.kind = "running"; e.running = m; out << e; });
    QObject::connect(&sampler, &PlayerKestrandInfoRetriever::serviceCreationTimeChanged, [&](QString s, QDateTime t) {
        Emitted e; e.kind = "created"; e.service = s; e.time = t; out << e;
    });
    QObject::connect(&sampler, &PlayerKestrandInfoRetriever::serviceResourceStatChanged,
                     [&](QString s, ServiceResourceStats k, qint64 v) {
                         Emitted e; e.kind = "resource"; e.service = s; e.figure = k; e.value = v; out << e;
                     });
    QObject::connect(&sampler, &PlayerKestrandInfoRetriever::serviceIORateChanged,
                     [&](QString s, ServiceIORateStats k, qint64 v) {
                         Emitted e; e.kind = "io"; e.service = s; e.figure = k; e.value = v; out << e;
                     });
    QObject::connect(&sampler, &PlayerKestrandInfoRetriever::finished, [&] { Emitted e; e.kind = "finished"; out << e; });
    sampler.refresh();
    return out;
}

// Reduces a pass to lines such as "running", "created zvPlayer" or "resource zvPlayer 0", so that
// order and completeness can be compared at once. Values and times are left out because they
// differ from run to run.
QStringList shape(const QList<Emitted> &pass)
{
    QStringList s;
    for (const Emitted &e : pass)
        s << (e.service.isEmpty() ? e.kind : e.kind + ' ' + e.service + (e.figure >= 0 ? ' ' + QString::number(e.figure) : QString()));
    return s;
}

} // namespace

class TestInfoRetriever : public QObject
{
    Q_OBJECT

    ServiceProcess player;

private slots:
    void initTestCase()
    {
        ZV_REQUIRE_SYSTEM_BUS();
        QVERIFY(mountServiceFolders());
        // The second list names the active units. Only the screen controller is in it, which makes
        // it count as running with no process behind its bus name, while zvPlayer has a process
        // but is not listed as active.
        QVERIFY(SystemctlStub::install({"zvLauncher.service", "zvPlayer.service", "zvScreenController.service"},
                                       {"zvScreenController"}));
        ServiceProcessSetup setup;
        setup.busName = "com.zorvane.tools.zvPlayer";
        setup.memoryMb = 40;
        setup.files = 7;
        setup.threads = 3;
        setup.writeBytes = 3 << 20;
        QVERIFY(player.start(setup));
    }

    void onePass()
    {
        const QList<Emitted> pass = runPass();
        // The second number is the enum value. There is no "io %1 2" because the sampler emits no
        // signal for that value.
        const QStringList perService{"resource %1 0", "resource %1 1", "resource %1 2", "resource %1 3",
                                     "io %1 0", "io %1 1", "io %1 3", "io %1 4"};
        QStringList expected{"running"};
        // zvLauncher: not running, no process: no creation time, its figures as 0.
        for (const QString &line : perService)
            expected << line.arg("zvLauncher");
        expected << "created zvPlayer";
        for (const QString &line : perService)
            expected << line.arg("zvPlayer");
        // zvScreenController: its init system runs it, but without a bus name it has no process.
        for (const QString &line : perService)
            expected << line.arg("zvScreenController");
        expected << "finished";
        // The whole list is compared, so a missing, an extra or a misplaced signal fails: 1 + 8 +
        // 9 + 8 + 1 = 27 entries, the ninth of zvPlayer being its creation time.
        QCOMPARE(shape(pass), expected);

        QCOMPARE(pass.first().running, (QMap<QString, bool>{{"zvLauncher", false}, {"zvPlayer", true},
                                                            {"zvScreenController", true}}));
        for (const Emitted &e : pass) {
            if (e.service == "zvPlayer") {
                if (e.kind == "created") {
                    QVERIFY(e.time.isValid());
                    // Checked on its own because secsTo() converts both times to UTC first and
                    // would accept a local time just as well.
                    QCOMPARE(e.time.timeSpec(), Qt::UTC);
                    QVERIFY(qAbs(e.time.secsTo(QDateTime::currentDateTimeUtc())) < 120);
                } else if (e.kind == "resource" && e.figure == MemoryUsage) {
                    QVERIFY2(e.value >= 40 && e.value < 200, qPrintable(QString::number(e.value)));
                } else if (e.kind == "resource" && e.figure == HandleCount) {
                    // Its main loop may open a few more after its report.
                    const qint64 fds = player.report().value("fds").toInt();
                    QVERIFY2(e.value >= fds && e.value <= fds + 6, qPrintable(QString::number(e.value)));
                } else if (e.kind == "io" && e.figure == WriteRate) {
                    // The cumulative total in KiB; its own report file follows the figures it reports.
                    const qint64 written = qint64(player.report().value("write_bytes").toDouble()) / 1024;
                    // The total is read as a double because toInt() cannot carry a byte count past
                    // 2 GiB; the division rounds down, so 3145728 bytes give 3072.
                    QVERIFY2(e.value >= written && e.value <= written + 64, qPrintable(QString::number(e.value)));
                } else if (e.kind == "resource" && e.figure == ThreadCount) {
                    const qint64 threads = player.report().value("threads").toInt();
                    QVERIFY2(e.value >= threads && e.value <= threads + 2, qPrintable(QString::number(e.value)));
                }
            } else if (e.kind == "resource" || e.kind == "io") {
                QCOMPARE(e.value, qint64(0));
            }
        }
    }

    void figureFunctions()
    {
        QVERIFY(PlayerKestrandInfoRetriever::getServiceProcessId("zvPlayer") == player.pid());
        // No process may be reported as 0 or as a negative number; callers have to treat both
        // alike.
        QVERIFY(PlayerKestrandInfoRetriever::getServiceProcessId("zvLauncher") <= 0);
        QVERIFY(PlayerKestrandInfoRetriever::isServiceRunning("zvPlayer"));
        QVERIFY(!PlayerKestrandInfoRetriever::isServiceRunning("zvLauncher"));
        // The static functions answer in bytes, unlike the signals with their MiB and KiB: 40 MiB
        // are 41943040 here.
        QVERIFY(PlayerKestrandInfoRetriever::getServiceMemoryUsage("zvPlayer") >= 40 * 1048576);
        QCOMPARE(PlayerKestrandInfoRetriever::getServiceMemoryUsage("zvLauncher"), qint64(0));
        QVERIFY(!PlayerKestrandInfoRetriever::getServiceCreationTime("zvLauncher").isValid());
        // The receive total counts the process's view of every interface, loopback included.
        QVERIFY(PlayerKestrandInfoRetriever::getServiceNetworkReceiveRate("zvPlayer") >= 0);
    }

    // Figures of a long-running, large process pass the 32-bit range: the
    // process's own /proc files are replaced (in this test's mount namespace)
    // by ones that report 3 GiB resident, 4 GiB swap, 5 GiB read, 6 GiB written.
    void figuresBeyond32Bits()
    {
        const QString proc = QString("/proc/%1").arg(player.pid());
        QByteArray status = readFile(proc + "/status");
        // Stops early if the real file could not be read, since a fake built from nothing would
        // look usable all the same.
        QVERIFY(status.contains("VmRSS:"));
        QByteArray faked;
        for (const QByteArray &line : status.split('\n')) {
            // The old lines of both figures have to go, or the file would hold each of them twice.
            // The empty piece behind the last line end is dropped too, so that no blank line lands
            // in the middle.
            if (line.startsWith("VmRSS:") || line.startsWith("VmSwap:") || line.isEmpty())
                continue;
            faked += line + '\n';
        }
        faked += "VmRSS:\t 3145728 kB\nVmSwap:\t 4194304 kB\n";
        const QString dir = TestEnvironment::instance().makeDir("bigproc");
        QVERIFY(writeFile(dir + "/status", faked));
        QVERIFY(writeFile(dir + "/io", "rchar: 1\nwchar: 1\nsyscr: 1\nsyscw: 1\nread_bytes: 5368709120\n"
                                       "write_bytes: 6442450944\ncancelled_write_bytes: 0\n"));
        QVERIFY(bindMount(dir + "/status", proc + "/status"));
        QVERIFY(bindMount(dir + "/io", proc + "/io"));

        QCOMPARE(PlayerKestrandInfoRetriever::getServiceMemoryUsage("zvPlayer"), Q_INT64_C(3221225472));
        // The virtual memory figure is the swapped part: 4194304 kB are 4294967296 bytes, exactly
        // 2^32, which 32 bits would turn into 0.
        QCOMPARE(PlayerKestrandInfoRetriever::getServiceVirtualMemoryUsage("zvPlayer"), Q_INT64_C(4294967296));
        QCOMPARE(PlayerKestrandInfoRetriever::getServiceReadRate("zvPlayer"), Q_INT64_C(5368709120));
        QCOMPARE(PlayerKestrandInfoRetriever::getServiceWriteRate("zvPlayer"), Q_INT64_C(6442450944));
        QMap<QString, qint64> seen;
        for (const Emitted &e : runPass()) {
            if (e.service == "zvPlayer" && (e.kind == "resource" || e.kind == "io"))
                seen.insert(e.kind + ' ' + QString::number(e.figure), e.value);
        }
        // The real files are uncovered before the collected figures are compared, so a mismatch
        // below does not leave these mounts behind.
        QVERIFY(unmount(proc + "/io"));
        QVERIFY(unmount(proc + "/status"));
        // The same figures in the units of the signals: 3 GiB are 3072 MiB, and 5368709120 bytes
        // read are 5242880 KiB.
        QCOMPARE(seen.value("resource 0"), qint64(3072));
        QCOMPARE(seen.value("resource 1"), qint64(4096));
        QCOMPARE(seen.value("io 0"), qint64(5242880));
        QCOMPARE(seen.value("io 1"), qint64(6291456));
    }

    void emptyServiceList()
    {
        SystemctlStub::setUnitFiles({});
        const QList<Emitted> pass = runPass();
        // Even without services a pass emits its running map, which is empty, and its end, so that
        // a receiver waiting for either is not left hanging.
        QCOMPARE(shape(pass), (QStringList{"running", "finished"}));
        QVERIFY(pass.first().running.isEmpty());
    }

    void cleanupTestCase()
    {
        player.stop();
    }
};

ZV_TEST_MAIN(TestInfoRetriever)
#include "tst_inforetriever.moc"
