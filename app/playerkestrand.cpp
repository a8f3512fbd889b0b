#include "app/playerkestrand.h"

#include "app/playerkestrandconfig.h"
#include "app/playerkestrandinforetriever.h"
#include "app/playerkestrandlogparser.h"
#include "app/resourcehistory.h"
#include "core/pathbuilder.h"
#include "system/serviceinstance.h"
#include "system/system_linux.h"
#include "system/wardmoorcomm.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSqlError>

#include <limits>

Q_LOGGING_CATEGORY(lcPlayerKestrand, "playerkestrand")

namespace {

const QString OutputConnectionName = QStringLiteral("PLAYERKESTRANDOUTPUT");
const QString ShownTimeFormat = QStringLiteral("dd/MM/yyyy HH:mm:ss");
const QString PlayerServiceName = QStringLiteral("zvPlayer");
const QString HeartbeatToolName = QStringLiteral("zvPlayerKestrand");

// Samples are 32-bit in the series; a figure beyond that range is pinned to it.
int toSample(qint64 value)
{
    return int(qBound<qint64>(std::numeric_limits<int>::min(), value, std::numeric_limits<int>::max()));
}

} // namespace

PlayerKestrand *PlayerKestrand::mInstance = nullptr;

PlayerKestrand *PlayerKestrand::Instance()
{
    if (!mInstance)
        mInstance = new PlayerKestrand();
    return mInstance;
}

PlayerKestrand::PlayerKestrand(QObject *parent)
    : QObject(parent)
{
    infoRetriever = new PlayerKestrandInfoRetriever();
    logParser = new PlayerKestrandLogParser();

    qRegisterMetaType<QMap<QString, bool>>("QMap<QString, bool>");
    qRegisterMetaType<QMap<QString, int>>("QMap<QString, int>");
    qRegisterMetaType<ServiceResourceStats>("ServiceResourceStats");
    qRegisterMetaType<ServiceIORateStats>("ServiceIORateStats");

    // The data root is computed here, on the main thread, before a worker needs it.
    openOutputDatabase();

    connect(infoRetriever, &PlayerKestrandInfoRetriever::servicesRunningChanged, this,
            &PlayerKestrand::servicesRunningReceived);
    connect(infoRetriever, &PlayerKestrandInfoRetriever::serviceCreationTimeChanged, this,
            &PlayerKestrand::serviceCreationTimeReceived);
    connect(infoRetriever, &PlayerKestrandInfoRetriever::serviceResourceStatChanged, this,
            &PlayerKestrand::serviceResourceStatReceived);
    connect(infoRetriever, &PlayerKestrandInfoRetriever::serviceIORateChanged, this,
            &PlayerKestrand::serviceIORateReceived);
    // The rows of a pass are committed before the user interface re-reads anything.
    connect(infoRetriever, &PlayerKestrandInfoRetriever::finished, this, &PlayerKestrand::samplingFinished);
    connect(infoRetriever, &PlayerKestrandInfoRetriever::finished, this, &PlayerKestrand::dataChanged);
    connect(infoRetriever, &PlayerKestrandInfoRetriever::finished, &infoThread, &QThread::quit);
    connect(&infoThread, &QThread::started, infoRetriever, &PlayerKestrandInfoRetriever::refresh);
    connect(logParser, &PlayerKestrandLogParser::serviceLogWarningsChanged, this,
            &PlayerKestrand::serviceLogWarningsReceived);
    connect(logParser, &PlayerKestrandLogParser::serviceLogErrorsChanged, this,
            &PlayerKestrand::serviceLogErrorsReceived);
    connect(logParser, &PlayerKestrandLogParser::finished, this, &PlayerKestrand::logsChanged);
    connect(logParser, &PlayerKestrandLogParser::finished, &logThread, &QThread::quit);
    connect(&logThread, &QThread::started, logParser, &PlayerKestrandLogParser::refresh);

    infoRetriever->moveToThread(&infoThread);
    logParser->moveToThread(&logThread);

    // The model outlives the event loop; a pass still running then must end
    // before the process tears down what the workers use.
    if (QCoreApplication *app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &PlayerKestrand::stopWorkers);

    serviceList = SystemSpecific::getZorvaneServiceList();
    for (const QString &service : qAsConst(serviceList)) {
        QMap<ServiceResourceStats, ResourceStat *> resources;
        for (int k = 0; k < ServiceResourceStatCount; ++k)
            resources.insert(ServiceResourceStats(k), new ResourceStat(this));
        resourceStats.insert(service, resources);
        QMap<ServiceIORateStats, IORateStat *> rates;
        for (int k = 0; k < ServiceIORateStatCount; ++k)
            rates.insert(ServiceIORateStats(k), new IORateStat(this));
        ioRateStats.insert(service, rates);
    }
    if (!serviceList.isEmpty())
        currentService = serviceList.first();

    refreshData();
    refreshTime();
    parseLogs();
}

