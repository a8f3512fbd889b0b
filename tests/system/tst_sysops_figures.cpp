// Box figures from fixture files mounted over /proc and /sys, stand-in sensors
// and smartctl, and the operating-system and architecture names.

#include "system/osinfo.h"
#include "system/system_linux.h"

#include "tests/support/testsupport.h"

#include <QSysInfo>

#include <cstdio>
#include <cstring>
#include <memory>

#include <sys/personality.h>
#include <sys/syscall.h>
#include <sys/utsname.h>
#include <unistd.h>

using namespace zvtest;

namespace {
// Mounts `contents` over a fixed file (in this process's own namespace) for one scope.
class FixtureMount
{
public:
    // Writes the contents to a temporary file of its own and binds that file over the target. If
    // either step fails, the object still exists but covers nothing, so a test has to check ok()
    // before it trusts any figure it reads.
    FixtureMount(const QString &target, const QByteArray &contents)
        : m_target(target)
    {
        // The counter gives each fixture its own file name (fixture-1, fixture-2 and so on), so a
        // later fixture does not overwrite a file that is still mounted.
        static int n = 0;
        const QString file = TestEnvironment::instance().tempDir() + QStringLiteral("/fixture-%1").arg(++n);
        // The mount is tried only after a successful write; otherwise a missing or partial file
        // could be bound over a system path.
        m_ok = writeFile(file, contents) && bindMount(file, target);
    }
    ~FixtureMount()
    {
        // An unmount without this check could take away a mount on the same path that this object
        // did not make.
        if (m_ok)
            unmount(m_target);
    }
    // Lets the test function itself check the mount, because a failed QVERIFY returns only from
    // the function in which it stands.
    bool ok() const { return m_ok; }

private:
    QString m_target;
    // True only after both the write and the mount worked; the destructor relies on it.
    bool m_ok = false;
};

// Every non-zero figure differs, so reading the wrong line shows up in memoryFigures(). MemFree
// (512000) and MemAvailable (4024140) are both present because the test expects the second one as
// free memory.
const QByteArray MEMINFO = "MemTotal:        8048280 kB\n"
                           "MemFree:          512000 kB\n"
                           "MemAvailable:    4024140 kB\n"
                           "Buffers:          100000 kB\n"
                           "SwapCached:            0 kB\n"
                           "SwapTotal:       2097148 kB\n"
                           "SwapFree:        1048574 kB\n";

// Two chips in one report: the Core lines feed the core temperatures, the temp lines the system
// temperatures. Core 2 has a minus sign and Core 3 has no decimals; temperatures() expects neither
// in its list, nor the Package line.
const QByteArray SENSORS = "coretemp-isa-0000\n"
                           "Adapter: ISA adapter\n"
                           "Package id 0:  +48.0 C  (high = +80.0 C, crit = +100.0 C)\n"
                           "Core 0:        +45.0 C  (high = +80.0 C, crit = +100.0 C)\n"
                           "Core 1:        +47.5 C  (high = +80.0 C, crit = +100.0 C)\n"
                           "Core 2:        -5.0 C  (high = +80.0 C, crit = +100.0 C)\n"
                           "Core 3:        +50 C  (high = +80.0 C, crit = +100.0 C)\n"
                           "\n"
                           "acpitz-acpi-0\n"
                           "temp1:        +27.8 C  (crit = +119.0 C)\n"
                           "temp2:        +29.0 C\n";

QString envSeenFile()
{
    return TestEnvironment::instance().tempDir() + QStringLiteral("/sensors-env");
}

// The machine name that uname reports in a child that plays another
// processor; null: the kernel's own answer.
const char *g_machineName = nullptr;

// How each child sees the architecture: Qt's name, the table's value, and
// which names of a description match it.
int printArchitecture()
{
    // A caller that plays another machine has to switch the personality or set g_machineName
    // before it gets here, so that every question below is asked of the changed machine.
    OsInfo *info = OsInfo::Instance();
    // One line of text goes back to the parent: name, enum number, then the matches, for example
    // "i386|3|x86_64=0 i686=1 ...".
    std::printf("%s|%d|", qPrintable(info->getArchitectureString()), int(info->getArchitecture()));
    // The order of the names and the blank after each one are part of the text that
    // otherArchitectures() compares, so a change here needs the same change in its expected rows.
    for (const char *name : {"x86_64", "i686", "i386", "i486", "i586", "any", "Any", "aarch64", "armv7"})
        std::printf("%s=%d ", name, info->equalsCurrentArchitecture(QLatin1String(name)) ? 1 : 0);
    return 0;
}

QString sensorsBody(const QByteArray &output)
{
    return QStringLiteral("printf '%s' '") + QString::fromUtf8(output) + QStringLiteral("'\n"
        "printf '%s' \"$LANG|$HOME\" > '") + envSeenFile() + QLatin1Char('\'');
}
} // namespace

