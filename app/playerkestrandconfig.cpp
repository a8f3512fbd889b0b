#include "app/playerkestrandconfig.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcPlayerKestrandConfig, "playerkestrandconfig", QtDebugMsg)

const QString PLAYER_KESTRAND_STABILITY_RED_THRESHOLD_SECONDS =
    QStringLiteral("PLAYER_KESTRAND_STABILITY_RED_THRESHOLD_SECONDS");
const QString PLAYER_KESTRAND_STABILITY_YELLOW_THRESHOLD_SECONDS =
    QStringLiteral("PLAYER_KESTRAND_STABILITY_YELLOW_THRESHOLD_SECONDS");
const QString PLAYER_KESTRAND_LOG_MAX_DAYS = QStringLiteral("PLAYER_KESTRAND_LOG_MAX_DAYS");

PlayerKestrandConfig *PlayerKestrandConfig::Instance()
{
    if (Config::cInstance) {
        Config::cInstance->connectToDatabase();
        // The singleton is ours whenever the tool created it first; anything
        // else would be a plain Config that somebody made too early.
        return qobject_cast<PlayerKestrandConfig *>(Config::cInstance);
    }
    auto *config = new PlayerKestrandConfig();
    Config::cInstance = config;
    return config;
}

PlayerKestrandConfig::PlayerKestrandConfig()
    : Config(nullptr)
{
    qCDebug(lcPlayerKestrandConfig) << "Constructor PlayerKestrandConfig";
    // init() runs here, once this object is a PlayerKestrandConfig, so the
    // default loading of the base reaches our loadDefaults().
    init();
}

PlayerKestrandConfig::~PlayerKestrandConfig() = default;

void PlayerKestrandConfig::loadDefaults()
{
    qCDebug(lcPlayerKestrandConfig) << "Loading default settings in PlayerKestrandConfig";
    settings[CONFIG_LOGLEVEL] = QStringLiteral("NOTICE");
    settings[PLAYER_KESTRAND_STABILITY_RED_THRESHOLD_SECONDS] = 10;
    settings[PLAYER_KESTRAND_STABILITY_YELLOW_THRESHOLD_SECONDS] = 60;
    settings[PLAYER_KESTRAND_LOG_MAX_DAYS] = PLAYER_KESTRAND_LOG_MAX_DAYS_DEFAULT;
}
