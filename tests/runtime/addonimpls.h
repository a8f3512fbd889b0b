#pragma once

// Implementation classes that the add-on tests register with the factory, as
// a tool that brings library and Qt plug-in add-ons would.

#include "runtime/libraryaddon.h"
#include "runtime/qpluginaddon.h"
#include "tests/runtime/addons/testplugin.h"

#include <QLibrary>
#include <QPluginLoader>

// Loads the real test library and resolves its one function.
class TestLibraryImpl : public LibraryAddon
{
    Q_OBJECT
public:
    Q_INVOKABLE TestLibraryImpl(QObject *parent, const QString &name, const QString &file, const QString &subType,
                                const QString &version, int abi)
        : LibraryAddon(parent, name, file, subType, version, abi)
    {
    }
    bool loadAddonImplementation() override
    {
        if (!mLibrary || !mLibrary->load())
            return false;
        answer = reinterpret_cast<int (*)()>(mLibrary->resolve("zvtest_addon_answer"));
        return answer != nullptr;
    }
    int (*answer)() = nullptr;
};

// An implementation whose loading fails; counts its destructions.
class FailingLibraryImpl : public LibraryAddon
{
    Q_OBJECT
public:
    Q_INVOKABLE FailingLibraryImpl(QObject *parent, const QString &name, const QString &file,
                                   const QString &subType, const QString &version, int abi)
        : LibraryAddon(parent, name, file, subType, version, abi)
    {
    }
    ~FailingLibraryImpl() override { ++destroyed; }
    bool loadAddonImplementation() override { return false; }
    static inline int destroyed = 0;
};

class TestPluginImpl : public QPluginAddon
{
    Q_OBJECT
public:
    Q_INVOKABLE TestPluginImpl(QObject *parent, const QString &name, const QString &file, const QString &subType,
                               const QString &version, int abi)
        : QPluginAddon(parent, name, file, subType, version, abi)
    {
    }
    QString greeting() const
    {
        auto *plugin = qobject_cast<ZvTestPluginInterface *>(getObject());
        return plugin ? plugin->greeting() : QString();
    }
};

// A library kind without the constructor the factory needs.
class NotConstructibleImpl : public LibraryAddon
{
    Q_OBJECT
public:
    NotConstructibleImpl() : LibraryAddon(nullptr, QString(), QString(), QString(), QString(), 0) {}
};
