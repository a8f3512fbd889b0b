// The log set-up: Qt messages into the logger, the category filter and the
// filter rules that follow the logger's level. Each case that changes
// process-wide Qt settings runs in a child process.
#include "core/messagehandler.h"

#include "core/logger.h"

#include "tests/support/testsupport.h"

#include <csignal>

using namespace zvtest;

namespace {

// These categories start with every type enabled, so a message missing from the setup child's
// output was removed by a rule and not by the category's own threshold.
Q_LOGGING_CATEGORY(lcAddon, "addon.manager", QtDebugMsg)
Q_LOGGING_CATEGORY(lcExtra, "extra", QtDebugMsg)
Q_LOGGING_CATEGORY(lcNm, "networkmanager-qt", QtDebugMsg)

// The enabled message types of a category as "c w i d" flags (1 or 0).
QByteArray flags(const QLoggingCategory &c)
{
    return QByteArray::number(c.isCriticalEnabled()) + QByteArray::number(c.isWarningEnabled())
        + QByteArray::number(c.isInfoEnabled()) + QByteArray::number(c.isDebugEnabled());
}

// Stands for the filter a tool had before: Qt's own, which applies each
// category's threshold, plus a record that it was called.
QStringList filterNames;
QLoggingCategory::CategoryFilter qtFilter = nullptr;
void recordingFilter(QLoggingCategory *category)
{
    filterNames << QString::fromLatin1(category->categoryName());
    if (qtFilter)
        qtFilter(category);
}

} // namespace

// Installs the set-up with one extra rule, then logs in several categories.
ZV_CHILD_FUNCTION(setup)
{
    // The level has to be set before the set-up runs, because the default filter rules are derived
    // from it. Without an argument it is 5, which lets the plain debug message through;
    // setupLowLevel passes 1.
    Logger::setLogLevel(childArguments().value(0, QStringLiteral("5")).toInt());
    setupLoggingCategories({QStringLiteral("extra.debug=false")});
    qCWarning(lcAddon) << "hello";
    qCDebug(lcExtra) << "hidden by the extra rule";
    qCWarning(lcExtra, "extra warning");
    qCInfo(lcNm, "hidden networkmanager");
    qDebug("plain debug");
    return 0;
}

// Feeds one message of every type into the handler, as a tool with the
// line protocol in force would.
ZV_CHILD_FUNCTION(lineProtocol)
{
    const struct
    {
        // An int, because 17 is no enumerator of QtMsgType; the cast happens at the call.
        int type;
        const char *category;
    } cases[] = {
        {QtDebugMsg, "default"}, {QtInfoMsg, "qml"}, {QtWarningMsg, "addon.manager"}, {QtCriticalMsg, nullptr}, {17, "x"},
    };
    for (const auto &c : cases) {
        QMessageLogContext context("file.cpp", 1, "function", c.category);
        qDebugToLog(QtMsgType(c.type), context, QStringLiteral("text"));
    }
    // Unforced, this would not pass a logger level of 0.
    Logger::setLogLevel(0);
    QMessageLogContext context("file.cpp", 1, "function", "sqliteDb");
    qDebugToLog(QtDebugMsg, context, QStringLiteral("still written"));
    return 0;
}

