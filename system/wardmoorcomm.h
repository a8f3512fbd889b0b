#pragma once

// WardmoorComm: the process-wide client of the supervisor "zvWardmoor".
// Heartbeats and plain requests are sent without waiting; the *Sync requests
// block and answer true only for a normal reply holding the boolean true.

#include <QString>
#include <QVariant>

class QDBusAbstractInterface;

// The supervisor's bus name, also the interface of all its methods (path "/").
#define DBUS_WARDMOOR_SERVICE_NAME "com.zorvane.tools.zvWardmoor"

extern const char *const ZV_WM_METHOD_HEARTBEAT;          // "heartbeat"
extern const char *const ZV_WM_METHOD_STARTTOOL;          // "startTool"
extern const char *const ZV_WM_METHOD_STOPTOOL;           // "stopTool"
extern const char *const ZV_WM_METHOD_STOPTOOLSYNC;       // "stopToolSync"
extern const char *const ZV_WM_METHOD_RESTARTTOOL;        // "restartTool"
extern const char *const ZV_WM_METHOD_RESTARTTOOLSYNC;    // "restartToolSync"
extern const char *const ZV_WM_METHOD_INHIBITCHECKING;    // "inhibitChecking"
extern const char *const ZV_WM_METHOD_INHIBITCHECKINGSYNC; // "inhibitCheckingSync"

class WardmoorComm
{
public:
    // The one client (made on first use, thread-safe); null after it was
    // destroyed at process exit.
    static WardmoorComm *Instance();

    ~WardmoorComm();
    WardmoorComm(const WardmoorComm &) = delete;
    WardmoorComm &operator=(const WardmoorComm &) = delete;

    // Asynchronous requests: they return at once and report nothing.
    void send(const QString &tool);
    void startToolName(const QString &tool);
    void stopToolName(const QString &tool);
    void restartToolName(const QString &tool);
    void inhibitToolChecking(const QString &tool, bool inhibit);

    // Blocking requests: true only when the supervisor answered true.
    bool stopToolNameSync(const QString &tool);
    // False at once, without a request, for "zvWardmoor" itself.
    bool restartToolNameSync(const QString &tool);
    bool inhibitToolCheckingSync(const QString &tool, bool inhibit);

private:
    WardmoorComm();
    void callAsync(const char *method, const QString &tool);
    bool callSync(const char *method, const QVariantList &args);

    QDBusAbstractInterface *m_proxy = nullptr;
    friend struct WardmoorCommHolder;
};
