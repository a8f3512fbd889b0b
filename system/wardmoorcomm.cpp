#include "system/wardmoorcomm.h"

#include "system/dbusutils.h"

#include <QDBusAbstractInterface>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>

#include <atomic>

const char *const ZV_WM_METHOD_HEARTBEAT = "heartbeat";
const char *const ZV_WM_METHOD_STARTTOOL = "startTool";
const char *const ZV_WM_METHOD_STOPTOOL = "stopTool";
const char *const ZV_WM_METHOD_STOPTOOLSYNC = "stopToolSync";
const char *const ZV_WM_METHOD_RESTARTTOOL = "restartTool";
const char *const ZV_WM_METHOD_RESTARTTOOLSYNC = "restartToolSync";
const char *const ZV_WM_METHOD_INHIBITCHECKING = "inhibitChecking";
const char *const ZV_WM_METHOD_INHIBITCHECKINGSYNC = "inhibitCheckingSync";

namespace {

// A proxy that does not introspect the supervisor when it is made: the first
// heartbeat must not wait for a supervisor that is slow or absent.
class WardmoorProxy : public QDBusAbstractInterface
{
public:
    explicit WardmoorProxy(const QDBusConnection &bus)
        : QDBusAbstractInterface(QStringLiteral(DBUS_WARDMOOR_SERVICE_NAME), QStringLiteral("/"),
                                 DBUS_WARDMOOR_SERVICE_NAME, bus, nullptr)
    {
    }
};

std::atomic<bool> g_destroyed{false};

QDBusMessage wardmoorCall(const char *method)
{
    return QDBusMessage::createMethodCall(QStringLiteral(DBUS_WARDMOOR_SERVICE_NAME), QStringLiteral("/"),
                                          QStringLiteral(DBUS_WARDMOOR_SERVICE_NAME),
                                          QString::fromLatin1(method));
}

} // namespace

struct WardmoorCommHolder
{
    WardmoorComm comm;
    ~WardmoorCommHolder() { g_destroyed = true; }
};

WardmoorComm *WardmoorComm::Instance()
{
    if (g_destroyed)
        return nullptr;
    // Function-local static: made once, thread-safe, destroyed at process exit.
    static WardmoorCommHolder holder;
    if (g_destroyed)
        return nullptr;
    return &holder.comm;
}

WardmoorComm::WardmoorComm()
    : m_proxy(new WardmoorProxy(DBusUtils::getPreferedZVBus()))
{
}

WardmoorComm::~WardmoorComm()
{
    // The bus machinery may already be gone at exit: release the proxy deferred.
    if (m_proxy)
        m_proxy->deleteLater();
    m_proxy = nullptr;
}

void WardmoorComm::callAsync(const char *method, const QString &tool)
{
    if (m_proxy)
        m_proxy->asyncCall(QString::fromLatin1(method), tool);
}

bool WardmoorComm::callSync(const char *method, const QVariantList &args)
{
    QDBusMessage call = wardmoorCall(method);
    call.setArguments(args);
    const QDBusMessage reply = DBusUtils::getPreferedZVBus().call(call);
    // Only a normal answer holding the boolean true means done: an error answer
    // or a time-out carries a text that must not pass for agreement.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return false;
    const QVariant first = reply.arguments().first();
    return first.userType() == QMetaType::Bool && first.toBool();
}

void WardmoorComm::send(const QString &tool) { callAsync(ZV_WM_METHOD_HEARTBEAT, tool); }
void WardmoorComm::startToolName(const QString &tool) { callAsync(ZV_WM_METHOD_STARTTOOL, tool); }
void WardmoorComm::stopToolName(const QString &tool) { callAsync(ZV_WM_METHOD_STOPTOOL, tool); }
void WardmoorComm::restartToolName(const QString &tool) { callAsync(ZV_WM_METHOD_RESTARTTOOL, tool); }

void WardmoorComm::inhibitToolChecking(const QString &tool, bool inhibit)
{
    QDBusMessage call = wardmoorCall(ZV_WM_METHOD_INHIBITCHECKING);
    call << tool << inhibit;
    DBusUtils::getPreferedZVBus().asyncCall(call);
}

bool WardmoorComm::stopToolNameSync(const QString &tool)
{
    return callSync(ZV_WM_METHOD_STOPTOOLSYNC, {tool});
}

bool WardmoorComm::restartToolNameSync(const QString &tool)
{
    // The supervisor is never asked to restart itself.
    if (tool == QLatin1String("zvWardmoor"))
        return false;
    return callSync(ZV_WM_METHOD_RESTARTTOOLSYNC, {tool});
}

bool WardmoorComm::inhibitToolCheckingSync(const QString &tool, bool inhibit)
{
    return callSync(ZV_WM_METHOD_INHIBITCHECKINGSYNC, {tool, inhibit});
}
