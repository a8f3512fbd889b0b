// The add-on metadata factory: "addon.json" to add-on objects, its rules on
// required fields, type texts and values, and the replacement of library and
// Qt plug-in placeholders by registered implementations.
#include "runtime/addonfactory.h"

#include "runtime/execaddon.h"
#include "runtime/libraryaddon.h"
#include "runtime/nopaddon.h"
#include "runtime/qpluginaddon.h"
#include "tests/runtime/addonimpls.h"
#include "tests/support/logcapture.h"
#include "tests/support/testsupport.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QScopedPointer>

using namespace zvtest;

namespace {

// Keeps the warnings of the category "addon.factory" in their order and cuts the prefix, which is
// 17 characters long: "W " is 2, "addon.factory" is 13 and ": " is 2. Other levels and categories
// are dropped, so an empty result does not mean that nothing was logged.
QStringList factoryWarnings(const LogCapture &log)
{
    QStringList result;
    for (const QString &line : log.lines()) {
        if (line.startsWith(QLatin1String("W addon.factory: ")))
            result << line.mid(17);
    }
    return result;
}

// Must stay equal to the factory's wording, because the tests compare whole lines.
QString missing(const char *key)
{
    return QStringLiteral("Metadata field '%1' is missing! Skipping addon.").arg(QLatin1String(key));
}

// Takes the reason from Qt's own parser, so the expected text follows the Qt in use instead of a
// fixed copy of its wording.
QString parseReason(const QByteArray &text)
{
    QJsonParseError error;
    QJsonDocument::fromJson(text, &error);
    return QStringLiteral("Failed to parse addon metadata, reason: ") + error.errorString();
}

} // namespace

// Implementation classes of other code bases often live in a namespace of their own.
namespace vendorext {
// The meta object's class name includes the namespace, "vendorext::NamespacedLibraryImpl", which
// is what sets this class apart from TestLibraryImpl. Loading and the answer pointer are
// inherited.
class NamespacedLibraryImpl : public TestLibraryImpl
{
    Q_OBJECT
public:
    // An invokable constructor is not passed on through the meta object, so the class has to
    // declare its own with the six parameters that the other implementations use.
    Q_INVOKABLE NamespacedLibraryImpl(QObject *parent, const QString &name, const QString &file,
                                      const QString &subType, const QString &version, int abi)
        : TestLibraryImpl(parent, name, file, subType, version, abi)
    {
    }
};
} // namespace vendorext

// The factory is a single shared instance, so what initTestCase registers stays in place for all
// later tests. Each test writes its own metadata file and gets back an object that it has to
// delete.
class TestAddonFactory : public QObject
{
    Q_OBJECT
private:
    // Set by the latest writeMetadata() call, also when it runs through create(). Expected paths
    // must therefore be built after that call; a second create() in the same test moves the folder
    // on.
    QString m_folder;

    // Writes the metadata into a fresh version folder "<...>/1.0" holding a
    // real library "lib/testlibrary.so" and plug-in "lib/testplugin.so".
    QString writeMetadata(const QByteArray &bytes)
    {
        m_folder = TestEnvironment::instance().makeDir(QStringLiteral("meta")) + QStringLiteral("/1.0");
        QDir().mkpath(m_folder + QStringLiteral("/lib"));
        // Metadata names the library without its suffix: "lib/testlibrary" stands for this file. A
        // copy is used, not a link, because a link to a library outside the folder would be
        // refused.
        QFile::copy(QStringLiteral(ZV_TEST_ADDON_LIBRARY), m_folder + QStringLiteral("/lib/testlibrary.so"));
        QFile::copy(QStringLiteral(ZV_TEST_ADDON_PLUGIN), m_folder + QStringLiteral("/lib/testplugin.so"));
        const QString path = m_folder + QStringLiteral("/addon.json");
        writeFile(path, bytes);
        return path;
    }