// rules() is the one case that works in this process, so it has to put the logger's level back
// itself. The others make their changes in a child that ends with them.
class TestMessageHandler : public QObject
{
    Q_OBJECT

private slots:
    void handlerLines_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QByteArray>("category");
        QTest::addColumn<QByteArray>("expected");
        // Debug goes to logger level 4, which prints as INFO 5. The category is put in front of
        // the text except when it is default, empty or null.
        QTest::newRow("debug default") << int(QtDebugMsg) << QByteArray("default") << QByteArray("INFO 5:  text\n");
        QTest::newRow("debug no category") << int(QtDebugMsg) << QByteArray() << QByteArray("INFO 5:  text\n");
        QTest::newRow("debug empty category") << int(QtDebugMsg) << QByteArray("") << QByteArray("INFO 5:  text\n");
        QTest::newRow("warning addon") << int(QtWarningMsg) << QByteArray("addon.manager")
                                       << QByteArray("WARNING: addon.manager: text\n");
        QTest::newRow("info qml") << int(QtInfoMsg) << QByteArray("qml") << QByteArray("INFO 3:  qml: text\n");
        QTest::newRow("critical") << int(QtCriticalMsg) << QByteArray("sqliteDb") << QByteArray("ERROR:   sqliteDb: text\n");
        QTest::newRow("unknown type") << 17 << QByteArray("x") << QByteArray("INFO 5:  x: text\n");
    }

    void handlerLines()
    {
        QFETCH(int, type);
        QFETCH(QByteArray, category);
        QFETCH(QByteArray, expected);
        const ChildResult r = runInChild([&] {
            // Forced: a low logger level does not filter these messages.
            Logger::setLogLevel(0);
            // constData() of a null QByteArray points to an empty string, so the null pointer is
            // passed by hand. Otherwise the row without a category would repeat the one with an
            // empty category.
            QMessageLogContext context("file.cpp", 12, "function", category.isNull() ? nullptr : category.constData());
            qDebugToLog(QtMsgType(type), context, QStringLiteral("text"));
            return 0;
        });
        QVERIFY(r.exitedWith(0));
        QCOMPARE(r.out, expected);
    }

    void fatalAborts()
    {
        const ChildResult r = runInChild([] {
            QMessageLogContext context(nullptr, 0, nullptr, "default");
            qDebugToLog(QtFatalMsg, context, QStringLiteral("boom"));
            return 0;
        });
        // abort() doesn't flush stdio buffers, so the line in the output shows that it was written
        // out before the signal. The return in the child isn't reached.
        QCOMPARE(r.signal, int(SIGABRT));
        QCOMPARE(r.out, QByteArray("ERROR:   boom\n"));
    }

    void handlerLinesInLineProtocol()
    {
        // The supervisor reads these lines: level number, then the text with
        // its category in front.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ZV_LOGSLAVE"), QStringLiteral("true"));
        const ChildResult r = runChildFunction(QStringLiteral("lineProtocol"), env);
        QVERIFY2(r.exitedWith(0), r.err.constData());
        // Critical, warning, info and debug become 0, 1, 2 and 4; the unknown type 17 becomes 4 as
        // well. The last line is sent when the child's level is already 0, and gets through
        // because the handler forces its messages.
        QCOMPARE(r.out, QByteArray("zv:log:4:text\n"
                                   "zv:log:2:qml: text\n"
                                   "zv:log:1:addon.manager: text\n"
                                   "zv:log:0:text\n"
                                   "zv:log:4:x: text\n"
                                   "zv:log:4:sqliteDb: still written\n"));
    }

    void rules_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<QStringList>("expected");
        // No row holds a rule for critical messages, so the level doesn't switch them off. A
        // wildcard rule silences its type everywhere, while the true rules name just default and
        // qml and leave other categories to their own thresholds.
        QTest::newRow("0") << 0 << QStringList{"*.warning=false", "*.info=false", "*.debug=false"};
        QTest::newRow("1") << 1 << QStringList{"default.warning=true", "qml.warning=true", "*.info=false", "*.debug=false"};
        const QStringList notice{"default.warning=true", "qml.warning=true", "default.info=true", "qml.info=true",
                                 "*.debug=false"};
        QTest::newRow("2") << 2 << notice;
        QTest::newRow("3") << 3 << notice;
        // Info needs level 2 and debug level 4, so 2 and 3 share a list, as do 4 and 5. A negative
        // level restricts nothing and gives the same list as 5.
        const QStringList all{"default.warning=true", "qml.warning=true", "default.info=true",
                              "qml.info=true",        "default.debug=true", "qml.debug=true"};
        QTest::newRow("4") << 4 << all;
        QTest::newRow("5") << 5 << all;
        QTest::newRow("negative") << -1 << all;
    }

    void rules()
    {
        QFETCH(int, level);
        QFETCH(QStringList, expected);
        const QStringList nm{"networkmanager-qt.warning=false", "networkmanager-qt.info=false",
                             "networkmanager-qt.debug=false"};
        const int old = Logger::instance.logLevel;
        Logger::setLogLevel(level);
        qunsetenv("ZV_NETWORKMANAGER_LOG");
        const QStringList withNm = getDefaultLoggingRules();
        qputenv("ZV_NETWORKMANAGER_LOG", ""); // set, even empty: the rules stay out
        const QStringList withoutNm = getDefaultLoggingRules();
        qunsetenv("ZV_NETWORKMANAGER_LOG");
        // The level is restored before the comparisons, because a failing QCOMPARE returns from
        // the function at once and would leave the changed level to later cases.
        Logger::setLogLevel(old);
        // The networkmanager-qt rules stand at the end of the list. Order counts, since Qt lets
        // the later of two matching rules win.
        QCOMPARE(withNm, expected + nm);
        QCOMPARE(withoutNm, expected);
    }

    void setupFeedsTheLogger()
    {
        const ChildResult r = runChildFunction(QStringLiteral("setup"));
        QVERIFY2(r.exitedWith(0), r.err.constData());
        // Five messages go in and three come out: the extra debug message and the
        // networkmanager-qt one are filtered. qDebug() belongs to the default category, so its
        // text has no category in front.
        QCOMPARE(r.out, QByteArray("WARNING: addon.manager: hello\nWARNING: extra: extra warning\nINFO 5:  plain debug\n"));
    }

    void setupLowLevel()
    {
        // At level 1 the default category's debug messages are off.
        const ChildResult r = runChildFunction(QStringLiteral("setup"), QProcessEnvironment::systemEnvironment(), 30000,
                                               {QStringLiteral("1")});
        QVERIFY2(r.exitedWith(0), r.err.constData());
        QCOMPARE(r.out, QByteArray("WARNING: addon.manager: hello\nWARNING: extra: extra warning\n"));
    }

    void setupToStderr()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ZV_QDEBUG_TO_STDERR"), QStringLiteral("1"));
        // This pattern gives the same category prefix as the handler, and its if-category part
        // leaves the prefix out for default. The empty standard output shows that the messages
        // bypass the logger.
        env.insert(QStringLiteral("QT_MESSAGE_PATTERN"), QStringLiteral("%{if-category}%{category}: %{endif}%{message}"));
        const ChildResult r = runChildFunction(QStringLiteral("setup"), env);
        QVERIFY2(r.exitedWith(0), r.err.constData());
        QCOMPARE(r.out, QByteArray());
        // The rules are set all the same.
        QCOMPARE(r.err, QByteArray("addon.manager: hello\nextra: extra warning\nplain debug\n"));
    }

    void setupBacktracePattern()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ZV_QDEBUG_TO_STDERR"), QStringLiteral("1"));
        // An empty value is enough to turn this on. QT_MESSAGE_PATTERN has to go, because Qt
        // prefers it to a pattern set in code.
        env.insert(QStringLiteral("ZV_QDEBUG_BACKTRACE"), QString());
        env.remove(QStringLiteral("QT_MESSAGE_PATTERN"));
        const ChildResult r = runChildFunction(QStringLiteral("setup"), env);
        QVERIFY2(r.exitedWith(0), r.err.constData());
        QVERIFY2(r.err.startsWith("addon.manager: hello ("), r.err.constData());
        QVERIFY2(r.err.contains(") - "), r.err.constData());
    }

    void filter_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<QByteArray>("defaultFlags"); // c w i d of "default" and "qml"
        QTest::addColumn<QByteArray>("allOnFlags");   // another category, all on before
        QTest::addColumn<QByteArray>("warningFlags"); // another category, warning threshold before
        QTest::newRow("0") << 0 << QByteArray("1000") << QByteArray("1000") << QByteArray("1000");
        QTest::newRow("1") << 1 << QByteArray("1100") << QByteArray("1100") << QByteArray("1100");
        // At level 2 debug goes off everywhere, while the warning category stays at 1100 instead
        // of 1110: for such a category the level can take types away, but it doesn't add any that
        // the threshold leaves out.
        QTest::newRow("2") << 2 << QByteArray("1110") << QByteArray("1110") << QByteArray("1100");
        QTest::newRow("3") << 3 << QByteArray("1110") << QByteArray("1110") << QByteArray("1100");
        QTest::newRow("4") << 4 << QByteArray("1111") << QByteArray("1111") << QByteArray("1100");
        QTest::newRow("5") << 5 << QByteArray("1111") << QByteArray("1111") << QByteArray("1100");
        QTest::newRow("negative") << -3 << QByteArray("1111") << QByteArray("1111") << QByteArray("1100");
    }

    void filter()
    {
        QFETCH(int, level);
        QFETCH(QByteArray, defaultFlags);
        QFETCH(QByteArray, allOnFlags);
        QFETCH(QByteArray, warningFlags);
        const ChildResult r = runInChild([level] {
            Logger::setLogLevel(level);
            qtFilter = QLoggingCategory::installFilter(nullptr);
            // The chain has to be complete before defaultZvFilter is installed, because
            // installFilter() runs the new filter at once over the categories that exist already.
            defaultQtFilter = recordingFilter;
            QLoggingCategory::installFilter(defaultZvFilter);
            QLoggingCategory allOn("zvtest.allon", QtDebugMsg);
            QLoggingCategory warning("zvtest.warning", QtWarningMsg);
            QLoggingCategory qml("qml");
            std::printf("%s %s %s %s %s\n", flags(*QLoggingCategory::defaultCategory()).constData(),
                        flags(qml).constData(), flags(allOn).constData(), flags(warning).constData(),
                        filterNames.contains(QStringLiteral("zvtest.allon")) ? "chained" : "alone");
            return 0;
        });
        QVERIFY(r.exitedWith(0));
        // default and qml share one column because the filter treats them alike. The word chained
        // shows that the earlier filter was called for another category.
        QCOMPARE(r.out, defaultFlags + " " + defaultFlags + " " + allOnFlags + " " + warningFlags + " chained\n");
    }
};

ZV_TEST_MAIN(TestMessageHandler)
#include "tst_messagehandler.moc"
