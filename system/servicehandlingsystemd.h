#pragma once

// ServiceHandlingSystemd: services under systemd, through systemctl (snap in
// snap mode), with a unit and a slice file of our own in /etc/systemd/system/.

#include "system/servicehandling.h"

#include <QStringList>

class ServiceHandlingSystemd : public ServiceHandling
{
    Q_OBJECT

public:
    ServiceHandlingSystemd(QObject *parent, bool launcherUserFlag);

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

    // systemctl daemon-reload; the result is not reported.
    void daemonReload() const;
    // The unit template for a unit name (supervisor, player, or the default).
    static QString getTemplate(const QString &unitName);
    bool installSlice(const QString &name);
    bool isSliceInstalled(const QString &name, bool compareContent) const;
    bool removeSlice(const QString &name);

    // "snap.zvplayer.<name>" in snap mode (ZV_SNAP set), else the name.
    static QString unitName(const QString &name);
    QString unitFile(const QString &name) const;
    QString sliceFile(const QString &name) const;
    QString getServiceDirectory() const { return serviceDirectory; }

    // The texts of the templates (each line ends with a line feed).
    static const QString serviceTemplate;
    static const QString serviceTemplatePlayer;
    static const QString serviceTemplateWardmoor;
    static const QString defaultSliceTemplate;

    // How long one systemctl or snap command may run.
    static constexpr int CommandTimeoutMs = 30000;

private:
    static bool runCommand(const QString &program, const QStringList &args);
    static bool isSnapMode();
    bool acceptName(const QString &name) const;
    // start/stop/restart through systemctl, or snap in snap mode.
    bool control(const QString &verb, const QString &name);
    // systemctl <verb> <unit name>.
    bool query(const QString &verb, const QString &name) const;

    QString serviceDirectory;
};
