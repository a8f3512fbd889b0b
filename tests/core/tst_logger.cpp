// The logger's exact output (tags, the line protocol, the banner), captured
// from child processes so that each case starts with a fresh logger.
#include "core/logger.h"

#include "core/toolidentity.h"

#include "tests/support/testsupport.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QTimeZone>

#include <unistd.h>

using namespace zvtest;

namespace {

// One message per level from -1 to 8, first unforced, then forced.
void writeEveryLevel()
{
    for (int level = -1; level <= 8; ++level)
        Logger::write(level, "m" + std::to_string(level));
    for (int level = -1; level <= 8; ++level)
        Logger::write(level, QStringLiteral("f%1").arg(level), true);
}

// Expected output at the initial level of 5. Unforced messages stop after m5, since 6 to 8 lie
// above that level, while -1 passes and leaves an empty line. The number in an INFO tag is one
// above the level written, so m2 appears under INFO 3.
QByteArray plainEveryLevel()
{
    return QByteArray("\n"
                      "ERROR:   m0\n"
                      "WARNING: m1\n"
                      "INFO 3:  m2\n"
                      "INFO 4:  m3\n"
                      "INFO 5:  m4\n"
                      "m5\n"
                      // forced: every level, those without a tag as an empty line
                      "\n"
                      "ERROR:   f0\n"
                      "WARNING: f1\n"
                      "INFO 3:  f2\n"
                      "INFO 4:  f3\n"
                      "INFO 5:  f4\n"
                      "f5\n"
                      "\n"
                      "f7\n"
                      "\n");
}

// Under the line protocol the number is the level as passed, -1 and 6 to 8 included, and no level
// is reduced to an empty line. The unforced pass still ends at 5, so the protocol changes the form
// of a line and not which lines get through.
QByteArray slaveEveryLevel()
{
    QByteArray out;
    for (int level = -1; level <= 5; ++level)
        out += "zv:log:" + QByteArray::number(level) + ":m" + QByteArray::number(level) + "\n";
    for (int level = -1; level <= 8; ++level)
        out += "zv:log:" + QByteArray::number(level) + ":f" + QByteArray::number(level) + "\n";
    return out;
}

QProcessEnvironment envWith(const QString &name, const QString *value)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Removing the name first keeps a value inherited from the test run out of the child. A null
    // pointer then means unset, while a pointer to an empty string means set but empty;
    // lineProtocolSwitch needs both.
    env.remove(name);
    if (value)
        env.insert(name, *value);
    return env;
}

} // namespace

ZV_CHILD_FUNCTION(writeEveryLevel)
{
    std::printf("%d|", Logger::instance.logSlave ? 1 : 0);
    // The flag has to reach the pipe before the logger's first line, because the parent expects it
    // at the very front of the output.
    std::fflush(stdout);
    writeEveryLevel();
    return 0;
}

ZV_CHILD_FUNCTION(banner)
{
    Logger::setLogLevel(childArguments().value(0).toInt());
    // No newline follows, because banner() puts this output unaltered between the brackets of the
    // expected Program line.
    std::printf("%d", int(::getpid()));
    Logger::log_init_done();
    return 0;
}

class TestLogger : public QObject
{
    Q_OBJECT

private slots:
    void staticState()
    {
        QCOMPARE(ZV_ENV_LOGSLAVE, std::string("ZV_LOGSLAVE"));
        QCOMPARE(toolLogFolderName, QStringLiteral("zvPlayerKestrand"));
        // The test process runs without ZV_LOGSLAVE and with the initial level.
        QCOMPARE(Logger::instance.logLevel, 5);
        QVERIFY(!Logger::instance.logSlave);
    }

    void plainTags()
    {
        const ChildResult r = runInChild([] {
            writeEveryLevel();
            return 0;
        });
        QVERIFY(r.exitedWith(0));
        QCOMPARE(r.out, plainEveryLevel());
    }

    void lineProtocolSwitch_data()
    {
        // The extra column is needed because an empty value and an unset variable are different
        // cases. The exact text true turns the protocol on; a capital letter, a 1 or a trailing
        // blank leaves the plain form.
        QTest::addColumn<bool>("set");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("slave");
        QTest::newRow("true") << true << "true" << true;
        QTest::newRow("True") << true << "True" << false;
        QTest::newRow("TRUE") << true << "TRUE" << false;
        QTest::newRow("digit") << true << "1" << false;
        QTest::newRow("true with blank") << true << "true " << false;
        QTest::newRow("empty") << true << "" << false;
        QTest::newRow("unset") << false << "" << false;
    }

    void lineProtocolSwitch()
    {
        QFETCH(bool, set);
        QFETCH(QString, value);
        QFETCH(bool, slave);
        const ChildResult r = runChildFunction(QStringLiteral("writeEveryLevel"),
                                               envWith(QStringLiteral("ZV_LOGSLAVE"), set ? &value : nullptr));
        QVERIFY2(r.exitedWith(0), r.err.constData());
        QCOMPARE(r.out, (slave ? "1|" + slaveEveryLevel() : "0|" + plainEveryLevel()));
    }

    void messageBytesUnchanged()
    {
        const ChildResult r = runInChild([] {
            Logger::write(1, std::string("two\nlines"));
            Logger::write(1, QStringLiteral("gr\u00fc\u00dfe %1"), false);
            Logger::write(0, std::string());
            return 0;
        });
        QVERIFY(r.exitedWith(0));
        // A line break inside a message gets no second tag, %1 stays as it is and empty text still
        // yields its tag. The literal is split after \x9f because a hex escape takes in every hex
        // digit that follows, and the e of the word is one.
        QCOMPARE(r.out, QByteArray("WARNING: two\nlines\nWARNING: gr\xc3\xbc\xc3\x9f" "e %1\nERROR:   \n"));
    }

