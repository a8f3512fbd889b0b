// The typed INI settings files: box.ini in the data root's ini folder (read
// through to the presets folder), common.ini and os.ini in the presets folder.

#include "config/boxsettings.h"
#include "config/commonpresets.h"
#include "config/ossettings.h"

#include "tests/support/testsupport.h"

#include "core/pathbuilder.h"

#include <QDir>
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
