import QtQuick 2.15
import QtQuick.Window 2.15
import com.zorvane.player 1.0

// Placeholder window until the real user interface arrives.
Window {
    title: "Zorvane Player Kestrand"
    visible: true
    minimumWidth: 1088
    minimumHeight: 640
    width: 1088
    height: 640

    PlayerKestrandMainForm {
        anchors.fill: parent
    }
}
