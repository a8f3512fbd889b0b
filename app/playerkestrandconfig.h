#pragma once

// The tool's configuration: the common configuration store with the tool's
// own defaults. It occupies the process's one configuration singleton, so it
// must be created (through Instance()) before anything else asks for the
// configuration.

#include "config/config.h"

class PlayerKestrandConfig : public Config
{
    Q_OBJECT

public:
    // The configuration singleton: made on the first call; every later call
    // connects the calling thread's database connection and returns it.
    static PlayerKestrandConfig *Instance();

    ~PlayerKestrandConfig() override;

protected:
    // Puts the tool's four defaults beside the common ones.
    void loadDefaults() override;

private:
    PlayerKestrandConfig();
};

// Keys of the tool's own module.
extern const QString PLAYER_KESTRAND_STABILITY_RED_THRESHOLD_SECONDS;
extern const QString PLAYER_KESTRAND_STABILITY_YELLOW_THRESHOLD_SECONDS;
extern const QString PLAYER_KESTRAND_LOG_MAX_DAYS;
// Days of history kept when no usable value is stored.
constexpr int PLAYER_KESTRAND_LOG_MAX_DAYS_DEFAULT = 3;
