#pragma once

// zv::BoxSettings: box.ini in the data root's ini folder (read through to the
// presets folder's box.ini for keys missing there).

#include "config/zvsettings.h"

#include <QMap>
#include <QPair>
#include <QVariant>

namespace zv {

class BoxSettings : public ZvSettings
{
    Q_OBJECT
public:
    enum Key : int {
        AudioDevice = 0,
        AudioPort = 1,
        AudioProfile = 2,
        AudioSink = 3,
        AudioVolume = 4,
        KeyboardLayout = 5,
        KeyboardVariant = 6,
        Language = 7,
        NetworkMode = 8,
        DailyPasswordSalt = 9,
    };

    explicit BoxSettings(QObject *parent = nullptr);

    // The file's value of the key, or its default (invalid when it has none).
    Q_INVOKABLE QVariant val(Key key) const;
    // Sets the key's value; written when QSettings syncs.
    Q_INVOKABLE void setVal(Key key, const QVariant &value);

    // INI key and default of every key.
    static const QMap<Key, QPair<QString, QVariant>> cMap;
};

} // namespace zv
