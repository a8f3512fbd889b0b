#pragma once

// Data roots for configuration cases: a fresh root per case, a settings
// table as an earlier run or an older schema left it, and INI files.

#include "tests/config/dbtestutil.h"
#include "tests/support/testsupport.h"

#include <QDir>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace configtest {

// The settings table as the current schema creates it.
const QString settingsSchema = QStringLiteral(
    "CREATE TABLE settings  (key TEXT not null, value TEXT, defaultvalue TEXT, minvalue TEXT, "
    "maxvalue TEXT, label TEXT, synced INTEGER, lastmodifieddate TEXT, type INTEGER default 0, editmode INTEGER "
    "default 0, accessmode INTEGER default 0, description TEXT, possiblevalues TEXT, source TEXT,sectionKey "
    "TEXT, sectionName TEXT, moduleKey TEXT not null, moduleName TEXT, moduleDescription TEXT, PRIMARY "
    "KEY(key, moduleKey))");
// The table of an older schema, before the column accessmode.
const QString oldSettingsSchema = QStringLiteral(
    "CREATE TABLE settings (key TEXT not null, value TEXT, defaultvalue TEXT, minvalue TEXT, maxvalue TEXT, "
    "label TEXT, synced INTEGER, lastmodifieddate TEXT, type INTEGER default 0, editmode INTEGER default 0, "
    "description TEXT, possiblevalues TEXT, source TEXT,sectionKey TEXT, sectionName TEXT, moduleKey TEXT not "
    "null, moduleName TEXT, moduleDescription TEXT, PRIMARY KEY(key, moduleKey))");

struct Row
{
    QString module, key, value;
    int type = 0;
    int synced = 1;
};

// A new data root with its database folder.
inline QString freshRoot()
{
    const QString root = zvtest::TestEnvironment::instance().makeDir(QStringLiteral("root"));
    QDir().mkpath(root + QStringLiteral("/db"));
    return root;
}

inline QString configDb(const QString &root)
{
    return root + QStringLiteral("/db/config.db");
}

inline QString fallbackIni(const QString &root)
{
    return root + QStringLiteral("/db/fallback.ini");
}

// config.db with the given schema, version rows (none: no version table) and rows.
inline bool makeConfigDb(const QString &root, const QList<Row> &rows, const QList<int> &versions = {3},
                         bool currentSchema = true)
{
    QStringList sql = {currentSchema ? settingsSchema : oldSettingsSchema};
    if (!versions.isEmpty())
        sql << QStringLiteral("CREATE TABLE version (ver INTEGER)");
    for (int v : versions)
        sql << QStringLiteral("INSERT INTO version (ver) VALUES (%1)").arg(v);
    for (const Row &r : rows)
        sql << QStringLiteral("INSERT INTO settings (moduleKey, key, value, type, synced, lastmodifieddate) VALUES "
                              "('%1', '%2', '%3', %4, %5, '2000-01-01T00:00:00')")
                   .arg(r.module, r.key, r.value)
                   .arg(r.type)
                   .arg(r.synced);
    return dbtest::exec(configDb(root), sql);
}

// "module|key|value|synced" of every row, in key order.
inline QStringList settingsRows(const QString &root)
{
    return dbtest::rows(configDb(root),
                        QStringLiteral("SELECT moduleKey, key, value, synced FROM settings ORDER BY moduleKey, key"));
}

inline zvtest::ChildResult runWithRoot(const QString &root, const QString &child, const QStringList &args = {})
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ZV_DATA_ROOT"), root);
    return zvtest::runChildFunction(child, env, 60000, args);
}

} // namespace configtest
