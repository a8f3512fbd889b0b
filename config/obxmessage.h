#pragma once

// ObxMessage: one notification of the box (a kind, module and code, with its
// event parameter), handed to the notification store when something goes
// wrong and again, as its solution, when it is over.

#include <QMetaType>
#include <QObject>
#include <QString>
#include <QtGlobal>

class ObxMessage
{
    Q_GADGET
public:
    enum ObxModule : qint32 {
        Module_Player = 0,
        Module_Wardmoor = 1,
        Module_IR = 2,
        Module_SYS = 6,
        Module_HUB = 8,
    };
    enum ObxSeverity : qint32 {
        Severity_0 = 0,
        Severity_10 = 10,
        Severity_20 = 20,
    };

    ObxMessage(ObxModule module, quint32 code, ObxSeverity severity);

    ObxModule getModule() const { return mModule; }
    quint32 getCode() const { return mCode; }
    ObxSeverity getSeverity() const { return mSeverity; }
    void setSeverity(ObxSeverity severity) { mSeverity = severity; }
    const QString &getEventParam() const { return mEventParam; }
    void setEventParam(const QString &param) { mEventParam = param; }
    const QString &getEventValues() const { return mEventValues; }
    void setEventValues(const QString &values) { mEventValues = values; }
    qint64 getTableId() const { return mTableId; }
    void setTableId(qint64 id) { mTableId = id; }
    bool isSolution() const { return mSolution; }
    void setIsSolution(bool solution) { mSolution = solution; }
    // False for the kinds that have no solution (same module and code).
    bool isSolvable() const;

    static const ObxMessage Player_SpotLoadFailed;
    static const ObxMessage Player_SwitchToScreenFailed;
    static const ObxMessage Player_ComposerSpotMissing;
    static const ObxMessage Player_Powermate_NotFound;
    static const ObxMessage Player_SyncConnectionLost;
    static const ObxMessage Player_CookieAuthAddonNotFound;
    static const ObxMessage Player_CookieAuthAddonError;
    static const ObxMessage Wardmoor_Player_HB_Timeout;
    static const ObxMessage IR_DownloadFailed;
    static const ObxMessage SYS_CPU_Temp;
    static const ObxMessage SYS_MB_Temp;
    static const ObxMessage SYS_GPU_Temp;
    static const ObxMessage SYS_HD_SMART;
    static const ObxMessage SYS_HD_Free;
    static const ObxMessage SYS_HD_Temp;
    static const ObxMessage SYS_Config_Error;
    static const ObxMessage HUB_App_LoadFailed;
    static const ObxMessage HUB_Plugin_LoadFailed;

private:
    ObxModule mModule;
    quint32 mCode;
    ObxSeverity mSeverity;
    QString mEventParam;
    QString mEventValues;
    qint64 mTableId = 0;
    bool mSolution = false;
};
