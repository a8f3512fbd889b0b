#include "app/playerkestrandlogparser.h"

#include "core/pathbuilder.h"
#include "system/system_linux.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstring>

namespace {

// A tag stands in the last 8 of the first 34 characters of a line.
constexpr int TagEnd = 34;
constexpr int TagWidth = 8;
// 34 characters never take more than this many bytes of UTF-8 (3 bytes per
// character of the basic plane, 4 for a pair of surrogates, 1 per bad byte).
constexpr int PrefixBytes = TagEnd * 3 + 2;
// Logs are read in large blocks; lines are then found with memchr.
constexpr qint64 BlockSize = 1 << 20;

bool contains(const char *piece, int length, const char *tag, int tagLength)
{
    for (int i = 0; i + tagLength <= length; ++i) {
        if (std::memcmp(piece + i, tag, size_t(tagLength)) == 0)
            return true;
    }
    return false;
}

int classifyPiece(const char *piece, int length)
{
    if (contains(piece, length, "WARNING:", 8))
        return 1;
    if (contains(piece, length, "ERROR:", 6))
        return 2;
    return 0;
}

} // namespace

PlayerKestrandLogParser::PlayerKestrandLogParser(QObject *parent)
    : QObject(parent)
{
}

int PlayerKestrandLogParser::classifyLine(const char *line, qsizetype length)
{
    const int head = int(qMin<qsizetype>(length, TagEnd));
    bool ascii = true;
    for (int i = 0; i < head; ++i) {
        if (static_cast<unsigned char>(line[i]) >= 0x80) {
            ascii = false;
            break;
        }
    }
    if (ascii) {
        // One byte per character: the piece can be cut from the bytes.
        const int start = qMax(head - TagWidth, 0);
        return classifyPiece(line + start, head - start);
    }
    // Characters, not bytes, decide where the tag stands.
    const QString text = QString::fromUtf8(line, int(qMin<qsizetype>(length, PrefixBytes)));
    const QString first = text.left(TagEnd);
    const QByteArray piece = first.right(TagWidth).toUtf8();
    return classifyPiece(piece.constData(), piece.size());
}

bool PlayerKestrandLogParser::countLogTags(const QString &fileName, int &warnings, int &errors)
{
    warnings = 0;
    errors = 0;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;

    QByteArray block(int(BlockSize), Qt::Uninitialized);
    // The start of a line that runs over the end of a block; only its first
    // bytes matter, so a long line costs no more than a short one.
    QByteArray carry;
    bool carrying = false;

    auto countLine = [&](const char *line, qsizetype length) {
        // A line ends at "\n"; a "\r" before it belongs to the line end.
        if (length > 0 && line[length - 1] == '\r')
            --length;
        switch (classifyLine(line, length)) {
        case 1: ++warnings; break;
        case 2: ++errors; break;
        default: break;
        }
    };

    for (;;) {
        const qint64 got = file.read(block.data(), BlockSize);
        if (got <= 0)
            break;
        const char *data = block.constData();
        const char *end = data + got;
        const char *pos = data;
        while (pos < end) {
            const char *nl = static_cast<const char *>(std::memchr(pos, '\n', size_t(end - pos)));
            if (!nl) {
                // The rest of the block opens (or continues) a line.
                const qsizetype room = PrefixBytes + 1 - carry.size();
                if (room > 0)
                    carry.append(pos, int(qMin<qsizetype>(room, end - pos)));
                carrying = true;
                break;
            }
            if (carrying) {
                const qsizetype room = PrefixBytes + 1 - carry.size();
                if (room > 0)
                    carry.append(pos, int(qMin<qsizetype>(room, nl - pos)));
                countLine(carry.constData(), carry.size());
                carry.clear();
                carrying = false;
            } else {
                countLine(pos, nl - pos);
            }
            pos = nl + 1;
        }
    }
    if (carrying)
        countLine(carry.constData(), carry.size());
    file.close();
    return true;
}

void PlayerKestrandLogParser::parseServiceLog(QString serviceName, QMap<QString, int> &warnings,
                                              QMap<QString, int> &errors)
{
    const QString folder = QString::fromStdString(PathBuilder::getLogDirectory(serviceName.toStdString()));
    if (!QFileInfo(folder).isDir())
        return;
    const QString file =
        QDir(folder).filePath(QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".log"));
    int warningCount = 0;
    int errorCount = 0;
    if (!countLogTags(file, warningCount, errorCount))
        return;
    warnings[serviceName] = warningCount;
    errors[serviceName] = errorCount;
}

void PlayerKestrandLogParser::refresh()
{
    const QStringList services = SystemSpecific::getZorvaneServiceList();
    QMap<QString, int> warnings;
    QMap<QString, int> errors;
    for (const QString &service : services)
        parseServiceLog(service, warnings, errors);
    emit serviceLogWarningsChanged(warnings);
    emit serviceLogErrorsChanged(errors);
    emit finished();
}
