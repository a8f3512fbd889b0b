#include "tests/support/mocks.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QThread>

namespace zvtest {

namespace {

QProcessEnvironment pythonEnvironment()
{
    // Debian's interpreter with Debian's python3-dbus, whatever python is first on PATH.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // These two would redirect the interpreter's module search to another Python installation.
    env.remove(QStringLiteral("PYTHONPATH"));
    env.remove(QStringLiteral("PYTHONHOME"));
    return env;
}

// The setters below and the stub script meet in these files, so a name changed here has to change
// in the script too.
QString stubState(const QString &name)
{
    return TestEnvironment::instance().stubDir() + QStringLiteral("/.systemctl.") + name;
}

// Ends the last line with a newline as well: {"a", "b"} becomes "a\nb\n". An empty list gives an
// empty file, not a single blank line.
void writeLines(const QString &path, const QStringList &lines)
{
    writeFile(path, lines.isEmpty() ? QByteArray() : (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
}

} // namespace

// ---------------------------------------------------------------- WardmoorMock

WardmoorMock::WardmoorMock()
{
    const QString dir = TestEnvironment::instance().makeDir(QStringLiteral("wardmoor"));
    m_log = dir + QStringLiteral("/calls.jsonl");
    m_answers = dir + QStringLiteral("/answers.json");
    // Valid JSON without entries, in place before the mock is started with this path.
    writeFile(m_answers, "{}");
}

WardmoorMock::~WardmoorMock() { stop(); }

bool WardmoorMock::start()
{
    if (!PrivateBus::startSystemBus())
        return false;
    if (!m_process.start(QStringLiteral("/usr/bin/python3"),
                         {supportFile(QStringLiteral("mocks/wardmoor_mock.py")), QStringLiteral("--log"), m_log,
                          QStringLiteral("--answers"), m_answers},
                         pythonEnvironment()))
        return false;
    if (!PrivateBus::waitForName(QStringLiteral("com.zorvane.tools.zvWardmoor"), 15000)) {
        qWarning() << "the stand-in supervisor did not claim its name:" << readFile(m_process.logFile());
        return false;
    }
    return true;
}

void WardmoorMock::stop()
{
    if (m_process.isRunning()) {
        m_process.stop();
        // The name goes with the process; wait so the next test sees it gone.
        QDBusConnection bus = QDBusConnection::systemBus();
        // At most 200 rounds of 10 ms, about 2 s; after that it goes on even if the name is still
        // registered.
        for (int i = 0; i < 200 && bus.isConnected()
             && bus.interface()->isServiceRegistered(QStringLiteral("com.zorvane.tools.zvWardmoor"));
             ++i)
            QThread::msleep(10);
    }
}

void WardmoorMock::setAnswer(const QString &method, const QString &answer)
{
    m_answerMap.insert(method, answer);
    // The whole map is written to a second file and then moved into place, so the mock does not
    // read a half-written one. QFile::rename() refuses to replace an existing file, hence the
    // remove before it.
    const QString tmp = m_answers + QStringLiteral(".tmp");
    writeFile(tmp, QJsonDocument(m_answerMap).toJson(QJsonDocument::Compact));
    QFile::remove(m_answers);
    QFile::rename(tmp, m_answers);
}

QList<QJsonObject> WardmoorMock::calls() const
{
    QList<QJsonObject> result;
    const QList<QByteArray> lines = readFile(m_log).split('\n');
    for (const QByteArray &line : lines) {
        if (!line.trimmed().isEmpty())
            result << QJsonDocument::fromJson(line).object();
    }
    return result;
}

// Flattens a call into one line that tests can compare: method "restartTool" with the argument
// "zvPlayerKestrand" gives "restartTool zvPlayerKestrand". Booleans become true or false, and
// numbers lose any fraction, so 2.0 reads "2".
QStringList WardmoorMock::callLines() const
{
    QStringList lines;
    for (const QJsonObject &call : calls()) {
        QStringList parts{call.value(QStringLiteral("method")).toString()};
        for (const QJsonValue &arg : call.value(QStringLiteral("args")).toArray()) {
            if (arg.isBool())
                parts << (arg.toBool() ? QStringLiteral("true") : QStringLiteral("false"));
            else if (arg.isDouble())
                parts << QString::number(qint64(arg.toDouble()));
            else
                parts << arg.toString();
        }
        lines << parts.join(QLatin1Char(' '));
    }
    return lines;
}

void WardmoorMock::clearCalls()
{
    QFile::remove(m_log);
}

// Satisfied by `count` calls or more, so a test that wants an exact number compares callLines()
// afterwards. It rereads the log every 10 ms and does not run the event loop meanwhile.
bool WardmoorMock::waitForCalls(int count, int timeoutMs) const
{
    QElapsedTimer t;
    t.start();
    while (calls().size() < count) {
        if (t.elapsed() > timeoutMs)
            return false;
        QThread::msleep(10);
    }
    return true;
}

// ---------------------------------------------------------------- ServiceProcess

bool ServiceProcess::start(const ServiceProcessSetup &setup, int timeoutMs)
{
    if (!setup.busName.isEmpty() && !PrivateBus::startSystemBus())
        return false;
    const QString dir = TestEnvironment::instance().makeDir(QStringLiteral("service-process"));
    const QString ready = dir + QStringLiteral("/ready.json");
    QStringList args{supportFile(QStringLiteral("mocks/service_process.py")), QStringLiteral("--ready-file"), ready,
                     QStringLiteral("--io-dir"), dir};
    // Zero and negative values add no option, which leaves that setting to the script. A value of
    // 4 for --threads adds the two arguments "--threads" and "4".
    auto number = [&args](const char *option, qint64 value) {
        if (value > 0)
            args << QString::fromLatin1(option) << QString::number(value);
    };
    if (!setup.busName.isEmpty())
        args << QStringLiteral("--bus-name") << setup.busName;
    number("--memory-mb", setup.memoryMb);
    number("--files", setup.files);
    number("--sockets", setup.sockets);
    number("--pipes", setup.pipes);
    number("--threads", setup.threads);
    number("--write-bytes", setup.writeBytes);
    number("--read-bytes", setup.readBytes);
    if (!m_process.start(QStringLiteral("/usr/bin/python3"), args, pythonEnvironment()))
        return false;
    QElapsedTimer t;
    t.start();
    // The program signals readiness by creating this file. Checking that it still runs ends the
    // wait early when it dies at startup.
    while (!QFile::exists(ready)) {
        if (t.elapsed() > timeoutMs || !m_process.isRunning()) {
            qWarning() << "the stand-in service process did not get ready:" << readFile(m_process.logFile());
            return false;
        }
        QThread::msleep(10);
    }
    m_report = QJsonDocument::fromJson(readFile(ready)).object();
    // The name gets a fresh timeout after the ready file, so start() may take up to twice
    // timeoutMs.
    if (!setup.busName.isEmpty() && !PrivateBus::waitForName(setup.busName, timeoutMs))
        return false;
    return true;
}

void ServiceProcess::stop()
{
    m_process.stop();
}

QProcessEnvironment environmentWithoutBus()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("ZV_TEST_SYSTEM_BUS"));
    // Removing the address would not be enough, as D-Bus would then fall back to the machine's
    // standard system bus socket. A path that does not exist makes connecting fail.
    env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent/zvtest-no-system-bus"));
    return env;
}

// ---------------------------------------------------------------- service folders

bool mountServiceFolders()
{
    // Outside a private mount namespace the mounts below would cover the machine's real folders.
    if (!inPrivateMountNamespace())
        return false;
    // Outlives the call, so a second call in the same process unmounts the earlier tmpfs and does
    // not stack another on top of it.
    static QStringList mounted;
    for (const QString &dir : {QStringLiteral("/etc/systemd/system"), QStringLiteral("/etc/init"),
                               QStringLiteral("/etc/xdg/autostart")}) {
        if (mounted.contains(dir)) {
            // A fresh, empty folder for the next case.
            unmount(dir);
            mounted.removeAll(dir);
        }
        // A mount needs an existing target. The folder is created in the upper layer of an overlay
        // on its parent: for /etc/init that is "init" in the upper layer of /etc. The last check
        // confirms that it shows through.
        if (!QFileInfo::exists(dir)) {
            const QString parent = QFileInfo(dir).path();
            const QString upper = overlayDir(parent);
            if (upper.isEmpty() || !QDir().mkpath(upper + QLatin1Char('/') + QFileInfo(dir).fileName())
                || !QFileInfo::exists(dir))
                return false;
        }
        if (!mountTmpfs(dir))
            return false;
        mounted << dir;
    }
    return true;
}

// ---------------------------------------------------------------- SystemctlStub

bool SystemctlStub::install(const QStringList &unitFiles, const QStringList &active, const QStringList &enabled)
{
    // Read first, so that a missing script fails before any state file has changed.
    const QByteArray body = readFile(supportFile(QStringLiteral("mocks/systemctl_stub.sh")));
    if (body.isEmpty())
        return false;
    setUnitFiles(unitFiles);
    setActive(active);
    writeLines(stubState(QStringLiteral("enabled")), enabled);
    // Failing or hanging verbs set by an earlier case would otherwise still apply to this one.
    QFile::remove(stubState(QStringLiteral("fail")));
    QFile::remove(stubState(QStringLiteral("hang")));
    return !StubProgram::install(QStringLiteral("systemctl"), QString::fromUtf8(body)).isEmpty();
}

void SystemctlStub::setUnitFiles(const QStringList &unitFiles)
{
    writeLines(stubState(QStringLiteral("units")), unitFiles);
}

void SystemctlStub::setActive(const QStringList &units)
{
    writeLines(stubState(QStringLiteral("active")), units);
}

QStringList SystemctlStub::active()
{
    // Reads the file afresh, not a remembered list. Skipping empty parts drops the one after the
    // final newline and turns an empty file into an empty list.
    return QString::fromUtf8(readFile(stubState(QStringLiteral("active")))).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// The list replaces the previous one and stays in force until it is set again or install() removes
// it; setHanging() works alike.
void SystemctlStub::setFailing(const QStringList &verbs)
{
    writeLines(stubState(QStringLiteral("fail")), verbs);
}

void SystemctlStub::setHanging(const QStringList &verbs)
{
    writeLines(stubState(QStringLiteral("hang")), verbs);
}

QStringList SystemctlStub::callLines()
{
    return StubProgram::callLines(QStringLiteral("systemctl"));
}

void SystemctlStub::clearCalls()
{
    StubProgram::clearCalls(QStringLiteral("systemctl"));
}

} // namespace zvtest
