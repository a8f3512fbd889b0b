// The monitoring model in-process, on the same box as the tool: the private
// system bus with the stand-in supervisor, a stand-in systemctl listing three
// "zv" units, stand-in service processes, and the history database as a real
// SQLite file. The sampler's results are fed in the order a pass emits them.
#include "app/playerkestrand.h"
#include "app/playerkestrandconfig.h"
#include "app/playerkestrandcontroller.h"
#include "app/startup.h"
#include "core/pathbuilder.h"
#include "tests/support/mocks.h"

#include <QDBusConnectionInterface>
#include <QDate>
#include <QQmlEngine>
#include <QQmlExpression>
#include <QQmlError>
#include <QQmlContext>
#include <QSqlQuery>

using namespace zvtest;

namespace {

// The names as systemctl lists them; the model drops the ".service" ending and makes the first one
// its current service. init() puts this list back before each test, because noServiceInstalled
// empties it.
const QStringList Units{"zvLauncher.service", "zvPlayer.service", "zvScreenController.service"};

// Calls the model's slot by name, as the sampler's signal would. Model and test live in the same
// thread, so the slot has run when this returns. A failing QVERIFY leaves only this helper, not
// the calling test, though the test still counts as failed.
void feedRunning(PlayerKestrand *m, QMap<QString, bool> map)
{
    // Q_ARG is a macro and would split the type at its comma, so the argument is put together by
    // hand.
    QVERIFY(QMetaObject::invokeMethod(m, "servicesRunningReceived", QGenericArgument("QMap<QString,bool>", &map)));
}

void feedCreated(PlayerKestrand *m, QString s, QDateTime t)
{
    QVERIFY(QMetaObject::invokeMethod(m, "serviceCreationTimeReceived", Q_ARG(QString, s), Q_ARG(QDateTime, t)));
}

void feedResource(PlayerKestrand *m, QString s, ServiceResourceStats k, qint64 v)
{
    // The type name must be written as in the slot's declaration, since the lookup compares text.
    // Passing the address of the parameter k is enough because the slot runs within this call.
    QVERIFY(QMetaObject::invokeMethod(m, "serviceResourceStatReceived", Q_ARG(QString, s),
                                      QGenericArgument("ServiceResourceStats", &k), Q_ARG(qint64, v)));
}

void feedIO(PlayerKestrand *m, QString s, ServiceIORateStats k, qint64 v)
{
    QVERIFY(QMetaObject::invokeMethod(m, "serviceIORateReceived", Q_ARG(QString, s),
                                      QGenericArgument("ServiceIORateStats", &k), Q_ARG(qint64, v)));
}

// One pass's four resource samples of a service.
void feedResources(PlayerKestrand *m, const QString &s, int memory, int swap, int handles, int threads)
{
    feedResource(m, s, MemoryUsage, memory);
    feedResource(m, s, VirtualMemoryUsage, swap);
    feedResource(m, s, HandleCount, handles);
    feedResource(m, s, ThreadCount, threads);
}

// Counts the rows in the history file through a connection of its own, so it sees what really
// reached the file. The result is -1 if the file or the query fails, which keeps that apart from
// an empty table. where is put into the SQL text as it is; clear deletes all rows before the
// count.
int historyRows(const QString &where = QString(), bool clear = false)
{
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "check");
    db.setDatabaseName(QString::fromStdString(PathBuilder::getDatabase("playerkestrandoutput")));
    int count = -1;
    if (db.open()) {
        QSqlQuery q(db);
        if (clear)
            q.exec("DELETE FROM resources");
        if (q.exec("SELECT count(*) FROM resources" + (where.isEmpty() ? QString() : " WHERE " + where)) && q.next())
            count = q.value(0).toInt();
    }
    db.close();
    // Qt complains about a connection still in use if a handle to it exists when it is removed.
    // The query has already ended with its block; this assignment lets go of the last handle.
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase("check");
    return count;
}

// After a pass has delivered its results its thread still has to end; a
// request in that moment is dropped, as in the tool. Give it the moment.
void settle()
{
    QTest::qWait(300);
}

// One sampling pass through refreshData, repeated should the request meet
// the end of the previous pass.
bool runPass(PlayerKestrand *m)
{
    QSignalSpy data(m, &PlayerKestrand::dataChanged);
    for (int attempt = 0; attempt < 3; ++attempt) {
        m->refreshData();
        // A dropped request brings no signal, so the wait runs out and the loop asks again: two
        // tries of 5 seconds, then one of 20. On success settle() also lets the thread end, so
        // that the caller's next request is not dropped.
        if (data.wait(attempt < 2 ? 5000 : 20000)) {
            settle();
            return true;
        }
    }
    return false;
}

} // namespace

// Each test gets a model of its own from init(), but the supervisor, the configuration singleton
// and the history file last for the whole process. Tests therefore put changed settings back and
// compare row counts with an earlier count or a cleared table.
class TestModel : public QObject
{
    Q_OBJECT

    WardmoorMock supervisor;
    // Owned by this class. A test may delete it and put another in its place, as
    // noServiceInstalled does; cleanup() deletes whichever is there.
    PlayerKestrand *model = nullptr;