// Qt asks uname for the processor; in this program uname may answer for
// another machine (only in a child that sets g_machineName).
extern "C" int uname(struct utsname *buf) __THROW
{
    // Goes straight to the kernel, because a call to uname() here would come back to this very
    // function.
    const int rc = int(::syscall(SYS_uname, buf));
    // After a failed call the buffer holds nothing to rely on, and without a chosen name the
    // kernel's answer stays as it is.
    if (rc == 0 && g_machineName) {
        // strncpy adds no terminator when the source fills the space, so one byte is kept back and
        // set to zero on the next line.
        std::strncpy(buf->machine, g_machineName, sizeof buf->machine - 1);
        buf->machine[sizeof buf->machine - 1] = '\0';
    }
    return rc;
}

// A 32-bit x86 process, as linux32 starts one: the kernel itself reports i686.
ZV_CHILD_FUNCTION(architectureAs32BitX86)
{
    // The personality belongs to the calling process, so the test program that started this child
    // keeps its own. Exit code 3 tells a failed set-up apart from a wrong answer.
    if (::personality(PER_LINUX32) == -1)
        return 3;
    return printArchitecture();
}

// An x86 kernel has no personality that reports ARM, so this child goes through the uname()
// replacement above instead.
ZV_CHILD_FUNCTION(architectureAsArm)
{
    // Has to be set before printArchitecture() asks for the first name.
    g_machineName = "aarch64";
    return printArchitecture();
}

