#pragma once

// Stand-ins of the installation's neighbours, started with one call:
//  - WardmoorMock: the supervisor "com.zorvane.tools.zvWardmoor" on the private
//    system bus (mocks/wardmoor_mock.py), recording every call it receives and
//    answering its sync methods as the test sets;
//  - ServiceProcess: a real process (mocks/service_process.py) that may own a
//    tool's bus name and holds known memory, handles, threads and disk I/O;
//  - SystemctlStub: a stand-in `systemctl` (mocks/systemctl_stub.sh) that
//    lists "zv" unit files and answers is-active, start, stop, ... from files;
//  - mountServiceFolders(): empty tmpfs over the unit, job and autostart
//    folders, for every test that constructs a ServiceInstance or a handler.

#include "tests/support/testsupport.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

namespace zvtest {

class WardmoorMock
{
public:
    WardmoorMock();
    ~WardmoorMock();

    // Starts the supervisor on the private system bus (started if needed) and
    // waits for its name. False when it cannot be started.
    bool start();
    void stop();
    bool isRunning() const { return m_process.isRunning(); }
    qint64 pid() const { return m_process.pid(); }

    // The answer of a sync method ("restartToolSync", "stopToolSync",
    // "inhibitCheckingSync"): "true", "false", "text" (a string), "none" (no
    // argument), "error" (an error reply) or "hang" (no reply). Default "true".
    void setAnswer(const QString &method, const QString &answer);

    // Every call received so far: {"path", "interface", "method", "args": [...]}.
    QList<QJsonObject> calls() const;
    // The calls as "method arg arg" lines (booleans as true/false).
    QStringList callLines() const;
    void clearCalls();
    // Waits until at least `count` calls were recorded.
    bool waitForCalls(int count, int timeoutMs = 5000) const;
    QString logFile() const { return m_log; }

private:
    BackgroundProcess m_process;
    QString m_log;
    QString m_answers;
    QJsonObject m_answerMap;
};

struct ServiceProcessSetup
{
    QString busName;       // e.g. "com.zorvane.tools.zvPlayer"; empty: none
    int memoryMb = 0;      // resident memory to hold
    int files = 0;         // extra open files
    int sockets = 0;       // socket pairs (2 handles each)
    int pipes = 0;         // pipes (2 handles each)
    int threads = 0;       // extra threads
    qint64 writeBytes = 0; // written to disk and synced
    qint64 readBytes = 0;  // read back from disk
};

class ServiceProcess
{
public:
    // Starts the process and waits until its figures are in place (and its bus
    // name is owned). False when it cannot be started in time.
    bool start(const ServiceProcessSetup &setup, int timeoutMs = 30000);
    void stop();
    qint64 pid() const { return m_process.pid(); }
    // What the process reported of itself: pid, fds, threads, write_bytes, read_bytes.
    QJsonObject report() const { return m_report; }

private:
    BackgroundProcess m_process;
    QJsonObject m_report;
};

// This process's environment with the system bus pointing nowhere, for a
// child (runChildFunction) that must find no bus daemon.
QProcessEnvironment environmentWithoutBus();

// Puts an empty tmpfs over /etc/systemd/system, /etc/init and
// /etc/xdg/autostart in this process's private mount namespace (a folder that
// does not exist is made in a writable overlay of its parent first), so
// service files never reach the real /etc. Call it again to empty them.
bool mountServiceFolders();

class SystemctlStub
{
public:
    // Installs the stand-in with these unit files ("zvPlayer.service", ...),
    // active and enabled units (names without ".service").
    static bool install(const QStringList &unitFiles, const QStringList &active = QStringList(),
                        const QStringList &enabled = QStringList());
    static void setUnitFiles(const QStringList &unitFiles);
    static void setActive(const QStringList &units);
    static QStringList active();
    // Verbs ("stop", "list-unit-files", ...) that exit 1 / never end.
    static void setFailing(const QStringList &verbs);
    static void setHanging(const QStringList &verbs);
    // The recorded calls, as StubProgram::callLines("systemctl").
    static QStringList callLines();
    static void clearCalls();
};

} // namespace zvtest
