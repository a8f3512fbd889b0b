// Finding and starting desktop programs, with stand-ins in a folder that
// is the whole PATH for the case, and in an overlay over /usr/sbin.
#include "core/commonprocesses_lin.h"

#include "tests/support/testsupport.h"

#include <QFileInfo>
#include <QStandardPaths>

using namespace zvtest;

Q_DECLARE_METATYPE(CommonProcesses::Executable)

namespace {

using Exe = CommonProcesses::Executable;

// True when one of the names is installed in a standard folder of this
// machine, which would then win over the stand-ins of a case.
bool installedOnHost(const QStringList &names)
{
    for (const QString &n : names)
        if (!QStandardPaths::findExecutable(n, CommonProcesses::getStandardPaths()).isEmpty())
            return true;
    return false;
}

} // namespace

class TestCommonProcesses : public QObject
{
    Q_OBJECT

    QByteArray m_path;
    QString m_dir;

    void onlyOnPath(const QStringList &names)
    {
        for (const QString &n : names)
            QVERIFY(!StubProgram::installAt(m_dir, n).isEmpty());
    }

private slots:
    void init()
    {
        m_path = qgetenv("PATH");
        m_dir = TestEnvironment::instance().makeDir(QStringLiteral("apps"));
        qputenv("PATH", m_dir.toUtf8());
    }

    void cleanup() { qputenv("PATH", m_path); }

    void tables()
    {
        auto names = [](CommonProcesses::Type t) {
            QStringList r;
            for (const Exe &e : CommonProcesses::getExecutableList(t))
                r << (e.arguments.isEmpty() ? e.program : e.program + " " + e.arguments.join(" "));
            return r;
        };
        QCOMPARE(names(CommonProcesses::Terminal),
                 (QStringList{"x-terminal-emulator", "lxterminal", "konsole", "gnome-terminal", "xterm"}));
        QCOMPARE(names(CommonProcesses::FileExplorer), (QStringList{"pcmanfm", "nautilus", "thunar", "dolphin", "caja"}));
        QCOMPARE(names(CommonProcesses::NetworkSettings),
                 (QStringList{"nm-connection-editor", "gnome-control-center network"}));
        QCOMPARE(names(CommonProcesses::AudioSettings), (QStringList{"pavucontrol", "gnome-control-center sound"}));
        QVERIFY(CommonProcesses::getExecutableList(CommonProcesses::Type(7)).isEmpty());
        QCOMPARE(CommonProcesses::getStandardPaths(),
                 (QStringList{"/bin", "/usr/bin", "/usr/sbin", "/usr/bin", "/usr/local/bin"}));
    }

    void getExecutable_data()
    {
        QTest::addColumn<QStringList>("installed");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("program"); // name in the PATH folder, empty for none
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("first of two terminals") << QStringList{"xterm", "x-terminal-emulator"} << int(CommonProcesses::Terminal)
                                                << "x-terminal-emulator" << QStringList{};
        QTest::newRow("last terminal") << QStringList{"xterm"} << int(CommonProcesses::Terminal) << "xterm" << QStringList{};
        QTest::newRow("audio through the control center") << QStringList{"gnome-control-center"}
                                                          << int(CommonProcesses::AudioSettings) << "gnome-control-center"
                                                          << QStringList{"sound"};
        QTest::newRow("network through the control center") << QStringList{"gnome-control-center"}
                                                            << int(CommonProcesses::NetworkSettings)
                                                            << "gnome-control-center" << QStringList{"network"};
        QTest::newRow("network editor first") << QStringList{"gnome-control-center", "nm-connection-editor"}
                                              << int(CommonProcesses::NetworkSettings) << "nm-connection-editor"
                                              << QStringList{};
        QTest::newRow("explorer") << QStringList{"dolphin", "caja"} << int(CommonProcesses::FileExplorer) << "dolphin"
                                  << QStringList{};
        QTest::newRow("unknown kind") << QStringList{"xterm"} << 7 << "" << QStringList{};
        QTest::newRow("nothing installed") << QStringList{} << int(CommonProcesses::AudioSettings) << "" << QStringList{};
    }

    void getExecutable()
    {
        QFETCH(QStringList, installed);
        QFETCH(int, type);
        QFETCH(QString, program);
        QFETCH(QStringList, arguments);
        QStringList before;
        for (const Exe &e : CommonProcesses::getExecutableList(CommonProcesses::Type(type))) {
            if (e.program == program)
                break;
            before << e.program;
        }
        if (installedOnHost(before))
            QSKIP("a preferred program of this kind is installed on this machine");
        onlyOnPath(installed);
        const Exe expected{program.isEmpty() ? QString() : m_dir + "/" + program, arguments};
        QCOMPARE(CommonProcesses::getExecutable(CommonProcesses::Type(type)), expected);
    }

    void standardFolderFallback()
    {
        if (installedOnHost({"pcmanfm", "nautilus", "thunar", "dolphin"}))
            QSKIP("a preferred file explorer is installed on this machine");
        const QString sbin = overlayDir(QStringLiteral("/usr/sbin"));
        QVERIFY(!sbin.isEmpty());
        QVERIFY(!StubProgram::installAt(sbin, QStringLiteral("caja")).isEmpty());
        const Exe found = CommonProcesses::getExecutable(CommonProcesses::FileExplorer);
        unmount(QStringLiteral("/usr/sbin"));
        QCOMPARE(found, (Exe{QStringLiteral("/usr/sbin/caja"), {}}));
    }

    void startProcess()
    {
        if (installedOnHost({"pavucontrol"}))
            QSKIP("pavucontrol is installed on this machine");
        QVERIFY(!CommonProcesses::startProcess(CommonProcesses::AudioSettings, true));
        QVERIFY(!CommonProcesses::startProcess(CommonProcesses::AudioSettings, false));
        QVERIFY(!CommonProcesses::startProcess(CommonProcesses::Type(9), false));

        // Waited for: true after a normal end, whatever its status.
        StubProgram::installAt(m_dir, QStringLiteral("pavucontrol"), QStringLiteral("read line; echo out; exit 3"));
        StubProgram::clearCalls(QStringLiteral("pavucontrol"));
        QVERIFY(CommonProcesses::startProcess(CommonProcesses::AudioSettings, true));
        QCOMPARE(StubProgram::callLines(QStringLiteral("pavucontrol")), QStringList{QString()});

        // Detached: started and left to run.
        StubProgram::installAt(m_dir, QStringLiteral("gnome-control-center"));
        StubProgram::clearCalls(QStringLiteral("gnome-control-center"));
        if (!installedOnHost({"nm-connection-editor"})) {
            QVERIFY(CommonProcesses::startProcess(CommonProcesses::NetworkSettings, false));
            QTRY_COMPARE(StubProgram::callLines(QStringLiteral("gnome-control-center")), QStringList{"network"});
        }
    }
};

ZV_TEST_MAIN(TestCommonProcesses)
#include "tst_commonprocesses.moc"
