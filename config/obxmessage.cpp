#include "config/obxmessage.h"

#include <QList>

ObxMessage::ObxMessage(ObxModule module, quint32 code, ObxSeverity severity)
    : mModule(module)
    , mCode(code)
    , mSeverity(severity)
    , mEventParam(QStringLiteral(""))
    , mEventValues(QStringLiteral(""))
{
}

const ObxMessage ObxMessage::Player_SpotLoadFailed(Module_Player, 0, Severity_0);
const ObxMessage ObxMessage::Player_SwitchToScreenFailed(Module_Player, 1, Severity_0);
const ObxMessage ObxMessage::Player_ComposerSpotMissing(Module_Player, 2, Severity_0);
const ObxMessage ObxMessage::Player_Powermate_NotFound(Module_Player, 5, Severity_0);
const ObxMessage ObxMessage::Player_SyncConnectionLost(Module_Player, 6, Severity_10);
const ObxMessage ObxMessage::Player_CookieAuthAddonNotFound(Module_Player, 8, Severity_10);
const ObxMessage ObxMessage::Player_CookieAuthAddonError(Module_Player, 9, Severity_10);
const ObxMessage ObxMessage::Wardmoor_Player_HB_Timeout(Module_Wardmoor, 1, Severity_10);
const ObxMessage ObxMessage::IR_DownloadFailed(Module_IR, 1, Severity_0);
const ObxMessage ObxMessage::SYS_CPU_Temp(Module_SYS, 1, Severity_20);
const ObxMessage ObxMessage::SYS_MB_Temp(Module_SYS, 2, Severity_20);
const ObxMessage ObxMessage::SYS_GPU_Temp(Module_SYS, 3, Severity_20);
const ObxMessage ObxMessage::SYS_HD_SMART(Module_SYS, 4, Severity_20);
const ObxMessage ObxMessage::SYS_HD_Free(Module_SYS, 5, Severity_20);
const ObxMessage ObxMessage::SYS_HD_Temp(Module_SYS, 6, Severity_20);
const ObxMessage ObxMessage::SYS_Config_Error(Module_SYS, 8, Severity_0);
const ObxMessage ObxMessage::HUB_App_LoadFailed(Module_HUB, 1, Severity_0);
const ObxMessage ObxMessage::HUB_Plugin_LoadFailed(Module_HUB, 2, Severity_0);

namespace {
// The kinds that report something that cannot be solved later.
const QList<ObxMessage> OBX_UNSOLVABLE = {
    ObxMessage::Player_SyncConnectionLost,
    ObxMessage::Wardmoor_Player_HB_Timeout,
    ObxMessage::SYS_Config_Error,
};
} // namespace

bool ObxMessage::isSolvable() const
{
    for (const ObxMessage &m : OBX_UNSOLVABLE) {
        if (m.mModule == mModule && m.mCode == mCode)
            return false;
    }
    return true;
}
