#pragma once

// The interface of the Qt plug-in that the add-on tests build and load.

#include <QString>
#include <QtPlugin>

class ZvTestPluginInterface
{
public:
    virtual ~ZvTestPluginInterface() = default;
    virtual QString greeting() const = 0;
};

#define ZvTestPluginInterface_iid "com.zorvane.tests.ZvTestPluginInterface/1.0"
Q_DECLARE_INTERFACE(ZvTestPluginInterface, ZvTestPluginInterface_iid)
