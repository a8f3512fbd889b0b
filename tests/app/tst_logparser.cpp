// The log parser: where a level tag counts, the daily file it reads, and one
// pass over the services that the stand-in systemctl lists.
#include "app/playerkestrandlogparser.h"
#include "core/logger.h"
#include "core/pathbuilder.h"
#include "tests/support/mocks.h"

#include <QDate>

using namespace zvtest;

namespace {

// A line as the tools write it: time stamp, " - ", the 9-character tag, text.
QByteArray logLine(const char *tag, const QByteArray &text)
{
    return QByteArray(Logger::getFormattedTime(QDateTime::currentDateTime()).c_str()) + tag + text;
}

QString todaysLog(const QString &service)
{
    return QString::fromStdString(PathBuilder::getLogDirectory(service.toStdString()))
        + QDate::currentDate().toString("yyyyMMdd") + ".log";
}

} // namespace

class TestLogParser : public QObject
{
    Q_OBJECT

private slots:
    void timeStampWidth()
    {
        // The tag stands behind 26 characters of time stamp and separator.
        QCOMPARE(int(Logger::getFormattedTime(QDateTime::currentDateTime()).size()), 26);
    }

    void classifyLine_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<int>("kind");
        QTest::newRow("warning tag at 27-34") << logLine("WARNING: ", "disk almost full") << 1;
        QTest::newRow("error tag and two blanks") << logLine("ERROR:   ", "cannot open") << 2;
        QTest::newRow("info tag") << logLine("INFO 3:  ", "WARNING: quoted later") << 0;
        QTest::newRow("lower case") << logLine("warning: ", "x") << 0;
        QTest::newRow("lower case error") << logLine("error:   ", "x") << 0;
        QTest::newRow("warning only after column 34")
            << QByteArray("31.12.2026 10:00:00:000 - INFO 3:  WARNING: late") << 0;
        QTest::newRow("tag one column late") << QByteArray("31.12.2026 10:00:00:000 -  WARNING: x") << 0;
        QTest::newRow("short line ending in an error") << QByteArray("boot ERROR: x") << 2;
        QTest::newRow("short line, tag not in its last 8") << QByteArray("WARNING: but long enough") << 0;
        QTest::newRow("8 characters whole") << QByteArray("WARNING:") << 1;
        QTest::newRow("fewer than 8") << QByteArray("ERROR:") << 2;
        QTest::newRow("empty") << QByteArray() << 0;
        // Characters, not bytes: the time stamp holds two-byte characters here,
        // which shift the tag by bytes but not by characters.
        QTest::newRow("utf-8 before the tag") << QByteArray("31.12.2026 10:00:00:00ü - WARNING: x") << 1;
        QTest::newRow("utf-8 short line") << QByteArray("äöü ERROR: ü") << 2;
    }

    void classifyLine()
    {
        QFETCH(QByteArray, line);
        QFETCH(int, kind);
        QCOMPARE(PlayerKestrandLogParser::classifyLine(line.constData(), line.size()), kind);
    }

    void countsAFile()
    {
        // Lines across the parser's 1 MiB blocks, a very long line, CR LF ends
        // and a last line without its end.
        QByteArray text;
        int warnings = 0, errors = 0;
        while (text.size() < 3 * (1 << 20)) {
            text += logLine("WARNING: ", "w") + '\n';
            text += logLine("ERROR:   ", "e") + "\r\n";
            text += logLine("INFO 4:  ", QByteArray(int(text.size() % 997), 'x')) + '\n';
            warnings += 1;
            errors += 1;
        }
        text += logLine("WARNING: ", QByteArray(3 << 20, 'y')) + '\n';
        text += "short ERROR:\r\n";
        text += logLine("ERROR:   ", "no end");
        warnings += 1;
        errors += 2;
        const QString file = TestEnvironment::instance().tempDir() + "/count.log";
        QVERIFY(writeFile(file, text));
        int w = -1, e = -1;
        QVERIFY(PlayerKestrandLogParser::countLogTags(file, w, e));
        QCOMPARE(w, warnings);
        QCOMPARE(e, errors);
        QVERIFY(!PlayerKestrandLogParser::countLogTags(file + ".missing", w, e));
    }

    void pass()
    {
        QVERIFY(SystemctlStub::install({"zvLauncher.service", "zvPlayer.service", "zvWardmoor.service"}));
        // zvPlayer: today's log; zvWardmoor: only yesterday's; zvLauncher: no folder.
        QVERIFY(writeFile(todaysLog("zvPlayer"), logLine("WARNING: ", "a") + '\n' + logLine("ERROR:   ", "b") + '\n'
                                                     + logLine("WARNING: ", "c") + '\n'));
        const QString wardmoor = QString::fromStdString(PathBuilder::getLogDirectory("zvWardmoor"));
        QVERIFY(writeFile(wardmoor + QDate::currentDate().addDays(-1).toString("yyyyMMdd") + ".log",
                          logLine("ERROR:   ", "old") + '\n'));

        PlayerKestrandLogParser parser;
        QStringList order;
        QMap<QString, int> warnings, errors;
        connect(&parser, &PlayerKestrandLogParser::serviceLogWarningsChanged, this,
                [&](QMap<QString, int> m) { order << "warnings"; warnings = m; });
        connect(&parser, &PlayerKestrandLogParser::serviceLogErrorsChanged, this,
                [&](QMap<QString, int> m) { order << "errors"; errors = m; });
        connect(&parser, &PlayerKestrandLogParser::finished, this, [&] { order << "finished"; });
        parser.refresh();
        QCOMPARE(order, (QStringList{"warnings", "errors", "finished"}));
        QCOMPARE(warnings, (QMap<QString, int>{{"zvPlayer", 2}}));
        QCOMPARE(errors, (QMap<QString, int>{{"zvPlayer", 1}}));

        // A log of the day without tags still gives its zero counts.
        QVERIFY(writeFile(todaysLog("zvWardmoor"), logLine("INFO 3:  ", "fine") + '\n'));
        parser.refresh();
        QCOMPARE(warnings, (QMap<QString, int>{{"zvPlayer", 2}, {"zvWardmoor", 0}}));
        QCOMPARE(errors, (QMap<QString, int>{{"zvPlayer", 1}, {"zvWardmoor", 0}}));

        // No services: empty maps, and still the end of the pass.
        SystemctlStub::setUnitFiles({});
        order.clear();
        parser.refresh();
        QCOMPARE(order, (QStringList{"warnings", "errors", "finished"}));
        QVERIFY(warnings.isEmpty());
        QVERIFY(errors.isEmpty());
    }
};

ZV_TEST_MAIN(TestLogParser)
#include "tst_logparser.moc"
