/*
 * Sets up the process for its QML: it fills in environment variables, names the QML types and
 * hands the singletons to the QML context. Defaults go mainly through two helpers, which differ in
 * how they treat a variable that is set but empty. The environment step later reads a variable it
 * filled in itself, so the order of its lines counts.
 */
#include "app/startup.h"

#include "app/playerkestrand.h"
#include "app/playerkestrandconfig.h"
#include "app/playerkestrandcontroller.h"
#include "core/pathbuilder.h"
#include "core/toolidentity.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QQmlContext>
#include <QtQml/qqml.h>

#include <pwd.h>
#include <unistd.h>

namespace {

// An empty value counts as set and stays: with SHELL= in the caller's environment, SHELL remains
// empty.
void setWhenNotSet(const char *name, const QByteArray &value)
{
    if (!qEnvironmentVariableIsSet(name))
        qputenv(name, value);
}

// Unset and empty are treated alike here, so DISPLAY= becomes :0 too.
void setWhenEmpty(const char *name, const QByteArray &value)
{
    if (qEnvironmentVariableIsEmpty(name))
        qputenv(name, value);
}

} // namespace

namespace zv {
namespace app {

void prepareProcessEnvironment()
{
    const uid_t realUid = ::getuid();
    // Started as root the tool still belongs on the box user's desktop.
    const uid_t user = realUid == 0 ? 1000 : realUid;
    // getpwuid gives null for an unknown id, and the three variables then stay as they were. The
    // copied home path does not depend on the entry, whose storage a later lookup may overwrite.
    if (const passwd *entry = ::getpwuid(user)) {
        const QByteArray home(entry->pw_dir ? entry->pw_dir : "");
        setWhenNotSet("XAUTHORITY", home + "/.Xauthority");
        setWhenNotSet("HOME", home);
        setWhenNotSet("SHELL", QByteArray(entry->pw_shell ? entry->pw_shell : ""));
    }

    setWhenEmpty("DISPLAY", ":0");
    setWhenEmpty("XDG_RUNTIME_DIR", "/run/user/" + QByteArray::number(quint64(realUid)));
    if (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        setWhenNotSet("QT_QPA_PLATFORM", "wayland");
        qunsetenv("QT_SCREEN_SCALE_FACTORS");
    }

    setWhenEmpty("ZV_FW_VERSION", "current");
    setWhenEmpty("ZV_TOOL_VERSION", "current");
    qputenv("ZV_TOOL_NAME", zv::tool::name());
    if (qEnvironmentVariableIsEmpty("QTDIR")) {
        // ZV_FW_VERSION got its default above, so it is not empty here; this block must stay below
        // that line.
        const std::string framework = PathBuilder::pathToFrameworkVersion(qgetenv("ZV_FW_VERSION").toStdString());
        qputenv("QTDIR", QString::fromStdString(framework).toLocal8Bit());
    }
}

void registerQmlTypes()
{
    qmlRegisterType<PlayerKestrand>("com.zorvane.player", 1, 0, "PlayerKestrand");
    // The controller is an adaptor that needs its parent: QML may name it, not make it.
    qmlRegisterUncreatableType<PlayerKestrandController>("com.zorvane.player", 1, 0, "PlayerKestrandController",
                                                         QStringLiteral("Use the context property playerkestrandcontroller"));
}

void publishContextProperties(QQmlContext *context, QCoreApplication *app)
{
    context->setContextProperty(QStringLiteral("version"), QString::fromLatin1(zv::tool::version()));
    // The model's construction runs the first refresh, which creates the configuration.
    context->setContextProperty(QStringLiteral("playerkestrand"), PlayerKestrand::Instance());
    context->setContextProperty(QStringLiteral("playerkestrandcontroller"), PlayerKestrandController::Instance(app));
    context->setContextProperty(QStringLiteral("config"), PlayerKestrandConfig::Instance());
}

} // namespace app
} // namespace zv