    // A model whose constructor's own sampling and log passes have been delivered.
    PlayerKestrand *newModel()
    {
        auto *m = new PlayerKestrand();
        QSignalSpy data(m, &PlayerKestrand::dataChanged);
        QSignalSpy logs(m, &PlayerKestrand::logsChanged);
        // The log result may already arrive while the sampling result is awaited. Waiting for it
        // again would then run into the timeout, so the spy is asked first. A timeout only warns,
        // and the model is returned all the same.
        if (!data.wait(20000) || (logs.isEmpty() && !logs.wait(20000)))
            qWarning("the model's first passes did not end");
        settle();
        return m;
    }

private slots:
    void initTestCase()
    {
        ZV_REQUIRE_SYSTEM_BUS();
        QVERIFY(mountServiceFolders());
        QVERIFY(supervisor.start());
        QVERIFY(SystemctlStub::install(Units));
        StubProgram::install("killall");
        StubProgram::install("pidof", "exit 1");
        // Today's log of the player: two warnings and an error.
        const QString log = QString::fromStdString(PathBuilder::getLogDirectory("zvPlayer"))
            + QDate::currentDate().toString("yyyyMMdd") + ".log";
        // Has to exist before the first model, whose constructor already reads the logs. The file
        // name carries the day, so the dates inside the lines need not be today's; construction()
        // expects the counts 2 and 1 from these four lines.
        QVERIFY(writeFile(log, "31.12.2026 10:00:00:000 - WARNING: a\n31.12.2026 10:00:00:000 - ERROR:   b\n"
                               "31.12.2026 10:00:00:000 - INFO 3:  c\n31.12.2026 10:00:00:000 - WARNING: d\n"));
    }

    void init()
    {
        SystemctlStub::setUnitFiles(Units);
        SystemctlStub::setActive({});
        SystemctlStub::clearCalls();
        model = newModel();
        QVERIFY(model);
    }

    void cleanup()
    {
        delete model;
        model = nullptr;
    }

    void freshConfiguration()
    {
        // The model's first refresh made the configuration, with the tool's defaults in a new config.db.
        PlayerKestrandConfig *config = PlayerKestrandConfig::Instance();
        QVERIFY(config);
        QCOMPARE(config, PlayerKestrandConfig::Instance());
        // The base class points at the same object, so code that goes through Config reads the
        // tool's defaults as well.
        QCOMPARE(static_cast<Config *>(config), Config::cInstance);
        QCOMPARE(config->getInt("PLAYER_KESTRAND_STABILITY_RED_THRESHOLD_SECONDS"), 10);
        QCOMPARE(config->getInt("PLAYER_KESTRAND_STABILITY_YELLOW_THRESHOLD_SECONDS"), 60);
        QCOMPARE(config->getInt("PLAYER_KESTRAND_LOG_MAX_DAYS"), 3);
        QCOMPARE(config->getString("LOGLEVEL"), QString("NOTICE"));
        // With two arguments the first names the module, here that of another tool; the calls
        // above read the module of this one.
        QVERIFY(!config->getBool("Player", "WINDOW_FORCE_TOPMOST"));
        QVERIFY(!config->getBool("Wardmoor", "ENABLE_PLAYER_KESTRAND"));
        QVERIFY(QFile::exists(QString::fromStdString(PathBuilder::getDatabase("config"))));
    }

    void storedRowReplacesTheDefault()
    {
        // Another configuration singleton: a fresh process with a data root of its own.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The other folder matters as much as the other process: this one's config.db already
        // exists, and a row written there would reach the tests that follow.
        env.insert("ZV_DATA_ROOT", TestEnvironment::instance().makeDir("stored-retention"));
        const ChildResult r = runChildFunction("storedRetention", env);
        // The exit code tells which step failed: 2 for a wrong default, 3 for opening the file, 4
        // for the insert, 1 for the values after the reload. The message shows the last 3000 bytes
        // of the child's output.
        QVERIFY2(r.exitedWith(0), (r.out + r.err).right(3000).constData());
    }

