#include "config/reportstorage.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <QVariant>

Q_LOGGING_CATEGORY(lcReportStorage, "reportstorage")

namespace {

const char sigAddReport[] = "bool ReportStorage::addReport(const QString&, const QString&, const QString&, const "
                            "QJsonObject&, ReportStorage::ReportLevel)";
const char sigCleanup[] = "void ReportStorage::cleanupReports()";
const char sigUpdate[] = "void ReportStorage::updateReportSendStatus(const QList<int>&, ReportStorage::SendStatus)";
const char sigBoxIds[] = "QStringList ReportStorage::getUnsentReportBoxIds() const";
const char sigGuids[] = "QStringList ReportStorage::getUnsentReportGuids(const QString&) const";
const char sigReports[] = "QJsonArray ReportStorage::getUnsentReports(const QString&, const QString&, QList<int>&, "
                          "int) const";

void warnFailure(const char *signature, const QSqlQuery &query)
{
    qCWarning(lcReportStorage, "%s: %s", signature, qUtf8Printable(query.lastError().text()));
}

} // namespace

ReportStorage *ReportStorage::mInstance = nullptr;

ReportStorage *ReportStorage::getInstance()
{
    if (!mInstance)
        mInstance = new ReportStorage;
    mInstance->connectToDatabase();
    return mInstance;
}

ReportStorage::ReportStorage()
{
    // A new database records its version through this step.
    upgradeSteps[0] = [] { return true; };
}

ReportStorage::~ReportStorage() = default;

QString ReportStorage::getDbTypeName() const
{
    return QStringLiteral("reports");
}

QString ReportStorage::getDbFileName() const
{
    return QStringLiteral("reports");
}

int ReportStorage::getCurrentDbVersion() const
{
    return 1;
}

bool ReportStorage::createTables()
{
    QSqlQuery q(getConnection());
    return q.exec(QStringLiteral("CREATE TABLE if not exists reports (reportEntry INTEGER PRIMARY KEY AUTOINCREMENT, "
                                 "pluginGuid TEXT, reportID TEXT, boxID TEXT, timestamp TEXT, data TEXT, "
                                 "reportLevel INTEGER, sent INTEGER)"));
}

bool ReportStorage::addReport(const QString &pluginGuid, const QString &reportId, const QString &boxId,
                              const QJsonObject &report, ReportLevel level)
{
    if (QUuid(pluginGuid).isNull())
        return false;

    const QDateTime now = QDateTime::currentDateTime();
    const QString stamp = now.toOffsetFromUtc(now.offsetFromUtc()).toString(Qt::ISODateWithMs);

    QSqlQuery q(getConnection());
    q.prepare(QStringLiteral("INSERT INTO reports (pluginGuid, reportId, boxId, timestamp, data, reportLevel, sent) "
                             "VALUES (:guid, :reportId, :boxId, :timestamp, :data, :level, :sent)"));
    q.bindValue(QStringLiteral(":guid"), pluginGuid);
    q.bindValue(QStringLiteral(":reportId"), reportId);
    q.bindValue(QStringLiteral(":boxId"), boxId.isNull() ? QStringLiteral("") : boxId);
    q.bindValue(QStringLiteral(":timestamp"), stamp);
    q.bindValue(QStringLiteral(":data"), QJsonDocument(report).toJson(QJsonDocument::Compact));
    q.bindValue(QStringLiteral(":level"), int(level));
    q.bindValue(QStringLiteral(":sent"), int(Unsent));
    if (!q.exec()) {
        warnFailure(sigAddReport, q);
        return false;
    }
    return true;
}

void ReportStorage::cleanupReports()
{
    // The stored stamps carry their own UTC offset; comparing them as points in
    // time (julianday) keeps the cut-off at exactly 30 days whatever the zone.
    const QString threshold = QDateTime::currentDateTimeUtc().addDays(-30).toString(Qt::ISODateWithMs);
    QSqlQuery q(getConnection());
    q.prepare(QStringLiteral("DELETE FROM reports WHERE sent = :sent OR julianday(timestamp) < julianday(:threshold)"));
    q.bindValue(QStringLiteral(":sent"), int(Sent));
    q.bindValue(QStringLiteral(":threshold"), threshold);
    if (!q.exec())
        warnFailure(sigCleanup, q);
}

void ReportStorage::updateReportSendStatus(const QList<int> &entries, SendStatus status)
{
    if (entries.isEmpty())
        return;
    QStringList numbers;
    numbers.reserve(entries.size());
    for (int entry : entries)
        numbers << QString::number(entry);
    QSqlQuery q(getConnection());
    if (!q.exec(QStringLiteral("UPDATE reports SET sent = %1 WHERE reportEntry IN (%2)")
                    .arg(int(status))
                    .arg(numbers.join(QLatin1Char(',')))))
        warnFailure(sigUpdate, q);
}

QStringList ReportStorage::getUnsentReportBoxIds() const
{
    QStringList ids;
    QSqlQuery q(getConnection());
    if (!q.exec(QStringLiteral("SELECT boxId FROM reports WHERE sent = 0 GROUP BY boxId"))) {
        warnFailure(sigBoxIds, q);
        return ids;
    }
    while (q.next())
        ids << q.value(0).toString();
    return ids;
}

QStringList ReportStorage::getUnsentReportGuids(const QString &boxId) const
{
    QStringList guids;
    QSqlQuery q(getConnection());
    q.prepare(QStringLiteral("SELECT pluginGuid FROM reports WHERE sent = 0 AND boxId = :boxId GROUP BY pluginGuid"));
    q.bindValue(QStringLiteral(":boxId"), boxId.isNull() ? QStringLiteral("") : boxId);
    if (!q.exec()) {
        warnFailure(sigGuids, q);
        return guids;
    }
    while (q.next())
        guids << q.value(0).toString();
    return guids;
}

QJsonArray ReportStorage::getUnsentReports(const QString &pluginGuid, const QString &boxId, QList<int> &entries,
                                           int limit) const
{
    entries.clear();
    QJsonArray reports;
    QSqlQuery q(getConnection());
    q.prepare(QStringLiteral("SELECT reportEntry, reportId, timestamp, data FROM reports WHERE pluginGuid = :guid AND "
                             "boxId = :boxId AND sent = 0 LIMIT :limit"));
    q.bindValue(QStringLiteral(":guid"), pluginGuid);
    q.bindValue(QStringLiteral(":boxId"), boxId.isNull() ? QStringLiteral("") : boxId);
    q.bindValue(QStringLiteral(":limit"), limit);
    if (!q.exec()) {
        warnFailure(sigReports, q);
        return reports;
    }
    while (q.next()) {
        const QJsonDocument doc = QJsonDocument::fromJson(q.value(3).toByteArray());
        QJsonObject object;
        object.insert(QStringLiteral("reportId"), q.value(1).toString());
        object.insert(QStringLiteral("timestamp"), q.value(2).toString());
        object.insert(QStringLiteral("data"), doc.isObject() ? doc.object() : QJsonObject());
        reports.append(object);
        entries.append(q.value(0).toInt());
    }
    return reports;
}
