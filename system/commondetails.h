#pragma once

// CommonDetails: the object every tool exports at "/CommonDetails" so that
// anyone on the bus can ask the tool's version.

#include <QDBusContext>
#include <QObject>
#include <QString>

class CommonDetails : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.zorvane.CommonDetails")
    Q_PROPERTY(QString Version READ getToolVersion)

public:
    // The one object of the process, created as a child of `parent` on the first
    // call; later calls return it and ignore their argument.
    static CommonDetails *Instance(QObject *parent);

    // The tool's version, e.g. "11.5.3".
    QString getToolVersion() const;

private:
    explicit CommonDetails(QObject *parent);
    static CommonDetails *s_instance;
};
