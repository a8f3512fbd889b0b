#pragma once

// The monitoring model: everything the user interface shows. It keeps the
// installation's services fixed at start-up, one set of statistics series per
// service, the running states, start and stop times and the log counts; it
// runs the sampler and the log parser on their own threads one pass at a time
// and turns their queued results into its state on the main thread, writing
// one history row per running service and pass.

#include "app/resourcestat.h"
#include "app/servicefigures.h"

#include <QDateTime>
#include <QMap>
#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QThread>

class PlayerKestrandInfoRetriever;
class PlayerKestrandLogParser;

class PlayerKestrand : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QStringList serviceList READ getServiceList WRITE setServiceList NOTIFY serviceListChanged)
    Q_PROPERTY(QStringList servicesRunning READ getServicesRunning NOTIFY dataChanged)
    Q_PROPERTY(QString currentService READ getCurrentService WRITE setCurrentService NOTIFY currentServiceChanged)
    Q_PROPERTY(bool isPlayerRunning READ isPlayerRunning NOTIFY dataChanged)
    Q_PROPERTY(bool isCurrentServiceRunning READ isCurrentServiceRunning NOTIFY dataChanged)
    Q_PROPERTY(ResourceStat *currentServiceMemoryUsage READ getCurrentServiceMemoryUsage NOTIFY dataChanged)
    Q_PROPERTY(ResourceStat *currentServiceVirtualMemoryUsage READ getCurrentServiceVirtualMemoryUsage NOTIFY dataChanged)
    Q_PROPERTY(ResourceStat *currentServiceHandleCount READ getCurrentServiceHandleCount NOTIFY dataChanged)
    Q_PROPERTY(ResourceStat *currentServiceThreadCount READ getCurrentServiceThreadCount NOTIFY dataChanged)
    Q_PROPERTY(IORateStat *currentServiceReadRate READ getCurrentServiceReadRate NOTIFY dataChanged)
    Q_PROPERTY(IORateStat *currentServiceWriteRate READ getCurrentServiceWriteRate NOTIFY dataChanged)
    Q_PROPERTY(IORateStat *currentServiceDataRate READ getCurrentServiceDataRate NOTIFY dataChanged)
    Q_PROPERTY(IORateStat *currentServiceReceiveRate READ getCurrentServiceReceiveRate NOTIFY dataChanged)
    Q_PROPERTY(IORateStat *currentServiceSendRate READ getCurrentServiceSendRate NOTIFY dataChanged)
    Q_PROPERTY(QString currentServiceCreationTimeString READ getCurrentServiceCreationTimeString NOTIFY dataChanged)
    Q_PROPERTY(QString currentServiceStopTimeString READ getCurrentServiceStopTimeString NOTIFY dataChanged)
    Q_PROPERTY(QString currentServicePlayTimeString READ getCurrentServicePlayTimeString NOTIFY timeChanged)
    Q_PROPERTY(bool logsParsed READ getLogsParsed WRITE setLogsParsed NOTIFY logsChanged)
    Q_PROPERTY(bool displayMemoryUsageChart READ getDisplayMemoryUsageChart WRITE setDisplayMemoryUsageChart NOTIFY dataChanged)
    Q_PROPERTY(bool displayVirtualMemoryUsageChart READ getDisplayVirtualMemoryUsageChart WRITE setDisplayVirtualMemoryUsageChart NOTIFY dataChanged)
    Q_PROPERTY(bool displayHandleCountChart READ getDisplayHandleCountChart WRITE setDisplayHandleCountChart NOTIFY dataChanged)
    Q_PROPERTY(bool displayThreadCountChart READ getDisplayThreadCountChart WRITE setDisplayThreadCountChart NOTIFY dataChanged)
    Q_PROPERTY(bool displayReadRateChart READ getDisplayReadRateChart WRITE setDisplayReadRateChart NOTIFY dataChanged)
    Q_PROPERTY(bool displayWriteRateChart READ getDisplayWriteRateChart WRITE setDisplayWriteRateChart NOTIFY dataChanged)
    Q_PROPERTY(bool displayDataRateChart READ getDisplayDataRateChart WRITE setDisplayDataRateChart NOTIFY dataChanged)
    Q_PROPERTY(bool displayReceiveRateChart READ getDisplayReceiveRateChart WRITE setDisplayReceiveRateChart NOTIFY dataChanged)
    Q_PROPERTY(bool displaySendRateChart READ getDisplaySendRateChart WRITE setDisplaySendRateChart NOTIFY dataChanged)
    Q_PROPERTY(int resourceChartValueQuantity READ getResourceChartValueQuantity WRITE setResourceChartValueQuantity NOTIFY dataChanged)
    Q_PROPERTY(int ioRateChartValueQuantity READ getIORateChartValueQuantity WRITE setIORateChartValueQuantity NOTIFY dataChanged)