void PlayerKestrand::stopWorkers()
{
    infoThread.quit();
    logThread.quit();
    infoThread.wait();
    logThread.wait();
    samplingPassRunning = false;
    endHistoryWork();
}

PlayerKestrand::~PlayerKestrand()
{
    // A pass still running is let to end: its worker and thread go with us.
    stopWorkers();
    delete infoRetriever;
    delete logParser;
    for (const auto &series : qAsConst(resourceStats)) {
        for (ResourceStat *stat : series)
            stat->deleteLater();
    }
    for (const auto &series : qAsConst(ioRateStats)) {
        for (IORateStat *stat : series)
            stat->deleteLater();
    }
    endHistoryWork();
    outputDatabase.close();
    outputDatabase = QSqlDatabase();
    QSqlDatabase::removeDatabase(OutputConnectionName);
    if (mInstance == this)
        mInstance = nullptr;
}

// ------------------------------------------------------------------ history database

void PlayerKestrand::openOutputDatabase()
{
    const QString file = QString::fromStdString(PathBuilder::getDatabase("playerkestrandoutput"));
    // A fresh data root has no "db" folder yet; SQLite would not make it.
    const QString folder = QFileInfo(file).absolutePath();
    if (!QDir().mkpath(folder))
        qCWarning(lcPlayerKestrand) << "Cannot create the database folder" << folder;

    if (QSqlDatabase::contains(OutputConnectionName))
        outputDatabase = QSqlDatabase::database(OutputConnectionName, false);
    else
        outputDatabase = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), OutputConnectionName);
    outputDatabase.setDatabaseName(file);
    outputDatabase.open();

    // Failures are logged there; later inserts and deletes then fail quietly.
    ResourceHistory::createTable(outputDatabase);
}

void PlayerKestrand::beginHistoryWork()
{
    if (historyTransactionOpen || !outputDatabase.isOpen())
        return;
    historyTransactionOpen = outputDatabase.transaction();
}

void PlayerKestrand::endHistoryWork()
{
    if (!historyTransactionOpen)
        return;
    historyTransactionOpen = false;
    if (!outputDatabase.commit())
        qCWarning(lcPlayerKestrand) << "Cannot store the resource history:" << outputDatabase.lastError().text();
}

void PlayerKestrand::writeHistoryRow(const QString &serviceName)
{
    const auto series = resourceStats.value(serviceName);
    // A refused row (a second one of the service within the same second) is simply not kept.
    ResourceHistory::insertRow(outputDatabase, serviceName, QDateTime::currentDateTime(),
                               series.value(MemoryUsage)->getValue(), series.value(VirtualMemoryUsage)->getValue(),
                               series.value(HandleCount)->getValue(), series.value(ThreadCount)->getValue());
}

