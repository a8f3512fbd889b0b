// Checks the log capture the other tests read their log lines with.

#include "tests/support/logcapture.h"
#include "tests/support/testsupport.h"

#include <QLoggingCategory>
#include <QThread>

using namespace zvtest;

namespace {

Q_LOGGING_CATEGORY(lcFirst, "zvtest.first")
Q_LOGGING_CATEGORY(lcSecond, "zvtest.second")

// Stands for whatever handler was installed before a capture.
QStringList &outsideTexts()
{
    static QStringList texts;
    return texts;
}

void outsideHandler(QtMsgType, const QMessageLogContext &, const QString &text)
{
    outsideTexts() << text;
}

} // namespace

class TestLogCapture : public QObject
{
    Q_OBJECT
private slots:
    void recordsCategoryTypeAndText()
    {
        LogCapture log;
        qCWarning(lcFirst) << "first warning";
        qCInfo(lcSecond, "second info");
        qCritical("plain critical");
        qCDebug(lcFirst, "first debug");

        const QVector<LogMessage> messages = log.messages();
        QCOMPARE(messages.size(), 4);
        QCOMPARE(messages.at(0).type, QtWarningMsg);
        QCOMPARE(messages.at(0).category, QStringLiteral("zvtest.first"));
        QCOMPARE(messages.at(0).text, QStringLiteral("first warning"));
        QCOMPARE(log.lines(), (QStringList{QStringLiteral("W zvtest.first: first warning"),
                                           QStringLiteral("I zvtest.second: second info"),
                                           QStringLiteral("C default: plain critical"),
                                           QStringLiteral("D zvtest.first: first debug")}));
        QCOMPARE(log.texts("zvtest.first"), (QStringList{QStringLiteral("first warning"), QStringLiteral("first debug")}));
        QCOMPARE(log.texts(QtCriticalMsg), QStringList{QStringLiteral("plain critical")});
        QCOMPARE(log.texts().size(), 4);
    }

    void searchesTheTextsOnly()
    {
        LogCapture log;
        qCWarning(lcFirst, "abc def");
        qCWarning(lcFirst, "abc");
        QVERIFY(log.contains(QStringLiteral("def")));
        QCOMPARE(log.count(QStringLiteral("abc")), 2);
        // The category is no part of the text.
        QVERIFY(!log.contains(QStringLiteral("zvtest")));
        log.clear();
        QVERIFY(log.messages().isEmpty());
        QVERIFY(!log.contains(QStringLiteral("abc")));
    }

    void swallowsOrPassesOn()
    {
        const QtMessageHandler before = qInstallMessageHandler(&outsideHandler);
        outsideTexts().clear();
        {
            LogCapture log;
            qWarning("swallowed");
            QCOMPARE(log.texts(), QStringList{QStringLiteral("swallowed")});
        }
        {
            LogCapture log(LogCapture::PassOn);
            qWarning("passed on");
            QCOMPARE(log.texts(), QStringList{QStringLiteral("passed on")});
        }
        qWarning("after");
        qInstallMessageHandler(before);
        QCOMPARE(outsideTexts(), (QStringList{QStringLiteral("passed on"), QStringLiteral("after")}));
    }

    void nests()
    {
        LogCapture outer;
        qWarning("one");
        {
            LogCapture quiet;
            qWarning("two");
            QCOMPARE(quiet.texts(), QStringList{QStringLiteral("two")});
        }
        {
            LogCapture open(LogCapture::PassOn);
            qWarning("three");
            QCOMPARE(open.texts(), QStringList{QStringLiteral("three")});
        }
        qWarning("four");
        QCOMPARE(outer.texts(), (QStringList{QStringLiteral("one"), QStringLiteral("three"), QStringLiteral("four")}));
    }

    void endsOutOfOrder()
    {
        LogCapture outer;
        auto *middle = new LogCapture(LogCapture::PassOn);
        LogCapture inner(LogCapture::PassOn);
        delete middle;
        qWarning("after middle");
        QCOMPARE(inner.texts(), QStringList{QStringLiteral("after middle")});
        QCOMPARE(outer.texts(), QStringList{QStringLiteral("after middle")});
    }

    void takesMessagesOfEveryThread()
    {
        const int perThread = 500;
        LogCapture log;
        QVector<QThread *> threads;
        for (int t = 0; t < 4; ++t) {
            threads << QThread::create([t]() {
                for (int i = 0; i < perThread; ++i)
                    qCWarning(lcSecond, "thread %d message %d", t, i);
            });
            threads.last()->start();
        }
        for (QThread *thread : threads) {
            QVERIFY(thread->wait(30000));
            delete thread;
        }
        QCOMPARE(log.texts("zvtest.second").size(), 4 * perThread);
        QCOMPARE(log.count(QStringLiteral("thread 3 message ")), perThread);
    }
};

ZV_TEST_MAIN(TestLogCapture)

#include "tst_logcapture.moc"
