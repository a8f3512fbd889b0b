import QtQuick 2.15

// Placeholder form: keeps the tool's pace (refresh, play time, log pass).
Rectangle {
    color: "white"

    Timer {
        interval: 1000; running: true; repeat: true
        onTriggered: playerkestrand.refreshData()
    }
    Timer {
        interval: 1000; running: true; repeat: true
        onTriggered: playerkestrand.refreshTime()
    }
    Timer {
        interval: 10000; running: true; repeat: true
        onTriggered: playerkestrand.parseLogs()
    }
}
