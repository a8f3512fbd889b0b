#pragma once

// Tags a spot carries: live tags gate playback on the player's live-tag
// state, spot tags label the spot, sync tags name a synchronisation group.

#include "playback/playlistdata.h"

#include <QSet>
#include <QString>

class QDomElement;

namespace zv {
namespace psdata {

class LiveTag : public PlaylistData
{
public:
    LiveTag() = default;

    // Reads a live tag element: "key" required, "playsIfNoTagIsSet" optional,
    // one value per child node.
    static LiveTag fromXml(const QDomElement &element);

    QString key() const { return m_key; }
    bool playsIfNoTagIsSet() const { return m_playsIfNoTagIsSet; }
    QSet<QString> values() const { return m_values; }

private:
    QString m_key;
    bool m_playsIfNoTagIsSet = false;
    QSet<QString> m_values;
};

class SpotTag : public PlaylistData
{
public:
    SpotTag() = default;

    // Reads a spot tag element: "key" required, one value per child node.
    static SpotTag fromXml(const QDomElement &element);

    QString key() const { return m_key; }
    QSet<QString> values() const { return m_values; }

private:
    QString m_key;
    QSet<QString> m_values;
};

class SyncTag : public PlaylistData
{
public:
    SyncTag() = default;

    // Reads a sync tag element: "key" required, exactly one child node as value.
    static SyncTag fromXml(const QDomElement &element);

    QString key() const { return m_key; }
    QString value() const { return m_value; }
    // Assign the member, then re-check validity (checkValid()).
    void setKey(const QString &key);
    void setValue(const QString &value);
    // Marks the tag read; valid once key and value are both non-empty. Never invalidates.
    void checkValid();

private:
    QString m_key;
    QString m_value;
};

} // namespace psdata
} // namespace zv