    // Texts that are no usable number must come out as the default of 3 and not as the 0 that a
    // failed conversion gives, because 0 is a setting of its own that empties the history.
    void retentionSetting_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("days");
        QTest::addColumn<bool>("warns");
        QTest::newRow("a number") << "5" << 5 << false;
        QTest::newRow("0 keeps its meaning") << "0" << 0 << false;
        QTest::newRow("not a number") << "three" << 3 << true;
        QTest::newRow("empty") << "" << 3 << true;
        QTest::newRow("negative") << "-2" << 3 << true;
    }

    void retentionSetting()
    {
        QFETCH(QString, stored);
        QFETCH(int, days);
        QFETCH(bool, warns);
        PlayerKestrandConfig *config = PlayerKestrandConfig::Instance();
        config->set("PLAYER_KESTRAND_LOG_MAX_DAYS", stored);
        // The message has to be announced before the call that causes it; the test fails if it
        // does not come.
        if (warns)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("PLAYER_KESTRAND_LOG_MAX_DAYS is not a number"));
        QCOMPARE(model->getHistoryRetentionDays(), days);
        // Warned once, not on every refresh.
        QCOMPARE(model->getHistoryRetentionDays(), days);
        // The configuration outlives this test, so the default goes back in for the models of the
        // later ones.
        config->set("PLAYER_KESTRAND_LOG_MAX_DAYS", 3);
    }

    void construction()
    {
        // The names come without ".service", and the first of them is the current service until
        // another is chosen.
        QCOMPARE(model->getServiceList(), (QStringList{"zvLauncher", "zvPlayer", "zvScreenController"}));
        QCOMPARE(model->getCurrentService(), QString("zvLauncher"));
        QVERIFY(model->getCurrentServiceMemoryUsage());
        QVERIFY(model->getCurrentServiceSendRate());
        QCOMPARE(model->getResourceChartMaximumValue(), 100);
        QCOMPARE(model->getIORateChartMaximumValue(), 100);
        QVERIFY(model->getLogsParsed());
        QCOMPARE(model->getServiceLogWarnings("zvPlayer"), 2);
        QCOMPARE(model->getServiceLogErrors("zvPlayer"), 1);
        QCOMPARE(model->getServiceLogErrors("zvLauncher"), 0);
        QVERIFY(model->getServicesRunning().isEmpty());
        // The history file was made in a data root that had no "db" folder.
        QVERIFY(QFile::exists(QString::fromStdString(PathBuilder::getDatabase("playerkestrandoutput"))));
        QVERIFY(model->property("displayMemoryUsageChart").toBool());
        QCOMPARE(model->property("resourceChartValueQuantity").toInt(), 0);
        // The first refresh sent a heartbeat.
        QVERIFY(supervisor.waitForCalls(1));
        // The supervisor's record is not cleared between tests and may begin with calls of earlier
        // models, so the heartbeat is looked for anywhere in it. It is sent without waiting, hence
        // the wait above.
        QVERIFY(supervisor.callLines().contains("heartbeat zvPlayerKestrand"));

        // An unknown service has no series; looking does not make any.
        model->setCurrentService("zvNothing");
        QVERIFY(!model->getCurrentServiceMemoryUsage());
        QVERIFY(!model->getCurrentServiceDataRate());
        QCOMPARE(model->getResourceChartMaximumValue(), 100);
        QCOMPARE(model->getCurrentServicePlayTimeString(), QString());
    }

    void noServiceInstalled()
    {
        // The model from init() was made while three units were listed, so it has to be replaced
        // after the list is emptied.
        delete model;
        SystemctlStub::setUnitFiles({});
        model = newModel();
        QVERIFY(model->getServiceList().isEmpty());
        QCOMPARE(model->getCurrentService(), QString());
        QVERIFY(!model->getCurrentServiceMemoryUsage());
        QVERIFY(!model->getCurrentServiceReadRate());
        QVERIFY(!model->isCurrentServiceRunning());
        QCOMPARE(model->getCurrentServiceCreationTimeString(), QString());
        QCOMPARE(model->getCurrentServiceStopTimeString(), QString());
        QCOMPARE(model->getResourceChartMaximumValue(), 100);
        QCOMPARE(model->getIORateChartMaximumValue(), 100);
        // Results for services the model has no series for are dropped without harm.
        feedRunning(model, {{"zvPlayer", true}});
        feedResources(model, "zvPlayer", 10, 0, 5, 1);
        feedIO(model, "zvPlayer", ReadRate, 5);
        // The running names follow the map that was received, not the service list: zvPlayer shows
        // up here although the model has no series for it.
        QCOMPARE(model->getServicesRunning(), QStringList{"zvPlayer"});
    }

    void currentServiceSignals()
    {
        QStringList order;
        connect(model, &PlayerKestrand::currentServiceChanged, this, [&] { order << "current"; });
        connect(model, &PlayerKestrand::dataChanged, this, [&] { order << "data"; });
        connect(model, &PlayerKestrand::timeChanged, this, [&] { order << "time"; });
        model->setCurrentService("zvPlayer");
        // The order counts: a receiver of dataChanged already finds the new current service in
        // place.
        QCOMPARE(order, (QStringList{"current", "data", "time"}));
        order.clear();
        // Choosing the service that is already current emits nothing, so views are not redrawn for
        // it.
        model->setCurrentService("zvPlayer");
        QVERIFY(order.isEmpty());
        model->setProperty("currentService", "zvLauncher");
        QCOMPARE(model->getCurrentService(), QString("zvLauncher"));
        // Writes of flags and windows notify only on a change.
        order.clear();
        // The three values are those a new model already holds once its logs are parsed, so none
        // of the setters has anything to report.
        model->setDisplayMemoryUsageChart(true);
        model->setResourceChartValueQuantity(0);
        model->setLogsParsed(true);
        QVERIFY(order.isEmpty());
        model->setDisplayMemoryUsageChart(false);
        QCOMPARE(order, QStringList{"data"});
    }

    void startAndStop()
    {
        model->setCurrentService("zvPlayer");
        // The pointer stays good through all the starts and stops below, because a reset empties
        // the series and does not replace it.
        ResourceStat *memory = model->getCurrentServiceMemoryUsage();
        // 3725 seconds are 1 hour, 2 minutes and 5 seconds, the play time expected once the
        // service runs.
        const QDateTime created = QDateTime::currentDateTimeUtc().addSecs(-3725);

        // Not running and never stopped: there is no end point, so no stable seconds.
        memory->setStableTime(QDateTime::currentDateTimeUtc().addSecs(-100));
        QCOMPARE(memory->getStableSeconds(), 0);
        QCOMPARE(memory->getStableTimeString(), QString("00:00:00"));

        // The model has no earlier state for zvPlayer, and a first report of "running" counts as a
        // start just like a change from stopped.
        feedRunning(model, {{"zvLauncher", false}, {"zvPlayer", true}, {"zvScreenController", false}});
        // Started: reset with a fresh stable time.
        QVERIFY(memory->getStableTime().isValid());
        QVERIFY(qAbs(memory->getStableTime().secsTo(QDateTime::currentDateTimeUtc())) <= 1);
        QCOMPARE(memory->getStableTimeString(), QString("00:00:00"));
        QVERIFY(!model->getCurrentServiceStopTime().isValid());
        feedCreated(model, "zvPlayer", created);
        feedResources(model, "zvPlayer", 100, 0, 20, 5);
        QCOMPARE(model->getServicesRunning(), QStringList{"zvPlayer"});
        QVERIFY(model->isPlayerRunning());
        QVERIFY(model->isCurrentServiceRunning());
        QCOMPARE(model->getCurrentServicePlayTimeString(), QString("01:02:05"));
        QCOMPARE(model->getCurrentServiceCreationTimeString(),
                 created.toLocalTime().toString("dd/MM/yyyy HH:mm:ss"));
        QCOMPARE(memory->getStoredValues(), QList<int>{100});

        // The same map again: nothing is reset.
        feedRunning(model, {{"zvLauncher", false}, {"zvPlayer", true}, {"zvScreenController", false}});
        // Only a change of state resets a series. Each pass sends the full map, so a reset on
        // every map would leave no more than one sample.
        QCOMPARE(memory->getStoredValues(), QList<int>{100});

        // Stopped: the stop time is stamped, samples are dropped, the play time stops growing.
        feedRunning(model, {{"zvLauncher", false}, {"zvPlayer", false}, {"zvScreenController", false}});
        const QDateTime stopped = model->getCurrentServiceStopTime();
        QVERIFY(stopped.isValid());
        QVERIFY(qAbs(stopped.secsTo(QDateTime::currentDateTimeUtc())) <= 1);
        QCOMPARE(model->getCurrentServiceStopTimeString(), stopped.toLocalTime().toString("dd/MM/yyyy HH:mm:ss"));
        feedResources(model, "zvPlayer", 300, 0, 20, 5);
        feedIO(model, "zvPlayer", ReadRate, 1000);
        // Samples are taken only while the service runs; the 300 must not follow the 100, nor may
        // the read total leave a rate behind.
        QCOMPARE(memory->getStoredValues(), QList<int>{100});
        QVERIFY(model->getCurrentServiceReadRate()->getStoredValues().isEmpty());
        // After the stop the play time is the fixed span from creation to stop, however late it is
        // asked for.
        QCOMPARE(model->getCurrentServicePlayTimeString(), ResourceStat::formatSeconds(created.secsTo(stopped)));
        // Stable seconds end at the stop of the current service.
        memory->setStableTime(stopped.addSecs(-3599));
        QCOMPARE(memory->getStableTimeString(), QString("00:59:59"));

        // Running again: values, stop time and lists start anew.
        feedRunning(model, {{"zvPlayer", true}});
        QVERIFY(!model->getCurrentServiceStopTime().isValid());
        QVERIFY(memory->getStoredValues().isEmpty());
        QCOMPARE(memory->getMaximumValue(), 0);
        // An empty series has no largest sample to point at. -1 stands for that, so the index must
        // be checked before it is used on the stored values.
        QCOMPARE(memory->getChartMaximumIndex(), -1);
        // Names that are not listed keep their running state without harm.
        feedRunning(model, {{"zvPlayer", true}, {"zvNew", true}});
        feedResources(model, "zvNew", 1, 1, 1, 1);
        // The names are sorted because they come from the keys of a QMap, not in the order in
        // which the services started.
        QCOMPARE(model->getServicesRunning(), (QStringList{"zvNew", "zvPlayer"}));
    }

    void resourceSamples()
    {
        model->setCurrentService("zvPlayer");
        model->setResourceChartValueQuantity(100);
        feedRunning(model, {{"zvPlayer", true}});
        ResourceStat *handles = model->getCurrentServiceHandleCount();
        const QDateTime past = QDateTime::currentDateTimeUtc().addSecs(-100);
        feedResource(model, "zvPlayer", HandleCount, 10);
        // The stable time is moved back by hand, so that a renewal can be told from an untouched
        // time without waiting.
        handles->setStableTime(past);
        feedResource(model, "zvPlayer", HandleCount, 10); // equal: stable time stays
        QCOMPARE(handles->getStableTime(), past);
        QVERIFY(handles->getStableSeconds() >= 100);
        feedResource(model, "zvPlayer", HandleCount, 4);
        // A lower sample leaves the stable time alone, just as an equal one does; only growth
        // renews it. A figure that falls therefore still counts as stable.
        QCOMPARE(handles->getStableTime(), past);
        QCOMPARE(handles->getValue(), 4);
        QCOMPARE(handles->getMaximumValue(), 10);
        // (10 + 10 + 4) / 3 is 8. The fourth sample makes it 35 / 4 = 8.75, which an average in
        // whole numbers would cut to 8.
        QCOMPARE(double(handles->getAverageValue()), 8.0);
        QCOMPARE(handles->property("averageValue").toDouble(), 8.0);
        feedResource(model, "zvPlayer", HandleCount, 11); // greater: renewed
        QVERIFY(handles->getStableTime() > past);
        QCOMPARE(handles->getStableSeconds(), 0);
        QCOMPARE(handles->getStoredValues(), (QList<int>{10, 10, 4, 11}));
        QCOMPARE(double(handles->getAverageValue()), 8.75);
        // A figure beyond 32 bits is pinned rather than wrapped.
        feedResource(model, "zvPlayer", MemoryUsage, Q_INT64_C(1) << 40);
        // 2^40 cut to 32 bits would be 0, which looks like a service without memory; the largest
        // int keeps it visibly huge.
        QCOMPARE(model->getCurrentServiceMemoryUsage()->getValue(), std::numeric_limits<int>::max());
    }

    // The sampler delivers running totals, and the model turns them into the difference between
    // two passes. The expected data rate is the sum of the read and write rates, as the network
    // totals are fed as 0.
    void ioRates_data()
    {
        QTest::addColumn<int>("processAge");     // seconds since the process started; -1: no time known
        QTest::addColumn<QList<qint64>>("reads"); // cumulative totals, one per pass
        QTest::addColumn<QList<qint64>>("writes");
        QTest::addColumn<QList<int>>("readRates");
        QTest::addColumn<QList<int>>("dataRates");

        // The age of 10 seconds makes the first totals a mere starting point. Reads of 500, 505,
        // 520 give 0, 5, 15, writes of 100, 107, 107 give 0, 7, 0, and together that is 0, 12, 15.
        QTest::newRow("process already running: first rate 0")
            << 10 << QList<qint64>{500, 505, 520} << QList<qint64>{100, 107, 107}
            << QList<int>{0, 5, 15} << QList<int>{0, 12, 15};
        // For a process that has only just started, the whole total belongs to the first interval,
        // so 500 and 100 count in full and the data rate begins with 600.
        QTest::newRow("young process: first rate is the total")
            << 0 << QList<qint64>{500, 505} << QList<qint64>{100, 107} << QList<int>{500, 5} << QList<int>{600, 12};
        QTest::newRow("no start time: first rate is the total")
            << -1 << QList<qint64>{8, 9} << QList<qint64>{0, 0} << QList<int>{8, 1} << QList<int>{8, 1};
        // From 600 down to 20 the difference would be -580. The rate is 0 instead, and 20 becomes
        // the new starting point, so 50 gives 30.
        QTest::newRow("total goes down: a new difference, not a negative rate")
            << 10 << QList<qint64>{500, 600, 20, 50} << QList<qint64>{0, 0, 0, 0}
            << QList<int>{0, 100, 0, 30} << QList<int>{0, 100, 0, 30};
        // Both totals lie beyond a signed 32-bit int, so the subtraction must happen in 64 bits;
        // only the difference of 100 has to fit an int.
        QTest::newRow("64-bit totals")
            << 10 << QList<qint64>{Q_INT64_C(4000000000), Q_INT64_C(4000000100)} << QList<qint64>{0, 0}
            << QList<int>{0, 100} << QList<int>{0, 100};
    }

    void ioRates()
    {
        QFETCH(int, processAge);
        QFETCH(QList<qint64>, reads);
        QFETCH(QList<qint64>, writes);
        QFETCH(QList<int>, readRates);
        QFETCH(QList<int>, dataRates);
        model->setCurrentService("zvScreenController");
        model->setIORateChartValueQuantity(100);
        feedRunning(model, {{"zvScreenController", true}});
        for (int i = 0; i < reads.size(); ++i) {
            // The creation time goes in ahead of the totals, as the first rate depends on it. With
            // -1 it is left out, and the model must manage without one.
            if (processAge >= 0)
                feedCreated(model, "zvScreenController", QDateTime::currentDateTimeUtc().addSecs(-processAge));
            feedIO(model, "zvScreenController", ReadRate, reads.at(i));
            feedIO(model, "zvScreenController", WriteRate, writes.at(i));
            feedIO(model, "zvScreenController", ReceiveRate, 0);
            feedIO(model, "zvScreenController", SendRate, 0);
        }
        QCOMPARE(model->getCurrentServiceReadRate()->getStoredValues(), readRates);
        QCOMPARE(model->getCurrentServiceDataRate()->getStoredValues(), dataRates);
        // The total is the last cumulative figure received, not the sum of the rates, which would
        // miss what happened before the first sample.
        QCOMPARE(model->getCurrentServiceReadRate()->getTotalKilobytes(), reads.last());
        // The data rate's maximum is updated once each sample is complete.
        const int top = *std::max_element(dataRates.begin(), dataRates.end());
        IORateStat *data = model->getCurrentServiceDataRate();
        // The index must point at a largest value of the summed series. Taken before all four
        // parts of a sample were in, it could rest on a partial sum.
        QCOMPARE(data->getStoredValues().at(data->getChartMaximumIndex()), top);
    }

    // The scale is the smallest hundred that leaves at least 50 above the largest value: 50 still
    // fits under 100, while 51 would leave only 49 and moves on to 200. The rows stand on both
    // sides of each step.
    void chartScale_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("scale");
        QTest::newRow("0") << 0 << 100;
        QTest::newRow("50") << 50 << 100;
        QTest::newRow("51") << 51 << 200;
        QTest::newRow("150") << 150 << 200;
        QTest::newRow("151") << 151 << 300;
        QTest::newRow("250") << 250 << 300;
    }

    void chartScale()
    {
        QFETCH(int, value);
        QFETCH(int, scale);
        model->setCurrentService("zvPlayer");
        model->setResourceChartValueQuantity(10);
        feedRunning(model, {{"zvPlayer", true}});
        feedResources(model, "zvPlayer", value, 0, 40, 1);
        // Handles (40) are shown as well and never decide here.
        QCOMPARE(model->getResourceChartMaximumValue(), scale);
    }

    void chartScaleFollowsTheShownSeries()
    {
        model->setCurrentService("zvPlayer");
        model->setResourceChartValueQuantity(10);
        feedRunning(model, {{"zvPlayer", true}});
        feedResources(model, "zvPlayer", 151, 0, 40, 3);
        QCOMPARE(model->getResourceChartMaximumValue(), 300);
        QSignalSpy data(model, &PlayerKestrand::dataChanged);
        model->setProperty("displayMemoryUsageChart", false);
        QCOMPARE(data.count(), 1);
        // Without the memory series the largest shown values are 0, 40 and 3, so the scale falls
        // back to its lowest step.
        QCOMPARE(model->getResourceChartMaximumValue(), 100);
        // A window that moved past the maximum takes the largest value still inside it.
        model->setDisplayMemoryUsageChart(true);
        model->setResourceChartValueQuantity(2);
        feedResources(model, "zvPlayer", 60, 0, 40, 3);
        feedResources(model, "zvPlayer", 20, 0, 40, 3);
        // The window holds the last two samples, 60 and 20, and 60 gives 200. A maximum still kept
        // from 151 would give 300, the last sample alone 100.
        QCOMPARE(model->getResourceChartMaximumValue(), 200);
    }

    void historyRows()
    {
        // The leading :: is needed because this slot has the same name as the helper and hides it.
        // The table is emptied here, so the counts by service below see only this test's rows.
        const int before = ::historyRows(QString(), true);
        feedRunning(model, {{"zvPlayer", true}, {"zvScreenController", true}, {"zvLauncher", false}});
        for (const char *service : {"zvLauncher", "zvPlayer", "zvScreenController"})
            feedResources(model, service, 12, 1, 30, 4);
        // Three services are fed but only the two running ones are stored, and the four samples of
        // a service end up in a single row.
        QCOMPARE(::historyRows(), before + 2);
        QCOMPARE(::historyRows("service = 'zvLauncher'"), 0);
        QCOMPARE(::historyRows("service = 'zvPlayer' AND memory = 12 AND virtualmemory = 1 AND handles = 30 AND "
                               "threads = 4"),
                 1);
        // A second row of a service within the same second is refused by the key, quietly.
        feedResources(model, "zvPlayer", 13, 1, 30, 4);
        // One row if both sets fell into the same second, two if the clock moved on between them;
        // both are right.
        QVERIFY(::historyRows("service = 'zvPlayer'") <= 2);
    }

    void retentionOnRefresh()
    {
        feedRunning(model, {{"zvPlayer", true}});
        feedResources(model, "zvPlayer", 1, 1, 1, 1);
        const int rows = ::historyRows();
        QVERIFY(rows > 0);
        QTest::qWait(1100); // the rows are older than the current second now
        // A setting that is no number keeps the default, rather than emptying the history as 0 would.
        PlayerKestrandConfig::Instance()->set("PLAYER_KESTRAND_LOG_MAX_DAYS", "three");
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("PLAYER_KESTRAND_LOG_MAX_DAYS is not a number"));
        QVERIFY(runPass(model));
        // Nothing may be lost by this pass. The comparison allows for more rows, since a pass can
        // add some but is not expected to remove recent ones.
        QVERIFY(::historyRows() >= rows);
        PlayerKestrandConfig::Instance()->set("PLAYER_KESTRAND_LOG_MAX_DAYS", 0);
        QVERIFY(runPass(model));
        QCOMPARE(::historyRows(), 0);
        PlayerKestrandConfig::Instance()->set("PLAYER_KESTRAND_LOG_MAX_DAYS", 3);
    }

    // The killall and systemctl columns hold the calls expected, in their order. After a failed
    // stop there must be no start, and the stored samples stay.
    void restartService_data()
    {
        QTest::addColumn<QString>("service");
        QTest::addColumn<bool>("running");
        QTest::addColumn<QStringList>("killall");
        QTest::addColumn<QStringList>("systemctl");
        QTest::addColumn<bool>("stopFails");
        QTest::newRow("running: killed, stopped, reset, started")
            << "zvPlayer" << true << QStringList{"-9 zvPlayer"} << QStringList{"stop zvPlayer", "start zvPlayer"}
            << false;
        QTest::newRow("running, stop fails: no reset, no start")
            << "zvPlayer" << true << QStringList{"-9 zvPlayer"} << QStringList{"stop zvPlayer"} << true;
        QTest::newRow("not running: only started") << "zvPlayer" << false << QStringList{}
                                                   << QStringList{"start zvPlayer"} << false;
        // The name must match a listed service as a whole. This one begins with a valid name and
        // still must not lead to any command.
        QTest::newRow("not a listed service: refused") << "zvPlayer; reboot" << false << QStringList{}
                                                       << QStringList{} << false;
        QTest::newRow("not installed name") << "zvOther" << false << QStringList{} << QStringList{} << false;
    }

    void restartService()
    {
        QFETCH(QString, service);
        QFETCH(bool, running);
        QFETCH(QStringList, killall);
        QFETCH(QStringList, systemctl);
        QFETCH(bool, stopFails);
        SystemctlStub::setFailing(stopFails ? QStringList{"stop"} : QStringList{});
        if (running) {
            SystemctlStub::setActive({service});
            feedRunning(model, {{service, true}});
            feedResources(model, service, 50, 0, 5, 5);
        }
        // The records are cleared after the preparation, so that they hold only what
        // restartService itself causes.
        StubProgram::clearCalls("killall");
        SystemctlStub::clearCalls();
        if (!model->getServiceList().contains(service))
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Refusing to restart"));
        model->restartService(service);
        QCOMPARE(StubProgram::callLines("killall"), killall);
        QStringList controls;
        for (const QString &line : SystemctlStub::callLines()) {
            // Queries such as the listing of units are passed over. A control call is reduced to
            // its first and last word without the ending, so options in between do not matter:
            // "stop zvPlayer".
            if (line.startsWith("start") || line.startsWith("stop") || line.startsWith("restart"))
                controls << line.section(' ', 0, 0) + ' ' + line.section(' ', -1).remove(".service");
        }
        QCOMPARE(controls, systemctl);
        SystemctlStub::setFailing({});
        if (running) {
            model->setCurrentService(service);
            // The samples are gone exactly when the stop succeeded, since the reset comes after
            // it.
            QCOMPARE(model->getCurrentServiceMemoryUsage()->getStoredValues().isEmpty(), !stopFails);
        }
    }

    // Real stand-in services, a real pass: two running services give two rows per pass.
    void realPass()
    {
        ServiceProcess player, screen;
        ServiceProcessSetup setup;
        setup.busName = "com.zorvane.tools.zvPlayer";
        setup.memoryMb = 30;
        setup.threads = 2;
        QVERIFY(player.start(setup));
        // The setup is used again with its two threads; only the bus name and the memory are
        // changed for the second process.
        setup.busName = "com.zorvane.tools.zvScreenController";
        setup.memoryMb = 0;
        QVERIFY(screen.start(setup));

        model->setCurrentService("zvPlayer");
        const int before = ::historyRows();
        supervisor.clearCalls();
        QVERIFY(runPass(model));
        QCOMPARE(model->getServicesRunning(), (QStringList{"zvPlayer", "zvScreenController"}));
        QVERIFY(model->getCurrentServiceMemoryUsage()->getValue() >= 30);
        // The first pass that finds the service running resets the series and then adds its own
        // sample, hence exactly one.
        QCOMPARE(model->getCurrentServiceMemoryUsage()->getStoredValues().size(), 1);
        QVERIFY(!model->getCurrentServiceCreationTimeString().isEmpty());
        // The process was older than a second when first seen: its first rates are 0.
        QCOMPARE(model->getCurrentServiceReceiveRate()->getStoredValues(), QList<int>{0});
        QCOMPARE(::historyRows(), before + 2);
        QCOMPARE(::historyRows("service = 'zvLauncher'"), 0);
        QVERIFY(supervisor.waitForCalls(1));
        // The record was cleared right before the pass, so the first call in it has to be the
        // heartbeat of that pass.
        QCOMPARE(supervisor.callLines().first(), QString("heartbeat zvPlayerKestrand"));

        player.stop();
        // The bus drops the name only some time after the process ends, and a pass before that
        // would still find the player running.
        QTRY_VERIFY_WITH_TIMEOUT(!QDBusConnection::systemBus().interface()->isServiceRegistered(
                                     "com.zorvane.tools.zvPlayer"), 10000);
        QVERIFY(runPass(model));
        QVERIFY(!model->isPlayerRunning());
        QVERIFY(model->getCurrentServiceStopTime().isValid());
        screen.stop();
    }

    void requestsDuringAPassAreDropped()
    {
        // The second request finds the first pass still running and is dropped:
        // one pass, one dataChanged.
        QSignalSpy data(model, &PlayerKestrand::dataChanged);
        model->refreshData();
        model->refreshData();
        QVERIFY(data.wait(20000));
        // A request that was kept for later instead of dropped would show up as a second signal
        // within this time.
        QVERIFY(!data.wait(1500));
        QCOMPARE(data.count(), 1);
    }

    void controller()
    {
        QObject parent, other;
        // Without a parent nothing is created; this has to be asked before the first real call,
        // which makes the instance.
        QVERIFY(!PlayerKestrandController::Instance(nullptr));
        PlayerKestrandController *c = PlayerKestrandController::Instance(&parent);
        QVERIFY(c);
        // A later parent is ignored: the controller stays with the first one and, as its child, is
        // deleted together with it at the end of this test.
        QCOMPARE(PlayerKestrandController::Instance(&other), c);
        QCOMPARE(c->parent(), &parent);
        c->listenTo(nullptr);
        QObject watched;
        c->listenTo(&watched);
        QEvent event(QEvent::User);
        // False lets the event go on to the watched object; true would swallow it.
        QVERIFY(!c->eventFilter(&watched, &event));
        c->placeOnBackground();
        // Qt takes the name of an exported D-Bus interface from this class info, so callers on the
        // bus depend on the exact text.
        QCOMPARE(QString(c->metaObject()->classInfo(c->metaObject()->indexOfClassInfo("D-Bus Interface")).value()),
                 QString("com.zorvane.tools.zvPlayerKestrand.Controller"));
    }

    void contextProperties()
    {
        QQmlEngine engine;
        zv::app::publishContextProperties(engine.rootContext(), QCoreApplication::instance());
        QCOMPARE(engine.rootContext()->contextProperty("version").toString(), QString("11.5.3"));
        // The interface gets the process-wide instance, not this test's model; it is first made
        // here and starts its own first pass.
        QCOMPARE(engine.rootContext()->contextProperty("playerkestrand").value<QObject *>(),
                 static_cast<QObject *>(PlayerKestrand::Instance()));
        QVERIFY(engine.rootContext()->contextProperty("playerkestrandcontroller").value<QObject *>());
        QCOMPARE(engine.rootContext()->contextProperty("config").value<QObject *>(),
                 static_cast<QObject *>(PlayerKestrandConfig::Instance()));
        // What the user interface reads of the model through QML.
        auto evaluate = [&](const QString &text) {
            QQmlExpression expression(engine.rootContext(), nullptr, text);
            const QVariant value = expression.evaluate();
            // A failing expression gives back its error text in place of a value.
            return expression.hasError() ? QVariant(expression.error().toString()) : value;
        };
        QCOMPARE(evaluate("playerkestrand.serviceList.length").toInt(), 3);
        QCOMPARE(evaluate("playerkestrand.currentServiceMemoryUsage.storedValues.length").toInt(), 0);
        // A series that never had a stable time gives an empty text, unlike the "00:00:00" of one
        // that has a time but no end point.
        QCOMPARE(evaluate("playerkestrand.currentServiceMemoryUsage.stableTimeString").toString(), QString());
        QCOMPARE(evaluate("playerkestrand.currentServiceDataRate.totalKilobytes").toInt(), 0);
        QCOMPARE(evaluate("playerkestrand.getResourceChartMaximumValue()").toInt(), 100);
        QCOMPARE(evaluate("playerkestrand.isServiceRunning('zvPlayer')").toBool(), false);
        QCOMPARE(evaluate("config.getInt('PLAYER_KESTRAND_STABILITY_RED_THRESHOLD_SECONDS')").toInt(), 10);
        QCOMPARE(evaluate("config.getBool('Wardmoor', 'ENABLE_PLAYER_KESTRAND')").toBool(), false);
        // The singleton's first pass ends before the test process does.
        QSignalSpy data(PlayerKestrand::Instance(), &PlayerKestrand::dataChanged);
        QVERIFY(data.wait(20000));
    }
};