int PlayerKestrand::getHistoryRetentionDays()
{
    PlayerKestrandConfig *config = PlayerKestrandConfig::Instance();
    if (!config)
        return PLAYER_KESTRAND_LOG_MAX_DAYS_DEFAULT;
    const QString stored = config->getValue(PLAYER_KESTRAND_LOG_MAX_DAYS).toString().trimmed();
    bool ok = false;
    const int days = stored.toInt(&ok);
    if (ok && days >= 0) {
        badRetentionWarned = false;
        return days;
    }
    // Read as 0, a bad value would empty the history every second.
    if (!badRetentionWarned || stored != lastBadRetention) {
        badRetentionWarned = true;
        lastBadRetention = stored;
        qCWarning(lcPlayerKestrand, "Setting %s is not a number of days ('%s'), keeping %d days of history",
                  qPrintable(PLAYER_KESTRAND_LOG_MAX_DAYS), qPrintable(stored), PLAYER_KESTRAND_LOG_MAX_DAYS_DEFAULT);
    }
    return PLAYER_KESTRAND_LOG_MAX_DAYS_DEFAULT;
}

// ------------------------------------------------------------------ refreshes

void PlayerKestrand::refreshData()
{
    if (WardmoorComm *supervisor = WardmoorComm::Instance())
        supervisor->send(HeartbeatToolName);

    // The retention delete and the rows of the pass it starts share one transaction.
    beginHistoryWork();
    ResourceHistory::deleteOlderThan(outputDatabase, getHistoryRetentionDays(), QDateTime::currentDateTime());

    if (!infoThread.isRunning()) {
        samplingPassRunning = true;
        infoThread.start();
    } else if (!samplingPassRunning) {
        // The last pass has ended but its thread has not yet: nobody else commits.
        endHistoryWork();
    }
}

void PlayerKestrand::samplingFinished()
{
    samplingPassRunning = false;
    endHistoryWork();
}

void PlayerKestrand::refreshTime()
{
    emit timeChanged();
}

void PlayerKestrand::parseLogs()
{
    if (!logThread.isRunning())
        logThread.start();
}

// ------------------------------------------------------------------ workers' results

void PlayerKestrand::servicesRunningReceived(QMap<QString, bool> value)
{
    if (value == servicesRunningMap)
        return;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (const QString &service : qAsConst(serviceList)) {
        const bool isRunning = value.value(service, false);
        const bool wasRunning = isServiceRunning(service);
        if (isRunning && !wasRunning)
            serviceStopped(service);
        else if (!isRunning && wasRunning)
            serviceStopTimes[service] = now;
    }
    servicesRunningMap = value;
}

void PlayerKestrand::serviceCreationTimeReceived(QString serviceName, QDateTime value)
{
    serviceCreationTimes[serviceName] = value;
}

void PlayerKestrand::serviceResourceStatReceived(QString serviceName, ServiceResourceStats resourceStat, qint64 value)
{
    if (!isServiceRunning(serviceName))
        return;
    ResourceStat *r = resourceStats.value(serviceName).value(resourceStat);
    if (!r)
        return;
    const int v = toSample(value);
    r->setValue(v);
    if (r->getMaximumValue() < v) {
        r->setMaximumValue(v);
        r->setStableTime(QDateTime::currentDateTimeUtc());
    }
    const long double n = r->getSampleCount();
    r->setAverageValue((r->getAverageValue() * n + v) / (n + 1));
    r->addStoredValue(v);
    r->updateForNewStoredValue();
    if (resourceStat == ThreadCount)
        writeHistoryRow(serviceName);
}

void PlayerKestrand::serviceIORateReceived(QString serviceName, ServiceIORateStats ioRateStat, qint64 value)
{
    if (!isServiceRunning(serviceName))
        return;
    IORateStat *r = ioRateStats.value(serviceName).value(ioRateStat);
    if (!r)
        return;
    qint64 rate;
    // A total below the last one belongs to another process (the service was
    // restarted between two passes): it starts a new difference, as the first
    // total of a run does, instead of giving a negative rate.
    if (r->getSampleCount() == 0 || value < r->getTotalKilobytes()) {
        rate = value;
        const QDateTime created = serviceCreationTimes.value(serviceName);
        if (created.isValid() && created.msecsTo(QDateTime::currentDateTimeUtc()) >= 1000)
            rate = 0;
    } else {
        rate = value - r->getTotalKilobytes();
    }
    r->setTotalKilobytes(value);
    const int sample = toSample(rate);
    r->addStoredValue(sample);
    r->updateForNewStoredValue();
    if (ioRateStat == ReadRate || ioRateStat == WriteRate)
        addToDataRate(serviceName, sample, int(r->getSampleCount() - 1));
}