public:
    // The model singleton, created without a parent on the first call and never deleted.
    static PlayerKestrand *Instance();

    explicit PlayerKestrand(QObject *parent = nullptr);
    ~PlayerKestrand() override;

    QStringList getServiceList() const;
    void setServiceList(const QStringList &list);
    // Names that the last sampling pass reported running, in name order.
    QStringList getServicesRunning() const;
    QString getCurrentService() const;
    void setCurrentService(QString serviceName);
    bool isPlayerRunning() const;
    bool isCurrentServiceRunning() const;

    // Series of the current service; null when the service or the series is absent.
    ResourceStat *getCurrentServiceResourceStat(ServiceResourceStats stat) const;
    IORateStat *getCurrentServiceIORateStat(ServiceIORateStats stat) const;
    ResourceStat *getCurrentServiceMemoryUsage() const;
    ResourceStat *getCurrentServiceVirtualMemoryUsage() const;
    ResourceStat *getCurrentServiceHandleCount() const;
    ResourceStat *getCurrentServiceThreadCount() const;
    IORateStat *getCurrentServiceReadRate() const;
    IORateStat *getCurrentServiceWriteRate() const;
    IORateStat *getCurrentServiceDataRate() const;
    IORateStat *getCurrentServiceReceiveRate() const;
    IORateStat *getCurrentServiceSendRate() const;

    // Stop time of the current service (UTC); invalid when there is none.
    QDateTime getCurrentServiceStopTime() const;
    // Local "dd/MM/yyyy HH:mm:ss" texts; empty when there is no such time.
    QString getCurrentServiceStopTimeString() const;
    QString getCurrentServiceCreationTimeString() const;
    // Time from the process start to now (or to the stop) as "hh:mm:ss"; empty without a start time.
    QString getCurrentServicePlayTimeString() const;

    bool getLogsParsed() const;
    void setLogsParsed(bool parsed);

    bool getDisplayMemoryUsageChart() const;
    void setDisplayMemoryUsageChart(bool display);
    bool getDisplayVirtualMemoryUsageChart() const;
    void setDisplayVirtualMemoryUsageChart(bool display);
    bool getDisplayHandleCountChart() const;
    void setDisplayHandleCountChart(bool display);
    bool getDisplayThreadCountChart() const;
    void setDisplayThreadCountChart(bool display);
    bool getDisplayReadRateChart() const;
    void setDisplayReadRateChart(bool display);
    bool getDisplayWriteRateChart() const;
    void setDisplayWriteRateChart(bool display);
    bool getDisplayDataRateChart() const;
    void setDisplayDataRateChart(bool display);
    bool getDisplayReceiveRateChart() const;
    void setDisplayReceiveRateChart(bool display);
    bool getDisplaySendRateChart() const;
    void setDisplaySendRateChart(bool display);

    // Chart windows in values, as the user interface sets them.
    int getResourceChartValueQuantity() const;
    void setResourceChartValueQuantity(int quantity);
    int getIORateChartValueQuantity() const;
    void setIORateChartValueQuantity(int quantity);

    // Resets the series of a service that has just started running (or was
    // restarted) and clears its stop time.
    void serviceStopped(QString serviceName);
    // Adds a read or write rate to the data rate sample `index` (the sample
    // number since the series' reset), opening the sample when it is new.
    void addToDataRate(QString serviceName, int value, int index);

    // Retention of the history in days as configured; the default with a
    // warning when the stored value is not a usable number.
    int getHistoryRetentionDays();