// A row of the tool's module in config.db wins over the default once the
// configuration has been reloaded; the other defaults stay.
ZV_CHILD_FUNCTION(storedRetention)
{
    // In the tool the model has made the "db" folder by the time the configuration opens.
    const QString file = QString::fromStdString(PathBuilder::getDatabase("config"));
    QDir().mkpath(QFileInfo(file).absolutePath());
    // Making the instance also creates the file with its settings table, which the insert below
    // needs.
    PlayerKestrandConfig *config = PlayerKestrandConfig::Instance();
    if (config->getInt("PLAYER_KESTRAND_LOG_MAX_DAYS") != 3)
        return 2;
    {
        // The block ends the lives of the query and the handle before the connection is removed.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "stored");
        db.setDatabaseName(file);
        if (!db.open())
            return 3;
        QSqlQuery q(db);
        // Replacing covers both cases, a default row already stored under this key and none at
        // all.
        if (!q.exec("INSERT OR REPLACE INTO settings (moduleKey, key, value, synced) "
                    "VALUES ('PlayerKestrand', 'PLAYER_KESTRAND_LOG_MAX_DAYS', '7', 0)"))
            return 4;
    }
    QSqlDatabase::removeDatabase("stored");
    // The values were loaded before the row was written, so the 7 is seen only after this.
    config->reloadConfig();
    const int days = config->getInt("PLAYER_KESTRAND_LOG_MAX_DAYS");
    const int red = config->getInt("PLAYER_KESTRAND_STABILITY_RED_THRESHOLD_SECONDS");
    const int yellow = config->getInt("PLAYER_KESTRAND_STABILITY_YELLOW_THRESHOLD_SECONDS");
    printf("days %d red %d yellow %d\n", days, red, yellow);
    // The two thresholds are checked along with the 7, because a reload must not lose the defaults
    // that have no row of their own.
    return days == 7 && red == 10 && yellow == 60 ? 0 : 1;
}

ZV_TEST_MAIN(TestModel)
#include "tst_playerkestrand.moc"
