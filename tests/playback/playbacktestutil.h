#pragma once

// Small helpers of the playback tests: XML snippets as elements, spot
// elements with a full set of attributes, and files in the media tree.

#include "tests/support/testsupport.h"

#include <QDateTime>
#include <QDomDocument>
#include <QDomElement>
#include <QMap>
#include <QString>

namespace pbtest {

// The root element of `xml`; the document stays alive with the process.
inline QDomElement element(const QString &xml)
{
    static QList<QDomDocument> keep;
    QDomDocument doc;
    QString message;
    int line = 0, column = 0;
    if (!doc.setContent(xml, false, &message, &line, &column))
        qFatal("test XML does not parse: %s (%d:%d)", qPrintable(message), line, column);
    keep.append(doc);
    return doc.documentElement();
}

// Marks an attribute that spotXml() leaves out.
inline QString absent() { return QStringLiteral("\x01absent"); }

// An element `tag` with the attributes `defaults`, changed by `overrides`
// (absent() drops one), holding `inner` (raw XML).
inline QString elementXml(const QString &tag, QMap<QString, QString> defaults, const QMap<QString, QString> &overrides,
                          const QString &inner)
{
    for (auto it = overrides.cbegin(); it != overrides.cend(); ++it)
        defaults.insert(it.key(), it.value());
    QString xml = QStringLiteral("<") + tag;
    for (auto it = defaults.cbegin(); it != defaults.cend(); ++it) {
        if (it.value() != absent())
            xml += QStringLiteral(" %1=\"%2\"").arg(it.key(), it.value().toHtmlEscaped());
    }
    return xml + QStringLiteral(">") + inner + QStringLiteral("</") + tag + QStringLiteral(">");
}

// An "SI" element with every required attribute; `overrides` replaces
// values (or drops them with absent()); `content` is the element's text and
// `children` follows it.
inline QString spotXml(const QMap<QString, QString> &overrides = {}, const QString &content = QStringLiteral("clip.mp4"),
                       const QString &children = QString())
{
    const QMap<QString, QString> defaults{
        {QStringLiteral("spotID"), QStringLiteral("17")},
        {QStringLiteral("spotInstanceID"), QStringLiteral("170")},
        {QStringLiteral("validWeekdays"), QStringLiteral("255")},
        {QStringLiteral("validFromTime"), QStringLiteral("00:00:00")},
        {QStringLiteral("validToTime"), QStringLiteral("23:59:59")},
        {QStringLiteral("validLoops"), QStringLiteral("63")},
        {QStringLiteral("sequenceNo"), QStringLiteral("1")},
        {QStringLiteral("param"), QString()},
        {QStringLiteral("duration"), QStringLiteral("10")},
        {QStringLiteral("typNr"), QStringLiteral("1")},
        {QStringLiteral("mute"), QStringLiteral("false")},
        {QStringLiteral("spotName"), QStringLiteral("Spot 17")},
        {QStringLiteral("data1"), QString()},
        {QStringLiteral("spotTypeData1"), QString()},
        {QStringLiteral("isPreloadable"), QStringLiteral("0")},
    };
    return elementXml(QStringLiteral("SI"), defaults, overrides, content.toHtmlEscaped() + children);
}

inline QString dateText(const QDateTime &t) { return t.toString(QStringLiteral("dd.MM.yyyy")); }
inline QString timeText(const QDateTime &t) { return t.toString(QStringLiteral("HH:mm:ss")); }

// The installation's folders below the test's data root, as the path
// getters compose them (doubled separators included).
inline QString dataRoot() { return qEnvironmentVariable("ZV_DATA_ROOT"); }
inline QString mediaDir() { return dataRoot() + QStringLiteral("/media/"); }
inline QString thumbnailDir() { return mediaDir() + QStringLiteral("thumbnails/"); }
inline QString composerDir() { return mediaDir() + QStringLiteral("/media/"); }
inline QString qvkZipDir() { return composerDir() + QStringLiteral("/ZipMedia/"); }
inline QString zipSpotDir() { return mediaDir() + QStringLiteral("/ZipSpots/"); }
inline QString playlistDir() { return dataRoot() + QStringLiteral("/ps/"); }
inline QString holidaysFile() { return dataRoot() + QStringLiteral("/playtimes/holidays.json"); }

// Creates a file (and its folders) with some content.
inline bool touch(const QString &path, const QByteArray &contents = QByteArrayLiteral("x"))
{
    return zvtest::writeFile(path, contents);
}

} // namespace pbtest
