// The add-on manager over real add-on trees in the temporary install root:
// the search through "current" links, the order of this tool's and the
// common add-ons, placeholders replaced by registered implementations, and
// starting, stopping and unloading Exec add-ons.
#include "runtime/addonmanager.h"

#include "runtime/addonfactory.h"
#include "tests/runtime/addonimpls.h"
#include "tests/runtime/addontree.h"
#include "tests/support/logcapture.h"
#include "tests/support/testsupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonObject>
#include <QScopedPointer>
#include <QSet>

#include <cstdio>

using namespace zvtest;
using rtest::installAddon;

namespace {

const QString kTool = QStringLiteral("zvPlayerKestrand");
const QString kCommon = QStringLiteral("common");

QJsonObject nop(const QString &name)
{
    return QJsonObject{{"Name", name}, {"AddonType", "Nop"}, {"SubType", "Marker"}, {"File", "marker"}};
}

QStringList names(const QVector<Addon *> &addons)
{
    QStringList result;
    for (const Addon *a : addons)
        result << a->getName();
    return result;
}

QStringList managerLines(const LogCapture &log)
{
    QStringList result;
    for (const QString &line : log.lines()) {
        if (line.mid(2).startsWith(QLatin1String("addon.manager: ")))
            result << line.left(1) + QLatin1Char(' ') + line.mid(17);
    }
    return result;
}

} // namespace

ZV_CHILD_FUNCTION(singleton)
{
    std::printf("loaded before: %d\n", AddonManager::isLoaded() ? 1 : 0);
    AddonManager *first = AddonManager::Instance();
    std::printf("instance: %d same: %d loaded after: %d\n", first ? 1 : 0,
                AddonManager::Instance() == first ? 1 : 0, AddonManager::isLoaded() ? 1 : 0);
    return 0;
}