// Qt Test runs the private slots in the order of their declaration, and a slot ending in _data
// supplies the rows for its namesake. Fixtures are mounted inside the slot that needs them and are
// gone when their scope ends.
class TestSysOpsFigures : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Everything below mounts over system paths, which must stay invisible to the rest of the
        // machine. When this check fails, Qt Test runs none of the test functions.
        QVERIFY(inPrivateMountNamespace());
    }

    void memoryFigures()
    {
        FixtureMount m(QStringLiteral("/proc/meminfo"), MEMINFO);
        QVERIFY(m.ok());
        QCOMPARE(SystemSpecific::getTotalRamKb(), quint64(8048280));
        // Free memory is expected to be MemAvailable, not the 512000 kB of MemFree.
        QCOMPARE(SystemSpecific::getFreeRamKb(), quint64(4024140));
        QCOMPARE(SystemSpecific::getTotalSwapKb(), quint64(2097148));
        QCOMPARE(SystemSpecific::getFreeSwapKb(), quint64(1048574));
    }

    void memoryFiguresOfAnOldKernel()
    {
        // No MemAvailable line: free memory 0; a word that is not a number: 0.
        FixtureMount m(QStringLiteral("/proc/meminfo"), "MemTotal: 1024 kB\nMemFree: 512 kB\nSwapTotal: lots kB\n");
        QVERIFY(m.ok());
        QCOMPARE(SystemSpecific::getTotalRamKb(), quint64(1024));
        // MemFree is 512 here, so a 0 shows that it is not used as a substitute for the missing
        // line.
        QCOMPARE(SystemSpecific::getFreeRamKb(), quint64(0));
        QCOMPARE(SystemSpecific::getTotalSwapKb(), quint64(0));
    }

    // The blocks build on one another: getCpuUsage() compares with the totals of the call before,
    // so neither their order nor the number of calls can change without new expected values.
    void cpuUsage()
    {
        // The stored totals start at 0: the first call measures since boot.
        {
            // The ticks add up to 100, of which 80 are idle. Measured from zero that is 20 busy
            // ticks out of 100, hence 20.0.
            FixtureMount m(QStringLiteral("/proc/stat"), "cpu  10 0 10 80\ncpu0 10 0 10 80\nintr 1 2 3\n");
            QVERIFY(m.ok());
            QCOMPARE(SystemSpecific::getCpuUsage(), 20.0);
            // Nothing moved since: 0, and the stored values stay.
            QCOMPARE(SystemSpecific::getCpuUsage(), 0.0);
        }
        {
            // The total is now 140 against a stored 100, and idle is 100 against 80. The result of
            // 50.0 depends on the first block having stored its totals.
            FixtureMount m(QStringLiteral("/proc/stat"), "cpu  30 0 10 100\n");
            QVERIFY(m.ok());
            // 40 ticks more, 20 of them idle.
            QCOMPARE(SystemSpecific::getCpuUsage(), 50.0);
        }
        {
            // Three figures, so the fourth one, idle, is missing; the expected answer is 0.
            FixtureMount m(QStringLiteral("/proc/stat"), "cpu  10 0 10\n");
            QVERIFY(m.ok());
            QCOMPARE(SystemSpecific::getCpuUsage(), 0.0);
        }
    }

    void osVersion()
    {
        {
            // The second line checks that the text ends at the first line feed, which is not part
            // of the result.
            FixtureMount m(QStringLiteral("/proc/version"), "Linux version 6.1.0-zv (gcc 12) #1 SMP\nsecond line\n");
            QVERIFY(m.ok());
            // The caller owns the returned array; unique_ptr<char[]> frees it with delete[], also
            // when a QCOMPARE leaves the function early.
            std::unique_ptr<char[]> v(SystemSpecific::getOSVersion());
            QCOMPARE(QByteArray(v.get()), QByteArray("Linux version 6.1.0-zv (gcc 12) #1 SMP"));
        }
        {
            // An empty file gives the text "N/A", still as an array that the caller has to free.
            FixtureMount m(QStringLiteral("/proc/version"), "");
            QVERIFY(m.ok());
            std::unique_ptr<char[]> v(SystemSpecific::getOSVersion());
            QCOMPARE(QByteArray(v.get()), QByteArray("N/A"));
        }
    }

    void cpuModel_data()
    {
        QTest::addColumn<QByteArray>("cpuinfo");
        QTest::addColumn<QString>("model");
        // Checks two things at once: the blank at the end of the value is trimmed, and the second
        // processor does not replace the first.
        QTest::newRow("first of several") << QByteArray("processor\t: 0\nmodel name\t: Zorvane Z1 @ 2.0GHz \n"
                                                        "processor\t: 1\nmodel name\t: Other\n")
                                          << QStringLiteral("Zorvane Z1 @ 2.0GHz");
        // The value runs only to the next colon, so "Chip: rev 2" is expected as "Chip".
        QTest::newRow("cut at a colon") << QByteArray("model name : Chip: rev 2\n") << QStringLiteral("Chip");
        QTest::newRow("line without colon passed over")
            << QByteArray("model name without colon\nmodel name: Second\n") << QStringLiteral("Second");
        // Without a model line the result is an empty string.
        QTest::newRow("none") << QByteArray("processor : 0\n") << QString();
    }

    void cpuModel()
    {
        QFETCH(QByteArray, cpuinfo);
        QFETCH(QString, model);
        FixtureMount m(QStringLiteral("/proc/cpuinfo"), cpuinfo);
        QVERIFY(m.ok());
        QCOMPARE(SystemSpecific::getCpuModel(), model);
    }

    void traffic()
    {
        // An interface that does not exist counts as no traffic rather than as an error value.
        QCOMPARE(SystemSpecific::getDownloadTraffic(QStringLiteral("zvnosuchif0")), qint64(0));
        QCOMPARE(SystemSpecific::getUploadTraffic(QStringLiteral("zvnosuchif0")), qint64(0));
        // A name that climbs out of /sys/class/net reads no other file.
        const QString elsewhere = TestEnvironment::instance().makeDir(QStringLiteral("not-an-interface"));
        // The two values differ from each other and from 0, so a file read by mistake would show
        // which one it was.
        QVERIFY(writeFile(elsewhere + QStringLiteral("/statistics/rx_bytes"), "77\n"));
        QVERIFY(writeFile(elsewhere + QStringLiteral("/statistics/tx_bytes"), "78\n"));
        // Three steps up from /sys/class/net reach the root, and the absolute path of the folder
        // follows from there.
        const QString climbing = QStringLiteral("../../..") + elsewhere;
        // Proves first that the path does lead to the file. Without this, the zeros below could
        // simply mean that nothing was found.
        QCOMPARE(readFile(QStringLiteral("/sys/class/net/") + climbing + QStringLiteral("/statistics/rx_bytes")),
                 QByteArray("77\n"));
        QCOMPARE(SystemSpecific::getDownloadTraffic(climbing), qint64(0));
        QCOMPARE(SystemSpecific::getUploadTraffic(climbing), qint64(0));
        QCOMPARE(SystemSpecific::getDownloadTraffic(QStringLiteral("..")), qint64(0));
        const QString rx = QStringLiteral("/sys/class/net/lo/statistics/rx_bytes");
        // The skip stands after the checks that need no loopback interface, so those have run in
        // any case.
        if (!QFile::exists(rx))
            QSKIP("no loopback statistics in this sandbox");
        {
            // The number is larger than 32 bits can hold (4294967295 at most), and the blank and
            // the line feed around it must not spoil it.
            FixtureMount m(rx, " 123456789012\n");
            QVERIFY(m.ok());
            QCOMPARE(SystemSpecific::getDownloadTraffic(QStringLiteral("lo")), qint64(123456789012));
        }
        {
            // Two numbers in the file are not one valid number: the result is 0, not the leading
            // 12.
            FixtureMount m(QStringLiteral("/sys/class/net/lo/statistics/tx_bytes"), "12 34\n");
            QVERIFY(m.ok());
            QCOMPARE(SystemSpecific::getUploadTraffic(QStringLiteral("lo")), qint64(0));
        }
    }

    // Goes through three states of one program: not installed, reporting a coretemp chip, and
    // reporting another chip. The overlay lets the test remove and replace /usr/bin/sensors
    // without changing the real directory.
    void temperatures()
    {
        const QString usrBin = overlayDir(QStringLiteral("/usr/bin"));
        QVERIFY(!usrBin.isEmpty());
        // The result is not checked, since the machine may have no sensors program to remove.
        QFile::remove(QStringLiteral("/usr/bin/sensors"));
        // Has to stand before the call that logs the message. It is a check as well: Qt Test fails
        // the case when an announced message does not arrive.
        QTest::ignoreMessage(QtDebugMsg,
                             "sensors is missing. Please install using apt-get install lm-sensors and run sensors-detect");
        QVERIFY(SystemSpecific::getCoreTemperatures().isEmpty());

        StubProgram::installAt(usrBin, QStringLiteral("sensors"), sensorsBody(SENSORS));
        // Of the five values in the first chip's section two remain. The parentheses around the
        // list keep its comma from splitting the macro's arguments.
        QCOMPARE(SystemSpecific::getCoreTemperatures(), (QList<float>{45.0f, 47.5f}));
        QCOMPARE(SystemSpecific::getSysTemperatures(), (QList<float>{27.8f, 29.0f}));
        QCOMPARE(StubProgram::calls(QStringLiteral("sensors")).first(), QStringList());
        // Only LANG=C reaches it.
        QCOMPARE(readFile(envSeenFile()), QByteArray("C|"));

        // Without the coretemp heading the lines still count, with the hint.
        StubProgram::installAt(usrBin, QStringLiteral("sensors"),
                               sensorsBody("it8728-isa-0a30\nCore 0:  +40.0 C\ntemp1:  +30.5 C  (low  = +127.0 C)\n"));
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^coretemp module appears not to be loaded")));
        QCOMPARE(SystemSpecific::getCoreTemperatures(), (QList<float>{40.0f}));
        // Brings the real /usr/bin back for the cases that follow.
        QVERIFY(unmount(QStringLiteral("/usr/bin")));
    }

    // In the rows, an empty health stands for "the caller's string is left alone", and a
    // temperature of -1 also makes the test expect an error message.
    void smartTemperature_data()
    {
        QTest::addColumn<QByteArray>("report");
        QTest::addColumn<int>("temperature");
        QTest::addColumn<QString>("health");
        const QByteArray head = "smartctl 7.3\n=== START OF READ SMART DATA SECTION ===\n"
                                "SMART overall-health self-assessment test result: PASSED\n";
        // The temperature is the tenth field, 36, not the normalised 064 in the fourth; the
        // Min/Max text after it must not disturb the reading.
        QTest::newRow("attribute 194")
            << head + "ID# ATTRIBUTE_NAME          FLAG     VALUE WORST THRESH TYPE      UPDATED  WHEN_FAILED RAW_VALUE\n"
                      "194 Temperature_Celsius     0x0022   064   050   000    Old_age   Always       -       36 (Min/Max 18/50)\n"
            << 36 << QStringLiteral("PASSED");
        // A line that starts with blanks is not recognised as attribute 194, so the result is 0
        // and not 41.
        QTest::newRow("leading blanks")
            << QByteArray("  194 Temperature_Celsius     0x0022   064   050   000    Old_age   Always       -       41\n")
            << 0 << QString();
        // The attribute name is the same but the number is 190, so the name alone must not be
        // enough.
        QTest::newRow("other attribute only")
            << head + "190 Temperature_Celsius 0x0022 064 050 000 Old_age Always - 33\n" << 0 << QStringLiteral("PASSED");
        // A line cut short counts as no reading (0), unlike an unreadable raw value in the next
        // row, which gives -1.
        QTest::newRow("too few fields") << QByteArray("194 Temperature_Celsius 0x0022 064\n") << 0 << QString();
        QTest::newRow("raw value not a number")
            << QByteArray("194 Temperature_Celsius 0x0022 064 050 000 Old_age Always - hot\n") << -1 << QString();
        QTest::newRow("later line wins")
            << QByteArray("194 Temperature_Celsius 0x0022 064 050 000 Old_age Always - 30\n"
                          "194 Temperature_Celsius 0x0022 064 050 000 Old_age Always - 31\n")
            << 31 << QString();
    }

    void smartTemperature()
    {
        QFETCH(QByteArray, report);
        QFETCH(int, temperature);
        QFETCH(QString, health);
        const QString usrSbin = overlayDir(QStringLiteral("/usr/sbin"));
        QVERIFY(!usrSbin.isEmpty());
        StubProgram::installAt(usrSbin, QStringLiteral("smartctl"),
                               QStringLiteral("printf '%s' '") + QString::fromUtf8(report) + QLatin1Char('\''));
        // Starts with a known text, so that a string left alone can be told from one that was set
        // to empty.
        QString seen = QStringLiteral("unchanged");
        // Announced for the -1 row alone; in other rows the announcement itself would fail the
        // case, as no such message comes.
        if (temperature == -1)
            QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("^Error parsing smartctl temperature")));
        QCOMPARE(SystemSpecific::getSmartTemperature(seen), temperature);
        QCOMPARE(seen, health.isEmpty() ? QStringLiteral("unchanged") : health);
        // Looks at the newest logged call, so entries from earlier rows would not matter.
        QCOMPARE(StubProgram::calls(QStringLiteral("smartctl")).last(),
                 (QStringList{QStringLiteral("-a"), QStringLiteral("/dev/sda")}));
        // The overlay is made anew for every row and has to go again, or they would pile up on
        // /usr/sbin.
        QVERIFY(unmount(QStringLiteral("/usr/sbin")));
    }

    void smartctlMissing()
    {
        const QString usrSbin = overlayDir(QStringLiteral("/usr/sbin"));
        QVERIFY(!usrSbin.isEmpty());
        QFile::remove(QStringLiteral("/usr/sbin/smartctl"));
        QString health = QStringLiteral("x");
        QTest::ignoreMessage(QtDebugMsg, "smartctl is missing. Please install using apt-get install smartmontools");
        // A missing program gives 0 like a report without a reading, not the -1 of a failed parse,
        // and leaves the health text alone.
        QCOMPARE(SystemSpecific::getSmartTemperature(health), 0);
        QCOMPARE(health, QStringLiteral("x"));
        QVERIFY(unmount(QStringLiteral("/usr/sbin")));
    }

    // The comparison is exact and minds upper and lower case: three spellings of the system's name
    // and the two wildcards "any" and "Any" match, while "ANY" and "gnu/linux" do not.
    void platformNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("matches");
        QTest::newRow("GNU/Linux") << QStringLiteral("GNU/Linux") << true;
        QTest::newRow("GNULinux") << QStringLiteral("GNULinux") << true;
        QTest::newRow("GNU+Linux") << QStringLiteral("GNU+Linux") << true;
        QTest::newRow("any") << QStringLiteral("any") << true;
        QTest::newRow("Any") << QStringLiteral("Any") << true;
        QTest::newRow("Windows") << QStringLiteral("Windows") << false;
        QTest::newRow("lower case") << QStringLiteral("gnu/linux") << false;
        QTest::newRow("ANY") << QStringLiteral("ANY") << false;
        QTest::newRow("empty") << QString() << false;
    }

    void platformNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, matches);
        QCOMPARE(OsInfo::Instance()->equalsCurrentPlatform(name), matches);
    }

    void platformAndArchitecture()
    {
        OsInfo *info = OsInfo::Instance();
        // Both calls must return the same object.
        QCOMPARE(info, OsInfo::Instance());
        QCOMPARE(info->getPlatform(), OsInfo::OS_GNULinux);
        QCOMPARE(info->getPlatformString(), QStringLiteral("GNU+Linux"));
        // The value must also be readable by name through Qt's property system, as a plain number.
        QCOMPARE(info->property("operatingsystem").toInt(), int(OsInfo::OS_GNULinux));
        QCOMPARE(info->getArchitectureString(), QSysInfo::currentCpuArchitecture());
        // What stands above holds on any processor; the enum values and name matches below are
        // written for x86-64.
        if (QSysInfo::currentCpuArchitecture() != QLatin1String("x86_64"))
            QSKIP("the architecture table is checked on x86-64 machines");
        QCOMPARE(info->getArchitecture(), OsInfo::Arch_x86_64);
        QCOMPARE(info->property("architecture").toInt(), int(OsInfo::Arch_x86_64));
        QVERIFY(info->equalsCurrentArchitecture(QStringLiteral("x86_64")));
        QVERIFY(info->equalsCurrentArchitecture(QStringLiteral("any")));
        QVERIFY(info->equalsCurrentArchitecture(QStringLiteral("Any")));
        // A 64-bit machine does not accept the 32-bit name, although such a processor can run
        // those programs.
        QVERIFY(!info->equalsCurrentArchitecture(QStringLiteral("i686")));
        QVERIFY(!info->equalsCurrentArchitecture(QStringLiteral("aarch64")));
        QVERIFY(!info->equalsCurrentArchitecture(QStringLiteral("X86_64")));
    }

    // The expected text is the whole output of printArchitecture(), including the blank at its
    // end. The number after the first bar is the enum value.
    void otherArchitectures_data()
    {
        QTest::addColumn<QString>("child");
        QTest::addColumn<QByteArray>("expected");
        QTest::addColumn<QByteArray>("warning");
        // Qt names every 32-bit x86 "i386"; the table maps it and its kin to i686.
        QTest::newRow("32-bit x86") << QStringLiteral("architectureAs32BitX86")
                                    << QByteArray("i386|3|x86_64=0 i686=1 i386=1 i486=1 i586=1 any=1 Any=1 aarch64=0 armv7=0 ")
                                    << QByteArray();
        // No name maps to ARM: unknown, with the warning, and nothing matches, not even "any".
        QTest::newRow("ARM") << QStringLiteral("architectureAsArm")
                             << QByteArray("aarch64|0|x86_64=0 i686=0 i386=0 i486=0 i586=0 any=0 Any=0 aarch64=0 armv7=0 ")
                             << QByteArray("No mapping found for architecture 'aarch64'");
    }

    void otherArchitectures()
    {
        QFETCH(QString, child);
        QFETCH(QByteArray, expected);
        QFETCH(QByteArray, warning);
        if (QSysInfo::currentCpuArchitecture() != QLatin1String("x86_64"))
            QSKIP("other processors are played on x86-64 machines");
        // Runs in a process of its own, because the changed personality or machine name would
        // otherwise stay in force for the rest of this program.
        const ChildResult r = runChildFunction(child);
        QVERIFY2(r.exitedWith(0), r.err.constData());
        QCOMPARE(r.out, expected);
        // The absence of the warning is checked too, so a mapped name that still logs it fails.
        if (warning.isEmpty())
            QVERIFY2(!r.err.contains("No mapping found"), r.err.constData());
        else
            QVERIFY2(r.err.contains(warning), r.err.constData());
    }
};

// The class declares Q_OBJECT inside a .cpp file, so the moc output has to be included here, after
// the class, for its slots to be found.
ZV_TEST_MAIN(TestSysOpsFigures)
#include "tst_sysops_figures.moc"