    // The caller owns the result, which is null when the metadata is refused. The version is
    // handed over separately: the folder is named "1.0" whatever is passed here, and values()
    // relies on that with "2.1".
    Addon *create(const QByteArray &bytes, const QString &version = QStringLiteral("1.0"))
    {
        return AddonFactory::Instance()->createAddonFromMetadata(writeMetadata(bytes), version);
    }

    static QByteArray json(const QJsonObject &o) { return QJsonDocument(o).toJson(); }

private slots:
    void initTestCase()
    {
        // The sub type text is the key under which an implementation is found later. Libraries and
        // Qt plug-ins are registered through separate calls.
        QVERIFY(AddonFactory::Instance()->registerLibraryAddon(QStringLiteral("answer"),
                                                               &TestLibraryImpl::staticMetaObject));
        QVERIFY(AddonFactory::Instance()->registerLibraryAddon(QStringLiteral("failing"),
                                                               &FailingLibraryImpl::staticMetaObject));
        QVERIFY(AddonFactory::Instance()->registerQtPluginAddon(QStringLiteral("greeter"),
                                                                &TestPluginImpl::staticMetaObject));
    }

    void metadata_data()
    {
        QTest::addColumn<QByteArray>("metadata");
        // The expected type is the enum value as an int, or -1 where the factory must return null.
        QTest::addColumn<int>("type");
        QTest::addColumn<QStringList>("warnings");

        const QJsonObject exec{{"Name", "a"}, {"AddonType", "Exec"}, {"SubType", "Oneshot"}, {"File", "run"}};
        // Both helpers take the object by value, so every row starts from the unchanged base and
        // calls can be nested.
        auto with = [](QJsonObject o, const char *key, const QJsonValue &v) {
            o.insert(QLatin1String(key), v);
            return o;
        };
        auto without = [](QJsonObject o, std::initializer_list<const char *> keys) {
            for (const char *k : keys)
                o.remove(QLatin1String(k));
            return o;
        };
        const QStringList none;

        QTest::newRow("Exec") << json(exec) << int(Addon::Exec) << none;
        // The type text is matched without regard to case, unlike the keys and the sub types.
        QTest::newRow("exec, lower case") << json(with(exec, "AddonType", "exec")) << int(Addon::Exec) << none;
        QTest::newRow("EXEC, upper case") << json(with(exec, "AddonType", "EXEC")) << int(Addon::Exec) << none;
        QTest::newRow("Helper") << json(with(exec, "AddonType", "helper")) << int(Addon::Helper) << none;
        QTest::newRow("Nop") << json(with(exec, "AddonType", "Nop")) << int(Addon::Nop) << none;
        // A type that is not known gives null without a warning in the factory's category, unlike
        // a missing field, which is named in one.
        QTest::newRow("unknown type text") << json(with(exec, "AddonType", "Service")) << -1 << none;
        QTest::newRow("type not a string") << json(with(exec, "AddonType", 0)) << -1 << none;
        QTest::newRow("other keys ignored") << json(with(exec, "name", "b")) << int(Addon::Exec) << none;
        // A key counts as present even when its value is null; only an absent key is reported as
        // missing.
        QTest::newRow("Name null is present") << json(with(exec, "Name", QJsonValue::Null)) << int(Addon::Exec)
                                              << none;

        QTest::newRow("no Name") << json(without(exec, {"Name"})) << -1 << QStringList{missing("Name")};
        QTest::newRow("no AddonType") << json(without(exec, {"AddonType"})) << -1
                                      << QStringList{missing("AddonType")};
        // The fields are checked in the order Name, AddonType, SubType, File, and the check stops
        // at the first gap. Even an empty object therefore gives one warning, about Name.
        QTest::newRow("empty object: Name first") << QByteArray("{}") << -1 << QStringList{missing("Name")};
        QTest::newRow("only Name: AddonType next") << json(QJsonObject{{"Name", "a"}}) << -1
                                                  << QStringList{missing("AddonType")};
        QTest::newRow("only File: Name first") << json(QJsonObject{{"File", "run"}}) << -1
                                              << QStringList{missing("Name")};
        QTest::newRow("no AddonType, SubType, File: only the first")
            << json(without(exec, {"AddonType", "SubType", "File"})) << -1 << QStringList{missing("AddonType")};
        // The text is not trimmed: "Exec " with a trailing blank is an unknown type.
        QTest::newRow("type text with a blank") << json(with(exec, "AddonType", "Exec ")) << -1 << none;
        QTest::newRow("no SubType, no File: only the first")
            << json(without(exec, {"SubType", "File"})) << -1 << QStringList{missing("SubType")};
        QTest::newRow("no File") << json(without(exec, {"File"})) << -1 << QStringList{missing("File")};
        QTest::newRow("keys are case-sensitive") << json(with(without(exec, {"File"}), "file", "run")) << -1
                                                 << QStringList{missing("File")};
        // An array is valid JSON, so there is no parse error. It has no fields, which makes it
        // look like an empty object, and Name is reported.
        QTest::newRow("root is an array") << QByteArray("[1, 2]") << -1 << QStringList{missing("Name")};
        QTest::newRow("empty file") << QByteArray() << -1 << QStringList{parseReason(QByteArray())};
        QTest::newRow("broken JSON") << QByteArray("{\"Name\": ") << -1
                                     << QStringList{parseReason("{\"Name\": ")};

        // Lib and Qtlib need ABI on top of the four common fields, and their ".so" must exist when
        // the metadata is read.
        const QJsonObject lib{{"Name", "l"}, {"AddonType", "Lib"}, {"SubType", "answer"},
                              {"File", "lib/testlibrary"}, {"ABI", 1}};
        QTest::newRow("Lib") << json(lib) << int(Addon::Lib) << none;
        QTest::newRow("Lib without ABI") << json(without(lib, {"ABI"})) << -1 << QStringList{missing("ABI")};
        QTest::newRow("Lib without its .so") << json(with(lib, "File", "lib/absent")) << -1 << none;
        // The suffix is added to whatever File says, so a name that already ends in ".so" does not
        // find the library.
        QTest::newRow("Lib named with .so") << json(with(lib, "File", "lib/testlibrary.so")) << -1 << none;
        // The sub type is still "answer", which is registered for libraries only. The placeholder
        // is created all the same, as the sub type matters only when it is replaced by an
        // implementation.
        QTest::newRow("Qtlib") << json(with(with(lib, "AddonType", "QTLIB"), "File", "lib/testplugin"))
                               << int(Addon::Qtlib) << none;
        QTest::newRow("Qtlib without ABI")
            << json(without(with(lib, "AddonType", "Qtlib"), {"ABI"})) << -1 << QStringList{missing("ABI")};
        QTest::newRow("Exec without ABI is fine") << json(without(exec, {"ABI"})) << int(Addon::Exec) << none;

        QTest::newRow("plain name") << json(with(exec, "Name", "ok.Name_1-2")) << int(Addon::Exec) << none;
        // An absolute path is not taken as such but put behind the version folder, so it cannot
        // leave it; values() shows the resulting path.
        QTest::newRow("absolute File stays inside") << json(with(exec, "File", "/usr/bin/x")) << int(Addon::Exec)
                                                    << none;
        // Not every ".." is refused: "bin/../run" comes down to "run" inside the folder. There is
        // no "bin" folder here, and it still passes.
        QTest::newRow("File with a harmless ..") << json(with(exec, "File", "bin/../run")) << int(Addon::Exec)
                                                 << none;
    }

