/*
 * Reads single attributes for the elements of the playlist model, from XML or JSON. Each reader
 * returns the value, or -1 or a null string as a fallback, and reports faults through two local
 * helpers that log and set the caller's error flag when the value is required. One flag can thus
 * be passed through a series of reads and tested once at the end.
 */
#include "playback/playlistdata.h"

#include <QDomElement>
#include <QJsonObject>
#include <QJsonValue>
#include <QLoggingCategory>
#include <QVariant>

namespace {
Q_LOGGING_CATEGORY(lcPlaylistData, "playback.data.playlistdata")

// The two faults of a required value; optional values fail silently.
void missingAttribute(bool required, const QString &module, const QString &name, bool &error)
{
    if (!required)
        return;
    qCCritical(lcPlaylistData, "%s: Missing attribute: %s", module.toUtf8().constData(), name.toUtf8().constData());
    error = true;
}

// The format must hold exactly two %s, for the module and then the attribute name, since both are
// passed on.
void badValue(bool required, const char *format, const QString &module, const QString &name, bool &error)
{
    if (!required)
        return;
    qCCritical(lcPlaylistData, format, module.toUtf8().constData(), name.toUtf8().constData());
    error = true;
}
} // namespace

namespace zv {
namespace psdata {

PlaylistData::~PlaylistData() = default;

int PlaylistData::parseIntFromXmlAttr(const QDomElement &element, const QString &name, bool required,
                                      const QString &module, bool &error)
{
    if (!element.hasAttribute(name)) {
        missingAttribute(required, module, name, error);
        return -1;
    }
    bool ok = false;
    // The whole text must be a number that fits an int: "12px", an empty text and 99999999999 are
    // refused. An optional attribute that fails looks the same to the caller as one holding "-1".
    const int value = element.attribute(name).toInt(&ok, 10);
    if (ok)
        return value;
    badValue(required, "%s: %s is not an int", module, name, error);
    return -1;
}

QString PlaylistData::getStringFromXmlAttr(const QDomElement &element, const QString &name, bool required,
                                           const QString &module, bool &error)
{
    if (element.hasAttribute(name))
        return element.attribute(name);
    missingAttribute(required, module, name, error);
    return QString();
}

int PlaylistData::parseIntFromJsonAttr(const QJsonObject &object, const QString &name, bool required,
                                       const QString &module, bool &error)
{
    if (!object.contains(name)) {
        missingAttribute(required, module, name, error);
        return -1;
    }
    bool ok = false;
    // Going through QVariant also accepts scalars that are not JSON numbers: the string "12" gives
    // 12 and true gives 1.
    const QVariant value = object.value(name).toVariant();
    int result = -1;
    // QVariant happily turns lists and maps into 0; only scalars are numbers.
    if (value.isValid() && value.type() != QVariant::List && value.type() != QVariant::Map)
        result = value.toInt(&ok);
    if (ok)
        return result;
    badValue(required, "%s: %s is not an int", module, name, error);
    return -1;
}

QString PlaylistData::getStringFromJsonAttr(const QJsonObject &object, const QString &name, bool required,
                                            const QString &module, bool &error)
{
    if (!object.contains(name)) {
        missingAttribute(required, module, name, error);
        return QString();
    }
    const QJsonValue value = object.value(name);
    if (value.isString())
        return value.toString();
    badValue(required, "%s: %s is not a string", module, name, error);
    return QString();
}

bool PlaylistData::isTrueText(const QString &text)
{
    return text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || text == QLatin1String("1");
}

int PlaylistData::indexOfName(const QStringList &names, const QString &text)
{
    // A null text stands for an absent attribute. QString treats null and empty as equal, so
    // without this test it would match an empty name in the list.
    if (text.isNull())
        return -1;
    return names.indexOf(text);
}

} // namespace psdata
} // namespace zv
