// zvPlayerKestrand: the monitor of the player box's services.

#include "app/startup.h"
#include "core/logger.h"
#include "runtime/argumenthelper.h"
#include "runtime/shutdownhelper.h"
#include "system/dbusutils.h"

#include <QApplication>
#include <QDir>
#include <QQmlApplicationEngine>
#include <QUrl>

#include <cstdlib>
#include <ctime>

int main(int argc, char *argv[])
{
    zv::app::prepareProcessEnvironment();

    std::srand(unsigned(std::time(nullptr)));

    // Qt's own plug-ins come with the installation's framework.
    const QString qtDir = qEnvironmentVariable("QTDIR");
    if (!qtDir.isEmpty())
        QCoreApplication::addLibraryPath(QDir(qtDir + QStringLiteral("/plugins/")).absolutePath());

    auto *arguments = new ArgumentHelper(argc, argv);
    arguments->process();

    ShutdownHelper::Instance()->registerSignals();

    zv::app::registerQmlTypes();

    QCoreApplication::setAttribute(Qt::AA_Use96Dpi);
    auto *app = new QApplication(arguments->count(), arguments->values());

    Logger::log_init_done();

    if (!DBusUtils::claimDBusService(app, false, -1))
        return 1;

    auto *engine = new QQmlApplicationEngine();
    zv::app::publishContextProperties(engine->rootContext(), app);

    engine->load(QUrl(QStringLiteral("qrc:/main.qml")));

    const int result = app->exec();

    delete engine;
    delete app;
    delete arguments;
    return result;
}
