#include "config/sharedrefcounter.h"

SharedRefCounter::SharedRefCounter(QObject *parent)
    : QObject(parent)
{
}

void SharedRefCounter::addReference()
{
    // Each signal carries the value its own change produced.
    const int value = mCount.fetch_add(1) + 1;
    emit concurrentDownloadsChanged(value);
}

void SharedRefCounter::release()
{
    const int value = mCount.fetch_sub(1) - 1;
    emit concurrentDownloadsChanged(value);
}

int SharedRefCounter::count()
{
    return mCount.load();
}
