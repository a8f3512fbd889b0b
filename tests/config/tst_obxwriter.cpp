// Notification messages and their store on a real obx.db: problems and their
// solutions, batches for transfer (also for two senders at once), clean-up.

#include "config/obxmessage.h"
#include "config/obxwriter.h"

#include "tests/config/dbtestutil.h"
#include "tests/support/logcapture.h"
#include "tests/support/testsupport.h"

#include "core/pathbuilder.h"

#include <QDir>
#include <QSqlRecord>
#include <QThread>

#include <thread>

namespace {

// The path lets the tests read and change the database directly, beside ObxWriter, and so see what
// was really stored.
QString dbFile()
{
    return QString::fromStdString(PathBuilder::getDatabase("obx"));
}

// Copies a predefined kind, so the shared constant stays unchanged, and fills in what differs per
// message. The event values are derived from the parameter but never equal to it, which shows up
// any mix-up of the two.
ObxMessage make(const ObxMessage &kind, const QString &param, bool solution = false)
{
    ObxMessage m(kind);
    m.setEventParam(param);
    m.setEventValues(QStringLiteral("values of ") + param);
    // 1 << 40 is 1099511627776, too large for 32 bits, so a truncated table id would be noticed
    // when the row is read back.
    m.setTableId(Q_INT64_C(1) << 40);
    m.setIsSolution(solution);
    return m;
}

// "guid|createDateUtc|handled" of the rows of one event parameter, by _ID.
QStringList rowsOf(const QString &param)
{
    // In these tests handled is 0 for an open problem, 1 for a problem that has been solved, 2 for
    // the row of the solution itself and 3 for a kind that can't be solved.
    return dbtest::rows(dbFile(), QStringLiteral("SELECT guid, createDateUtc, handled FROM notification WHERE "
                                                 "eventParameter = '%1' ORDER BY _ID")
                                      .arg(param));
}

// Reads the query to its end, so the caller can't step through it again. The first column has to
// be _ID. Sorting makes the comparison independent of the order in which the rows come.
QList<qint64> ids(QSqlQuery &q)
{
    QList<qint64> out;
    while (q.next())
        out << q.value(0).toLongLong();
    std::sort(out.begin(), out.end());
    return out;
}

// Both ends are included: range(5, 7) is 5, 6, 7.
QList<qint64> range(qint64 first, qint64 last)
{
    QList<qint64> out;
    for (qint64 i = first; i <= last; ++i)
        out << i;
    return out;
}

// Runs work on a thread of its own that stays alive between calls, as a
// second sender would.
class Sender
{
public:
    // The context object is moved to the new thread so that calls invoked on it run in that
    // thread's event loop. The move has to be made from the thread that owns the object, which
    // here is the one running the constructor.
    Sender()
    {
        mThread.start();
        mContext.moveToThread(&mThread);
    }
    // deinit() has to run on the sender's own thread, and before quit(), because afterwards no
    // event loop is left to run it. The wait() is needed as a QThread must not be destroyed while
    // it is running.
    ~Sender()
    {
        run([] { ObxWriter::Instance()->deinit(); });
        mThread.quit();
        mThread.wait();
    }
    // Returns once fn has finished, so callers may capture locals by reference and read the
    // results on the next line. Calling it from within the sender's own thread would block
    // forever.
    void run(const std::function<void()> &fn)
    {
        QMetaObject::invokeMethod(&mContext, fn, Qt::BlockingQueuedConnection);
    }

private:
    QThread mThread;
    QObject mContext;
};

} // namespace

