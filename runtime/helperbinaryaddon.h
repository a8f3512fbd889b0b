#pragma once

// Add-on kind Helper: a program the tool starts on demand, as often as it
// likes, with extra arguments each time.

#include "runtime/addon.h"

#include <QStringList>

class QProcess;

class HelperBinaryAddon : public Addon
{
    Q_OBJECT
public:
    HelperBinaryAddon(QObject *parent, const QString &name, const QString &file, const QString &subType,
                      const QString &version, const QString &arguments);

    // Whether the program exists and is executable; starts nothing.
    bool loadAddonImplementation() override;
    // Starts the program with the base arguments followed by `extra`, working in
    // the data root; returns the process (a child of the add-on) at once.
    QProcess *runHelper(const QStringList &extra);

private slots:
    void forwardStdOutput(QProcess *process);
    void forwardStdError(QProcess *process);

private:
    QStringList mBaseArguments;
};
