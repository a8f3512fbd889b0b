/*
 * Checks how attached PCI and USB devices are listed, looked up by id pair or by device path, and
 * given names from the id files. Parsing and naming are tested in process on small device lists,
 * and the PCI listing reads a fake folder mounted over the system's one. Whatever needs a fixed
 * set of devices runs as a child function of this same program under umockdev-run; it reports
 * through its exit status, stderr or printed lines, which the parent test then checks. The tests
 * share the mount namespace and the overlay over the id file folder prepared in initTestCase, so a
 * test that depends on an id file installs or removes it first.
 */
#include "hardware/hwdevicemapper.h"
#include "hardware/idfilereader.h"
#include "hardware/pcidevicemapper_lin.h"
#include "hardware/udevdevicemapper.h"
#include "hardware/usbdevicemapper_lin.h"
#include "tests/hardware/hwtestutil.h"
#include "tests/support/testsupport.h"

#include <QBuffer>

namespace {

// The names are left as the constructor sets them; the tests below rely on that being "Unknown"
// until a naming function matches.
HWDevicePtr makeDevice(int vendorId, int productId)
{
    HWDevicePtr d(new HWDevice);
    d->vendorId = vendorId;
    d->productId = productId;
    return d;
}

// Gives one comparable text per device, as vendor:product/vendor name/product name/bus type. Ids
// are padded to four hexadecimal digits, so 0x46d prints as 046d, while the bus type is decimal.
// Devices are joined by a blank, which names may contain too, so the result is meant for comparing
// and not for splitting.
QString describe(const QList<HWDevicePtr> &devices)
{
    QStringList parts;
    for (const HWDevicePtr &d : devices)
        parts << QStringLiteral("%1:%2/%3/%4/%5")
                     .arg(d->vendorId, 4, 16, QLatin1Char('0'))
                     .arg(d->productId, 4, 16, QLatin1Char('0'))
                     .arg(QString::fromUtf8(d->vendorName), QString::fromUtf8(d->productName))
                     .arg(d->busType);
    return parts.join(QLatin1Char(' '));
}

// A file name inside tests/hardware/data; runUnderUmockdev adds the folder.
const char *const MapperDevices = "mapper-devices.umockdev";
// The receiver 046d:c52b as a device path; it exists only for a child started with the description
// above.
const char *const ReceiverPath = "/sys/devices/pci0000:00/0000:00:14.0/usb1/1-1";

} // namespace

// ---------------------------------------------------------------- children under umockdev

ZV_CHILD_FUNCTION(usbListing)
{
    const QList<HWDevicePtr> devices = UsbDeviceMapper().getAvailableDevices();
    // One device per line, because names contain blanks; the parent splits at the line ends.
    for (const HWDevicePtr &d : devices)
        std::printf("%s\n", qPrintable(describe({d})));
    return 0;
}

// The mask is a sum of bus bits: 2 is PCI, 4 is USB, so 6 asks for both. A failed check returns 1
// at once and leaves its reason on stderr, which the parent test shows.
ZV_CHILD_FUNCTION(busMasks)
{
    const HWDeviceMapper mapper;
    // USB devices first, then PCI; the udev mapper lists nothing.
    const QString all = describe(mapper.getAvailableDevices(6));
    // Either USB device may come first; the order within the USB part is not fixed here, unlike
    // that of the two PCI devices below.
    HW_CHECK(all.startsWith(QLatin1String("1d6b:0002")) || all.startsWith(QLatin1String("046d:c52b")));
    HW_CHECK_EQ(mapper.getAvailableDevices(6).size(), 4);
    const QList<HWDevicePtr> usb = mapper.getAvailableDevices(4);
    HW_CHECK_EQ(usb.size(), 2);
    for (const HWDevicePtr &d : usb)
        HW_CHECK_EQ(d->busType, 4);
    HW_CHECK_EQ(describe(mapper.getAvailableDevices(2)),
                QStringLiteral("8086:3e92/Intel Corporation/CoffeeLake-S GT2 [UHD Graphics 630]/2 "
                               "046d:c52b/Logitech PCI twin/PCI twin of the receiver/2"));
    // For listing, an empty mask selects no bus. The lookup by path in udevLookup behaves
    // differently and still finds its device with mask 0.
    HW_CHECK(mapper.getAvailableDevices(0).isEmpty());
    // Together with the check of the first entry this pins the order: the PCI text has to be the
    // tail of the combined one.
    HW_CHECK(all.endsWith(describe(mapper.getAvailableDevices(2))));

    // The same pair of ids on both buses: USB answers first unless the mask leaves it out.
    HWDevicePtr d = mapper.getDevice(0x046d, 0xc52b, 6);
    // Must stay ahead of the member checks, since it leaves the function before a null pointer is
    // used.
    HW_CHECK(d);
    HW_CHECK_EQ(d->busType, 4);
    HW_CHECK_EQ(d->vendorName, QByteArray("Logitech, Inc."));
    HW_CHECK_EQ(d->productName, QByteArray("Unifying Receiver"));
    d = mapper.getDevice(0x046d, 0xc52b, 2);
    HW_CHECK(d);
    HW_CHECK_EQ(d->busType, 2);
    HW_CHECK_EQ(d->productName, QByteArray("PCI twin of the receiver"));
    // Three ways to find nothing: no bus selected, a PCI device asked for on USB only, and a pair
    // of ids that is on neither bus.
    HW_CHECK(!mapper.getDevice(0x046d, 0xc52b, 0));
    HW_CHECK(!mapper.getDevice(0x8086, 0x3e92, 4));
    HW_CHECK(!mapper.getDevice(0x1234, 0x5678, 6));
    return 0;
}

