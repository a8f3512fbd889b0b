// The per-sample cost of the process figures: the nine SystemSpecific calls the
// sampler makes for each process (status, io, fd, net/dev and stat), beside a
// plain open/read loop over the same files in the same run:
//  - plainSameReads: the same nine reads (status, io, net/dev and stat twice,
//    the fd folder once), without parsing;
//  - plainEachOnce: each of the five sources once.
// Run: bench_processfigures [-iterations N]; compare the msecs per iteration.

#include "system/system_linux.h"

#include <QtTest/QtTest>

#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

volatile qint64 g_sink = 0;

void readPlain(const char *path)
{
    char buf[4096];
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0)
        g_sink = g_sink + n;
    ::close(fd);
}

void listPlain(const char *path)
{
    DIR *dir = ::opendir(path);
    if (!dir)
        return;
    while (::readdir(dir))
        g_sink = g_sink + 1;
    ::closedir(dir);
}

struct Paths
{
    QByteArray status, io, fd, net, stat;
};

} // namespace

class BenchProcessFigures : public QObject
{
    Q_OBJECT

    QList<pid_t> m_children;
    QList<Paths> m_paths;

    void ensureChildren(int count)
    {
        while (m_children.size() < count) {
            const pid_t pid = ::fork();
            if (pid == 0) {
                ::pause();
                ::_exit(0);
            }
            m_children << pid;
            const QByteArray base = "/proc/" + QByteArray::number(pid);
            m_paths << Paths{base + "/status", base + "/io", base + "/fd/", base + "/net/dev", base + "/stat"};
        }
    }

private slots:
    void cleanupTestCase()
    {
        for (pid_t pid : qAsConst(m_children)) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }

    void figures_data()
    {
        QTest::addColumn<int>("processes");
        QTest::newRow("1") << 1;
        QTest::newRow("10") << 10;
        QTest::newRow("50") << 50;
    }
    void figures()
    {
        QFETCH(int, processes);
        ensureChildren(processes);
        QBENCHMARK {
            for (int i = 0; i < processes; ++i) {
                const qint64 pid = m_children.at(i);
                qint64 sum = SystemSpecific::getProcessMemoryUsage(pid) + SystemSpecific::getProcessVirtualMemoryUsage(pid)
                    + SystemSpecific::getProcessHandleCount(pid) + SystemSpecific::getProcessThreadCount(pid)
                    + SystemSpecific::getProcessReadRate(pid) + SystemSpecific::getProcessWriteRate(pid)
                    + SystemSpecific::getProcessNetworkReceiveRate(pid) + SystemSpecific::getProcessNetworkSendRate(pid);
                sum += SystemSpecific::getProcessCreationTime(pid).toSecsSinceEpoch();
                g_sink = g_sink + sum;
            }
        }
    }

    void plainSameReads_data() { figures_data(); }
    void plainSameReads()
    {
        QFETCH(int, processes);
        ensureChildren(processes);
        QBENCHMARK {
            for (int i = 0; i < processes; ++i) {
                const Paths &p = m_paths.at(i);
                readPlain(p.status.constData());
                readPlain(p.status.constData());
                listPlain(p.fd.constData());
                readPlain(p.stat.constData());
                readPlain(p.io.constData());
                readPlain(p.io.constData());
                readPlain(p.net.constData());
                readPlain(p.net.constData());
                readPlain(p.stat.constData());
            }
        }
    }

    void plainEachOnce_data() { figures_data(); }
    void plainEachOnce()
    {
        QFETCH(int, processes);
        ensureChildren(processes);
        QBENCHMARK {
            for (int i = 0; i < processes; ++i) {
                const Paths &p = m_paths.at(i);
                readPlain(p.status.constData());
                readPlain(p.io.constData());
                listPlain(p.fd.constData());
                readPlain(p.net.constData());
                readPlain(p.stat.constData());
            }
        }
    }
};

QTEST_GUILESS_MAIN(BenchProcessFigures)
#include "bench_processfigures.moc"
