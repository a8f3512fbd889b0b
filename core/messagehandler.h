#pragma once

// The log set-up of a tool: a Qt message handler that feeds the logger, a
// category filter and filter rules that follow the logger's level.

#include <QLoggingCategory>
#include <QStringList>
#include <QtGlobal>

// A filter that defaultZvFilter() calls first, when a tool stores one here.
extern QLoggingCategory::CategoryFilter defaultQtFilter;
// The message pattern used when ZV_QDEBUG_BACKTRACE is set.
extern const char *const backtracePattern;

// Qt message handler: writes the message (with "category: " in front unless
// the category is "default" or empty) through Logger::write, forced, at the
// level of its type; aborts after a fatal message.
void qDebugToLog(QtMsgType type, const QMessageLogContext &context, const QString &message);
// Category filter following the logger's level (not installed by anything here).
void defaultZvFilter(QLoggingCategory *category);
// Filter rules for the logger's current level.
QStringList getDefaultLoggingRules();
// Installs the handler (unless ZV_QDEBUG_TO_STDERR), the backtrace pattern
// (when ZV_QDEBUG_BACKTRACE is set) and the default rules followed by `extraRules`.
void setupLoggingCategories(const QStringList &extraRules = QStringList());
