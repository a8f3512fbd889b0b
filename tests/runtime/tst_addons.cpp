// The add-on kinds: the base's load and stop rules, Exec programs (sub-types,
// folders, environment, arguments, keep-alive, force-child with the stand-in
// supervisor, failed starts, output), helper programs, the library and Qt
// plug-in file rules and the Nop kind. Programs are real shell scripts that
// record their working folder, environment and arguments.
#include "runtime/addonfactory.h"
#include "runtime/execaddon.h"
#include "runtime/helperbinaryaddon.h"
#include "runtime/libraryaddon.h"
#include "runtime/nopaddon.h"
#include "runtime/qpluginaddon.h"
#include "tests/runtime/addontree.h"
#include "tests/support/logcapture.h"
#include "tests/support/mocks.h"
#include "tests/support/testsupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QPointer>
#include <QProcess>
#include <QScopeGuard>
#include <QScopedPointer>

#include <csignal>

using namespace zvtest;

namespace {

// Counts how often the kind is asked to load.
class CountingAddon : public Addon
{
public:
    CountingAddon(const QString &file, const QString &subType)
        : Addon(nullptr, Addon::Nop, QStringLiteral("c"), file, subType, QStringLiteral("1"))
    {
    }
    bool loadAddonImplementation() override
    {
        ++calls;
        return result;
    }
    int calls = 0;
    bool result = true;
};

// The recording program: one line "cwd|CONFIG_DIR|[arg][arg]...|pid" per run
// into $ZV_RECORD, then whatever `tail` says.
QString recorder(const QString &dir, const QByteArray &tail = QByteArray())
{
    const QString path = dir + QStringLiteral("/record.sh");
    rtest::writeScript(path, "args=''\nfor a in \"$@\"; do args=\"$args[$a]\"; done\n"
                             "echo \"$(pwd)|$CONFIG_DIR|$args|$$\" >> \"$ZV_RECORD\"\n"
                             + tail);
    return path;
}

QStringList records(const QString &file)
{
    QStringList lines = QString::fromUtf8(readFile(file)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return lines;
}

bool waitFor(const std::function<bool()> &condition, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (!condition()) {
        if (t.elapsed() > timeoutMs)
            return false;
        QTest::qWait(20);
    }
    return true;
}

const QString kTool = QStringLiteral("zvPlayerKestrand");

} // namespace

class TestAddons : public QObject
{
    Q_OBJECT
private:
    QString m_dir;
    QString m_record;
    WardmoorMock m_supervisor;

    QString dataPath(const QString &name) const
    {
        return TestEnvironment::instance().dataRoot() + QStringLiteral("/addons/") + kTool + QLatin1Char('/') + name;
    }
    QString configPath(const QString &name) const
    {
        return TestEnvironment::instance().installRoot() + QStringLiteral("/addonConfigs/") + kTool
            + QLatin1Char('/') + name + QLatin1Char('/');
    }

private slots:
    void initTestCase()
    {
        ZV_REQUIRE_SYSTEM_BUS();
        QVERIFY(m_supervisor.start());
    }

    void init()
    {
        m_dir = TestEnvironment::instance().makeDir(QStringLiteral("addon"));
        m_record = m_dir + QStringLiteral("/record.txt");
        qputenv("ZV_RECORD", m_record.toUtf8());
        m_supervisor.clearCalls();
    }

    // ------------------------------------------------------------ base

    void baseLoadAndStop()
    {
        CountingAddon noFile(QString(), QStringLiteral("s"));
        QVERIFY(!noFile.load());
        CountingAddon noSubType(QStringLiteral("/f"), QString());
        QVERIFY(!noSubType.load());
        QCOMPARE(noFile.calls + noSubType.calls, 0);

        CountingAddon a(QStringLiteral("/f"), QStringLiteral("s"));
        QVERIFY(a.load());
        QVERIFY(a.load());
        QCOMPARE(a.calls, 1);
        QVERIFY(a.isLoaded());
        bool viaMeta = false;
        QVERIFY(QMetaObject::invokeMethod(&a, "isLoaded", Q_RETURN_ARG(bool, viaMeta)));
        QVERIFY(viaMeta);
        a.stop();
        QVERIFY(!a.isLoaded());
        a.result = false;
        QVERIFY(!a.load());
        QCOMPARE(a.calls, 2);
        QVERIFY(!a.isLoaded());
    }