// These tests share one database file and one cache of open problems, and Qt Test runs the slots
// in the order they are declared. A test therefore uses event parameters of its own, or calls
// destroyMessages() first when it counts rows of the whole table. destroyMessages() doesn't empty
// the cache, so a reused parameter could still continue a problem from an earlier test.
class TestObxWriter : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // SQLite creates a missing file but not a missing directory, so the path must exist before
        // the first Instance() call.
        QVERIFY(QDir().mkpath(QString::fromStdString(PathBuilder::getDatabaseDirectory())));
        QVERIFY(ObxWriter::Instance()->isWritable());
        QCOMPARE(dbtest::rows(dbFile(), QStringLiteral("SELECT ver FROM version")), QStringList{"1"});
    }

    void freshMessage()
    {
        const ObxMessage m(ObxMessage::Module_SYS, 7, ObxMessage::Severity_10);
        // Null and empty are told apart on purpose: QSqlQuery binds a null QString as SQL NULL, an
        // empty one as ''.
        QVERIFY(!m.getEventParam().isNull());
        QVERIFY(m.getEventParam().isEmpty());
        QVERIFY(!m.getEventValues().isNull());
        QCOMPARE(m.getTableId(), qint64(0));
        QVERIFY(!m.isSolution());
        // The numbers behind the enums are what the module and severity columns hold. Renumbering
        // them would change the meaning of rows already stored.
        QCOMPARE(int(m.getModule()), 6);
        QCOMPARE(m.getCode(), 7u);
        QCOMPARE(int(ObxMessage::SYS_HD_Temp.getSeverity()), 20);
        QCOMPARE(int(ObxMessage::HUB_Plugin_LoadFailed.getModule()), 8);
    }

    // Module and code together decide whether a problem can be solved. Three pairs can't be; a
    // pair without a predefined kind, such as 6 and 7, counts as solvable.
    void solvable_data()
    {
        QTest::addColumn<int>("module");
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("solvable");
        QTest::newRow("sync lost") << 0 << 6 << false;
        QTest::newRow("heartbeat timeout") << 1 << 1 << false;
        QTest::newRow("config error") << 6 << 8 << false;
        QTest::newRow("cpu temperature") << 6 << 1 << true;
        QTest::newRow("no predefined kind") << 6 << 7 << true;
        QTest::newRow("spot load failed") << 0 << 0 << true;
    }

    void solvable()
    {
        QFETCH(int, module);
        QFETCH(int, code);
        QFETCH(bool, solvable);
        // The message is built from bare numbers and then given a parameter and the solution flag,
        // to show that none of these affects the answer.
        ObxMessage m(ObxMessage::ObxModule(module), quint32(code), ObxMessage::Severity_20);
        m.setEventParam(QStringLiteral("x"));
        m.setIsSolution(true);
        QCOMPARE(m.isSolvable(), solvable);
        // Changing severity and parameter on a copy doesn't make the kind solvable either.
        ObxMessage copy = ObxMessage::Player_SyncConnectionLost;
        copy.setSeverity(ObxMessage::Severity_0);
        copy.setEventParam(QStringLiteral("other"));
        QVERIFY(!copy.isSolvable());
    }

    void keys()
    {
        QCOMPARE(ObxWriter::getObxKey(6, 1, QStringLiteral("cpu0")), QStringLiteral("6:1:cpu0"));
        const ObxMessage m = make(ObxMessage::SYS_CPU_Temp, QStringLiteral("p"));
        // The overload taking a message uses the event values as its third part, not the
        // parameter. For messages from make() it therefore differs from the key under which
        // needObxSolution() finds them; the other tests build that key from the three parts.
        QCOMPARE(ObxWriter::getObxKey(m), QStringLiteral("6:1:values of p"));
    }

    // Follows one problem through its life: reported, reported again, solved, and solved once more
    // when nothing is open.
    void problemAndSolution()
    {
        ObxWriter *w = ObxWriter::Instance();
        zvtest::LogCapture log;
        w->writeObxMessage(make(ObxMessage::SYS_CPU_Temp, QStringLiteral("cpu0")));
        w->writeObxMessage(make(ObxMessage::SYS_CPU_Temp, QStringLiteral("cpu0")));
        QStringList rows = rowsOf(QStringLiteral("cpu0"));
        QCOMPARE(rows.size(), 2);
        // The second report takes over the guid and creation date of the first, so the two rows
        // agree in all three columns read here.
        QCOMPARE(rows.at(0), rows.at(1));
        const QStringList first = rows.at(0).split(QLatin1Char('|'));
        QCOMPARE(first.at(2), QStringLiteral("0"));
        // 36 characters are 32 hex digits and 4 hyphens; the form with braces would have 38.
        QCOMPARE(first.at(0).size(), 36);
        QVERIFY(!first.at(0).contains(QLatin1Char('{')));
        QCOMPARE(first.at(0), first.at(0).toLower());
        // The count is 1 because the first report opens the problem and just the second continues
        // it.
        QCOMPARE(log.count(QStringLiteral("OBX is continuation for guid ") + first.at(0)), 1);
        const QString key = ObxWriter::getObxKey(6, 1, QStringLiteral("cpu0"));
        // The cache entry is the guid and the creation date, joined by one space.
        QCOMPARE(w->needObxSolution(key), first.at(0) + QLatin1Char(' ') + first.at(1));

        w->writeObxMessage(make(ObxMessage::SYS_CPU_Temp, QStringLiteral("cpu0"), true));
        rows = rowsOf(QStringLiteral("cpu0"));
        // The solution marks both earlier rows as 1 and adds its own row with 2, under the same
        // guid and creation date.
        QCOMPARE(rows, (QStringList{first.mid(0, 2).join('|') + "|1", first.mid(0, 2).join('|') + "|1",
                                    first.mid(0, 2).join('|') + "|2"}));
        QVERIFY(w->needObxSolution(key).isNull());

        // The entry has left the cache, so a second solution has nothing to refer to and the row
        // count stays at 3.
        w->writeObxMessage(make(ObxMessage::SYS_CPU_Temp, QStringLiteral("cpu0"), true));
        QCOMPARE(rowsOf(QStringLiteral("cpu0")).size(), 3);

        const QStringList stored = dbtest::rows(dbFile(), QStringLiteral("SELECT module, eventCode, severity, "
                                                                         "eventValues, tableId, sent FROM "
                                                                         "notification WHERE eventParameter = "
                                                                         "'cpu0' LIMIT 1"));
        QCOMPARE(stored, QStringList{"6|1|20|values of cpu0|1099511627776|0"});
    }

    // The parameter is part of the key: the same kind on sda and sdb gives two problems with their
    // own guids, and solving one leaves the other open.
    void independentProblems()
    {
        ObxWriter *w = ObxWriter::Instance();
        w->writeObxMessage(make(ObxMessage::SYS_HD_Free, QStringLiteral("sda")));
        w->writeObxMessage(make(ObxMessage::SYS_HD_Free, QStringLiteral("sdb")));
        QVERIFY(rowsOf("sda").first().section('|', 0, 0) != rowsOf("sdb").first().section('|', 0, 0));
        w->writeObxMessage(make(ObxMessage::SYS_HD_Free, QStringLiteral("sda"), true));
        QCOMPARE(rowsOf("sdb").first().section('|', 2), QStringLiteral("0"));
        QCOMPARE(rowsOf("sda").first().section('|', 2), QStringLiteral("1"));
    }

    void solutionWithoutProblemWritesNothing()
    {
        zvtest::LogCapture log;
        ObxWriter::Instance()->writeObxMessage(make(ObxMessage::SYS_GPU_Temp, QStringLiteral("nogpu"), true));
        QVERIFY(rowsOf(QStringLiteral("nogpu")).isEmpty());
        // A solution without an open problem is dropped without a log line, as it is an ordinary
        // case and not an error.
        QCOMPARE(log.lines(), QStringList());
    }

    // For a kind that can't be solved the solution flag makes no difference. Both messages are
    // written as separate events with their own guid and handled 3, and neither enters the cache.
    void kindsWithoutSolution()
    {
        ObxWriter *w = ObxWriter::Instance();
        w->writeObxMessage(make(ObxMessage::Wardmoor_Player_HB_Timeout, QStringLiteral("hb")));
        w->writeObxMessage(make(ObxMessage::Wardmoor_Player_HB_Timeout, QStringLiteral("hb"), true));
        const QStringList rows = rowsOf(QStringLiteral("hb"));
        QCOMPARE(rows.size(), 2);
        QVERIFY(rows.at(0).section('|', 0, 0) != rows.at(1).section('|', 0, 0));
        QCOMPARE(rows.at(0).section('|', 2), QStringLiteral("3"));
        QCOMPARE(rows.at(1).section('|', 2), QStringLiteral("3"));
        QVERIFY(w->needObxSolution(ObxWriter::getObxKey(1, 1, QStringLiteral("hb"))).isNull());
    }

    void pendingProblemsOfAnEarlierRun()
    {
        // The rows go in behind the writer's back, as if left by an earlier run. Two of them share
        // module, code and parameter; the third differs in its module alone.
        QVERIFY(dbtest::exec(dbFile(),
                             {QStringLiteral("INSERT INTO notification (module, eventCode, eventParameter, guid, "
                                             "createDateUtc, modifiedDateUtc, handled, sent) VALUES (6, 2, 'mb', "
                                             "'older-guid', '2026-01-01T00:00:00', '2026-01-01T00:00:00', 0, 2)"),
                              QStringLiteral("INSERT INTO notification (module, eventCode, eventParameter, guid, "
                                             "createDateUtc, modifiedDateUtc, handled, sent) VALUES (6, 2, 'mb', "
                                             "'newer-guid', '2026-02-01T00:00:00', '2026-02-01T00:00:00', 0, 2)"),
                              QStringLiteral("INSERT INTO notification (module, eventCode, eventParameter, guid, "
                                             "createDateUtc, modifiedDateUtc, handled, sent) VALUES (0, 2, 'mb', "
                                             "'player-guid', '2026-02-01T00:00:00', '2026-02-01T00:00:00', 0, 2)")}));
        ObxWriter *w = ObxWriter::Instance();
        const QString key = ObxWriter::getObxKey(6, 2, QStringLiteral("mb"));
        // Rows in the table are not looked up on demand: the key stays unknown until
        // addPendingObx() has loaded the module.
        QVERIFY(w->needObxSolution(key).isNull());
        w->addPendingObx(6);
        // With two open rows for one key, the newer one supplies the guid and the date.
        QCOMPARE(w->needObxSolution(key), QStringLiteral("newer-guid 2026-02-01T00:00:00"));
        QVERIFY(w->needObxSolution(ObxWriter::getObxKey(0, 2, QStringLiteral("mb"))).isNull());
        w->writeObxMessage(make(ObxMessage::SYS_MB_Temp, QStringLiteral("mb"), true));
        // The solution carries the newer guid but closes the older row as well, so rows are
        // matched by module, code and parameter rather than by guid. The module filter keeps out
        // the module 0 row, which has the same parameter.
        QCOMPARE(dbtest::rows(dbFile(), "SELECT guid, handled FROM notification WHERE eventParameter = 'mb' AND "
                                        "module = 6 ORDER BY _ID"),
                 (QStringList{"older-guid|1", "newer-guid|1", "newer-guid|2"}));
    }

    void failedInsertLeavesTheCache()
    {
        ObxWriter *w = ObxWriter::Instance();
        w->writeObxMessage(make(ObxMessage::SYS_HD_Temp, QStringLiteral("open")));
        const QString openKey = ObxWriter::getObxKey(6, 6, QStringLiteral("open"));
        const QString openValue = w->needObxSolution(openKey);
        QVERIFY(!openValue.isNull());

        // Renaming the table makes the inserts fail while the writer's connection stays open.
        QVERIFY(dbtest::exec(dbFile(), {QStringLiteral("ALTER TABLE notification RENAME TO parked")}));
        zvtest::LogCapture log;
        w->writeObxMessage(make(ObxMessage::SYS_HD_Temp, QStringLiteral("new")));
        w->writeObxMessage(make(ObxMessage::SYS_HD_Temp, QStringLiteral("open"), true));
        QCOMPARE(log.count(QStringLiteral("Error inserting OBX notification")), 2);
        // A problem that wasn't stored must not be cached, or later reports would continue a guid
        // that no row has.
        QVERIFY(w->needObxSolution(ObxWriter::getObxKey(6, 6, QStringLiteral("new"))).isNull());
        // The failed solution leaves the problem open with its value unchanged, which is what
        // allows the retry below to succeed.
        QCOMPARE(w->needObxSolution(openKey), openValue);
        // The tests that follow need the table back under its own name as well.
        QVERIFY(dbtest::exec(dbFile(), {QStringLiteral("ALTER TABLE parked RENAME TO notification")}));

        w->writeObxMessage(make(ObxMessage::SYS_HD_Temp, QStringLiteral("open"), true));
        QVERIFY(w->needObxSolution(openKey).isNull());
        QCOMPARE(rowsOf(QStringLiteral("open")).last().section('|', 2), QStringLiteral("2"));
    }

    void cleanUpKeepsWhatIsYoung()
    {
        ObxWriter *w = ObxWriter::Instance();
        w->destroyMessages();
        const QString fmt = QStringLiteral("yyyy-MM-dd'T'hh:mm:ss");
        // The age limit of cleanUp() lies between the two stamps, eight and six days back. Both
        // are in UTC, like the column they are written to.
        const QString old = QDateTime::currentDateTimeUtc().addDays(-8).toString(fmt);
        const QString young = QDateTime::currentDateTimeUtc().addDays(-6).toString(fmt);
        QStringList sql;
        int n = 0;
        for (const QString &stamp : {old, young}) {
            for (int sent : {0, 1, 2})
                sql << QStringLiteral("INSERT INTO notification (eventParameter, modifiedDateUtc, sent) VALUES "
                                      "('c%1', '%2', %3)")
                           .arg(++n)
                           .arg(stamp)
                           .arg(sent);
        }
        QVERIFY(dbtest::exec(dbFile(), sql));
        // Rows c1 to c3 are old and c4 to c6 young, each with sent 0, 1 and 2. Only c3 goes, being
        // both old and confirmed; c2 stays because its transfer was not confirmed.
        w->cleanUp();
        QCOMPARE(dbtest::rows(dbFile(), "SELECT eventParameter FROM notification ORDER BY _ID"),
                 (QStringList{"c1", "c2", "c4", "c5", "c6"}));
    }

    void destroyKeepsTheCache()
    {
        ObxWriter *w = ObxWriter::Instance();
        w->writeObxMessage(make(ObxMessage::IR_DownloadFailed, QStringLiteral("dl")));
        w->destroyMessages();
        QCOMPARE(dbtest::rows(dbFile(), "SELECT count(*) FROM notification"), QStringList{"0"});
        // Only the rows are gone. The problem is still open in the cache and can be solved later.
        QVERIFY(!w->needObxSolution(ObxWriter::getObxKey(2, 1, QStringLiteral("dl"))).isNull());
    }

    // A row starts with sent 0, gets 1 when it is handed out in a batch and 2 when markSent()
    // confirms that batch. With 25 rows and a limit of 10 the batches hold 10, 10 and 5 rows, and
    // the flag for more is true, true and false.
    void batchesForTransfer()
    {
        ObxWriter *w = ObxWriter::Instance();
        w->destroyMessages();
        bool more = false;
        QSqlQuery empty = w->getObxMessagesForTransfer(10, more);
        // An empty result is still an active query, so callers can tell "nothing to send" from a
        // failed statement.
        QVERIFY(empty.isActive());
        QVERIFY(!empty.next());
        QVERIFY(!more);

        // This kind can't be solved, so each message gets a guid of its own and leaves no entry in
        // the cache.
        for (int i = 0; i < 25; ++i)
            w->writeObxMessage(make(ObxMessage::SYS_Config_Error, QStringLiteral("b%1").arg(i)));
        // The ids are counted from the smallest one present, since the table may have held rows
        // before and need not start at 1.
        const qint64 first = dbtest::rows(dbFile(), "SELECT MIN(_ID) FROM notification").value(0).toLongLong();

        QSqlQuery q = w->getObxMessagesForTransfer(10, more);
        QStringList columns;
        for (int i = 0; i < q.record().count(); ++i)
            columns << q.record().fieldName(i);
        // Callers may rely on this order, as ids() does with _ID in the first column.
        QCOMPARE(columns, (QStringList{"_ID", "module", "eventCode", "eventParameter", "severity", "eventValues",
                                       "tableId", "guid", "createDateUtc", "modifiedDateUtc", "handled"}));
        QCOMPARE(ids(q), range(first, first + 9));
        QVERIFY(more);

        // Not confirmed: the same batch is offered again.
        more = false;
        q = w->getObxMessagesForTransfer(10, more);
        QCOMPARE(ids(q), range(first, first + 9));
        QVERIFY(more);

        // Confirming is what moves the sender on to the next rows; without it the first ten would
        // come again.
        w->markSent();
        q = w->getObxMessagesForTransfer(10, more);
        QCOMPARE(ids(q), range(first + 10, first + 19));
        QVERIFY(more);
        w->markSent();
        q = w->getObxMessagesForTransfer(10, more);
        QCOMPARE(ids(q), range(first + 20, first + 24));
        QVERIFY(!more);
        w->markSent();
        q = w->getObxMessagesForTransfer(10, more);
        QVERIFY(!q.next());
        QVERIFY(!more);
        QCOMPARE(dbtest::rows(dbFile(), "SELECT count(*) FROM notification WHERE sent = 2"), QStringList{"25"});

        // A limit of 0 gives an empty result and not an unlimited one.
        q = w->getObxMessagesForTransfer(0, more);
        QVERIFY(!q.next());
    }

    // A batch belongs to the thread that asked for it. The other sender holds the first ten rows,
    // so this thread gets the next ten although nothing has been confirmed yet.
    void twoSendersNeverShareRows()
    {
        ObxWriter *w = ObxWriter::Instance();
        w->destroyMessages();
        for (int i = 0; i < 25; ++i)
            w->writeObxMessage(make(ObxMessage::SYS_Config_Error, QStringLiteral("s%1").arg(i)));
        const qint64 first = dbtest::rows(dbFile(), "SELECT MIN(_ID) FROM notification").value(0).toLongLong();

        Sender other;
        QList<qint64> otherIds;
        bool otherMore = false;
        // Instance() is called inside the lambda so that the request is made on the other thread.
        // run() blocks, so otherIds is complete when it is checked.
        other.run([&] {
            QSqlQuery q = ObxWriter::Instance()->getObxMessagesForTransfer(10, otherMore);
            otherIds = ids(q);
        });
        QCOMPARE(otherIds, range(first, first + 9));

        bool more = false;
        QSqlQuery mine = w->getObxMessagesForTransfer(10, more);
        QCOMPARE(ids(mine), range(first + 10, first + 19));
        QVERIFY(more);
        // Asking again offers this sender its own batch, never the other's.
        mine = w->getObxMessagesForTransfer(10, more);
        QCOMPARE(ids(mine), range(first + 10, first + 19));

        w->markSent();
        // Only this thread's ten rows are confirmed; the other sender's, first to first + 9, still
        // have sent 1.
        QCOMPARE(dbtest::rows(dbFile(), "SELECT count(*) FROM notification WHERE sent = 2"), QStringList{"10"});
        QCOMPARE(dbtest::rows(dbFile(), "SELECT MIN(_ID), MAX(_ID) FROM notification WHERE sent = 1"),
                 QStringList{QStringLiteral("%1|%2").arg(first).arg(first + 9)});

        other.run([] { ObxWriter::Instance()->markSent(); });
        QCOMPARE(dbtest::rows(dbFile(), "SELECT count(*) FROM notification WHERE sent = 2"), QStringList{"20"});
        // With both batches confirmed, the last five of the 25 rows are left for whoever asks
        // next.
        mine = w->getObxMessagesForTransfer(10, more);
        QCOMPARE(ids(mine), range(first + 20, first + 24));
        QVERIFY(!more);
        w->markSent();
    }

    void sendersKeepTheirRowsWhenNewRowsArrive()
    {
        // A batch's id range reaches past the rows there were; rows written
        // afterwards fall into it and go to a second sender. Asking again, the
        // first sender gets its own rows back, never the second one's.
        ObxWriter *w = ObxWriter::Instance();
        w->destroyMessages();
        for (int i = 0; i < 5; ++i)
            w->writeObxMessage(make(ObxMessage::SYS_Config_Error, QStringLiteral("n%1").arg(i)));
        const qint64 first = dbtest::rows(dbFile(), "SELECT MIN(_ID) FROM notification").value(0).toLongLong();

        Sender other;
        QList<qint64> otherIds;
        // Starts as true, so the false checked below must have been set by the call.
        bool otherMore = true;
        auto otherAsks = [&] {
            other.run([&] {
                QSqlQuery q = ObxWriter::Instance()->getObxMessagesForTransfer(10, otherMore);
                otherIds = ids(q);
            });
        };
        // Ten rows are asked for but five exist, so the batch isn't full.
        otherAsks();
        QCOMPARE(otherIds, range(first, first + 4));
        QVERIFY(!otherMore);

        for (int i = 5; i < 8; ++i)
            w->writeObxMessage(make(ObxMessage::SYS_Config_Error, QStringLiteral("n%1").arg(i)));
        bool more = true;
        QSqlQuery mine = w->getObxMessagesForTransfer(10, more);
        QCOMPARE(ids(mine), range(first + 5, first + 7));
        QVERIFY(!more);

        // There would be room for five more rows in this batch, yet the repeated request returns
        // the same five and not the three that now belong to this thread.
        otherAsks();
        QCOMPARE(otherIds, range(first, first + 4));
        mine = w->getObxMessagesForTransfer(10, more);
        QCOMPARE(ids(mine), range(first + 5, first + 7));

        // Each confirmation marks its own rows only.
        other.run([] { ObxWriter::Instance()->markSent(); });
        // Subtracting the first id turns the ids into offsets, so the expected text doesn't depend
        // on where the numbering starts.
        QCOMPARE(dbtest::rows(dbFile(), "SELECT group_concat(n) FROM (SELECT _ID - " + QString::number(first) +
                                            " AS n FROM notification WHERE sent = 2 ORDER BY _ID)"),
                 QStringList{"0,1,2,3,4"});
        w->markSent();
        // The other sender's 5 rows and this thread's 3 make 8.
        QCOMPARE(dbtest::rows(dbFile(), "SELECT count(*) FROM notification WHERE sent = 2"), QStringList{"8"});
    }

    void batchOfAnEndedSenderIsOfferedAgain()
    {
        ObxWriter *w = ObxWriter::Instance();
        w->destroyMessages();
        for (int i = 0; i < 5; ++i)
            w->writeObxMessage(make(ObxMessage::SYS_Config_Error, QStringLiteral("e%1").arg(i)));
        const qint64 first = dbtest::rows(dbFile(), "SELECT MIN(_ID) FROM notification").value(0).toLongLong();
        // join() returns only once the thread is wholly gone.
        std::thread gone([] {
            // This sender takes three of the five rows and ends without confirming them.
            bool more = false;
            ObxWriter::Instance()->getObxMessagesForTransfer(3, more);
            ObxWriter::Instance()->deinit();
        });
        gone.join();
        bool more = false;
        QSqlQuery q = w->getObxMessagesForTransfer(10, more);
        // The three rows of the ended thread come back together with the two that were never
        // handed out. Otherwise they would stay at sent 1 and never be transferred.
        QCOMPARE(ids(q), range(first, first + 4));
        w->markSent();
    }
};

ZV_TEST_MAIN(TestObxWriter)
#include "tst_obxwriter.moc"
