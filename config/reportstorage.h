#pragma once

// ReportStorage: reports of the tools' plug-ins, kept per box until a sender
// has passed them on (reports.db in the data root's database folder).

#include "config/zvsqldatabase.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class ReportStorage : public QObject, public ZvSqlDatabase
{
    Q_OBJECT
public:
    // The level a plug-in gives with a report; stored as its integer.
    enum ReportLevel { Debug = 0, Info = 1, Warning = 2, Error = 3, Critical = 4 };
    // The value of the sent column.
    enum SendStatus { Unsent = 0, Sent = 1 };

    // The instance (made on the first call); connects the calling thread.
    static ReportStorage *getInstance();

    ~ReportStorage() override;

    // Stores one report; false when the plug-in GUID is no UUID or the insert failed.
    bool addReport(const QString &pluginGuid, const QString &reportId, const QString &boxId,
                   const QJsonObject &report, ReportLevel level);
    // Removes the sent reports and those older than 30 days.
    void cleanupReports();
    // Sets the send status of the given entries.
    void updateReportSendStatus(const QList<int> &entries, SendStatus status);
    // Box ids that have unsent reports; empty on failure.
    QStringList getUnsentReportBoxIds() const;
    // Plug-in GUIDs with unsent reports for a box; empty on failure.
    QStringList getUnsentReportGuids(const QString &boxId) const;
    // Up to `limit` unsent reports of one plug-in and box (negative: all);
    // their entry numbers go into `entries` in the same order.
    QJsonArray getUnsentReports(const QString &pluginGuid, const QString &boxId, QList<int> &entries,
                                int limit) const;

    QString getDbTypeName() const override;
    QString getDbFileName() const override;
    bool createTables() override;
    int getCurrentDbVersion() const override;

private:
    ReportStorage();
    static ReportStorage *mInstance;
};
