// Command-line handling: what TCLAP sees, what the application object gets,
// and the exit statuses of -c, -q, help, version and parse errors. Every
// case that may end the process runs in a re-executed child.
#include "runtime/argumenthelper.h"

#include "tests/support/testsupport.h"

#include <QDBusConnection>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QThread>

#include <cstdio>
#include <vector>

using namespace zvtest;

namespace {

const QString kToolBusName = QStringLiteral("com.zorvane.tools.zvPlayerKestrand");

// The child's own command line: the program name, then the extra arguments.
struct ChildArgv
{
    ChildArgv()
    {
        store.push_back("zvPlayerKestrand");
        for (const QString &a : childArguments())
            store.push_back(a.toStdString());
        for (std::string &s : store)
            ptrs.push_back(&s[0]);
        ptrs.push_back(nullptr);
    }
    int argc() const { return int(store.size()); }
    char **argv() { return ptrs.data(); }
    std::vector<std::string> store;
    std::vector<char *> ptrs;
};

// Prints what the application object would receive: "argc=N" and the
// entries separated by "|", and whether the array ends with a null entry.
void printCopy(ArgumentHelper &helper)
{
    const int n = helper.count();
    char **v = helper.values();
    std::printf("argc=%d\n", n);
    for (int i = 0; i < n; ++i)
        std::printf("%s%s", i ? "|" : "", v[i]);
    std::printf("\nterminated=%d\n", v[n] == nullptr ? 1 : 0);
}

ChildResult runWith(const QString &child, const QStringList &args)
{
    return runChildFunction(child, QProcessEnvironment::systemEnvironment(), 60000, args);
}

} // namespace

ZV_CHILD_FUNCTION(processArgs)
{
    ChildArgv a;
    ArgumentHelper helper(a.argc(), a.argv());
    helper.process();
    printCopy(helper);
    return 0;
}

ZV_CHILD_FUNCTION(valuesBeforeProcess)
{
    ChildArgv a;
    ArgumentHelper helper(a.argc(), a.argv());
    helper.values();
    helper.process();
    std::printf("process returned\n");
    printCopy(helper);
    return 0;
}

// Holds the tool's bus name until it is killed.
ZV_CHILD_FUNCTION(holdToolName)
{
    if (!QDBusConnection::systemBus().registerService(kToolBusName))
        return 3;
    for (int i = 0; i < 600; ++i)
        QThread::msleep(100);
    return 0;
}

class TestArgumentHelper : public QObject
{
    Q_OBJECT
private slots:
    void commandLines_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("out");

