import QtQuick 2.15
import QtQuick.Window 2.15
import com.zorvane.player 1.0

Window {
    id: window
    objectName: "mainWindow"
    title: "Zorvane Player Kestrand"
    visible: true
    minimumWidth: 1088
    minimumHeight: 640
    width: 1088
    height: 640

    property bool playerTopmostEnabled: config.getBool("Player", "WINDOW_FORCE_TOPMOST")

    PlayerKestrandMainForm {
        id: mainForm
        objectName: "mainForm"
        anchors.fill: parent
        focus: true
        window: window
    }

    // The monitor must never cover the player: while it runs, a close only
    // sends the window to the back.
    onClosing: function (close) {
        if (playerkestrand.isPlayerRunning) {
            window.lower()
            close.accepted = false
        } else {
            close.accepted = true
        }
    }

    Component.onCompleted: {
        if (playerTopmostEnabled && Qt.platform.os !== "windows")
            window.flags = Qt.WindowStaysOnTopHint
        playerkestrandcontroller.listenTo(window)
        window.lower()
    }
}
