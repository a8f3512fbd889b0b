#pragma once

// zv::CommonPresets: common.ini in the install root's presets folder.

#include "config/zvsettings.h"

#include <QMap>
#include <QPair>
#include <QVariant>

namespace zv {

class CommonPresets : public ZvSettings
{
    Q_OBJECT
public:
    enum Key : int {
        WhiteLabeled = 0,
        DailyPasswordSalt = 1,
    };

    explicit CommonPresets(QObject *parent = nullptr);

    // The file's value of the key, or its default (invalid when it has none).
    Q_INVOKABLE QVariant val(Key key) const;
    // Sets the key's value; written when QSettings syncs.
    Q_INVOKABLE void setVal(Key key, const QVariant &value);

    static const QMap<Key, QPair<QString, QVariant>> cMap;
};

} // namespace zv
