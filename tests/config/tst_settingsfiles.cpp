// The typed INI settings files: box.ini in the data root's ini folder (read
// through to the presets folder), common.ini and os.ini in the presets folder.

#include "config/boxsettings.h"
#include "config/commonpresets.h"
#include "config/ossettings.h"

#include "tests/support/testsupport.h"

#include "core/pathbuilder.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QMetaMethod>

using namespace zvtest;

namespace {

QString iniDir()
{
    return QString::fromStdString(PathBuilder::getIniRoot());
}

QString presetsDir()
{
    return QString::fromStdString(PathBuilder::getPresetsRoot());
}

template<typename T>
int invokableCount()
{
    const QMetaObject &mo = T::staticMetaObject;
    int n = 0;
    for (int i = mo.methodOffset(); i < mo.methodCount(); ++i)
        n += mo.method(i).methodType() == QMetaMethod::Method ? 1 : 0;
    return mo.methodCount() - mo.methodOffset() == n ? n : -1;
}

} // namespace

class TestSettingsFiles : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(QDir().mkpath(iniDir()));
        QVERIFY(QDir().mkpath(presetsDir()));
    }

    void defaultsWithoutFiles()
    {
        zv::BoxSettings box;
        QCOMPARE(box.val(zv::BoxSettings::AudioVolume), QVariant(100));
        QCOMPARE(box.val(zv::BoxSettings::Language), QVariant(QStringLiteral("en_US")));
        QCOMPARE(box.val(zv::BoxSettings::NetworkMode), QVariant(QStringLiteral("OS")));
        const QVariant salt = box.val(zv::BoxSettings::DailyPasswordSalt);
        QVERIFY(!salt.isValid());
        QCOMPARE(salt.toString(), QString());
        QVERIFY(!box.val(zv::BoxSettings::AudioDevice).isValid());

        zv::CommonPresets common;
        QCOMPARE(common.val(zv::CommonPresets::WhiteLabeled), QVariant(false));
        QVERIFY(!common.val(zv::CommonPresets::DailyPasswordSalt).isValid());
        zv::OsSettings os;
        QCOMPARE(os.val(zv::OsSettings::SystemCanChangePw), QVariant(true));
        QCOMPARE(os.val(zv::OsSettings::SystemCanChangeHostname), QVariant(true));

        QCOMPARE(QDir::cleanPath(box.fileName()), QDir::cleanPath(iniDir() + "/box.ini"));
        QCOMPARE(QDir::cleanPath(common.fileName()), QDir::cleanPath(presetsDir() + "/common.ini"));
        QCOMPARE(QDir::cleanPath(os.fileName()), QDir::cleanPath(presetsDir() + "/os.ini"));
        QVERIFY(zv::ZvSettings::mPathsInitialized);
    }

    void onlyTwoInvokables()
    {
        QCOMPARE(invokableCount<zv::BoxSettings>(), 2);
        QCOMPARE(invokableCount<zv::CommonPresets>(), 2);
        QCOMPARE(invokableCount<zv::OsSettings>(), 2);
    }

    void boxValuesAndThePresetsFile()
    {
        QVERIFY(writeFile(iniDir() + "/box.ini", "[AudioSettings]\nvolume=80\n"));
        QVERIFY(writeFile(presetsDir() + "/box.ini", "[KeyboardLayout]\nlayout=de\n[AudioSettings]\nvolume=30\n"));
        const QByteArray presets = readFile(presetsDir() + "/box.ini");
        {
            zv::BoxSettings box;
            QCOMPARE(box.val(zv::BoxSettings::AudioVolume), QVariant(QStringLiteral("80")));
            QCOMPARE(box.val(zv::BoxSettings::KeyboardLayout), QVariant(QStringLiteral("de")));
            box.setVal(zv::BoxSettings::KeyboardLayout, QStringLiteral("fr"));
            box.setVal(zv::BoxSettings::DailyPasswordSalt, QStringLiteral("pepper"));
        }
        QCOMPARE(readFile(presetsDir() + "/box.ini"), presets);
        QSettings written(iniDir() + "/box.ini", QSettings::IniFormat);
        QCOMPARE(written.value("KeyboardLayout/layout").toString(), QStringLiteral("fr"));
        QCOMPARE(written.value("Security/dailyPasswordSalt").toString(), QStringLiteral("pepper"));
        QCOMPARE(written.value("AudioSettings/volume").toString(), QStringLiteral("80"));
    }

    void presetsDoNotReadTheIniFolder()
    {
        QVERIFY(writeFile(iniDir() + "/common.ini", "whiteLabeled=true\n[Security]\ndailyPasswordSalt=user\n"));
        QVERIFY(writeFile(iniDir() + "/os.ini", "systemCanChangePw=false\n"));
        {
            zv::CommonPresets common;
            QCOMPARE(common.val(zv::CommonPresets::WhiteLabeled), QVariant(false));
            QVERIFY(!common.val(zv::CommonPresets::DailyPasswordSalt).isValid());
            zv::OsSettings os;
            QCOMPARE(os.val(zv::OsSettings::SystemCanChangePw), QVariant(true));
            common.setVal(zv::CommonPresets::DailyPasswordSalt, QStringLiteral("install-salt"));
            os.setVal(zv::OsSettings::SystemCanChangeHostname, false);
        }
        QSettings common(presetsDir() + "/common.ini", QSettings::IniFormat);
        QCOMPARE(common.value("Security/dailyPasswordSalt").toString(), QStringLiteral("install-salt"));
        QSettings os(presetsDir() + "/os.ini", QSettings::IniFormat);
        QCOMPARE(os.value("systemCanChangeHostname").toString(), QStringLiteral("false"));
        QVERIFY(!readFile(iniDir() + "/common.ini").contains("install-salt"));

        zv::OsSettings again;
        QCOMPARE(again.val(zv::OsSettings::SystemCanChangeHostname).toBool(), false);
    }

    // Every key of the three tables: its number, where it stands in its file,
    // and what it answers when the file does not have it.
    void everyKeyOfTheTables_data()
    {
        QTest::addColumn<int>("cls"); // 0 box.ini, 1 common.ini, 2 os.ini
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("iniKey");
        QTest::addColumn<QVariant>("fallback");
        const QVariant none;
        QTest::newRow("box device") << 0 << int(zv::BoxSettings::AudioDevice) << 0 << "AudioSettings/device" << none;
        QTest::newRow("box port") << 0 << int(zv::BoxSettings::AudioPort) << 1 << "AudioSettings/port" << none;
        QTest::newRow("box profile") << 0 << int(zv::BoxSettings::AudioProfile) << 2 << "AudioSettings/profile"
                                     << none;
        QTest::newRow("box sink") << 0 << int(zv::BoxSettings::AudioSink) << 3 << "AudioSettings/sink" << none;
        QTest::newRow("box volume") << 0 << int(zv::BoxSettings::AudioVolume) << 4 << "AudioSettings/volume"
                                    << QVariant(100);
        QTest::newRow("box layout") << 0 << int(zv::BoxSettings::KeyboardLayout) << 5 << "KeyboardLayout/layout"
                                    << none;
        QTest::newRow("box variant") << 0 << int(zv::BoxSettings::KeyboardVariant) << 6 << "KeyboardLayout/variant"
                                     << none;
        QTest::newRow("box language") << 0 << int(zv::BoxSettings::Language) << 7 << "Language/lang"
                                      << QVariant(QStringLiteral("en_US"));
        QTest::newRow("box network") << 0 << int(zv::BoxSettings::NetworkMode) << 8 << "NetworkSettings/networkMode"
                                     << QVariant(QStringLiteral("OS"));
        QTest::newRow("box salt") << 0 << int(zv::BoxSettings::DailyPasswordSalt) << 9
                                  << "Security/dailyPasswordSalt" << none;
        QTest::newRow("common white label") << 1 << int(zv::CommonPresets::WhiteLabeled) << 0 << "whiteLabeled"
                                            << QVariant(false);
        QTest::newRow("common salt") << 1 << int(zv::CommonPresets::DailyPasswordSalt) << 1
                                     << "Security/dailyPasswordSalt" << none;
        QTest::newRow("os password") << 2 << int(zv::OsSettings::SystemCanChangePw) << 0 << "systemCanChangePw"
                                     << QVariant(true);
        QTest::newRow("os host name") << 2 << int(zv::OsSettings::SystemCanChangeHostname) << 1
                                      << "systemCanChangeHostname" << QVariant(true);
    }

    void everyKeyOfTheTables()
    {
        QFETCH(int, cls);
        QFETCH(int, key);
        QFETCH(int, number);
        QFETCH(QString, iniKey);
        QFETCH(QVariant, fallback);
        QCOMPARE(key, number);

        const QStringList files = {iniDir() + "/box.ini", presetsDir() + "/common.ini", presetsDir() + "/os.ini"};
        for (const QString &f : files + QStringList{presetsDir() + "/box.ini"})
            QFile::remove(f);
        auto val = [cls, key] {
            if (cls == 0)
                return zv::BoxSettings().val(zv::BoxSettings::Key(key));
            if (cls == 1)
                return zv::CommonPresets().val(zv::CommonPresets::Key(key));
            return zv::OsSettings().val(zv::OsSettings::Key(key));
        };
        auto setVal = [cls, key](const QVariant &v) {
            if (cls == 0)
                zv::BoxSettings().setVal(zv::BoxSettings::Key(key), v);
            else if (cls == 1)
                zv::CommonPresets().setVal(zv::CommonPresets::Key(key), v);
            else
                zv::OsSettings().setVal(zv::OsSettings::Key(key), v);
        };

        // No file: the default with its own type, or an invalid value.
        const QVariant absent = val();
        QCOMPARE(absent.isValid(), fallback.isValid());
        if (fallback.isValid()) {
            QCOMPARE(absent.userType(), fallback.userType());
            QCOMPARE(absent, fallback);
        }

        // The entry as another tool wrote it is found under its INI key.
        const QString file = files.at(cls);
        const int slash = iniKey.indexOf(QLatin1Char('/'));
        const QString stored = QStringLiteral("stored-") + iniKey;
        const QByteArray text = slash < 0 ? (iniKey + "=" + stored + "\n").toUtf8()
                                          : ("[" + iniKey.left(slash) + "]\n" + iniKey.mid(slash + 1) + "=" + stored
                                             + "\n")
                                                .toUtf8();
        QVERIFY(writeFile(file, text));
        QCOMPARE(val(), QVariant(stored));

        // A value set goes to the same entry of the same file.
        setVal(QStringLiteral("written-") + iniKey);
        QSettings written(file, QSettings::IniFormat);
        QCOMPARE(written.value(iniKey).toString(), QStringLiteral("written-") + iniKey);
        QCOMPARE(written.allKeys(), QStringList{iniKey});
        QFile::remove(file);
    }

    void keyOutsideTheTable()
    {
        zv::BoxSettings box;
        QVERIFY(!box.val(zv::BoxSettings::Key(99)).isValid());
        QTest::ignoreMessage(QtWarningMsg, "QSettings::setValue: Empty key passed");
        box.setVal(zv::BoxSettings::Key(99), 5);
        QVERIFY(box.allKeys().isEmpty() || !box.allKeys().contains(QString()));
    }

    void malformedFileGivesDefaults()
    {
        QVERIFY(writeFile(presetsDir() + "/os.ini",
                          QByteArray("[broken\n=\n\x01\x02garbage\nsystemCanChangePw\n[General\n", 40)));
        zv::OsSettings os;
        QCOMPARE(os.val(zv::OsSettings::SystemCanChangeHostname).toBool(), true);
        os.val(zv::OsSettings::SystemCanChangePw);
    }

    void foldersAreSetOnce()
    {
        const QByteArray old = qgetenv("ZV_DATA_ROOT");
        qputenv("ZV_DATA_ROOT", (TestEnvironment::instance().makeDir("otherdata")).toUtf8());
        zv::BoxSettings box;
        qputenv("ZV_DATA_ROOT", old);
        QCOMPARE(QDir::cleanPath(box.fileName()), QDir::cleanPath(iniDir() + "/box.ini"));
    }
};

ZV_TEST_MAIN(TestSettingsFiles)
#include "tst_settingsfiles.moc"
