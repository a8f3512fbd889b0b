// The versioned database base: files, versions, upgrade steps, per-thread
// connections and the rights of the file, on real SQLite files.

#include "config/zvsqldatabase.h"

#include "tests/config/dbtestutil.h"
#include "tests/support/logcapture.h"
#include "tests/support/testsupport.h"

#include "core/pathbuilder.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QThread>

#include <sys/stat.h>

using namespace zvtest;

namespace {

// A database of its own name per case, with a table, a target version and
// recorded upgrade steps.
class TestDb : public ZvSqlDatabase
{
public:
    TestDb(const QString &name, int version)
        : mName(name)
        , mVersion(version)
    {
    }
    ~TestDb() override { deinit(); }

    QString getDbTypeName() const override { return mName; }
    QString getDbFileName() const override { return mName; }
    bool createTables() override
    {
        QSqlQuery q(getConnection());
        return q.exec(QStringLiteral("CREATE TABLE if not exists items (id INTEGER)"));
    }
    int getCurrentDbVersion() const override { return mVersion; }
    void doPreOpenWork() override { ++preOpenRuns; }

    // A step that records its run, makes a table of its own and answers `ok`.
    void addStep(int version, bool ok)
    {
        upgradeSteps[version] = [this, version, ok] {
            ran << version;
            QSqlQuery q(getConnection());
            q.exec(QStringLiteral("CREATE TABLE step%1 (x INTEGER)").arg(version));
            return ok;
        };
    }

    using ZvSqlDatabase::getConnectionName;
    using ZvSqlDatabase::keepReadOnlyConnection;
    using ZvSqlDatabase::retryFailedOpen;
    using ZvSqlDatabase::upgradeSteps;

    QList<int> ran;
    int preOpenRuns = 0;

private:
    QString mName;
    int mVersion;
};

QString dbPath(const QString &name)
{
    return QString::fromStdString(PathBuilder::getDatabase(name.toStdString()));
}

QString uniqueName()
{
    static int n = 0;
    return QStringLiteral("testdb%1").arg(++n);
}

// A file as an earlier run would have left it: the items table and the given
// version rows.
void makeStored(const QString &name, const QList<int> &versions)
{
    QStringList sql = {QStringLiteral("CREATE TABLE items (id INTEGER)"),
                       QStringLiteral("CREATE TABLE version (ver INTEGER)")};
    for (int v : versions)
        sql << QStringLiteral("INSERT INTO version (ver) VALUES (%1)").arg(v);
    QVERIFY(dbtest::exec(dbPath(name), sql));
}

QStringList versions(const QString &name)
{
    return dbtest::rows(dbPath(name), QStringLiteral("SELECT ver FROM version"));
}

bool hasTable(const QString &name, const QString &table)
{
    return !dbtest::rows(dbPath(name), QStringLiteral("SELECT name FROM sqlite_master WHERE name = '%1'").arg(table))
                .isEmpty();
}

} // namespace

ZV_CHILD_FUNCTION(readOnlyAsBoxUser)
{
    const QStringList args = childArguments();
    const QString name = args.value(0);
    const bool keep = args.value(1) == QLatin1String("keep");
    CHILD_CHECK(dbtest::becomeBoxUser());
    LogCapture log;
    TestDb db(name, 1);
    db.keepReadOnlyConnection = keep;
    db.connectToDatabase();
    CHILD_COMPARE(log.count(name + QStringLiteral(".db is not writable")), 1);
    if (!keep) {
        // Refused on the thread's first call: no connection at all.
        CHILD_CHECK(!QSqlDatabase::contains(db.getConnectionName()));
        db.connectToDatabase();
    }
    CHILD_CHECK(db.isOpen());
    CHILD_CHECK(!db.isWritable());
    QSqlQuery q(db.getConnection());
    CHILD_CHECK(q.exec(QStringLiteral("SELECT count(*) FROM items")));
    return 0;
}

