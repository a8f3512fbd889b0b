#pragma once

// ServiceInstance: one service of the installation, for one request. The
// constructor chooses the handler of the running init system
// (ZV_SERVICE_MANAGER, systemd on the bus, Upstart on the bus, else XDG
// autostart) and every operation goes to it.

#include <QObject>
#include <QString>

class ServiceHandling;

class ServiceInstance : public QObject
{
    Q_OBJECT

public:
    ServiceInstance(QObject *parent, const QString &serviceName, const QString &prettyName,
                    const QString &version, bool launcherUserFlag, const QString &binaryPath,
                    bool installFlag);
    ~ServiceInstance() override;

    bool install(bool flag);
    bool replace();
    bool remove();
    // The service is installed for the init system in use.
    bool exists() const;
    // Both return true without acting when ZV_MOCK_SRVC_START_STOP is "1" or "true".
    bool start();
    bool stop();
    bool activate();
    bool deactivate();
    bool isActivated() const;
    bool isRunning() const;
    // start() when not running, else the handler's restart.
    bool restart();
    qint32 getPid();

    QString getServiceName() const { return serviceName; }
    QString getPrettyName() const { return prettyName; }
    QString getBinaryPath() const { return binaryPath; }
    // The chosen handler (never null).
    ServiceHandling *getHandler() const { return handler; }

private:
    static bool mockStartStop();

    ServiceHandling *handler = nullptr;
    QString serviceName;
    QString prettyName;
    QString version;
    QString binaryPath;
    bool installFlag = true;
};
