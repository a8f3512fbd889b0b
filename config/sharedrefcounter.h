#pragma once

// SharedRefCounter: counts concurrent downloads shared between several users
// and announces every change.

#include <QObject>

#include <atomic>

class SharedRefCounter : public QObject
{
    Q_OBJECT
public:
    explicit SharedRefCounter(QObject *parent = nullptr);

    // Counter + 1, then concurrentDownloadsChanged with the new value.
    virtual void addReference();
    // Counter - 1, then concurrentDownloadsChanged with the new value.
    virtual void release();
    // The current value.
    virtual int count();

signals:
    void concurrentDownloadsChanged(int count);

private:
    std::atomic<int> mCount{0};
};
