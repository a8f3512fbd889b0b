// A real Qt plug-in for the add-on tests.
#include "tests/runtime/addons/testplugin.h"

#include <QObject>

class ZvTestPlugin : public QObject, public ZvTestPluginInterface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID ZvTestPluginInterface_iid)
    Q_INTERFACES(ZvTestPluginInterface)
public:
    QString greeting() const override { return QStringLiteral("hello from the plug-in"); }
};

#include "testplugin.moc"
