// Costs of the calls made on every refresh and every log line: stored path
// roots and the getters built on them, version-link resolution, and a
// logger call that the level filters out.
#include "core/logger.h"
#include "core/pathbuilder.h"

#include <QTemporaryDir>
#include <QtTest/QtTest>

#include <cstdlib>

class BenchCore : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        // Stored roots below a temporary folder, never the real installation.
        ::unsetenv("ZV_DATA_ROOT");
        ::unsetenv("ZV_INSTALL_ROOT");
        ::unsetenv("ZV_SNAP");
        ::setenv("ZORVANE_PATH_PREFIX", m_dir.path().toUtf8().constData(), 1);
        QVERIFY(QDir().mkpath(m_dir.path() + "/opt/zorvane/frameworks/5.11.3"));
        QVERIFY(QFile::link(m_dir.path() + "/opt/zorvane/frameworks/5.11.3",
                            m_dir.path() + "/opt/zorvane/frameworks/current"));
    }

    void storedDataRoot()
    {
        QBENCHMARK { PathBuilder::getDataRoot(); }
    }

    void logDirectory()
    {
        QBENCHMARK { PathBuilder::getLogDirectory("zvPlayer"); }
    }

    void doubledSlashGetter()
    {
        QBENCHMARK { PathBuilder::getQvkZipContentDirectory(); }
    }

    void currentFrameworks()
    {
        QBENCHMARK { PathBuilder::pathToFrameworkVersion("current"); }
    }

    void filteredLogLine()
    {
        Logger::setLogLevel(1);
        const std::string line = "a debug line that the level filters out";
        QBENCHMARK { Logger::write(4, line); }
        Logger::setLogLevel(5);
    }
};

QTEST_GUILESS_MAIN(BenchCore)
#include "bench_core.moc"
