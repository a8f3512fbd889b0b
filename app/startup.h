#pragma once

// Start-up steps of the tool that do not need the application object.

class QCoreApplication;
class QQmlContext;

namespace zv {
namespace app {

// Completes the process environment so the tool reaches the box user's
// display and the installation's framework: XAUTHORITY, HOME and SHELL from
// the user database (root counts as the box user 1000) when they are not set
// at all; DISPLAY, XDG_RUNTIME_DIR, ZV_FW_VERSION, ZV_TOOL_VERSION and QTDIR
// when unset or empty; on Wayland QT_QPA_PLATFORM when not set and no
// QT_SCREEN_SCALE_FACTORS; ZV_TOOL_NAME always.
void prepareProcessEnvironment();

// Registers the model and the controller as QML types of "com.zorvane.player" 1.0.
void registerQmlTypes();

// Publishes "version", "playerkestrand" (the model, made here), "playerkestrandcontroller"
// (an adaptor of `app`) and "config", in this order.
void publishContextProperties(QQmlContext *context, QCoreApplication *app);

} // namespace app
} // namespace zv