    void metadata()
    {
        QFETCH(QByteArray, metadata);
        QFETCH(int, type);
        QFETCH(QStringList, warnings);
        // Has to exist before create() runs, or the warnings would be missed.
        LogCapture log;
        QScopedPointer<Addon> addon(create(metadata));
        QCOMPARE(addon ? int(addon->getType()) : -1, type);
        QCOMPARE(factoryWarnings(log), warnings);
        // No parent means that nobody else deletes the add-on, so the scoped pointer may own it.
        if (addon)
            QCOMPARE(addon->parent(), static_cast<QObject *>(nullptr));
    }

    void refusedNamesAndFiles_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("reason");
        // Slashes, blanks, "." and ".." are refused in names, while dots, underscores and hyphens
        // within a name are fine, as "ok.Name_1-2" in the rows above shows.
        QTest::newRow("name with a slash") << "../../evil" << "run" << "not a plain name";
        QTest::newRow("name ..") << ".." << "run" << "not a plain name";
        QTest::newRow("name .") << "." << "run" << "not a plain name";
        QTest::newRow("name with a blank") << "my addon" << "run" << "not a plain name";
        QTest::newRow("file leaving the folder") << "a" << "../../other/run" << "outside";
        // As text, "escape" stays inside the folder. It is a link to a file elsewhere, so it can
        // be refused only if links are followed before the place is judged.
        QTest::newRow("file through a link out") << "a" << "escape" << "outside";
    }

    void refusedNamesAndFiles()
    {
        QFETCH(QString, name);
        QFETCH(QString, file);
        QFETCH(QString, reason);
        // The rule holds for each of these kinds, also for Nop, and not just for add-ons of one
        // type.
        for (const char *kind : {"Exec", "Helper", "Nop"}) {
            LogCapture log;
            const QString path = writeMetadata(json(QJsonObject{
                {"Name", name}, {"AddonType", QLatin1String(kind)}, {"SubType", "Oneshot"}, {"File", file}}));
            // The link can be made only after writeMetadata() has created the folder, and must be
            // there before the factory looks at it. That is why create(), which does both steps at
            // once, is not used here.
            QFile::link(QStringLiteral("/bin/sh"), m_folder + QStringLiteral("/escape"));
            QScopedPointer<Addon> addon(AddonFactory::Instance()->createAddonFromMetadata(path, "1.0"));
            QVERIFY2(!addon, kind);
            const QStringList w = factoryWarnings(log);
            // Exactly one warning: the first reason ends the check, and a refusal is not silent.
            QCOMPARE(w.size(), 1);
            QVERIFY2(w.first().contains(reason), qPrintable(w.first()));
        }
    }

    // A library or plug-in is loaded from the ".so" beside its "File": a
    // link from there to a library elsewhere is refused like any other way out.
    void refusedLibraryLinkOut_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("target");
        QTest::newRow("Lib") << "Lib" << QStringLiteral(ZV_TEST_ADDON_LIBRARY);
        QTest::newRow("Qtlib") << "Qtlib" << QStringLiteral(ZV_TEST_ADDON_PLUGIN);
    }

    void refusedLibraryLinkOut()
    {
        QFETCH(QString, kind);
        QFETCH(QString, target);
        LogCapture log;
        // File itself, "lib/elsewhere", does not exist; only "lib/elsewhere.so" does. The check
        // has to look at the path with the suffix, the one that would be loaded.
        const QString path = writeMetadata(json(
            QJsonObject{{"Name", "l"}, {"AddonType", kind}, {"SubType", "answer"}, {"File", "lib/elsewhere"}, {"ABI", 1}}));
        QVERIFY(QFile::link(target, m_folder + QStringLiteral("/lib/elsewhere.so")));
        QScopedPointer<Addon> addon(AddonFactory::Instance()->createAddonFromMetadata(path, "1.0"));
        QVERIFY(!addon);
        const QStringList w = factoryWarnings(log);
        QCOMPARE(w.size(), 1);
        QVERIFY2(w.first().contains(QLatin1String("outside")), qPrintable(w.first()));

        // The same library copied into the folder is fine.
        QFile::remove(m_folder + QStringLiteral("/lib/elsewhere.so"));
        // QFile::copy does not replace an existing file, so the link had to go first. The same
        // bytes now lie inside the folder, which leaves the location as the only difference from
        // the refused case.
        QVERIFY(QFile::copy(target, m_folder + QStringLiteral("/lib/elsewhere.so")));
        addon.reset(AddonFactory::Instance()->createAddonFromMetadata(path, "1.0"));
        QVERIFY(addon);
    }

    void unreadableFile()
    {
        LogCapture log;
        // Neither the folder nor the file exists. The answer is null with a single warning that
        // does not name the path.
        QScopedPointer<Addon> addon(AddonFactory::Instance()->createAddonFromMetadata(
            TestEnvironment::instance().tempDir() + QStringLiteral("/nothing/addon.json"), QStringLiteral("1")));
        QVERIFY(!addon);
        QCOMPARE(factoryWarnings(log), QStringList{QStringLiteral("Failed to open addon metadata")});
    }

    void values()
    {
        QScopedPointer<Addon> addon(create(json(QJsonObject{
            {"Name", "viewer"}, {"AddonType", "Exec"}, {"SubType", "Blocking"}, {"File", "bin/run"}}), "2.1"));
        QVERIFY(addon);
        QCOMPARE(addon->getName(), QStringLiteral("viewer"));
        QCOMPARE(addon->getSubType(), QStringLiteral("Blocking"));
        QCOMPARE(addon->getVersion(), QStringLiteral("2.1"));
        // A relative File is resolved against the folder that holds addon.json, so getFile() is a
        // full path.
        QCOMPARE(addon->getFile(), m_folder + QStringLiteral("/bin/run"));
        // Creating an add-on only reads its metadata; nothing is loaded yet.
        QVERIFY(!addon->isLoaded());

        addon.reset(create(json(QJsonObject{{"Name", "x"}, {"AddonType", "Nop"}, {"SubType", "s"}, {"File", "/usr/bin/x"}})));
        // Folder and File are joined by a slash and not tidied up: "<folder>/" followed by
        // "/usr/bin/x" gives the double slash.
        QCOMPARE(addon->getFile(), m_folder + QStringLiteral("//usr/bin/x"));

        addon.reset(create(json(QJsonObject{{"Name", QJsonValue::Null}, {"AddonType", "Nop"}, {"SubType", "s"}, {"File", "f"}})));
        // A null Name passes the check for presence and then reads as an empty string.
        QCOMPARE(addon->getName(), QString());
    }

    void abi_data()
    {
        // JSON has just one number type, so 2 and 2.0 are the same. 2.5 is no whole number and
        // gives 0, as do texts, null and booleans. The field is present in all rows, so the add-on
        // is created even with a useless ABI.
        QTest::addColumn<QJsonValue>("abi");
        QTest::addColumn<int>("expected");
        QTest::newRow("2") << QJsonValue(2) << 2;
        QTest::newRow("2.0") << QJsonValue(2.0) << 2;
        QTest::newRow("2.5") << QJsonValue(2.5) << 0;
        QTest::newRow("text 2") << QJsonValue("2") << 0;
        QTest::newRow("null") << QJsonValue(QJsonValue::Null) << 0;
        QTest::newRow("true") << QJsonValue(true) << 0;
    }

    void abi()
    {
        QFETCH(QJsonValue, abi);
        QFETCH(int, expected);
        QScopedPointer<Addon> lib(create(json(QJsonObject{
            {"Name", "l"}, {"AddonType", "Lib"}, {"SubType", "answer"}, {"File", "lib/testlibrary"}, {"ABI", abi}})));
        QVERIFY(lib);
        // Both kinds read ABI by the same rules but keep it in separate classes, hence one cast
        // for each.
        QCOMPARE(qobject_cast<LibraryAddon *>(lib.data())->getABI(), expected);
        QScopedPointer<Addon> plugin(create(json(QJsonObject{
            {"Name", "p"}, {"AddonType", "Qtlib"}, {"SubType", "greeter"}, {"File", "lib/testplugin"}, {"ABI", abi}})));
        QVERIFY(plugin);
        QCOMPARE(qobject_cast<QPluginAddon *>(plugin.data())->getABI(), expected);
    }

    void placeholdersOfOtherKinds()
    {
        LogCapture log;
        QVERIFY(!AddonFactory::Instance()->createAddonImplementationFromPlaceholder(nullptr));
        // Both carry "answer", a registered sub type, so the kind of the add-on and not its sub
        // type makes the factory decline. It does so without a warning, as it does for null.
        NopAddon nop(nullptr, "n", "/f", "answer", "1");
        ExecAddon exec(nullptr, "e", "/f", "answer", "1", QString(), false, false);
        QVERIFY(!AddonFactory::Instance()->createAddonImplementationFromPlaceholder(&nop));
        QVERIFY(!AddonFactory::Instance()->createAddonImplementationFromPlaceholder(&exec));
        QVERIFY(factoryWarnings(log).isEmpty());
    }

    void libraryImplementation()
    {
        // An ABI of 3 and a version of 4.2 are used nowhere else here, so finding them on the
        // implementation shows that they came from the placeholder.
        QScopedPointer<Addon> placeholder(create(json(QJsonObject{
            {"Name", "l"}, {"AddonType", "Lib"}, {"SubType", "answer"}, {"File", "lib/testlibrary"}, {"ABI", 3}}), "4.2"));
        QVERIFY(placeholder);
        QScopedPointer<Addon> impl(AddonFactory::Instance()->createAddonImplementationFromPlaceholder(placeholder.data()));
        // The cast succeeds only for the registered class, so it tells the implementation from the
        // plain placeholder.
        auto *lib = qobject_cast<TestLibraryImpl *>(impl.data());
        QVERIFY(lib);
        // Library implementations come back already loaded. Plug-in ones do not, see
        // pluginImplementation().
        QVERIFY(lib->isLoaded());
        // Calls through the pointer resolved from the real library, whose function returns 42.
        QCOMPARE(lib->answer(), 42);
        QCOMPARE(lib->getName(), placeholder->getName());
        QCOMPARE(lib->getFile(), placeholder->getFile());
        QCOMPARE(lib->getVersion(), QStringLiteral("4.2"));
        QCOMPARE(lib->getABI(), 3);
        QCOMPARE(lib->getDir(), m_folder + QStringLiteral("/lib"));
        // The implementation is not tied to its placeholder: both are without a parent and each is
        // deleted by its own pointer.
        QCOMPARE(lib->parent(), static_cast<QObject *>(nullptr));
        // The placeholder itself never loads.
        QVERIFY(!placeholder->load());
        QVERIFY(!placeholder->isLoaded());
    }

    void failingLibraryImplementationIsDeleted()
    {
        QScopedPointer<Addon> placeholder(create(json(QJsonObject{
            {"Name", "l"}, {"AddonType", "Lib"}, {"SubType", "failing"}, {"File", "lib/testlibrary"}, {"ABI", 1}})));
        // The counter is static and shared by all tests, so the difference is compared, not the
        // total. Exactly one more destruction shows that the object whose load failed was deleted
        // once and not leaked.
        const int before = FailingLibraryImpl::destroyed;
        QVERIFY(!AddonFactory::Instance()->createAddonImplementationFromPlaceholder(placeholder.data()));
        QCOMPARE(FailingLibraryImpl::destroyed, before + 1);
    }

    void unsupportedSubType()
    {
        LogCapture log;
        // Sub types are case-sensitive: "Answer" is not the registered "answer". The capture
        // already runs while the placeholder is created, so the single warning below also shows
        // that creating it raises none.
        QScopedPointer<Addon> placeholder(create(json(QJsonObject{
            {"Name", "l"}, {"AddonType", "Lib"}, {"SubType", "Answer"}, {"File", "lib/testlibrary"}, {"ABI", 1}})));
        QVERIFY(!AddonFactory::Instance()->createAddonImplementationFromPlaceholder(placeholder.data()));
        QCOMPARE(factoryWarnings(log),
                 QStringList{QStringLiteral("Addons of sub type 'Answer' are not supported, ignoring")});
    }

    void pluginImplementation()
    {
        QScopedPointer<Addon> placeholder(create(json(QJsonObject{
            {"Name", "p"}, {"AddonType", "Qtlib"}, {"SubType", "greeter"}, {"File", "lib/testplugin"}, {"ABI", 1}})));
        QVERIFY(placeholder);
        QScopedPointer<Addon> impl(AddonFactory::Instance()->createAddonImplementationFromPlaceholder(placeholder.data()));
        // The cast checks the class while the plug-in is still unloaded.
        auto *plugin = qobject_cast<TestPluginImpl *>(impl.data());
        QVERIFY(plugin);
        // Returned unloaded; loading is up to its user.
        QVERIFY(!plugin->isLoaded());
        // Must come before greeting(), which asks the loaded object for its interface and gives an
        // empty string if there is none. The text compared next is thus proof of a working load.
        QVERIFY(plugin->load());
        QCOMPARE(plugin->greeting(), QStringLiteral("hello from the plug-in"));
    }

    void placeholderOfTheWrongClass()
    {
        // Reports whatever type it is given but derives straight from Addon. The type text and the
        // real class then disagree, which metadata alone cannot bring about.
        class FakeLib : public Addon
        {
        public:
            FakeLib(AddonType t) : Addon(nullptr, t, "f", "/f", "answer", "1") {}
            bool loadAddonImplementation() override { return true; }
        };
        LogCapture log;
        // Both live on the stack, so this also relies on the factory leaving the placeholder to
        // its caller, even when it refuses it.
        FakeLib lib(Addon::Lib), plugin(Addon::Qtlib);
        QVERIFY(!AddonFactory::Instance()->createAddonImplementationFromPlaceholder(&lib));
        QVERIFY(!AddonFactory::Instance()->createAddonImplementationFromPlaceholder(&plugin));
        // One warning for each call, in call order, worded by the type that was claimed.
        QCOMPARE(factoryWarnings(log),
                 (QStringList{QStringLiteral("Requested addon is not a library addon, but claims to be one"),
                              QStringLiteral("Requested addon is not a QPluginAddon, but claims to be one")}));
    }

    void namespacedImplementation()
    {
        // Registered here and not in initTestCase, under a sub type of its own, so "answer" keeps
        // its implementation.
        QVERIFY(AddonFactory::Instance()->registerLibraryAddon(QStringLiteral("namespaced"),
                                                               &vendorext::NamespacedLibraryImpl::staticMetaObject));
        QScopedPointer<Addon> placeholder(create(json(QJsonObject{
            {"Name", "l"}, {"AddonType", "Lib"}, {"SubType", "namespaced"}, {"File", "lib/testlibrary"}, {"ABI", 1}})));
        QVERIFY(placeholder);
        QScopedPointer<Addon> impl(AddonFactory::Instance()->createAddonImplementationFromPlaceholder(placeholder.data()));
        // A cast to the namespaced class itself: a plain TestLibraryImpl would fail here although
        // it gives the same answer.
        auto *lib = qobject_cast<vendorext::NamespacedLibraryImpl *>(impl.data());
        QVERIFY(lib);
        QVERIFY(lib->isLoaded());
        QCOMPARE(lib->answer(), 42);
    }

    void registrationNeedsTheConstructor()
    {
        // This class has only a constructor without parameters, and that one is not invokable, so
        // the factory could not create it through the meta object. The refusal comes at
        // registration and not at first use.
        QVERIFY(!AddonFactory::Instance()->registerLibraryAddon(QStringLiteral("x"),
                                                                &NotConstructibleImpl::staticMetaObject));
        // Here the constructor has the right parameters but the base class belongs to the other
        // kind. The line after this one checks the reverse.
        QVERIFY(!AddonFactory::Instance()->registerLibraryAddon(QStringLiteral("x"), &TestPluginImpl::staticMetaObject));
        QVERIFY(!AddonFactory::Instance()->registerQtPluginAddon(QStringLiteral("x"), &TestLibraryImpl::staticMetaObject));
        QVERIFY(!AddonFactory::Instance()->registerLibraryAddon(QStringLiteral("x"), nullptr));
    }

    void parseJsonFieldBool_data()
    {
        // In the two loops the fallback is the opposite of the expected value, so a pass shows
        // that the text was read and not just replaced by the fallback.
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<bool>("fallback");
        QTest::addColumn<bool>("expected");
        for (const char *t : {"y", "yes", "true", "1"})
            QTest::newRow(t) << QJsonValue(QLatin1String(t)) << false << true;
        for (const char *t : {"n", "no", "false", "0"})
            QTest::newRow(t) << QJsonValue(QLatin1String(t)) << true << false;
        // The texts are case-sensitive. "Yes" and "TRUE" are not recognised and yield their
        // fallbacks, false and true, so "TRUE" is true here only because the fallback is.
        QTest::newRow("Yes") << QJsonValue("Yes") << false << false;
        QTest::newRow("TRUE") << QJsonValue("TRUE") << true << true;
        QTest::newRow("JSON true") << QJsonValue(true) << false << true;
        QTest::newRow("JSON false") << QJsonValue(false) << true << false;
        // The number 1 is not the text "1": it is not recognised and gives the fallback, false.
        QTest::newRow("number 1") << QJsonValue(1) << false << false;
        QTest::newRow("null") << QJsonValue(QJsonValue::Null) << true << true;
        QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << true << true;
        QTest::newRow("array") << QJsonValue(QJsonArray{true}) << false << false;
    }

    void parseJsonFieldBool()
    {
        QFETCH(QJsonValue, value);
        QFETCH(bool, fallback);
        QFETCH(bool, expected);
        QJsonObject o;
        // The undefined value stands for a key that is not there, so nothing is inserted for it.
        if (!value.isUndefined())
            o.insert(QStringLiteral("k"), value);
        QCOMPARE(AddonFactory::Instance()->parseJsonFieldBool(o, QStringLiteral("k"), fallback), expected);
    }

    void parseJsonFieldInt_data()
    {
        // A 99 in this column is the fallback passed by the test below. No row uses it as a real
        // value, so the two cannot be mixed up.
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<int>("expected");
        QTest::newRow("text 12") << QJsonValue("12") << 12;
        QTest::newRow("text -3") << QJsonValue("-3") << -3;
        // Text must be a number as a whole; "12a" is not cut down to 12.
        QTest::newRow("text 12a") << QJsonValue("12a") << 99;
        QTest::newRow("number 7") << QJsonValue(7) << 7;
        QTest::newRow("number 7.0") << QJsonValue(7.0) << 7;
        // A fraction is not rounded or cut to 7 but rejected, while 7.0 counts as whole.
        QTest::newRow("number 7.5") << QJsonValue(7.5) << 99;
        // 1e12 is a whole number but lies above 2147483647, the largest int, so it gives the
        // fallback and not a wrapped value.
        QTest::newRow("huge") << QJsonValue(1e12) << 99;
        QTest::newRow("true") << QJsonValue(true) << 99;
        QTest::newRow("null") << QJsonValue(QJsonValue::Null) << 99;
        QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << 99;
        QTest::newRow("object") << QJsonValue(QJsonObject{{"a", 1}}) << 99;
    }

    void parseJsonFieldInt()
    {
        QFETCH(QJsonValue, value);
        QFETCH(int, expected);
        QJsonObject o;
        if (!value.isUndefined())
            o.insert(QStringLiteral("k"), value);
        // The same call handles numbers and numeric texts. A present value of the wrong type ends
        // in the fallback just as an absent key does, and no error is reported through the result.
        QCOMPARE(AddonFactory::Instance()->parseJsonFieldInt(o, QStringLiteral("k"), 99), expected);
    }
};

ZV_TEST_MAIN(TestAddonFactory)
#include "tst_addonfactory.moc"