    void plainNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("plain");
        QTest::newRow("letters digits") << "Viewer2" << true;
        QTest::newRow("dot underscore dash") << "a.b_c-d" << true;
        QTest::newRow("empty") << "" << true;
        QTest::newRow("dot") << "." << false;
        QTest::newRow("dot dot") << ".." << false;
        QTest::newRow("slash") << "a/b" << false;
        QTest::newRow("blank") << "a b" << false;
        QTest::newRow("umlaut") << QString::fromUtf8("\xc3\xa4") << false;
    }

    void plainNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, plain);
        QCOMPARE(Addon::isPlainName(name), plain);
    }

    // ------------------------------------------------------------ Exec

    void execSubTypes_data()
    {
        QTest::addColumn<QString>("subType");
        QTest::addColumn<bool>("blocking");
        QTest::addColumn<QString>("message");
        QTest::newRow("blocking") << "blocking" << true << QString();
        QTest::newRow("BLOCKING") << "BLOCKING" << true << QString();
        QTest::newRow("Blocking") << "Blocking" << true << QString();
        QTest::newRow("oneshot") << "oneshot" << false << "Spawning off oneshot ' \"sub\" '";
        QTest::newRow("Oneshot") << "Oneshot" << false << "Spawning off oneshot ' \"sub\" '";
        QTest::newRow("Daemon") << "Daemon" << false
                                << "Unknown subtype ' \"Daemon\" ', spawning off oneshot ' \"sub\" '";
    }

    void execSubTypes()
    {
        QFETCH(QString, subType);
        QFETCH(bool, blocking);
        QFETCH(QString, message);
        LogCapture log;
        ExecAddon addon(nullptr, QStringLiteral("sub"), recorder(m_dir, "sleep 0.5\necho done >> \"$ZV_RECORD\""),
                        subType, QStringLiteral("1"), QString(), false, false);
        QCOMPARE(addon.isBlocking(), blocking);
        QVERIFY(addon.load());
        QVERIFY(addon.isLoaded());
        // A blocking load has waited for the end; a oneshot one has not.
        QCOMPARE(records(m_record).contains(QStringLiteral("done")), blocking);
        QCOMPARE(log.texts("addon.impl.exec").contains(message), !message.isEmpty());
        if (!blocking)
            QVERIFY(waitFor([&] { return records(m_record).contains(QStringLiteral("done")); }, 5000));
    }

    void execFoldersEnvironmentArguments_data()
    {
        QTest::addColumn<QString>("arguments");
        QTest::addColumn<QString>("recorded");
        QTest::newRow("none") << QString() << "[]";
        QTest::newRow("two") << "-a -b" << "[-a][-b]";
        QTest::newRow("double blank") << "-a  -b" << "[-a][][-b]";
        QTest::newRow("no quoting") << "'a b' $HOME;x" << "['a][b'][$HOME;x]";
    }

    void execFoldersEnvironmentArguments()
    {
        QFETCH(QString, arguments);
        QFETCH(QString, recorded);
        qputenv("CONFIG_DIR", "/somewhere/else");
        ExecAddon addon(nullptr, QStringLiteral("folders"), recorder(m_dir), QStringLiteral("Blocking"),
                        QStringLiteral("1"), arguments, false, false);
        QVERIFY(addon.load());
        qunsetenv("CONFIG_DIR");
        const QStringList r = records(m_record);
        QCOMPARE(r.size(), 1);
        const QStringList parts = r.first().split(QLatin1Char('|'));
        QCOMPARE(parts.value(0), dataPath(QStringLiteral("folders")));
        QCOMPARE(parts.value(1), configPath(QStringLiteral("folders")));
        QVERIFY(QFileInfo(configPath(QStringLiteral("folders"))).isDir());
        QCOMPARE(parts.value(2), recorded);
    }

    // A folder that cannot be made is logged and the start goes on: without
    // its configuration folder the program still runs with CONFIG_DIR set;
    // without its working folder it cannot start, which is reported.
    void execFolderCannotBeCreated()
    {
        LogCapture log;
        const QString noConfig = configPath(QStringLiteral("noconfig"));
        QVERIFY(writeFile(noConfig.chopped(1), "a file where the folder belongs"));
        ExecAddon configless(nullptr, QStringLiteral("noconfig"), recorder(m_dir), QStringLiteral("Blocking"),
                             QStringLiteral("1"), QString(), false, false);
        QVERIFY(configless.load());
        QCOMPARE(log.count(QStringLiteral("Unable to create config dir for")), 1);
        const QStringList r = records(m_record);
        QCOMPARE(r.size(), 1);
        QCOMPARE(r.first().split(QLatin1Char('|')).value(1), noConfig);

        QVERIFY(writeFile(dataPath(QStringLiteral("nowork")), "a file where the folder belongs"));
        ExecAddon workless(nullptr, QStringLiteral("nowork"), recorder(m_dir), QStringLiteral("Blocking"),
                           QStringLiteral("1"), QString(), false, false);
        QVERIFY(!workless.load());
        QCOMPARE(log.count(QStringLiteral("Unable to create working dir for")), 1);
        QCOMPARE(log.count(QStringLiteral("Failed to start addon")), 1);
        QCOMPARE(records(m_record).size(), 1);
    }

    void execFailedStart()
    {
        LogCapture log;
        const QString notExecutable = m_dir + QStringLiteral("/plain.txt");
        writeFile(notExecutable, "echo hi\n");
        for (const QString &file : {m_dir + QStringLiteral("/missing"), notExecutable}) {
            for (const QString &subType : {QStringLiteral("Oneshot"), QStringLiteral("Blocking")}) {
                ExecAddon addon(nullptr, QStringLiteral("broken"), file, subType, QStringLiteral("1"), QString(),
                                true, true);
                QVERIFY(!addon.load());
                QVERIFY(!addon.isLoaded());
            }
        }
        QCOMPARE(log.count(QStringLiteral("Failed to start addon")), 4);
        // No process, so nothing to watch and nothing to revive.
        QTest::qWait(300);
        QVERIFY(m_supervisor.callLines().isEmpty());
        QCOMPARE(log.count(QStringLiteral("Restarting in 5 seconds")), 0);
    }

    void execNameMustBePlain()
    {
        LogCapture log;
        ExecAddon addon(nullptr, QStringLiteral("../../escape"), recorder(m_dir), QStringLiteral("Blocking"),
                        QStringLiteral("1"), QString(), false, false);
        QVERIFY(!addon.load());
        QVERIFY(!QFileInfo::exists(m_record));
        QCOMPARE(log.count(QStringLiteral("not a plain name")), 1);
    }

    void execBlockingTimeout()
    {
        ExecAddon addon(nullptr, QStringLiteral("slow"), recorder(m_dir, "exec sleep 40"), QStringLiteral("Blocking"),
                        QStringLiteral("1"), QString(), false, false);
        QElapsedTimer t;
        t.start();
        QVERIFY(!addon.load());
        QVERIFY(t.elapsed() >= 29000);
        // Still running; the destructor ends it.
    }

    void execKeepAlive()
    {
        LogCapture log;
        const QString oneshotRecord = m_dir + QStringLiteral("/oneshot.txt");
        const QString blockingRecord = m_dir + QStringLiteral("/blocking.txt");
        qputenv("ZV_RECORD", oneshotRecord.toUtf8());
        ExecAddon oneshot(nullptr, QStringLiteral("keep"), recorder(m_dir), QStringLiteral("Oneshot"),
                          QStringLiteral("1"), QString(), true, true);
        QVERIFY(oneshot.load());
        qputenv("ZV_RECORD", blockingRecord.toUtf8());
        ExecAddon blocking(nullptr, QStringLiteral("keepblocking"), recorder(m_dir), QStringLiteral("Blocking"),
                           QStringLiteral("1"), QString(), true, true);
        QVERIFY(blocking.load());
        qputenv("ZV_RECORD", oneshotRecord.toUtf8());

        QElapsedTimer t;
        t.start();
        QVERIFY(waitFor([&] { return records(oneshotRecord).size() >= 3; }, 14000));
        QVERIFY2(t.elapsed() > 9000, QByteArray::number(t.elapsed()));
        QVERIFY(oneshot.isLoaded());
        QCOMPARE(records(blockingRecord).size(), 1);
        QVERIFY(log.texts("addon.impl.exec")
                    .contains(QStringLiteral("Exec Addon 'keep' exited, Restarting in 5 seconds...")));
        QCOMPARE(log.count(QStringLiteral("Exec Addon 'keepblocking' exited")), 0);

        // One watch request per start of the force-child oneshot, with the
        // program's own pid and ours; none for the blocking one.
        QVERIFY(m_supervisor.waitForCalls(3));
        QTest::qWait(200);
        QStringList expected;
        for (const QString &line : records(oneshotRecord))
            expected << QStringLiteral("requestWatchProcess %1 %2")
                            .arg(line.section(QLatin1Char('|'), 3), QString::number(QCoreApplication::applicationPid()));
        QCOMPARE(m_supervisor.callLines(), expected);
        for (const QJsonObject &call : m_supervisor.calls()) {
            QCOMPARE(call.value(QStringLiteral("path")).toString(), QStringLiteral("/FileAccess"));
            QCOMPARE(call.value(QStringLiteral("interface")).toString(),
                     QStringLiteral("com.zorvane.tools.zvWardmoor.FileAccess"));
        }
    }

    // What "addon.json" says reaches the program: the keep-alive and
    // force-child flags (only the JSON value true counts) and the arguments
    // (a non-string reads as the empty text).
    void execFromMetadata_data()
    {
        QTest::addColumn<QJsonValue>("keepAlive");
        QTest::addColumn<QJsonValue>("forceChild");
        QTest::addColumn<QJsonValue>("arguments");
        QTest::addColumn<bool>("revived");
        QTest::addColumn<bool>("watched");
        QTest::addColumn<QString>("recorded");
        const QJsonValue absent(QJsonValue::Undefined);
        QTest::newRow("true") << QJsonValue(true) << absent << absent << true << false << "[]";
        QTest::newRow("false") << QJsonValue(false) << absent << absent << false << false << "[]";
        QTest::newRow("text true") << QJsonValue("true") << absent << absent << false << false << "[]";
        QTest::newRow("number 1") << QJsonValue(1) << absent << absent << false << false << "[]";
        QTest::newRow("absent") << absent << absent << absent << false << false << "[]";
        QTest::newRow("ForceChild true") << absent << QJsonValue(true) << absent << false << true << "[]";
        QTest::newRow("ForceChild text true") << absent << QJsonValue("true") << absent << false << false << "[]";
        QTest::newRow("ForceChild number 1") << absent << QJsonValue(1) << absent << false << false << "[]";
        QTest::newRow("ForceChild false") << absent << QJsonValue(false) << absent << false << false << "[]";
        QTest::newRow("Arguments") << absent << absent << QJsonValue("-a  -b") << false << false << "[-a][][-b]";
        QTest::newRow("Arguments a number") << absent << absent << QJsonValue(7) << false << false << "[]";
        QTest::newRow("Arguments null") << absent << absent << QJsonValue(QJsonValue::Null) << false << false
                                        << "[]";
    }

    void execFromMetadata()
    {
        QFETCH(QJsonValue, keepAlive);
        QFETCH(QJsonValue, forceChild);
        QFETCH(QJsonValue, arguments);
        QFETCH(bool, revived);
        QFETCH(bool, watched);
        QFETCH(QString, recorded);
        LogCapture log;
        recorder(m_dir);
        QJsonObject meta{{"Name", "meta"}, {"AddonType", "Exec"}, {"SubType", "Oneshot"}, {"File", "record.sh"}};
        if (!keepAlive.isUndefined())
            meta.insert(QStringLiteral("KeepAlive"), keepAlive);
        if (!forceChild.isUndefined())
            meta.insert(QStringLiteral("ForceChild"), forceChild);
        if (!arguments.isUndefined())
            meta.insert(QStringLiteral("Arguments"), arguments);
        writeFile(m_dir + QStringLiteral("/addon.json"), QJsonDocument(meta).toJson());
        QScopedPointer<Addon> addon(
            AddonFactory::Instance()->createAddonFromMetadata(m_dir + QStringLiteral("/addon.json"), "1"));
        QVERIFY(addon);
        QVERIFY(addon->load());
        QVERIFY(waitFor([&] { return !records(m_record).isEmpty(); }, 5000));
        QTest::qWait(300);
        QCOMPARE(log.count(QStringLiteral("Exec Addon 'meta' exited, Restarting in 5 seconds...")), revived ? 1 : 0);
        const QStringList parts = records(m_record).first().split(QLatin1Char('|'));
        QCOMPARE(parts.value(2), recorded);
        if (watched) {
            QVERIFY(m_supervisor.waitForCalls(1));
            QCOMPARE(m_supervisor.callLines(),
                     QStringList{QStringLiteral("requestWatchProcess %1 %2")
                                     .arg(parts.value(3), QString::number(QCoreApplication::applicationPid()))});
        } else {
            QVERIFY(m_supervisor.callLines().isEmpty());
        }
    }

    // The watch request is fire and forget: a supervisor that is not there
    // changes nothing about the start.
    void forceChildWithoutSupervisor()
    {
        m_supervisor.stop();
        auto restart = qScopeGuard([this] { QVERIFY(m_supervisor.start()); });
        ExecAddon addon(nullptr, QStringLiteral("lonely"), recorder(m_dir), QStringLiteral("Oneshot"),
                        QStringLiteral("1"), QString(), false, true);
        QVERIFY(addon.load());
        QVERIFY(addon.isLoaded());
        QVERIFY(waitFor([&] { return !records(m_record).isEmpty(); }, 5000));
    }

    void execOutputIsLogged()
    {
        LogCapture log;
        const QString program = recorder(m_dir, "printf 'abc\\0def\\n'\nprintf 'to error\\n' >&2");
        ExecAddon addon(nullptr, QStringLiteral("talker"), program, QStringLiteral("Blocking"), QStringLiteral("1"),
                        QString(), false, false);
        QVERIFY(addon.load());
        const QStringList messages = log.texts("addon.impl.exec");
        QVERIFY2(messages.contains(QStringLiteral("ExecAddon: %1: abc").arg(program)), qPrintable(messages.join('\n')));
        QVERIFY(messages.contains(QStringLiteral("ExecAddon: %1: to error\n").arg(program)));
        QCOMPARE(log.count(QStringLiteral("def")), 0);
    }

    void execDestroyKillsRunningProgram()
    {
        LogCapture log;
        // The kill message is a debug one, off by default.
        QLoggingCategory::setFilterRules(QStringLiteral("addon.impl.exec.debug=true"));
        auto restoreRules = qScopeGuard([] { QLoggingCategory::setFilterRules(QString()); });
        auto *running = new ExecAddon(nullptr, QStringLiteral("sleeper"), recorder(m_dir, "exec sleep 60"),
                                      QStringLiteral("Oneshot"), QStringLiteral("1"), QString(), true, false);
        QVERIFY(running->load());
        QVERIFY(waitFor([&] { return !records(m_record).isEmpty(); }, 5000));
        const qint64 pid = records(m_record).first().section(QLatin1Char('|'), 3).toLongLong();
        QVERIFY(pid > 0);
        QVERIFY(QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid)));
        // stop() only clears the flag.
        running->stop();
        QVERIFY(!running->isLoaded());
        QVERIFY(QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid)));
        delete running;
        QVERIFY(!QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid)));
        QCOMPARE(log.count(QStringLiteral("Kill Exec Addon: sleeper")), 1);
        // The keep-alive restart that the end triggers went with the add-on.
        QTest::qWait(5500);
        QCOMPARE(records(m_record).size(), 1);

        auto *ended = new ExecAddon(nullptr, QStringLiteral("ended"), recorder(m_dir), QStringLiteral("Blocking"),
                                    QStringLiteral("1"), QString(), false, false);
        QVERIFY(ended->load());
        delete ended;
        QCOMPARE(log.count(QStringLiteral("Kill Exec Addon: ended")), 0);
    }

    // ------------------------------------------------------------ Helper

    void helperArguments_data()
    {
        QTest::addColumn<QString>("arguments");
        QTest::addColumn<QString>("recorded");
        QTest::newRow("base and extra") << "a b" << "[a][b][--x]";
        QTest::newRow("no base arguments") << QString() << "[][--x]";
    }

    void helperArguments()
    {
        QFETCH(QString, arguments);
        QFETCH(QString, recorded);
        qputenv("CONFIG_DIR", "/kept/as/is");
        HelperBinaryAddon helper(nullptr, QStringLiteral("helper"), recorder(m_dir), QStringLiteral("Tool"),
                                 QStringLiteral("1"), arguments);
        QVERIFY(helper.load());
        QProcess *p = helper.runHelper({QStringLiteral("--x")});
        qunsetenv("CONFIG_DIR");
        QVERIFY(p);
        QCOMPARE(p->parent(), &helper);
        QVERIFY(p->waitForFinished(10000));
        const QStringList parts = records(m_record).value(0).split(QLatin1Char('|'));
        QCOMPARE(parts.value(0), TestEnvironment::instance().dataRoot());
        QCOMPARE(parts.value(1), QStringLiteral("/kept/as/is"));
        QCOMPARE(parts.value(2), recorded);
    }

    void helperUsable()
    {
        const QString script = recorder(m_dir);
        const QString plain = m_dir + QStringLiteral("/plain.txt");
        writeFile(plain, "x");
        QFile::link(script, m_dir + QStringLiteral("/link"));
        struct Case { QString file; bool usable; };
        for (const Case &c : {Case{script, true}, Case{m_dir + QStringLiteral("/link"), true}, Case{plain, false},
                              Case{m_dir + QStringLiteral("/missing"), false}, Case{m_dir, false}}) {
            HelperBinaryAddon helper(nullptr, QStringLiteral("h"), c.file, QStringLiteral("Tool"), QStringLiteral("1"),
                                     QString());
            QCOMPARE(helper.loadAddonImplementation(), c.usable);
        }
        // An unusable helper is still started on request; the failure shows in the process.
        HelperBinaryAddon missing(nullptr, QStringLiteral("h"), m_dir + QStringLiteral("/missing"),
                                  QStringLiteral("Tool"), QStringLiteral("1"), QString());
        QProcess *p = missing.runHelper({});
        QVERIFY(!p->waitForStarted(3000));
        QCOMPARE(p->error(), QProcess::FailedToStart);
    }

    void helperOutputIsLogged()
    {
        LogCapture log;
        const QString program = recorder(m_dir, "printf 'abc\\0def\\n'");
        HelperBinaryAddon helper(nullptr, QStringLiteral("h"), program, QStringLiteral("Tool"), QStringLiteral("1"),
                                 QString());
        QProcess *p = helper.runHelper({});
        QVERIFY(p->waitForFinished(10000));
        QCoreApplication::processEvents();
        QVERIFY2(log.texts("addon.impl.helper").contains(QStringLiteral("HelperBinary: %1: abc").arg(program)),
                 qPrintable(log.lines().join('\n')));
        QCOMPARE(log.count(QStringLiteral("def")), 0);
    }

    // ------------------------------------------------------------ Lib, Qtlib, Nop

    void libraryFileRules()
    {
        QDir().mkpath(m_dir + QStringLiteral("/lib"));
        const QString base = m_dir + QStringLiteral("/lib/x");
        QVERIFY(!LibraryAddon::hasLibraryFile(base));
        QVERIFY(QFile::copy(QStringLiteral(ZV_TEST_ADDON_LIBRARY), base + QStringLiteral(".so")));
        QVERIFY(LibraryAddon::hasLibraryFile(base));
        // A name that ends in ".so" already is looked for with a second ".so".
        QVERIFY(!LibraryAddon::hasLibraryFile(base + QStringLiteral(".so")));

        LibraryAddon lib(nullptr, QStringLiteral("l"), base, QStringLiteral("s"), QStringLiteral("1"), 5);
        QCOMPARE(lib.getType(), Addon::Lib);
        QCOMPARE(lib.getDir(), m_dir + QStringLiteral("/lib"));
        QCOMPARE(lib.getABI(), 5);
        QVERIFY(!lib.load());
        QVERIFY(!lib.isLoaded());
    }

    void pluginFileRules()
    {
        LogCapture log;
        QDir().mkpath(m_dir + QStringLiteral("/lib"));
        const QString base = m_dir + QStringLiteral("/lib/p");
        QVERIFY(!QPluginAddon::hasPluginFile(base));
        QVERIFY(log.texts("addon.impl.qplugin").contains(QStringLiteral("failed to load file \"%1.so\"").arg(base)));

        // A library that is no Qt plug-in cannot be loaded as one.
        QVERIFY(QFile::copy(QStringLiteral(ZV_TEST_ADDON_LIBRARY), base + QStringLiteral(".so")));
        QVERIFY(QPluginAddon::hasPluginFile(base));
        QPluginAddon notPlugin(nullptr, QStringLiteral("p"), base, QStringLiteral("s"), QStringLiteral("1"), 1);
        QVERIFY(!notPlugin.load());
        QCOMPARE(notPlugin.getObject(), static_cast<QObject *>(nullptr));
        QCOMPARE(log.count(QStringLiteral("QPluginAddon error:")), 1);

        const QString real = m_dir + QStringLiteral("/lib/real");
        QVERIFY(QFile::copy(QStringLiteral(ZV_TEST_ADDON_PLUGIN), real + QStringLiteral(".so")));
        QPluginAddon plugin(nullptr, QStringLiteral("p"), real, QStringLiteral("s"), QStringLiteral("1"), 1);
        QCOMPARE(plugin.getType(), Addon::Qtlib);
        QVERIFY(plugin.getObject());
        QVERIFY(plugin.load());
    }

    void nopAlwaysLoads()
    {
        NopAddon nop(nullptr, QStringLiteral("n"), QStringLiteral("/nowhere"), QStringLiteral("s"), QStringLiteral("1"));
        QCOMPARE(nop.getType(), Addon::Nop);
        QVERIFY(nop.load());
        NopAddon noSubType(nullptr, QStringLiteral("n"), QStringLiteral("/nowhere"), QString(), QStringLiteral("1"));
        QVERIFY(!noSubType.load());
    }
};

ZV_TEST_MAIN(TestAddons)
#include "tst_addons.moc"