ZV_CHILD_FUNCTION(udevLookup)
{
    const HWDeviceMapper mapper;
    // The receiver is a USB device, yet it is found with mask 2 and mask 0 as well, so the mask
    // does not filter a path lookup by the device's real bus.
    for (int mask : {6, 4, 2, 0}) {
        const HWDevicePtr d = mapper.getDevice(QString::fromLatin1(ReceiverPath), mask);
        HW_CHECK(d);
        HW_CHECK_EQ(d->vendorId, 0x046d);
        HW_CHECK_EQ(d->productId, 0xc52b);
        HW_CHECK_EQ(d->vendorName, QByteArray("Logitech, Inc."));
        HW_CHECK_EQ(d->productName, QByteArray("Unifying Receiver"));
        // A device found by path carries bus type 6 whatever mask was passed, not the 4 it has in
        // the USB listing.
        HW_CHECK_EQ(d->busType, 6);
        // The path used for the lookup is not stored in the result.
        HW_CHECK(d->devicePath.isEmpty());
    }
    // A mask with a bit beyond PCI and USB reaches no mapper.
    HW_CHECK(!mapper.getDevice(QString::fromLatin1(ReceiverPath), 8));

    // Ids without the database names keep "Unknown".
    const HWDevicePtr nic = mapper.getDevice(QStringLiteral("/sys/devices/pci0000:00/0000:00:1c.0/0000:01:00.0/net/enp1s0"), 6);
    HW_CHECK(nic);
    HW_CHECK_EQ(nic->vendorId, 0x10ec);
    HW_CHECK_EQ(nic->productId, 0x8168);
    HW_CHECK_EQ(nic->vendorName, QByteArray("Unknown"));
    HW_CHECK_EQ(nic->productName, QByteArray("Unknown"));
    // An empty model id is no device; neither is a path udev does not know.
    HW_CHECK(!mapper.getDevice(QStringLiteral("/sys/devices/pci0000:00/0000:00:02.0"), 6));
    HW_CHECK(!mapper.getDevice(QStringLiteral("/sys/devices/nothing/here"), 6));
    // This is why the combined listing in busMasks has four entries, with none added by the udev
    // mapper.
    HW_CHECK(UdevDeviceMapper().getAvailableDevices().isEmpty());
    return 0;
}

// ---------------------------------------------------------------- tests

class TestHWDeviceMapper : public QObject
{
    Q_OBJECT

private slots:
    // If a check fails here, Qt Test runs none of the test functions. The namespace is checked
    // before hwdataDir mounts its overlay, so that the mounts stay inside this process and its
    // children.
    void initTestCase()
    {
        QVERIFY(zvtest::inPrivateMountNamespace());
        QVERIFY2(!hwtest::hwdataDir().isEmpty(), "no writable /usr/share/hwdata overlay");
    }