public slots:
    // Heartbeat, history retention and one sampling pass (dropped while a pass runs).
    void refreshData();
    // Re-reads the play time text.
    void refreshTime();
    // One log pass (dropped while a pass runs).
    void parseLogs();

    // Running state of the last pass; false for an unknown name.
    bool isServiceRunning(QString serviceName) const;
    // Log counts of the last log pass; 0 for an unknown name.
    int getServiceLogWarnings(QString serviceName) const;
    int getServiceLogErrors(QString serviceName) const;
    // Restarts a service of serviceList through its init system (blocking); other names are refused.
    void restartService(QString serviceName);
    // Opens the troubleshooting terminal.
    void runTroubleshoot();

    // Chart scales: the largest value at the chart maximum of the shown series, rounded up.
    int getResourceChartMaximumValue() const;
    int getIORateChartMaximumValue() const;

signals:
    void dataChanged();
    void timeChanged();
    void serviceListChanged();
    void logsChanged();
    void currentServiceChanged();

private slots:
    // Results of the workers, run on the main thread in the order they were emitted.
    void servicesRunningReceived(QMap<QString, bool> value);
    void serviceCreationTimeReceived(QString serviceName, QDateTime value);
    void serviceResourceStatReceived(QString serviceName, ServiceResourceStats resourceStat, qint64 value);
    void serviceIORateReceived(QString serviceName, ServiceIORateStats ioRateStat, qint64 value);
    void serviceLogWarningsReceived(QMap<QString, int> value);
    void serviceLogErrorsReceived(QMap<QString, int> value);
    // End of a sampling pass: the history rows of the pass are committed.
    void samplingFinished();
    // Lets running passes end and commits the history (at the end of the event loop).
    void stopWorkers();

private:
    void openOutputDatabase();
    void writeHistoryRow(const QString &serviceName);
    void beginHistoryWork();
    void endHistoryWork();
    bool setDisplayFlag(bool &flag, bool display);
    int chartMaximumOf(const QList<BaseResourceStat *> &series) const;

    QThread infoThread;
    PlayerKestrandInfoRetriever *infoRetriever = nullptr;
    QThread logThread;
    PlayerKestrandLogParser *logParser = nullptr;
    QStringList serviceList;
    QMap<QString, bool> servicesRunningMap;
    QMap<QString, int> serviceLogWarnings;
    QMap<QString, int> serviceLogErrors;
    bool logsParsed = false;
    QString currentService;
    QMap<QString, QDateTime> serviceCreationTimes;
    QMap<QString, QDateTime> serviceStopTimes;
    QMap<QString, QMap<ServiceResourceStats, ResourceStat *>> resourceStats;
    QMap<QString, QMap<ServiceIORateStats, IORateStat *>> ioRateStats;
    int resourceChartValueQuantity = 0;
    int ioRateChartValueQuantity = 0;
    bool displayMemoryUsageChart = true;
    bool displayVirtualMemoryUsageChart = true;
    bool displayHandleCountChart = true;
    bool displayThreadCountChart = true;
    bool displayReadRateChart = true;
    bool displayWriteRateChart = true;
    bool displayDataRateChart = true;
    bool displayReceiveRateChart = true;
    bool displaySendRateChart = true;
    QSqlDatabase outputDatabase;
    bool historyTransactionOpen = false;
    bool samplingPassRunning = false;
    QString lastBadRetention;
    bool badRetentionWarned = false;

    static PlayerKestrand *mInstance;
};
