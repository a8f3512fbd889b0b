#include "system/commondetails.h"

#include "core/toolidentity.h"

CommonDetails *CommonDetails::s_instance = nullptr;

CommonDetails::CommonDetails(QObject *parent)
    : QObject(parent)
{
}

CommonDetails *CommonDetails::Instance(QObject *parent)
{
    // Made once, at the claim of the bus name on the main thread.
    if (!s_instance)
        s_instance = new CommonDetails(parent);
    return s_instance;
}

QString CommonDetails::getToolVersion() const
{
    return QString::fromUtf8(zv::tool::version());
}