    void levels()
    {
        const ChildResult r = runInChild([] {
            Logger::setLogLevel(3);
            Logger::write(4, std::string("hidden"));
            Logger::write(3, std::string("shown"));
            // With the level at -4 even level 0 is held back, while -5 lies below it and passes. A
            // negative level has no tag, so that message shows up as an empty line without its
            // text.
            Logger::setLogLevel(-4);
            Logger::write(0, std::string("hidden"));
            Logger::write(-5, std::string("negative passes"));
            Logger::write(0, std::string("forced"), true);
            std::printf("level %d\n", Logger::instance.logLevel);
            // Once the level is 6, the following call with 3 leaves it there, as the second level
            // line shows. The message at level 6 then passes, but prints as an empty line.
            Logger::setLogLevel(6);
            Logger::setLogLevel(3);
            std::printf("level %d\n", Logger::instance.logLevel);
            Logger::write(6, std::string("six"));
            return 0;
        });
        QVERIFY(r.exitedWith(0));
        QCOMPARE(r.out, QByteArray("INFO 4:  shown\n\nERROR:   forced\nlevel -4\nlevel 6\n\n"));
    }

    void banner_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("rules");
        QTest::addColumn<int>("lines");
        QTest::newRow("initial level") << 5 << "" << 4;
        QTest::newRow("info") << 3 << "" << 4;
        QTest::newRow("notice") << 2 << "" << 3;
        QTest::newRow("error") << 0 << "" << 3;
        // The banner goes through the Qt category logger, so a filter rule removes it whole. The
        // logger's level decides about the fourth line, which levels 5 and 3 show and 2 and 0
        // don't.
        QTest::newRow("category off") << 5 << "logger.info=false" << 0;
    }

    void banner()
    {
        QFETCH(int, level);
        QFETCH(QString, rules);
        QFETCH(int, lines);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_MESSAGE_PATTERN"), QStringLiteral("%{category}|%{type}|%{message}"));
        env.insert(QStringLiteral("QT_LOGGING_RULES"), rules);
        const ChildResult r = runChildFunction(QStringLiteral("banner"), env, 30000, {QString::number(level)});
        QVERIFY2(r.exitedWith(0), r.err.constData());
        QStringList got = QString::fromUtf8(r.err).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(got.size(), lines);
        if (lines == 0)
            return;
        QCOMPARE(got.at(0), QStringLiteral("logger|info|") + QString(111, QLatin1Char('-')));
        QCOMPARE(got.at(1), QStringLiteral("logger|info|**** Started Zorvane PlayerKestrand, version 11.5.3 (Build: %1 %2) ****")
                                .arg(QString::fromLatin1(zv::tool::buildDate()), QString::fromLatin1(zv::tool::buildTime())));
        QVERIFY2(QRegularExpression(QStringLiteral("^(\\w{3} [ \\d]\\d \\d{4}) (\\d\\d:\\d\\d:\\d\\d)$"))
                     .match(QString::fromLatin1(zv::tool::buildDate()) + " " + zv::tool::buildTime())
                     .hasMatch(),
                 zv::tool::buildDate());
        // The time differs from run to run, so its shape is checked: milliseconds, then Z or an
        // offset such as +01:00. Group 3 takes the zone id, which must equal this process's own.
        const QRegularExpression timeLine(QStringLiteral(
            "^logger\\|info\\|\\*\\*\\*\\* Current time: (\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}(Z|[+-]\\d\\d:\\d\\d)) "
            "using timezone '([^']*)' \\(([^:]*): '([^']*)'\\)$"));
        const QRegularExpressionMatch m = timeLine.match(got.at(2));
        QVERIFY2(m.hasMatch(), qPrintable(got.at(2)));
        QCOMPARE(m.captured(3).toUtf8(), QTimeZone::systemTimeZoneId());
        if (lines == 4)
            QCOMPARE(got.at(3), QStringLiteral("logger|info|**** Program (%1) built with Qt " QT_VERSION_STR " running on %2.")
                                    .arg(QString::fromLatin1(r.out))
                                    .arg(QString::fromLatin1(qVersion())));
    }

    void writeGoesOnAfterAFailedWrite()
    {
        // Standard output goes away for a while (a reader that closed its
        // pipe, a full disk): the lines written then are lost, the ones
        // written after it comes back are not.
        const ChildResult r = runInChild([] {
            // The duplicate keeps the pipe to the parent open while descriptor 1 is closed, and
            // dup2 later puts it back under the same number. The codes 2 and 3 tell which step
            // failed.
            const int saved = ::dup(1);
            if (saved < 0)
                return 2;
            ::close(1);
            Logger::write(1, std::string("lost"));
            if (::dup2(saved, 1) != 1)
                return 3;
            ::close(saved);
            Logger::write(1, std::string("after"));
            Logger::write(0, std::string("again"));
            return 0;
        });
        QVERIFY(r.exitedWith(0));
        // The lost line must not turn up later either, so nothing of it may stay buffered until
        // the descriptor is back.
        QCOMPARE(r.out, QByteArray("WARNING: after\nERROR:   again\n"));
    }

    void formattedTime()
    {
        const QDateTime t(QDate(2020, 12, 1), QTime(13, 1, 31, 42));
        const std::string text = Logger::getFormattedTime(t);
        // The day comes first and the milliseconds are padded to three digits, so 42 becomes 042.
        // The length is 10 for the date, 1 for the blank, 12 for the time and 3 for the closing
        // dash with its blanks, which makes 26.
        QCOMPARE(text, std::string("01.12.2020 13:01:31:042 - "));
        QCOMPARE(text.size(), std::size_t(26));
    }

};

ZV_TEST_MAIN(TestLogger)
#include "tst_logger.moc"
