#include "playback/livetag.h"

#include <QDomElement>
#include <QDomNodeList>
#include <QLoggingCategory>

namespace {
Q_LOGGING_CATEGORY(lcLiveTag, "playback.data.livetag")
Q_LOGGING_CATEGORY(lcSpotTag, "playback.data.spottag")
Q_LOGGING_CATEGORY(lcSyncTag, "playback.data.synctag")

const QString kLiveModule = QStringLiteral("LiveTag");
const QString kSpotModule = QStringLiteral("SpotTag");
const QString kSyncModule = QStringLiteral("SyncTag");
const QString kKey = QStringLiteral("key");
const QString kPlaysIfNoTagIsSet = QStringLiteral("playsIfNoTagIsSet");

// One value per child node: the text inside it when it is an element; any
// other node kind gives the empty text.
QSet<QString> childValues(const QDomElement &element)
{
    QSet<QString> values;
    const QDomNodeList children = element.childNodes();
    for (int i = 0; i < children.count(); ++i)
        values.insert(children.at(i).toElement().text());
    return values;
}
} // namespace

namespace zv {
namespace psdata {

LiveTag LiveTag::fromXml(const QDomElement &element)
{
    LiveTag tag;
    if (element.isNull()) {
        qCCritical(lcLiveTag, "%s: XML element is null", kLiveModule.toUtf8().constData());
        return tag;
    }
    bool error = false;
    tag.m_key = getStringFromXmlAttr(element, kKey, true, kLiveModule, error);
    tag.m_playsIfNoTagIsSet = isTrueText(getStringFromXmlAttr(element, kPlaysIfNoTagIsSet, false, kLiveModule, error));
    tag.m_values = childValues(element);
    tag.m_isNull = false;
    tag.m_isValid = !error;
    return tag;
}

SpotTag SpotTag::fromXml(const QDomElement &element)
{
    SpotTag tag;
    if (element.isNull()) {
        qCCritical(lcSpotTag, "%s: XML element is null", kSpotModule.toUtf8().constData());
        return tag;
    }
    bool error = false;
    tag.m_key = getStringFromXmlAttr(element, kKey, true, kSpotModule, error);
    tag.m_values = childValues(element);
    tag.m_isNull = false;
    tag.m_isValid = !error;
    return tag;
}

SyncTag SyncTag::fromXml(const QDomElement &element)
{
    SyncTag tag;
    if (element.isNull()) {
        qCCritical(lcSyncTag, "%s: XML element is null", kSyncModule.toUtf8().constData());
        return tag;
    }
    bool error = false;
    tag.m_key = getStringFromXmlAttr(element, kKey, true, kSyncModule, error);
    const QDomNodeList children = element.childNodes();
    tag.m_isNull = false;
    if (children.count() == 1) {
        tag.m_value = children.at(0).toElement().text();
        tag.m_isValid = !error;
    } else {
        qCCritical(lcSyncTag, "%s: Unexpected amount of children. Only 1 supported.",
                   kSyncModule.toUtf8().constData());
        tag.m_isValid = false;
    }
    return tag;
}

void SyncTag::setKey(const QString &key)
{
    m_key = key;
    checkValid();
}

void SyncTag::setValue(const QString &value)
{
    m_value = value;
    checkValid();
}

void SyncTag::checkValid()
{
    m_isNull = false;
    if (!m_key.isEmpty() && !m_value.isEmpty())
        m_isValid = true;
}

} // namespace psdata
} // namespace zv