class TestZvSqlDatabase : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(QDir().mkpath(QString::fromStdString(PathBuilder::getDatabaseDirectory())));
    }

    void newFileIsStampedWithoutSteps()
    {
        const QString name = uniqueName();
        TestDb db(name, 3);
        db.addStep(1, true);
        db.addStep(2, true);
        LogCapture log;
        db.connectToDatabase();
        QVERIFY(db.isOpen());
        QVERIFY(db.isWritable());
        QVERIFY(db.ran.isEmpty());
        QCOMPARE(db.preOpenRuns, 1);
        QCOMPARE(versions(name), QStringList{QStringLiteral("3")});
        QVERIFY(hasTable(name, QStringLiteral("items")));
        QCOMPARE(dbtest::fileMode(dbPath(name)) & 0644u, 0644u);
        QCOMPARE(log.count(QStringLiteral("Updating %1 database from version 0 to 3.").arg(name)), 1);

        // A second call on a connected thread does nothing.
        db.connectToDatabase();
        QCOMPARE(db.preOpenRuns, 1);
    }

    void stepZeroRunsOnNewFile()
    {
        const QString name = uniqueName();
        TestDb db(name, 1);
        db.addStep(0, true);
        db.connectToDatabase();
        QCOMPARE(db.ran, QList<int>{0});
        QCOMPARE(versions(name), QStringList{QStringLiteral("1")});
    }

    void upgrade_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<QList<int>>("steps");
        QTest::addColumn<int>("failing");
        QTest::addColumn<QList<int>>("expectedRuns");
        QTest::addColumn<QString>("expectedVersion");

        QTest::newRow("1 to 3 through 1 and 2") << 1 << QList<int>{1, 2} << -1 << QList<int>{1, 2} << "3";
        QTest::newRow("gap is skipped") << 1 << QList<int>{1, 3} << -1 << QList<int>{1, 3} << "3";
        QTest::newRow("steps below the stored version") << 2 << QList<int>{1, 2} << -1 << QList<int>{2} << "3";
        QTest::newRow("at the target") << 3 << QList<int>{1, 2} << -1 << QList<int>{} << "3";
        QTest::newRow("above the target") << 7 << QList<int>{1, 2} << -1 << QList<int>{} << "7";
        QTest::newRow("negative is large") << -1 << QList<int>{1, 2} << -1 << QList<int>{} << "-1";
        QTest::newRow("first step fails") << 1 << QList<int>{1, 2} << 1 << QList<int>{1} << "1";
        QTest::newRow("later step fails") << 1 << QList<int>{1, 2} << 2 << QList<int>{1, 2} << "1";
        QTest::newRow("step of the target fails") << 1 << QList<int>{1, 3} << 3 << QList<int>{1, 3} << "1";
    }

    void upgrade()
    {
        QFETCH(int, stored);
        QFETCH(QList<int>, steps);
        QFETCH(int, failing);
        QFETCH(QList<int>, expectedRuns);
        QFETCH(QString, expectedVersion);

        const QString name = uniqueName();
        makeStored(name, {stored});
        TestDb db(name, 3);
        for (int s : steps)
            db.addStep(s, s != failing);
        LogCapture log;
        db.connectToDatabase();

        QCOMPARE(db.ran, expectedRuns);
        QCOMPARE(versions(name), QStringList{expectedVersion});
        if (failing < 0) {
            QVERIFY(db.isOpen());
            for (int s : expectedRuns)
                QVERIFY(hasTable(name, QStringLiteral("step%1").arg(s)));
            return;
        }
        // Every change of the run is rolled back, the connection goes, and
        // the messages name the failed step.
        for (int s : expectedRuns)
            QVERIFY(!hasTable(name, QStringLiteral("step%1").arg(s)));
        QVERIFY(!db.isOpen());
        QCOMPARE(log.count(QStringLiteral("Failed to update to version %1").arg(failing)), 1);
        // The general line only when the run stopped below the target.
        QCOMPARE(log.count(QStringLiteral("Failed to update %1 database to version 3").arg(name)), failing < 3 ? 1 : 0);
        QCOMPARE(log.count(QStringLiteral("Upgrade step %1 of the %2 database failed; it stays at version %3")
                               .arg(failing)
                               .arg(name)
                               .arg(stored)),
                 1);
        QCOMPARE(log.count(name + QStringLiteral(".db is not readable")), 1);
        QCOMPARE(log.count(QStringLiteral("Updating ")), 0);
    }

    void versionRowThatCannotBeWritten()
    {
        // A version that can be read but not rewritten: the steps' work goes
        // with the rollback and the open fails, without the line for a run
        // that stopped below the target.
        const QString name = uniqueName();
        QVERIFY(dbtest::exec(dbPath(name), {QStringLiteral("CREATE TABLE items (id INTEGER)"),
                                            QStringLiteral("CREATE VIEW version AS SELECT 1 AS ver")}));
        TestDb db(name, 3);
        db.addStep(1, true);
        db.addStep(2, true);
        LogCapture log;
        db.connectToDatabase();
        QCOMPARE(db.ran, (QList<int>{1, 2}));
        QVERIFY(!db.isOpen());
        QVERIFY(!hasTable(name, QStringLiteral("step1")));
        QVERIFY(!hasTable(name, QStringLiteral("step2")));
        QCOMPARE(versions(name), QStringList{QStringLiteral("1")});
        QCOMPARE(log.count(QStringLiteral("Failed to update ")), 0);
        QCOMPARE(log.count(name + QStringLiteral(".db is not readable")), 1);
    }

    void failedUpgradeIsTriedAgainOnAnotherThread()
    {
        const QString name = uniqueName();
        makeStored(name, {1});
        TestDb db(name, 2);
        db.addStep(1, false);
        db.connectToDatabase();
        QCOMPARE(db.ran, QList<int>{1});
        QThread *worker = QThread::create([&db] { db.connectToDatabase(); });
        worker->start();
        QVERIFY(worker->wait(30000));
        delete worker;
        QCOMPARE(db.ran, (QList<int>{1, 1}));
        QCOMPARE(versions(name), QStringList{QStringLiteral("1")});
    }

    void firstOfSeveralVersionRowsCounts()
    {
        const QString name = uniqueName();
        makeStored(name, {1, 2});
        TestDb db(name, 3);
        db.addStep(1, true);
        db.addStep(2, true);
        db.connectToDatabase();
        QCOMPARE(db.ran, (QList<int>{1, 2}));
        QCOMPARE(versions(name), QStringList{QStringLiteral("3")});
    }

    void tablesWithoutVersionRowAreUpgraded()
    {
        const QString name = uniqueName();
        QVERIFY(dbtest::exec(dbPath(name), {QStringLiteral("CREATE TABLE items (id INTEGER)")}));
        TestDb db(name, 3);
        db.addStep(1, true);
        db.addStep(2, true);
        db.connectToDatabase();
        QVERIFY(db.isOpen());
        QCOMPARE(db.ran, (QList<int>{1, 2}));
        QCOMPARE(versions(name), QStringList{QStringLiteral("3")});
    }

    void readOnlyFile_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::newRow("connection removed, second call opens") << "drop";
        QTest::newRow("connection kept") << "keep";
    }

    void readOnlyFile()
    {
        QFETCH(QString, mode);
        if (::getuid() != 0)
            QSKIP("becoming the box user needs root");
        const QString name = uniqueName();
        makeStored(name, {1});
        QVERIFY(::chmod(QFile::encodeName(dbPath(name)).constData(), 0644) == 0);
        QVERIFY(::chown(QFile::encodeName(dbPath(name)).constData(), 0, 0) == 0);
        // The box user must reach the file below the temporary folder.
        for (const QString &dir : {TestEnvironment::instance().tempDir(), TestEnvironment::instance().dataRoot(),
                                   QString::fromStdString(PathBuilder::getDatabaseDirectory())})
            QVERIFY(::chmod(QFile::encodeName(dir).constData(), 0755) == 0);
        const ChildResult r = runChildFunction(QStringLiteral("readOnlyAsBoxUser"),
                                               QProcessEnvironment::systemEnvironment(), 60000, {name, mode});
        QVERIFY2(r.exitedWith(0), r.err.constData());
    }

    void failedOpenWithoutRetry()
    {
        const QString name = uniqueName();
        QVERIFY(QDir().mkpath(dbPath(name))); // a folder where the file should be
        TestDb db(name, 1);
        db.retryFailedOpen = false;
        LogCapture log;
        db.connectToDatabase();
        QVERIFY(!db.isOpen());
        QCOMPARE(log.count(QStringLiteral("Could not open %1.db: ").arg(name)), 1);
        QCOMPARE(log.count(name + QStringLiteral(".db is not readable")), 1);
        QCOMPARE(db.preOpenRuns, 1);
        db.connectToDatabase();
        QCOMPARE(db.preOpenRuns, 1);
        db.deinit();
        db.connectToDatabase();
        QCOMPARE(db.preOpenRuns, 2);
    }

    void corruptFileKeepsItsBytes()
    {
        const QString name = uniqueName();
        const QByteArray garbage(4096, 'x');
        QVERIFY(writeFile(dbPath(name), garbage));
        TestDb db(name, 1);
        LogCapture log;
        db.connectToDatabase();
        QCOMPARE(log.count(QStringLiteral("Error creating tables in %1 database! Database might be corrupt.").arg(name)),
                 1);
        QVERIFY(!db.isOpen());
        QVERIFY(!db.isWritable());
        QCOMPARE(readFile(dbPath(name)), garbage);
    }

    void constConnectionIsRegisteredUnopened()
    {
        const QString name = uniqueName();
        TestDb db(name, 1);
        const TestDb &view = db;
        QSqlDatabase handle = view.getConnection();
        QVERIFY(!handle.isOpen());
        QVERIFY(QSqlDatabase::contains(db.getConnectionName()));
        QVERIFY(!db.isOpen());
        QVERIFY(!QFile::exists(dbPath(name)));
        handle = QSqlDatabase();
        db.deinit();
        QVERIFY(!QSqlDatabase::contains(db.getConnectionName()));
    }

    void everyThreadHasItsOwnConnection()
    {
        const QString name = uniqueName();
        TestDb db(name, 1);
        TestDb twin(name, 1); // same type: same connection on a thread
        db.connectToDatabase();
        const QString mainName = db.getConnectionName();
        QCOMPARE(twin.getConnectionName(), mainName);
        QVERIFY(mainName.startsWith(name + QLatin1Char('_')));
        QCOMPARE(mainName.size(), name.size() + 1 + 38);

        QStringList names;
        QList<bool> inserted;
        QMutex m;
        QList<QThread *> threads;
        for (int i = 0; i < 2; ++i) {
            threads << QThread::create([&] {
                db.connectToDatabase();
                const QString first = db.getConnectionName();
                QSqlQuery q(db.getConnection());
                const bool ok = db.isWritable() && q.exec(QStringLiteral("INSERT INTO items (id) VALUES (1)"))
                                && db.getConnectionName() == first;
                db.deinit();
                QMutexLocker lock(&m);
                names << first;
                inserted << ok;
            });
        }
        for (QThread *t : threads)
            t->start();
        for (QThread *t : threads) {
            QVERIFY(t->wait(30000));
            delete t;
        }
        QCOMPARE(inserted, (QList<bool>{true, true}));
        QCOMPARE(names.size(), 2);
        QVERIFY(names.at(0) != names.at(1));
        QVERIFY(!names.contains(mainName));
        QCOMPARE(dbtest::rows(dbPath(name), QStringLiteral("SELECT count(*) FROM items")), QStringList{"2"});
    }

    void symbolicLinkIsNotFollowed()
    {
        const QString name = uniqueName();
        const QString target = TestEnvironment::instance().makeDir(QStringLiteral("elsewhere")) + "/target.db";
        QVERIFY(writeFile(target, QByteArray()));
        QVERIFY(::chmod(QFile::encodeName(target).constData(), 0600) == 0);
        QVERIFY(QFile::link(target, dbPath(name)));
        TestDb db(name, 1);
        db.connectToDatabase();
        QCOMPARE(dbtest::fileMode(target), 0600u);
        QCOMPARE(dbtest::fileOwner(target), int(::getuid()));
    }
};

ZV_TEST_MAIN(TestZvSqlDatabase)
#include "tst_zvsqldatabase.moc"
