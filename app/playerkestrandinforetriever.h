#pragma once

// The sampler: one pass finds, for every installed service, whether it runs,
// when its process started and what its process figures are, and reports it
// through queued signals. It keeps no state between passes and touches
// neither the configuration nor a database, so it may run on its own thread.

#include "app/servicefigures.h"

#include <QDateTime>
#include <QMap>
#include <QObject>
#include <QString>

class PlayerKestrandInfoRetriever : public QObject
{
    Q_OBJECT

public:
    explicit PlayerKestrandInfoRetriever(QObject *parent = nullptr);

    // Process id of the owner of the service's bus name; -1 (or 0) without one.
    static qint64 getServiceProcessId(const QString &serviceName);
    // Whether the service's bus name is registered, else whether its init system runs it.
    static bool isServiceRunning(const QString &serviceName);
    // Start time of the service's process (UTC); invalid without a process.
    static QDateTime getServiceCreationTime(const QString &serviceName);
    // Figures of the service's process; 0 without a process. Sizes in bytes,
    // input/output as cumulative byte totals since the process started.
    static qint64 getServiceMemoryUsage(const QString &serviceName);
    static qint64 getServiceVirtualMemoryUsage(const QString &serviceName);
    static qint64 getServiceHandleCount(const QString &serviceName);
    static qint64 getServiceThreadCount(const QString &serviceName);
    static qint64 getServiceReadRate(const QString &serviceName);
    static qint64 getServiceWriteRate(const QString &serviceName);
    static qint64 getServiceNetworkReceiveRate(const QString &serviceName);
    static qint64 getServiceNetworkSendRate(const QString &serviceName);

signals:
    // Service name to running state, for every service of the pass.
    void servicesRunningChanged(QMap<QString, bool> value);
    // Start time of the service's process (UTC); only for a valid time.
    void serviceCreationTimeChanged(QString serviceName, QDateTime value);
    // One resource sample (MiB for the sizes, counts otherwise).
    void serviceResourceStatChanged(QString serviceName, ServiceResourceStats resourceStat, qint64 value);
    // One cumulative input/output total in KiB.
    void serviceIORateChanged(QString serviceName, ServiceIORateStats ioRateStat, qint64 value);
    // Declared for peers that listen for them; a pass never emits these.
    void serviceWriteRateChanged(QString serviceName, int value);
    void serviceReceiveRateChanged(QString serviceName, int value);
    void serviceSendRateChanged(QString serviceName, int value);
    // The pass is over.
    void finished();

public slots:
    // One sampling pass.
    void refresh();
};