class TestAddonManager : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        AddonFactory::Instance()->registerLibraryAddon(QStringLiteral("answer"), &TestLibraryImpl::staticMetaObject);
        AddonFactory::Instance()->registerQtPluginAddon(QStringLiteral("greeter"), &TestPluginImpl::staticMetaObject);
    }

    void init() { rtest::clearAddons(); }
    void cleanupTestCase() { rtest::clearAddons(); }

    void emptyRoot()
    {
        for (bool rootExists : {false, true}) {
            if (rootExists)
                QDir().mkpath(rtest::addonsRoot());
            LogCapture log;
            AddonManager manager;
            QCOMPARE(managerLines(log), QStringList{QStringLiteral("I No addons detected")});
            QVERIFY(manager.getAddonsByTool().isEmpty());
            QVERIFY(manager.getAllAddons().isEmpty());
            QCOMPARE(manager.getAddonByName(QStringLiteral("x")), static_cast<Addon *>(nullptr));
        }
    }

    void searchThroughCurrentLinks()
    {
        const QString root = rtest::addonsRoot() + QLatin1Char('/') + kTool;
        installAddon(kTool, QStringLiteral("good"), QStringLiteral("1.0"), nop(QStringLiteral("good")));
        installAddon(kTool, QStringLiteral("group/sub/deep"), QStringLiteral("3"), nop(QStringLiteral("deep")));
        // A folder named "current" is no link, but is searched below.
        installAddon(kTool, QStringLiteral("dircurrent/current/inner"), QStringLiteral("2.0"),
                     nop(QStringLiteral("inner")));
        // A link whose name differs in case only.
        installAddon(kTool, QStringLiteral("case"), QStringLiteral("1.0"), nop(QStringLiteral("case")), false);
        QFile::link(QStringLiteral("1.0"), root + QStringLiteral("/case/Current"));
        // A version folder without metadata.
        QDir().mkpath(root + QStringLiteral("/nometa/1.0"));
        QFile::link(QStringLiteral("1.0"), root + QStringLiteral("/nometa/current"));
        // Links to nothing and to a file.
        QDir().mkpath(root + QStringLiteral("/dangling"));
        QFile::link(QStringLiteral("9.9"), root + QStringLiteral("/dangling/current"));
        writeFile(root + QStringLiteral("/tofile/1.0"), "x");
        QFile::link(QStringLiteral("1.0"), root + QStringLiteral("/tofile/current"));
        // Metadata the factory rejects.
        const QString bad = rtest::installAddonRaw(kTool, QStringLiteral("bad"), QStringLiteral("1.0"), "{");
        // Hidden entries are not searched.
        installAddon(kTool, QStringLiteral(".hidden"), QStringLiteral("1.0"), nop(QStringLiteral("hidden")));

        LogCapture log;
        AddonManager manager;
        const QStringList found = names(manager.getAddonsByTool());
        QCOMPARE(QSet<QString>(found.begin(), found.end()),
                 (QSet<QString>{QStringLiteral("good"), QStringLiteral("deep"), QStringLiteral("inner")}));
        QCOMPARE(manager.getAddonByName(QStringLiteral("good"))->getVersion(), QStringLiteral("1.0"));
        QCOMPARE(manager.getAddonByName(QStringLiteral("deep"))->getVersion(), QStringLiteral("3"));
        QCOMPARE(manager.getAddonByName(QStringLiteral("good"))->getFile(),
                 QFileInfo(root + QStringLiteral("/good/1.0")).canonicalFilePath() + QStringLiteral("/marker"));

        const QStringList lines = managerLines(log);
        const QString nometa = QFileInfo(root + QStringLiteral("/nometa/1.0")).canonicalFilePath();
        QVERIFY2(lines.contains(QStringLiteral("W Addon metadata does not exist: '%1/addon.json'").arg(nometa)),
                 qPrintable(lines.join('\n')));
        QVERIFY(lines.contains(
            QStringLiteral("W Failed to load addon '%1'").arg(QFileInfo(bad).canonicalFilePath())));
        QCOMPARE(lines.filter(QStringLiteral("W ")).size(), 2);
        QVERIFY(lines.contains(QStringLiteral("I The following addons have been detected for this tool:")));
        QVERIFY(lines.contains(QStringLiteral("I Addon 'good', Version '1.0'")));
        QVERIFY(lines.contains(QStringLiteral("I Addon 'inner', Version '2.0'")));
        QVERIFY(lines.filter(QStringLiteral("Found addon")).isEmpty()); // debug, off by default
    }

    void toolAndCommonOrder()
    {
        installAddon(kTool, QStringLiteral("a1"), QStringLiteral("1"), nop(QStringLiteral("a1")));
        installAddon(kCommon, QStringLiteral("c1"), QStringLiteral("1"), nop(QStringLiteral("c1")));
        installAddon(QStringLiteral("zvOther"), QStringLiteral("o1"), QStringLiteral("1"), nop(QStringLiteral("o1")));
        // The same version folder through a second link is loaded twice.
        QDir().mkpath(rtest::addonsRoot() + QLatin1Char('/') + kTool + QStringLiteral("/alias"));
        QFile::link(rtest::addonsRoot() + QLatin1Char('/') + kTool + QStringLiteral("/a1/1"),
                    rtest::addonsRoot() + QLatin1Char('/') + kTool + QStringLiteral("/alias/current"));

        LogCapture log;
        AddonManager manager;
        QCOMPARE(names(manager.getAddonsByTool()),
                 (QStringList{QStringLiteral("a1"), QStringLiteral("a1"), QStringLiteral("c1")}));
        QCOMPARE(manager.getAllAddons().keys(), (QStringList{kCommon, QStringLiteral("zvOther"), kTool}));
        QCOMPARE(names(manager.getAllAddons().value(QStringLiteral("zvOther"))), QStringList{QStringLiteral("o1")});
        QVERIFY(!manager.getAddonByName(QStringLiteral("o1")));
        QVERIFY(!manager.getAddonByName(QStringLiteral("A1")));
        QCOMPARE(manager.getAddonByName(QStringLiteral("c1"))->getName(), QStringLiteral("c1"));
        QCOMPARE(manager.getAddonsByType(Addon::Nop).size(), 3);
        QVERIFY(manager.getAddonsByType(Addon::Exec).isEmpty());
        QVERIFY(managerLines(log).contains(QStringLiteral("I Addon 'c1', Version '1'")));
        QVERIFY(!managerLines(log).contains(QStringLiteral("I Addon 'o1', Version '1'")));
    }

    void placeholdersReplaced()
    {
        auto lib = [](const QString &name, const QString &subType, const QString &type, const QString &file) {
            return QJsonObject{{"Name", name}, {"AddonType", type}, {"SubType", subType}, {"File", file}, {"ABI", 1}};
        };
        installAddon(kTool, QStringLiteral("own"), QStringLiteral("1"), nop(QStringLiteral("own")));
        const QString commonLib = installAddon(kCommon, QStringLiteral("cl"), QStringLiteral("1"),
                                               lib("commonlib", "answer", "Lib", "testlibrary"));
        QFile::copy(QStringLiteral(ZV_TEST_ADDON_LIBRARY), commonLib + QStringLiteral("/testlibrary.so"));
        const QString plugin = installAddon(kTool, QStringLiteral("qp"), QStringLiteral("1"),
                                            lib("plugin", "greeter", "Qtlib", "testplugin"));
        QFile::copy(QStringLiteral(ZV_TEST_ADDON_PLUGIN), plugin + QStringLiteral("/testplugin.so"));
        const QString unknown = installAddon(kTool, QStringLiteral("ul"), QStringLiteral("1"),
                                             lib("unknownlib", "nobody", "Lib", "testlibrary"));
        QFile::copy(QStringLiteral(ZV_TEST_ADDON_LIBRARY), unknown + QStringLiteral("/testlibrary.so"));

        LogCapture log;
        AddonManager manager;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(names(manager.getAddonsByTool()),
                 (QStringList{QStringLiteral("own"), QStringLiteral("commonlib"), QStringLiteral("plugin")}));
        QVERIFY(manager.getAllAddons().value(kCommon).isEmpty());
        for (const QVector<Addon *> &list : manager.getAllAddons()) {
            for (const Addon *a : list) {
                const QByteArray cls = a->metaObject()->className();
                QVERIFY2(cls != "LibraryAddon" && cls != "QPluginAddon", cls.constData());
            }
        }
        auto *libImpl = qobject_cast<TestLibraryImpl *>(manager.getAddonByName(QStringLiteral("commonlib")));
        QVERIFY(libImpl);
        QVERIFY(libImpl->isLoaded());
        QCOMPARE(libImpl->answer(), 42);
        auto *pluginImpl = qobject_cast<TestPluginImpl *>(manager.getAddonByName(QStringLiteral("plugin")));
        QVERIFY(pluginImpl);
        QVERIFY(!pluginImpl->isLoaded());
        QCOMPARE(pluginImpl->greeting(), QStringLiteral("hello from the plug-in"));
        QVERIFY(managerLines(log).contains(QStringLiteral("W Failed to load implementation of addon 'unknownlib'")));
        QVERIFY(!manager.getAddonByName(QStringLiteral("unknownlib")));
    }

    void execAddonsStartStopUnload()
    {
        const QJsonObject exec{{"Name", "runner"}, {"AddonType", "Exec"}, {"SubType", "Oneshot"}, {"File", "run.sh"},
                               {"Arguments", "-x  y"}};
        const QString folder = installAddon(kTool, QStringLiteral("runner"), QStringLiteral("1"), exec);
        // Records, in its working folder, its configuration folder and arguments.
        QVERIFY(rtest::writeScript(folder + QStringLiteral("/run.sh"),
                                   "printf '%s|' \"$CONFIG_DIR\" > env\nprintf '[%s]' \"$@\" >> env\n"
                                   "echo $$ > pid\nexec sleep 60"));
        QJsonObject broken = exec;
        broken.insert(QStringLiteral("Name"), QStringLiteral("broken"));
        broken.insert(QStringLiteral("File"), QStringLiteral("missing.sh"));
        const QString brokenFolder = installAddon(kCommon, QStringLiteral("broken"), QStringLiteral("1"), broken);
        installAddon(kTool, QStringLiteral("marker"), QStringLiteral("1"), nop(QStringLiteral("marker")));

        LogCapture log;
        AddonManager manager;
        manager.startAllExecAddons();
        Addon *runner = manager.getAddonByName(QStringLiteral("runner"));
        Addon *brokenAddon = manager.getAddonByName(QStringLiteral("broken"));
        QVERIFY(runner && brokenAddon);
        QVERIFY(runner->isLoaded());
        QVERIFY(!brokenAddon->isLoaded());
        const QStringList lines = managerLines(log);
        QVERIFY2(lines.contains(QStringLiteral("I Started addon %1").arg(runner->getFile())), qPrintable(lines.join('\n')));
        QVERIFY(lines.contains(QStringLiteral("W Failed to start addon %1").arg(brokenAddon->getFile())));
        QVERIFY(brokenAddon->getFile().startsWith(QFileInfo(brokenFolder).canonicalFilePath()));

        const QString pidFile = TestEnvironment::instance().dataRoot() + QStringLiteral("/addons/zvPlayerKestrand/runner/pid");
        QTRY_VERIFY(readFile(pidFile).trimmed().toLongLong() > 0);
        const QString proc = QStringLiteral("/proc/") + QString::fromUtf8(readFile(pidFile).trimmed());
        const QString envFile = TestEnvironment::instance().dataRoot() + QStringLiteral("/addons/zvPlayerKestrand/runner/env");
        QCOMPARE(QString::fromUtf8(readFile(envFile)),
                 TestEnvironment::instance().installRoot()
                     + QStringLiteral("/addonConfigs/zvPlayerKestrand/runner/|[-x][][y]"));

        // A second start does not start again.
        manager.startAllExecAddons();
        QCOMPARE(managerLines(log).filter(QStringLiteral("Started addon")).size(), 2);

        QVERIFY(manager.stopAddons(Addon::AddonType(-1)));
        QVERIFY(manager.unloadAddons(Addon::AddonType(-1)));
        QVERIFY(runner->isLoaded());
        QCOMPARE(manager.getAddonsByTool().size(), 3);

        QVERIFY(manager.stopAddons(Addon::Exec));
        QCOMPARE(manager.getAddonsByType(Addon::Exec).size(), 2);
        QVERIFY(!runner->isLoaded());
        QVERIFY(QFileInfo::exists(proc));

        QVERIFY(manager.unloadAddons(Addon::Exec));
        QVERIFY(manager.getAddonsByType(Addon::Exec).isEmpty());
        QCOMPARE(names(manager.getAddonsByTool()), QStringList{QStringLiteral("marker")});
        // The deferred deletion ends the program.
        QVERIFY(QFileInfo::exists(proc));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!QFileInfo::exists(proc));
    }

    void processWideInstance()
    {
        const ChildResult r = runChildFunction(QStringLiteral("singleton"));
        QVERIFY2(r.exitedWith(0), r.err.constData());
        QCOMPARE(r.out, QByteArray("loaded before: 0\ninstance: 1 same: 1 loaded after: 1\n"));
        QVERIFY(r.err.contains("No addons detected"));
    }
};

ZV_TEST_MAIN(TestAddonManager)
#include "tst_addonmanager.moc"
