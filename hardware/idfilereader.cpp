/*
 * Turns id files and sysfs id texts into numbers and names. nameFromIdFile opens the file, and
 * readIdFile walks it with the current vendor as its only state, because a product line carries
 * just its own id. The namers then write into the shared device records, so every holder of a
 * record sees the new name.
 */
#include "hardware/idfilereader.h"

#include <QFile>
#include <QIODevice>

#include <cctype>

namespace hwids {

namespace {

// The current vendor while no vendor block is open: product lines then name nothing.
constexpr int NoVendor = -1;

bool parseHexId(const QByteArray &piece, int *id)
{
    bool ok = false;
    // Trimming also removes the tab that leads a product line, so a tab followed by 1234 reads as
    // 0x1234. Values above 0xFFFF are refused.
    const uint value = piece.trimmed().toUInt(&ok, 16);
    if (!ok || value > 0xFFFF)
        return false;
    *id = int(value);
    return true;
}

// Vendor ids stand at the start of their line as exactly four hexadecimal
// digits. The class, language and other sections at the end of both files
// use one- to four-letter keys ("C 02", "L 0409", "HID 21") that would
// otherwise read as small vendor ids.
bool isVendorId(const QByteArray &piece)
{
    if (piece.size() != 4)
        return false;
    for (char c : piece) {
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return false;
    }
    return true;
}

} // namespace

bool parseSysfsId(QByteArray line, int *id)
{
    // Only the first line counts: "0x8086" with its line feed becomes "8086" and then 32902.
    const int end = line.indexOf('\n');
    if (end >= 0)
        line.truncate(end);
    line = line.trimmed();
    if (line.startsWith("0x") || line.startsWith("0X"))
        line.remove(0, 2);
    bool ok = false;
    const uint value = line.toUInt(&ok, 16);
    if (!ok || line.isEmpty())
        return false;
    *id = int(value);
    return true;
}

bool setVendorName(int vendorId, QList<HWDevicePtr> *devices, const QByteArray &name)
{
    if (!devices)
        return false;
    bool changed = false;
    for (const HWDevicePtr &d : qAsConst(*devices)) {
        // Null entries are skipped, and the loop runs on after a match because several equal
        // devices may be listed.
        if (d && d->vendorId == vendorId) {
            d->vendorName = name;
            changed = true;
        }
    }
    return changed;
}

bool setProductName(int vendorId, int productId, QList<HWDevicePtr> *devices, const QByteArray &name)
{
    if (!devices)
        return false;
    bool changed = false;
    for (const HWDevicePtr &d : qAsConst(*devices)) {
        if (d && d->vendorId == vendorId && d->productId == productId) {
            d->productName = name;
            changed = true;
        }
    }
    return changed;
}

bool readIdFile(QIODevice &file, QList<HWDevicePtr> *devices, VendorNamer setVendor, ProductNamer setProduct)
{
    if (!devices || !setVendor || !setProduct)
        return false;
    int currentVendor = 0;
    while (!file.atEnd()) {
        QByteArray line = file.readLine();
        while (line.endsWith('\n') || line.endsWith('\r'))
            line.chop(1);
        // Comments and lines two tabs deep are passed over without closing the current vendor
        // block.
        if (line.startsWith('#') || line.startsWith("\t\t"))
            continue;
        QList<QByteArray> pieces;
        // Ids and names are two blanks apart, so empty pieces are dropped; joining later leaves
        // single blanks within a name.
        for (const QByteArray &p : line.split(' ')) {
            if (!p.isEmpty())
                pieces << p;
        }
        if (pieces.size() < 2)
            continue;
        const bool productLine = line.startsWith('\t');
        int id = 0;
        // "C 02 ..." would parse as vendor 0xC, but its key is not four digits long, so it closes
        // the vendor block and the tabbed lines below it name nothing.
        if (!parseHexId(pieces.first(), &id) || (!productLine && !isVendorId(pieces.first()))) {
            currentVendor = NoVendor;
            continue;
        }
        pieces.removeFirst();
        const QByteArray name = pieces.join(' ');
        if (productLine) {
            if (currentVendor != NoVendor)
                setProduct(currentVendor, id, devices, name);
        } else {
            setVendor(id, devices, name);
            currentVendor = id;
        }
    }
    return true;
}

void nameFromIdFile(const QString &path, QList<HWDevicePtr> *devices, VendorNamer setVendor, ProductNamer setProduct)
{
    QFile ids(path);
    if (!ids.open(QIODevice::ReadOnly))
        return;
    readIdFile(ids, devices, setVendor, setProduct);
    ids.close();
}

} // namespace hwids
