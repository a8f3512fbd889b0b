#pragma once

// zv::OsSettings: os.ini in the install root's presets folder (what the
// operating system lets the box change).

#include "config/zvsettings.h"

#include <QMap>
#include <QPair>
#include <QVariant>

namespace zv {

class OsSettings : public ZvSettings
{
    Q_OBJECT
public:
    enum Key : int {
        SystemCanChangePw = 0,
        SystemCanChangeHostname = 1,
    };

    explicit OsSettings(QObject *parent = nullptr);

    // The file's value of the key, or its default.
    Q_INVOKABLE QVariant val(Key key) const;
    // Sets the key's value; written when QSettings syncs.
    Q_INVOKABLE void setVal(Key key, const QVariant &value);

    static const QMap<Key, QPair<QString, QVariant>> cMap;
};

} // namespace zv
