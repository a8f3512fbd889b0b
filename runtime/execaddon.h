#pragma once

// Add-on kind Exec: a program run as a child process in a working folder of
// its own, its output forwarded to the log.

#include "runtime/addon.h"

class QProcess;

class ExecAddon : public Addon
{
    Q_OBJECT
public:
    ExecAddon(QObject *parent, QString name, QString file, QString subType, QString version,
              QString arguments, bool keepAlive, bool forceChild);
    // Kills a running program (SIGKILL) and waits for it.
    ~ExecAddon() override;

    // Starts the program; false when it has no file, cannot be started, or
    // (Blocking) still runs after 30 s.
    bool loadAddonImplementation() override;

    // Sub-type "Blocking" (any case): loading waits for the program's end.
    bool isBlocking() const;
    // Sub-type "Oneshot" (any case); any other non-blocking sub-type runs as one.
    bool isOneshot() const;

private slots:
    void revive();
    void forwardStdOutput();
    void forwardStdError();

private:
    QString mArguments;
    QProcess *mProcess = nullptr;
    bool mKeepAlive = false;
    bool mForceChild = false;
};
