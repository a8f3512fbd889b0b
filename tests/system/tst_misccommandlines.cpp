// Command lines: Qt's splitting without a shell, the output up to its first
// NUL, and the time limits after which a command is killed.

#include "system/misccommon.h"
#include "tests/support/testsupport.h"

#include <csignal>

using namespace zvtest;

class TestMiscCommandLines : public QObject
{
    Q_OBJECT

private slots:
    void output_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("arguments");
        QTest::addColumn<QString>("output");
        QTest::newRow("text") << QStringLiteral("echo hello") << QString() << QStringLiteral("hello\n");
        QTest::newRow("NUL") << QStringLiteral("printf 'a\\0b'") << QString() << QStringLiteral("a");
        QTest::newRow("nothing") << QStringLiteral("exit 3") << QString() << QStringLiteral("");
        // No shell: a pipe sign, a variable and quotes reach the program as words.
        QTest::newRow("pipe") << QStringLiteral("printf '<%s>' \"$@\"") << QStringLiteral("a | b $HOME")
                              << QStringLiteral("<a><|><b><$HOME>");
        QTest::newRow("quotes") << QStringLiteral("printf '<%s>' \"$@\"") << QStringLiteral("\"a b\" \"\"\"c\"\"\"")
                                << QStringLiteral("<a b><\"c\">");
    }
    void output()
    {
        QFETCH(QString, body);
        QFETCH(QString, arguments);
        QFETCH(QString, output);
        const QString stub = StubProgram::install(QStringLiteral("zvcmd"), body);
        const QString result = MiscCommon::runCommand(stub + (arguments.isEmpty() ? QString() : QLatin1Char(' ') + arguments));
        QVERIFY(!result.isNull());
        QCOMPARE(result, output);
    }

    void missingProgram()
    {
        QVERIFY(MiscCommon::runCommand(QStringLiteral("/nonexistent/zvcmd x")).isNull());
        QVERIFY(MiscCommon::runCommand(QString()).isNull());
        MiscCommon::execute(QStringLiteral("/nonexistent/zvcmd x"));
    }

    void executeRunsTheCommand()
    {
        const QString stub = StubProgram::install(QStringLiteral("zvexec"));
        StubProgram::clearCalls(QStringLiteral("zvexec"));
        MiscCommon::execute(stub + QStringLiteral(" -P \"+0 now\""));
        QCOMPARE(StubProgram::calls(QStringLiteral("zvexec")),
                 QList<QStringList>{(QStringList{QStringLiteral("-P"), QStringLiteral("+0 now")})});
    }

    // A command may take its time; one that does not end is given up after
    // 30 s and killed, and gives a null text.
    void timeLimit()
    {
        const QString slow = StubProgram::install(QStringLiteral("zvslow"), QStringLiteral("sleep 3; echo late"));
        QCOMPARE(MiscCommon::runCommand(slow), QStringLiteral("late\n"));
        const QString pidFile = TestEnvironment::instance().tempDir() + QStringLiteral("/zvhung.pid");
        const QString hung = StubProgram::install(QStringLiteral("zvhung"),
                                                  QStringLiteral("echo $$ > '%1'; exec sleep 120").arg(pidFile));
        QVERIFY(MiscCommon::runCommand(hung).isNull());
        const qint64 pid = readFile(pidFile).trimmed().toLongLong();
        QVERIFY(pid > 0);
        QVERIFY(::kill(pid_t(pid), 0) != 0);
    }

    // execute gives up within the same limits, and leaves nothing running.
    void executeTimeLimit()
    {
        const QString pidFile = TestEnvironment::instance().tempDir() + QStringLiteral("/zvhungexec.pid");
        const QString hung = StubProgram::install(QStringLiteral("zvhungexec"),
                                                  QStringLiteral("echo $$ > '%1'; exec sleep 120").arg(pidFile));
        MiscCommon::execute(hung + QStringLiteral(" now"));
        QCOMPARE(StubProgram::callLines(QStringLiteral("zvhungexec")), QStringList{QStringLiteral("now")});
        const qint64 pid = readFile(pidFile).trimmed().toLongLong();
        QVERIFY(pid > 0);
        QVERIFY(::kill(pid_t(pid), 0) != 0);
    }
};

ZV_TEST_MAIN(TestMiscCommandLines)
#include "tst_misccommandlines.moc"
