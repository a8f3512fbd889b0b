// Command lines: Qt's splitting without a shell, the output up to its first
// NUL, and the time limits after which a command is killed.

#include "system/misccommon.h"
#include "tests/support/testsupport.h"

#include <QElapsedTimer>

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

    // Both give up after 30 s and kill the program.
    void timeLimit()
    {
        const QString pidFile = TestEnvironment::instance().tempDir() + QStringLiteral("/zvslow.pid");
        const QString stub = StubProgram::install(QStringLiteral("zvslow"),
                                                  QStringLiteral("echo $$ > '%1'; exec sleep 120").arg(pidFile));
        QElapsedTimer t;
        t.start();
        const QString result = MiscCommon::runCommand(stub);
        const qint64 elapsed = t.elapsed();
        QVERIFY(result.isNull());
        QVERIFY2(elapsed >= 29000 && elapsed < 45000, QByteArray::number(elapsed).constData());
        const qint64 pid = readFile(pidFile).trimmed().toLongLong();
        QVERIFY(pid > 0);
        QTRY_VERIFY(::kill(pid_t(pid), 0) != 0);
    }
};

ZV_TEST_MAIN(TestMiscCommandLines)
#include "tst_misccommandlines.moc"