void PlayerKestrand::serviceLogWarningsReceived(QMap<QString, int> value)
{
    serviceLogWarnings = value;
}

void PlayerKestrand::serviceLogErrorsReceived(QMap<QString, int> value)
{
    serviceLogErrors = value;
    // logsChanged follows with the parser's finished.
    logsParsed = true;
}

void PlayerKestrand::addToDataRate(QString serviceName, int value, int index)
{
    IORateStat *d = ioRateStats.value(serviceName).value(DataRate);
    if (!d)
        return;
    // The index counts samples since the reset; the series may have dropped
    // its oldest values, so it is moved onto what the list still holds.
    if (index < d->getSampleCount()) {
        const qint64 position = index - d->getDroppedValueCount();
        if (position < 0)
            return;
        d->addToStoredValue(int(position), value);
        d->updateForNewStoredValue();
    } else {
        // The read rate opens the sample; the write rate completes it and updates the chart maximum.
        d->addStoredValue(value);
    }
}

void PlayerKestrand::serviceStopped(QString serviceName)
{
    serviceStopTimes[serviceName] = QDateTime();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (ResourceStat *r : resourceStats.value(serviceName)) {
        r->setValue(0);
        r->setAverageValue(0);
        r->setMaximumValue(0);
        r->setChartMaximumIndex(-1);
        r->clearStoredValues();
        r->setStableTime(now);
    }
    for (IORateStat *r : ioRateStats.value(serviceName)) {
        r->setTotalKilobytes(0);
        r->setChartMaximumIndex(-1);
        r->clearStoredValues();
    }
}

// ------------------------------------------------------------------ questions of the user interface

QStringList PlayerKestrand::getServiceList() const
{
    return serviceList;
}

void PlayerKestrand::setServiceList(const QStringList &list)
{
    if (list == serviceList)
        return;
    serviceList = list;
    emit serviceListChanged();
}

QStringList PlayerKestrand::getServicesRunning() const
{
    QStringList running;
    for (auto it = servicesRunningMap.cbegin(); it != servicesRunningMap.cend(); ++it) {
        if (it.value())
            running.append(it.key());
    }
    return running;
}

QString PlayerKestrand::getCurrentService() const
{
    return currentService;
}

void PlayerKestrand::setCurrentService(QString serviceName)
{
    if (serviceName == currentService)
        return;
    currentService = serviceName;
    emit currentServiceChanged();
    emit dataChanged();
    emit timeChanged();
}

bool PlayerKestrand::isServiceRunning(QString serviceName) const
{
    return servicesRunningMap.value(serviceName, false);
}

bool PlayerKestrand::isPlayerRunning() const
{
    return isServiceRunning(PlayerServiceName);
}

bool PlayerKestrand::isCurrentServiceRunning() const
{
    return isServiceRunning(currentService);
}

int PlayerKestrand::getServiceLogWarnings(QString serviceName) const
{
    return serviceLogWarnings.value(serviceName, 0);
}

int PlayerKestrand::getServiceLogErrors(QString serviceName) const
{
    return serviceLogErrors.value(serviceName, 0);
}

ResourceStat *PlayerKestrand::getCurrentServiceResourceStat(ServiceResourceStats stat) const
{
    const auto service = resourceStats.constFind(currentService);
    if (service == resourceStats.constEnd())
        return nullptr;
    return service->value(stat, nullptr);
}

IORateStat *PlayerKestrand::getCurrentServiceIORateStat(ServiceIORateStats stat) const
{
    const auto service = ioRateStats.constFind(currentService);
    if (service == ioRateStats.constEnd())
        return nullptr;
    return service->value(stat, nullptr);
}

