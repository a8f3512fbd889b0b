#pragma once

// Internal helpers shared by the configuration's source files.

#include <QLoggingCategory>
#include <QString>

Q_DECLARE_LOGGING_CATEGORY(lcConfig)

namespace zvconfig {

// The value of a setting as it may appear in a log line: passwords are
// masked, and the user name and password of a proxy address are hidden.
QString loggableValue(const QString &key, const QString &value);

} // namespace zvconfig
