/*
 * Creates one adaptor on demand, hands it out as a shared pointer, and lets it watch other objects
 * as a pass-through event filter.
 */
#include "app/playerkestrandcontroller.h"

#include <QEvent>

PlayerKestrandController *PlayerKestrandController::mInstance = nullptr;

PlayerKestrandController *PlayerKestrandController::Instance(QObject *parent)
{
    // An adaptor cannot exist without the object it adapts.
    if (!mInstance && parent)
        mInstance = new PlayerKestrandController(parent);
    return mInstance;
}

PlayerKestrandController::PlayerKestrandController(QObject *parent)
    : QDBusAbstractAdaptor(parent)
{
}

PlayerKestrandController::~PlayerKestrandController()
{
    // The parent deletes the adaptor, so the pointer is cleared here; otherwise Instance() would
    // keep returning a destroyed object.
    if (mInstance == this)
        mInstance = nullptr;
}

void PlayerKestrandController::listenTo(QObject *object)
{
    if (object)
        object->installEventFilter(this);
}

bool PlayerKestrandController::eventFilter(QObject *watched, QEvent *event)
{
    Q_UNUSED(watched)
    Q_UNUSED(event)
    return false;
}

void PlayerKestrandController::placeOnBackground()
{
}
