#pragma once

// Small helpers of the database tests: a look at a database file through a
// connection of the test's own, and the drop to the box user in a child.

#include <QFile>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <QVariant>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dbtest {

// Runs `fn` with a connection of its own to the file, closed afterwards.
template<typename Fn>
auto withDb(const QString &path, Fn fn) -> decltype(fn(std::declval<QSqlDatabase &>()))
{
    const QString name = QStringLiteral("dbtest_") + QUuid::createUuid().toString();
    struct Remover
    {
        QString name;
        ~Remover() { QSqlDatabase::removeDatabase(name); }
    } remover{name};
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(path);
    db.open();
    return fn(db);
}

// Executes statements on the file; false when one of them fails.
inline bool exec(const QString &path, const QStringList &statements)
{
    return withDb(path, [&](QSqlDatabase &db) {
        for (const QString &s : statements) {
            QSqlQuery q(db);
            if (!q.exec(s))
                return false;
        }
        return true;
    });
}

// The rows of a query, each row's columns joined by '|'.
inline QStringList rows(const QString &path, const QString &select)
{
    return withDb(path, [&](QSqlDatabase &db) {
        QStringList out;
        QSqlQuery q(db);
        if (!q.exec(select))
            return QStringList{QStringLiteral("<error>")};
        while (q.next()) {
            QStringList cols;
            for (int i = 0; i < q.record().count(); ++i)
                cols << (q.value(i).isNull() ? QStringLiteral("NULL") : q.value(i).toString());
            out << cols.join(QLatin1Char('|'));
        }
        return out;
    });
}

inline unsigned int fileMode(const QString &path)
{
    struct stat sb;
    if (::lstat(QFile::encodeName(path).constData(), &sb) != 0)
        return 0xFFFFFFFFu;
    return sb.st_mode & 07777;
}

inline int fileOwner(const QString &path)
{
    struct stat sb;
    if (::lstat(QFile::encodeName(path).constData(), &sb) != 0)
        return -1;
    return int(sb.st_uid);
}

// Switches the calling (child) process to user and group 1000.
inline bool becomeBoxUser()
{
    return ::setgroups(0, nullptr) == 0 && ::setgid(1000) == 0 && ::setuid(1000) == 0 && ::getuid() == 1000;
}

} // namespace dbtest

// A check inside a child function: says where it failed and ends the child.
#define CHILD_CHECK(cond)                                                                   \
    do {                                                                                    \
        if (!(cond)) {                                                                      \
            fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond);        \
            return 1;                                                                       \
        }                                                                                   \
    } while (0)
#define CHILD_COMPARE(actual, expected)                                                     \
    do {                                                                                    \
        const auto a_ = (actual);                                                           \
        const auto e_ = (expected);                                                         \
        if (!(a_ == e_)) {                                                                  \
            fprintf(stderr, "%s:%d: %s is \"%s\", expected \"%s\"\n", __FILE__, __LINE__, #actual, \
                    qUtf8Printable(QVariant(a_).toString()), qUtf8Printable(QVariant(e_).toString())); \
            return 1;                                                                       \
        }                                                                                   \
    } while (0)
