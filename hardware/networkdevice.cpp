/*
 * Defines the network interface record's constructor and destructor outside its header.
 */
#include "hardware/networkdevice.h"

NetworkDevice::NetworkDevice(QObject *parent)
    : QObject(parent)
{
}

NetworkDevice::~NetworkDevice() = default;
