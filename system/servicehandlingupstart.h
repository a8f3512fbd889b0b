#pragma once

// ServiceHandlingUpstart: services under Upstart, through /sbin/initctl, with a
// job file in /etc/init/ and an override file holding "manual" to deactivate.

#include "system/servicehandling.h"

#include <QPair>
#include <QStringList>

class ServiceHandlingUpstart : public ServiceHandling
{
    Q_OBJECT

public:
    enum UpstartEventType {
        EventStart = 0,
        EventStop = 1,
        EventRestart = 2,
        EventReloadConfiguration = 3,
    };

    ServiceHandlingUpstart(QObject *parent, bool launcherUserFlag);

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

    // Program and arguments of an initctl command.
    static QPair<QString, QStringList> getInitctlCommand(const QString &name, int eventType);
    // Runs the command (no shell), at most 3000 ms; true on exit code 0.
    static bool tryRunCommand(const QPair<QString, QStringList> &command);
    void reloadConfiguration();

    QString jobFile(const QString &name) const;
    QString overrideFile(const QString &name) const;
    QString getServiceDirectory() const { return serviceDirectory; }

    static const QString serviceTemplate;
    static const QString serviceTemplateWardmoor;

    static constexpr int CommandTimeoutMs = 3000;

private:
    bool acceptName(const QString &name) const;

    QString serviceDirectory;
};