    void idFile_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("vendorId");
        QTest::addColumn<int>("productId");
        QTest::addColumn<QByteArray>("vendorName");
        QTest::addColumn<QByteArray>("productName");

        // Indentation gives the level: none for a vendor, one tab for a product, two tabs for a
        // sub-entry.
        const QByteArray sample = "# comment 1234  not a vendor\n"
                                  "abcd  Three Word  Vendor\n"
                                  "\t1234  Two   Words\n"
                                  "\t\t1111 2222  sub-entry that names nothing\n";
        QTest::newRow("vendor and product, blanks shrink") << sample << 0xabcd << 0x1234
                                                           << QByteArray("Three Word Vendor") << QByteArray("Two Words");
        // The vendor name is set on its own and does not depend on a product match.
        QTest::newRow("listed vendor, unlisted product") << sample << 0xabcd << 0x9999
                                                         << QByteArray("Three Word Vendor") << QByteArray("Unknown");
        // 1111 and 2222 are the numbers of the sub-entry, so this row fails if a line with two
        // tabs is taken for a vendor or a product.
        QTest::newRow("unlisted vendor") << sample << 0x1111 << 0x2222 << QByteArray("Unknown") << QByteArray("Unknown");
        QTest::newRow("empty line inside a block")
            << QByteArray("abcd  Vendor\n\n\t1234  Product\n") << 0xabcd << 0x1234 << QByteArray("Vendor")
            << QByteArray("Product");
        // The later line overwrites the earlier name. No product 0 is listed, so the product name
        // stays untouched.
        QTest::newRow("vendor listed twice") << QByteArray("abcd  First\nabcd  Second\n") << 0xabcd << 0
                                             << QByteArray("Second") << QByteArray("Unknown");
        QTest::newRow("tab inside a name stays") << QByteArray("abcd  Tab\there\n") << 0xabcd << 0
                                                 << QByteArray("Tab\there") << QByteArray("Unknown");
        QTest::newRow("windows line ends") << QByteArray("abcd  Vendor\r\n\t1234  Product\r\n") << 0xabcd << 0x1234
                                           << QByteArray("Vendor") << QByteArray("Product");
        // Before the first vendor line the current vendor is 0.
        QTest::newRow("product line before any vendor line")
            << QByteArray("\t0001  Early product\nabcd  Vendor\n") << 0 << 0x0001 << QByteArray("Unknown")
            << QByteArray("Early product");
        // Product lines under a line that is no vendor line name nothing.
        QTest::newRow("products under a non-vendor line")
            << QByteArray("zzzz  Not a vendor\n\t0001  Orphan\n") << 0 << 0x0001 << QByteArray("Unknown")
            << QByteArray("Unknown");
        // The class sections use letters that read as hexadecimal ids ("C" is 0xC).
        QTest::newRow("class section is no vendor")
            << QByteArray("abcd  Vendor\nC 0c  Serial bus controller\n\t03  USB controller\n") << 0x000c << 0x0003
            << QByteArray("Unknown") << QByteArray("Unknown");
        // The same file as in the row before, asked for the other vendor: if abcd stayed current
        // after the "C" line, product 0003 would become "USB controller".
        QTest::newRow("class section ends the vendor block")
            << QByteArray("abcd  Vendor\nC 0c  Serial bus controller\n\t03  USB controller\n") << 0xabcd << 0x0003
            << QByteArray("Vendor") << QByteArray("Unknown");
        QTest::newRow("language section is no vendor")
            << QByteArray("L 0409  English (US)\n\t01  Dialect\n") << 0x0409 << 0x0001 << QByteArray("Unknown")
            << QByteArray("Unknown");
        // The row expects no name for 1234 although a line for it follows: after the id that is
        // too wide, the next product line names nothing either.
        QTest::newRow("id above FFFF") << QByteArray("abcd  Vendor\n\t12345  Too wide\n\t1234  Fine\n") << 0xabcd
                                       << 0x1234 << QByteArray("Vendor") << QByteArray("Unknown");
    }

    // The parser knows nothing about the device type's bus; it gets the two naming functions as
    // arguments and calls them for the list. The USB pair stands in for both here.
    void idFile()
    {
        QFETCH(QByteArray, file);
        QFETCH(int, vendorId);
        QFETCH(int, productId);
        QList<HWDevicePtr> devices{makeDevice(vendorId, productId)};
        QBuffer buffer(&file);
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        // Success means that the file was read, not that something matched: rows with unlisted ids
        // expect true as well.
        QVERIFY(hwids::readIdFile(buffer, &devices, &setUsbVendorName, &setUsbProductName));
        QTEST(devices.first()->vendorName, "vendorName");
        QTEST(devices.first()->productName, "productName");
    }

    // A naming function returns true when at least one device in the list matched, and false for
    // no match or a null list. The list is chosen so that vendor 1 occurs twice and product 2
    // occurs under two vendors.
    void namingFunctions()
    {
        QList<HWDevicePtr> devices{makeDevice(1, 2), makeDevice(1, 3), makeDevice(4, 2)};
        QVERIFY(setPciVendorName(1, &devices, "One"));
        QCOMPARE(devices[0]->vendorName, QByteArray("One"));
        QCOMPARE(devices[1]->vendorName, QByteArray("One"));
        QCOMPARE(devices[2]->vendorName, QByteArray("Unknown"));
        QVERIFY(!setPciVendorName(9, &devices, "Nine"));
        // Product ids count only together with their vendor: device 0 also has product 2, but
        // under vendor 1, and must keep "Unknown".
        QVERIFY(setUsbProductName(4, 2, &devices, "Four-two"));
        QCOMPARE(devices[0]->productName, QByteArray("Unknown"));
        QCOMPARE(devices[2]->productName, QByteArray("Four-two"));
        QVERIFY(!setUsbProductName(1, 9, &devices, "x"));
        QVERIFY(!setUsbVendorName(1, nullptr, "x"));
        QVERIFY(!setPciProductName(1, 2, nullptr, "x"));
        QVERIFY(!buildPciCache(nullptr));
        QVERIFY(!buildUsbCache(nullptr));
    }

    void pciFromSysfs()
    {
        // A fake /sys/bus/pci/devices: a good entry, one reached through a
        // link, one without a device file, one with garbage, a plain file.
        const QString tree = zvtest::TestEnvironment::instance().makeDir(QStringLiteral("pci-devices"));
        const QString real = zvtest::TestEnvironment::instance().makeDir(QStringLiteral("pci-real"));
        QVERIFY(zvtest::writeFile(tree + "/0000:00:00.0/vendor", "0x8086\n"));
        QVERIFY(zvtest::writeFile(tree + "/0000:00:00.0/device", "0x1237\n"));
        QVERIFY(zvtest::writeFile(tree + "/0000:00:01.0/vendor", "0x8086\n"));
        QVERIFY(zvtest::writeFile(tree + "/0000:00:02.0/vendor", "not hex\n"));
        QVERIFY(zvtest::writeFile(tree + "/0000:00:02.0/device", "0x1234\n"));
        QVERIFY(zvtest::writeFile(tree + "/0000:00:04.0", "a file, not a device folder"));
        QVERIFY(zvtest::writeFile(real + "/gpu/vendor", "0x10de\n"));
        QVERIFY(zvtest::writeFile(real + "/gpu/device", "0x1c82\n"));
        QVERIFY(QFile::link(real + "/gpu", tree + "/0000:00:03.0"));
        // From here until the unmount the mappers see the fake tree in place of the machine's own
        // devices.
        QVERIFY(zvtest::bindMount(tree, QStringLiteral("/sys/bus/pci/devices")));

        QVERIFY(hwtest::installIdFile(QStringLiteral("pci.ids"), QStringLiteral("pci.ids")));
        // Only 00.0 and the linked 03.0 remain, in the order of their folder names; the
        // incomplete, unreadable and plain-file entries are skipped without spoiling the rest.
        const QString expected = QStringLiteral("8086:1237/Intel Corporation/440FX - 82441FX PMC [Natoma]/2 "
                                                "10de:1c82/NVIDIA Corporation/GP107 [GeForce GTX 1050 Ti]/2");
        QCOMPARE(describe(PciDeviceMapper().getAvailableDevices()), expected);
        QCOMPARE(describe(HWDeviceMapper().getAvailableDevices(2)), expected);
        QCOMPARE(HWDeviceMapper().getDevice(0x10de, 0x1c82, 2)->productName,
                 QByteArray("GP107 [GeForce GTX 1050 Ti]"));

        // Without the id file the devices are still listed, without names.
        QVERIFY(hwtest::installIdFile(QStringLiteral("pci.ids"), QString()));
        // A newly made mapper shows "Unknown" again, so names read earlier are not carried over.
        QCOMPARE(describe(PciDeviceMapper().getAvailableDevices()),
                 QStringLiteral("8086:1237/Unknown/Unknown/2 10de:1c82/Unknown/Unknown/2"));
        QVERIFY(HWDeviceMapper().getDevice(0x8086, 0x1237, 6));

        QVERIFY(zvtest::unmount(QStringLiteral("/sys/bus/pci/devices")));
        QVERIFY(PciDeviceMapper().getDeviceByPath(QStringLiteral("/sys/bus/pci/devices/0000:00:00.0")).isNull());
    }

    void pciMissingFolder()
    {
        // The empty tmpfs hides the whole folder, so "devices" below it is missing and not merely
        // empty.
        QVERIFY(zvtest::mountTmpfs(QStringLiteral("/sys/bus/pci")));
        QList<HWDevicePtr> devices;
        // A missing folder counts as success with no devices; only the null list in
        // namingFunctions makes this call return false.
        QVERIFY(buildPciCache(&devices));
        QVERIFY(devices.isEmpty());
        QVERIFY(zvtest::unmount(QStringLiteral("/sys/bus/pci")));
    }

    void usbWithIdFile()
    {
        QVERIFY(hwtest::installIdFile(QStringLiteral("usb.ids"), QStringLiteral("usb.ids")));
        // The child inherits this process's mount namespace and therefore reads the id file
        // installed just above.
        const zvtest::ChildResult r = hwtest::runUnderUmockdev(QLatin1String(MapperDevices), QStringLiteral("usbListing"));
        QVERIFY2(r.exitedWith(0), r.err.constData());
        // The hub class section of the file must not name the root hub's vendor.
        const QStringList devices = QString::fromUtf8(r.out).trimmed().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // The count is checked along with the two contains() calls, so neither an extra device nor
        // a different order goes wrong unnoticed or fails needlessly.
        QCOMPARE(devices.size(), 2);
        QVERIFY2(devices.contains(QStringLiteral("1d6b:0002/Linux Foundation/2.0 root hub/4")), r.out.constData());
        QVERIFY2(devices.contains(QStringLiteral("046d:c52b/Logitech, Inc./Unifying Receiver/4")), r.out.constData());
    }

    void usbWithoutIdFile()
    {
        // An empty fixture name removes the file, including one left by an earlier test.
        QVERIFY(hwtest::installIdFile(QStringLiteral("usb.ids"), QString()));
        const zvtest::ChildResult r = hwtest::runUnderUmockdev(QLatin1String(MapperDevices), QStringLiteral("usbListing"));
        QVERIFY2(r.exitedWith(0), r.err.constData());
        const QStringList devices = QString::fromUtf8(r.out).trimmed().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(devices.size(), 2);
        QVERIFY2(devices.contains(QStringLiteral("1d6b:0002/Unknown/Unknown/4")), r.out.constData());
        QVERIFY2(devices.contains(QStringLiteral("046d:c52b/Unknown/Unknown/4")), r.out.constData());
    }

    void busMasks()
    {
        // Both files are needed, because the child compares names from both buses.
        QVERIFY(hwtest::installIdFile(QStringLiteral("usb.ids"), QStringLiteral("usb.ids")));
        QVERIFY(hwtest::installIdFile(QStringLiteral("pci.ids"), QStringLiteral("pci.ids")));
        const zvtest::ChildResult r = hwtest::runUnderUmockdev(QLatin1String(MapperDevices), QStringLiteral("busMasks"));
        QVERIFY2(r.exitedWith(0), r.err.constData());
    }

    void udevLookup()
    {
        // No id file is installed here, so the names the child expects must hold whichever files
        // earlier tests left.
        const zvtest::ChildResult r = hwtest::runUnderUmockdev(QLatin1String(MapperDevices), QStringLiteral("udevLookup"));
        QVERIFY2(r.exitedWith(0), r.err.constData());
    }
};

// The program also serves as its own child: runUnderUmockdev starts it again with --zv-child and a
// name, which must match a ZV_CHILD_FUNCTION above.
ZV_TEST_MAIN(TestHWDeviceMapper)
#include "tst_hwdevicemapper.moc"
