#pragma once

// ServiceHandlingGenericLinux: services started at desktop login through XDG
// autostart entries in /etc/xdg/autostart/; an entry is switched off by its
// ".desktop.disabled" name. Whether a service runs is told by its bus name.

#include "system/servicehandling.h"

// No meta-object of its own: Qt reports it as ServiceHandling.
class ServiceHandlingGenericLinux : public ServiceHandling
{
public:
    ServiceHandlingGenericLinux(QObject *parent, bool launcherUserFlag);

    bool install(QString name, QString description, QString version, QString binaryPath,
                 bool installFlag, bool flag) override;
    bool remove(QString name) override;
    bool exists(QString name) const override;
    bool start(QString name) override;
    bool stop(QString name) override;
    bool activate(QString name) override;
    bool deactivate(QString name) override;
    bool isActivated(QString name) const override;
    bool isRunning(QString name) const override;
    bool restart(QString name) override;
    bool replace(QString name, QString description, QString version) override;
    qint32 getPid(QString name) override;

    // "/etc/xdg/autostart/"
    static QString getAutostartPath();
    static QString enabledEntry(const QString &name);
    static QString disabledEntry(const QString &name);

    static const QString serviceTemplate;
};