        const QByteArray only = "argc=1\nzvPlayerKestrand\nterminated=1\n";
        QTest::newRow("program name only") << QStringList() << 0 << only;
        QTest::newRow("-c") << QStringList{"-c"} << 0 << QByteArray("11.5.3");
        QTest::newRow("--shortversion") << QStringList{"--shortversion"} << 0 << QByteArray("11.5.3");
        QTest::newRow("-c wins over -q") << QStringList{"-c", "-q"} << 0 << QByteArray("11.5.3");
        QTest::newRow("-q -c") << QStringList{"-q", "-c"} << 0 << QByteArray("11.5.3");
        QTest::newRow("Qt options after --") << QStringList{"--", "-platform", "xcb"} << 0
                                            << QByteArray("argc=3\nzvPlayerKestrand|-platform|xcb\nterminated=1\n");
        QTest::newRow("second -- dropped too") << QStringList{"--", "b", "--", "c"} << 0
                                               << QByteArray("argc=3\nzvPlayerKestrand|b|c\nterminated=1\n");
        QTest::newRow("-c after -- is not ours") << QStringList{"--", "-c"} << 0
                                                 << QByteArray("argc=2\nzvPlayerKestrand|-c\nterminated=1\n");
        QTest::newRow("qmljsdebugger before --")
            << QStringList{"-qmljsdebugger=port:1234"} << 0
            << QByteArray("argc=2\nzvPlayerKestrand|-qmljsdebugger=port:1234\nterminated=1\n");
        QTest::newRow("qmljsdebugger between others")
            << QStringList{"-qmljsdebugger=port:1234", "--", "-x"} << 0
            << QByteArray("argc=3\nzvPlayerKestrand|-qmljsdebugger=port:1234|-x\nterminated=1\n");
        QTest::newRow("unknown switch") << QStringList{"-x"} << 1 << QByteArray();
        QTest::newRow("Qt option before --") << QStringList{"-platform", "xcb"} << 1 << QByteArray();
        QTest::newRow("switch given twice") << QStringList{"-c", "-c"} << 1 << QByteArray();
    }

    void commandLines()
    {
        QFETCH(QStringList, args);
        QFETCH(int, status);
        QFETCH(QByteArray, out);
        const ChildResult r = runWith(QStringLiteral("processArgs"), args);
        QVERIFY2(r.exitedWith(status), r.err.constData());
        QCOMPARE(r.out, out);
        if (status == 1) {
            QVERIFY2(r.err.contains("PARSE ERROR"), r.err.constData());
            QVERIFY2(r.err.contains("Brief USAGE"), r.err.constData());
        }
    }

    void helpAndVersion()
    {
        const ChildResult help = runWith(QStringLiteral("processArgs"), {QStringLiteral("--help")});
        QVERIFY2(help.exitedWith(0), help.err.constData());
        QVERIFY(help.out.contains("USAGE:"));
        QVERIFY(help.out.contains("--shortversion"));
        QVERIFY(help.out.contains("Only print application version and quit."));
        QVERIFY(help.out.contains("--quit"));
        QVERIFY(help.out.contains("Kill already running tool process and quit."));
        QVERIFY(help.out.contains("Zorvane PlayerKestrand, Version 11.5.3\n(Built "));
        const QRegularExpression built(QStringLiteral(
            "\\(Built [A-Z][a-z]{2} [ 123][0-9] [0-9]{4} [0-9]{2}:[0-9]{2}:[0-9]{2}\\)"));
        QVERIFY2(built.match(QString::fromUtf8(help.out)).hasMatch(), help.out.constData());
        QVERIFY(!help.out.contains("argc="));

        const ChildResult shortHelp = runWith(QStringLiteral("processArgs"), {QStringLiteral("-h")});
        QVERIFY(shortHelp.exitedWith(0));
        QCOMPARE(shortHelp.out, help.out);

        const ChildResult version = runWith(QStringLiteral("processArgs"), {QStringLiteral("--version")});
        QVERIFY2(version.exitedWith(0), version.err.constData());
        QVERIFY2(version.out.contains("version: 11.5.3"), version.out.constData());
        QVERIFY(!version.out.contains("argc="));
    }

    void valuesBeforeProcessSkipsTheParser()
    {
        const ChildResult r = runWith(QStringLiteral("valuesBeforeProcess"), {QStringLiteral("-c")});
        QVERIFY2(r.exitedWith(0), r.err.constData());
        QCOMPARE(r.out, QByteArray("process returned\nargc=2\nzvPlayerKestrand|-c\nterminated=1\n"));
    }

    void quitWithoutRunningInstance()
    {
        ZV_REQUIRE_SYSTEM_BUS();
        const ChildResult r = runWith(QStringLiteral("processArgs"), {QStringLiteral("-q")});
        QVERIFY2(r.exitedWith(0), r.err.constData());
        QVERIFY(r.out.isEmpty());
    }

    void quitKillsRunningInstance()
    {
        ZV_REQUIRE_SYSTEM_BUS();
        BackgroundProcess holder;
        const QString self = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
        QVERIFY(holder.start(self, {QStringLiteral("--zv-child"), QStringLiteral("holdToolName")}));
        QVERIFY(PrivateBus::waitForName(kToolBusName));

        // -c wins: the version is printed and the running instance is left alone.
        const ChildResult both = runWith(QStringLiteral("processArgs"), {QStringLiteral("-c"), QStringLiteral("-q")});
        QVERIFY2(both.exitedWith(0), both.err.constData());
        QCOMPARE(both.out, QByteArray("11.5.3"));
        QTest::qWait(300);
        QVERIFY(holder.isRunning());

        // A running instance that cannot be killed: from another pid namespace
        // the process id that the bus daemon reports names no process, so the
        // kill fails and -q reports it with status 1.
        const ChildResult refused =
            runProgram(QStringLiteral("unshare"), {QStringLiteral("--pid"), QStringLiteral("--fork"), self,
                                                   QStringLiteral("--zv-child"), QStringLiteral("processArgs"),
                                                   QStringLiteral("-q")});
        QVERIFY2(refused.exitedWith(1), refused.err.constData());
        QVERIFY(refused.out.isEmpty());
        QVERIFY2(!refused.err.contains("PARSE ERROR"), refused.err.constData());
        QTest::qWait(300);
        QVERIFY(holder.isRunning());

        const ChildResult r = runWith(QStringLiteral("processArgs"), {QStringLiteral("--quit")});
        QVERIFY2(r.exitedWith(0), r.err.constData());
        QVERIFY(r.out.isEmpty());
        QElapsedTimer t;
        t.start();
        while (holder.isRunning() && t.elapsed() < 5000)
            QThread::msleep(20);
        QVERIFY(!holder.isRunning());
    }

    void copySurvivesRewriteByApplication()
    {
        // What QCoreApplication does with options it consumes: entries move
        // forward, a null is written, the count goes down. Every string must
        // still be freed exactly once (the sanitizer build checks it).
        std::vector<std::string> store{"prog", "-platform", "xcb", "rest"};
        std::vector<char *> argv;
        for (std::string &s : store)
            argv.push_back(&s[0]);
        argv.push_back(nullptr);
        auto *helper = new ArgumentHelper(int(store.size()), argv.data());
        int &argc = helper->count();
        char **v = helper->values();
        QCOMPARE(argc, 4);
        QCOMPARE(v[4], static_cast<char *>(nullptr));
        v[1] = v[3];
        v[2] = nullptr;
        v[3] = nullptr;
        argc = 2;
        QCOMPARE(QByteArray(helper->values()[1]), QByteArray("rest"));
        delete helper;
    }

    void addArguments_data()
    {
        QTest::addColumn<QStringList>("added");
        QTest::addColumn<bool>("toParser");
        QTest::addColumn<QByteArray>("copy");
        QTest::newRow("to parser") << QStringList{"a", "b"} << true << QByteArray("prog|x|a|b");
        QTest::newRow("to Qt") << QStringList{"a", "b"} << false << QByteArray("prog|x|a|b");
        QTest::newRow("-- switches to Qt") << QStringList{"a", "--", "b", "--", "c"} << true
                                           << QByteArray("prog|x|a|b|c");
    }

    void addArguments()
    {
        QFETCH(QStringList, added);
        QFETCH(bool, toParser);
        QFETCH(QByteArray, copy);
        std::string prog = "prog", x = "x";
        char *argv[] = {&prog[0], &x[0], nullptr};
        for (int overload = 0; overload < 2; ++overload) {
            ArgumentHelper helper(2, argv);
            QCOMPARE(helper.count(), 2);
            if (overload == 0) {
                std::vector<std::string> args;
                for (const QString &a : added)
                    args.push_back(a.toStdString());
                helper.addArguments(args, toParser);
            } else {
                QVector<QByteArray> args;
                for (const QString &a : added)
                    args << a.toUtf8();
                helper.addArguments(args, toParser);
            }
            const int n = helper.count();
            QList<QByteArray> got;
            for (int i = 0; i < n; ++i)
                got << QByteArray(helper.values()[i]);
            QCOMPARE(got.join('|'), copy);
            QCOMPARE(helper.values()[n], static_cast<char *>(nullptr));
        }
    }

    void parserOrderOfAddedArguments()
    {
        // Parser arguments come first in the copy, then the Qt-only ones.
        std::string prog = "prog", qt = "--", q = "q1";
        char *argv[] = {&prog[0], &qt[0], &q[0], nullptr};
        ArgumentHelper helper(3, argv);
        helper.addArguments(std::vector<std::string>{"p1"}, true);
        QCOMPARE(helper.count(), 3);
        QCOMPARE(QByteArray(helper.values()[1]), QByteArray("p1"));
        QCOMPARE(QByteArray(helper.values()[2]), QByteArray("q1"));
    }
};

ZV_TEST_MAIN(TestArgumentHelper)
#include "tst_argumenthelper.moc"