ResourceStat *PlayerKestrand::getCurrentServiceMemoryUsage() const { return getCurrentServiceResourceStat(MemoryUsage); }
ResourceStat *PlayerKestrand::getCurrentServiceVirtualMemoryUsage() const { return getCurrentServiceResourceStat(VirtualMemoryUsage); }
ResourceStat *PlayerKestrand::getCurrentServiceHandleCount() const { return getCurrentServiceResourceStat(HandleCount); }
ResourceStat *PlayerKestrand::getCurrentServiceThreadCount() const { return getCurrentServiceResourceStat(ThreadCount); }
IORateStat *PlayerKestrand::getCurrentServiceReadRate() const { return getCurrentServiceIORateStat(ReadRate); }
IORateStat *PlayerKestrand::getCurrentServiceWriteRate() const { return getCurrentServiceIORateStat(WriteRate); }
IORateStat *PlayerKestrand::getCurrentServiceDataRate() const { return getCurrentServiceIORateStat(DataRate); }
IORateStat *PlayerKestrand::getCurrentServiceReceiveRate() const { return getCurrentServiceIORateStat(ReceiveRate); }
IORateStat *PlayerKestrand::getCurrentServiceSendRate() const { return getCurrentServiceIORateStat(SendRate); }

QDateTime PlayerKestrand::getCurrentServiceStopTime() const
{
    return serviceStopTimes.value(currentService);
}

QString PlayerKestrand::getCurrentServiceStopTimeString() const
{
    const QDateTime time = getCurrentServiceStopTime();
    return time.isValid() ? time.toLocalTime().toString(ShownTimeFormat) : QString();
}

QString PlayerKestrand::getCurrentServiceCreationTimeString() const
{
    const QDateTime time = serviceCreationTimes.value(currentService);
    return time.isValid() ? time.toLocalTime().toString(ShownTimeFormat) : QString();
}

QString PlayerKestrand::getCurrentServicePlayTimeString() const
{
    const QDateTime created = serviceCreationTimes.value(currentService);
    if (!created.isValid())
        return QString();
    const QDateTime end = isCurrentServiceRunning() ? QDateTime::currentDateTimeUtc() : getCurrentServiceStopTime();
    const qint64 seconds = end.isValid() ? created.secsTo(end) : 0;
    return ResourceStat::formatSeconds(seconds);
}

bool PlayerKestrand::getLogsParsed() const
{
    return logsParsed;
}

void PlayerKestrand::setLogsParsed(bool parsed)
{
    if (parsed == logsParsed)
        return;
    logsParsed = parsed;
    emit logsChanged();
}

bool PlayerKestrand::setDisplayFlag(bool &flag, bool display)
{
    if (flag == display)
        return false;
    flag = display;
    emit dataChanged();
    return true;
}

bool PlayerKestrand::getDisplayMemoryUsageChart() const { return displayMemoryUsageChart; }
void PlayerKestrand::setDisplayMemoryUsageChart(bool display) { setDisplayFlag(displayMemoryUsageChart, display); }
bool PlayerKestrand::getDisplayVirtualMemoryUsageChart() const { return displayVirtualMemoryUsageChart; }
void PlayerKestrand::setDisplayVirtualMemoryUsageChart(bool display) { setDisplayFlag(displayVirtualMemoryUsageChart, display); }
bool PlayerKestrand::getDisplayHandleCountChart() const { return displayHandleCountChart; }
void PlayerKestrand::setDisplayHandleCountChart(bool display) { setDisplayFlag(displayHandleCountChart, display); }
bool PlayerKestrand::getDisplayThreadCountChart() const { return displayThreadCountChart; }
void PlayerKestrand::setDisplayThreadCountChart(bool display) { setDisplayFlag(displayThreadCountChart, display); }
bool PlayerKestrand::getDisplayReadRateChart() const { return displayReadRateChart; }
void PlayerKestrand::setDisplayReadRateChart(bool display) { setDisplayFlag(displayReadRateChart, display); }
bool PlayerKestrand::getDisplayWriteRateChart() const { return displayWriteRateChart; }
void PlayerKestrand::setDisplayWriteRateChart(bool display) { setDisplayFlag(displayWriteRateChart, display); }
bool PlayerKestrand::getDisplayDataRateChart() const { return displayDataRateChart; }
void PlayerKestrand::setDisplayDataRateChart(bool display) { setDisplayFlag(displayDataRateChart, display); }
bool PlayerKestrand::getDisplayReceiveRateChart() const { return displayReceiveRateChart; }
void PlayerKestrand::setDisplayReceiveRateChart(bool display) { setDisplayFlag(displayReceiveRateChart, display); }
bool PlayerKestrand::getDisplaySendRateChart() const { return displaySendRateChart; }
void PlayerKestrand::setDisplaySendRateChart(bool display) { setDisplayFlag(displaySendRateChart, display); }

