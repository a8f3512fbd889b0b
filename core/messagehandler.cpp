#include "core/messagehandler.h"

#include "core/logger.h"

#include <cstdlib>

QLoggingCategory::CategoryFilter defaultQtFilter = nullptr;
const char *const backtracePattern =
    "%{if-category}%{category}: %{endif}%{message} (%{file}:%{line}, %{function}) - %{backtrace}";

namespace {

int levelOf(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg:
        return 4;
    case QtWarningMsg:
        return 1;
    case QtCriticalMsg:
    case QtFatalMsg:
        return 0;
    case QtInfoMsg:
        return 2;
    }
    return 4;
}

// A variable that exists, even with an empty value.
bool envPresent(const char *name) { return std::getenv(name) != nullptr; }

} // namespace

void qDebugToLog(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    const QString category = context.category ? QString::fromUtf8(context.category) : QString();
    QString text = message;
    if (!category.isEmpty() && category != QLatin1String("default"))
        text = QStringLiteral("%1: ").arg(category) + message;
    Logger::write(levelOf(type), text, true);
    if (type == QtFatalMsg)
        std::abort();
}

void defaultZvFilter(QLoggingCategory *category)
{
    if (defaultQtFilter)
        defaultQtFilter(category);

    const int level = Logger::instance.logLevel;
    bool warnings = true, infos = true, debugs = true;
    if (level >= 0 && level <= 3) {
        warnings = level >= 1;
        infos = level >= 2;
        debugs = false;
    }

    category->setEnabled(QtCriticalMsg, true);
    const QLatin1String name(category->categoryName());
    if (name == QLatin1String("default") || name == QLatin1String("qml")) {
        category->setEnabled(QtWarningMsg, warnings);
        category->setEnabled(QtInfoMsg, infos);
        category->setEnabled(QtDebugMsg, debugs);
        return;
    }
    // Other categories keep what their own threshold or an earlier filter
    // set, except that a type the level rules out goes off.
    if (!warnings)
        category->setEnabled(QtWarningMsg, false);
    if (!infos)
        category->setEnabled(QtInfoMsg, false);
    if (!debugs)
        category->setEnabled(QtDebugMsg, false);
}

QStringList getDefaultLoggingRules()
{
    const int level = Logger::instance.logLevel;
    QStringList rules;
    if (level == 0) {
        rules << QStringLiteral("*.warning=false") << QStringLiteral("*.info=false") << QStringLiteral("*.debug=false");
    } else if (level == 1) {
        rules << QStringLiteral("default.warning=true") << QStringLiteral("qml.warning=true")
              << QStringLiteral("*.info=false") << QStringLiteral("*.debug=false");
    } else if (level == 2 || level == 3) {
        rules << QStringLiteral("default.warning=true") << QStringLiteral("qml.warning=true")
              << QStringLiteral("default.info=true") << QStringLiteral("qml.info=true")
              << QStringLiteral("*.debug=false");
    } else {
        rules << QStringLiteral("default.warning=true") << QStringLiteral("qml.warning=true")
              << QStringLiteral("default.info=true") << QStringLiteral("qml.info=true")
              << QStringLiteral("default.debug=true") << QStringLiteral("qml.debug=true");
    }
    if (!envPresent("ZV_NETWORKMANAGER_LOG")) {
        rules << QStringLiteral("networkmanager-qt.warning=false") << QStringLiteral("networkmanager-qt.info=false")
              << QStringLiteral("networkmanager-qt.debug=false");
    }
    return rules;
}

void setupLoggingCategories(const QStringList &extraRules)
{
    if (qEnvironmentVariableIsEmpty("ZV_QDEBUG_TO_STDERR"))
        qInstallMessageHandler(qDebugToLog);
    if (envPresent("ZV_QDEBUG_BACKTRACE"))
        qSetMessagePattern(QString::fromLatin1(backtracePattern));
    QLoggingCategory::setFilterRules((getDefaultLoggingRules() + extraRules).join(QLatin1Char('\n')));
}