int PlayerKestrand::getResourceChartValueQuantity() const
{
    return resourceChartValueQuantity;
}

void PlayerKestrand::setResourceChartValueQuantity(int quantity)
{
    if (quantity == resourceChartValueQuantity)
        return;
    resourceChartValueQuantity = quantity;
    emit dataChanged();
}

int PlayerKestrand::getIORateChartValueQuantity() const
{
    return ioRateChartValueQuantity;
}

void PlayerKestrand::setIORateChartValueQuantity(int quantity)
{
    if (quantity == ioRateChartValueQuantity)
        return;
    ioRateChartValueQuantity = quantity;
    emit dataChanged();
}

int PlayerKestrand::chartMaximumOf(const QList<BaseResourceStat *> &series) const
{
    bool taken = false;
    int m = 0;
    for (BaseResourceStat *stat : series) {
        if (!stat)
            continue;
        const int index = stat->getChartMaximumIndex();
        if (index < 0 || index >= stat->getStoredValueCount())
            continue;
        const int value = stat->getStoredValues().at(index);
        if (!taken || value > m)
            m = value;
        taken = true;
    }
    if (!taken)
        return 100;
    const int r = m % 100;
    return m - r + 100 + (r > 50 ? 100 : 0);
}

int PlayerKestrand::getResourceChartMaximumValue() const
{
    QList<BaseResourceStat *> shown;
    if (displayMemoryUsageChart)
        shown.append(getCurrentServiceMemoryUsage());
    if (displayVirtualMemoryUsageChart)
        shown.append(getCurrentServiceVirtualMemoryUsage());
    if (displayHandleCountChart)
        shown.append(getCurrentServiceHandleCount());
    if (displayThreadCountChart)
        shown.append(getCurrentServiceThreadCount());
    return chartMaximumOf(shown);
}

int PlayerKestrand::getIORateChartMaximumValue() const
{
    QList<BaseResourceStat *> shown;
    if (displayReadRateChart)
        shown.append(getCurrentServiceReadRate());
    if (displayWriteRateChart)
        shown.append(getCurrentServiceWriteRate());
    if (displayDataRateChart)
        shown.append(getCurrentServiceDataRate());
    if (displayReceiveRateChart)
        shown.append(getCurrentServiceReceiveRate());
    if (displaySendRateChart)
        shown.append(getCurrentServiceSendRate());
    return chartMaximumOf(shown);
}

// ------------------------------------------------------------------ actions

void PlayerKestrand::restartService(QString serviceName)
{
    // The name comes from the user interface (or any QML caller) and ends up
    // in kill and init-system commands: only the services we list qualify.
    if (!serviceList.contains(serviceName)) {
        qCWarning(lcPlayerKestrand) << "Refusing to restart" << serviceName << "which is not an installed service";
        return;
    }
    if (isServiceRunning(serviceName))
        SystemSpecific::killProcessByName(serviceName.toUtf8().toStdString());
    ServiceInstance service(nullptr, serviceName, QString(), QString(), false, QString(), true);
    if (!service.exists())
        return;
    if (service.isRunning()) {
        if (service.stop()) {
            serviceStopped(serviceName);
            service.start();
        }
    } else {
        service.start();
    }
}

void PlayerKestrand::runTroubleshoot()
{
    SystemSpecific::runTroubleshoot();
}
