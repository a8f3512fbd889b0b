import QtQuick 2.15
import QtQuick.Window 2.15
import QtQuick.Controls 2.15
import QtQuick.Controls.Material 2.15

// The monitor's one form. It holds no logic beyond layout, drawing and the
// colour rules: everything it shows comes from "playerkestrand", and four
// timers set the pace of the whole tool.
Item {
    id: form
    objectName: "mainForm"
    focus: true

    property var window: null

    // Read once, when the form is created.
    readonly property bool wardmoorStartEnabled: config.getBool("Wardmoor", "ENABLE_PLAYER_KESTRAND")
    readonly property int playerKestrandStabilityRedThresholdSeconds: config.getInt("PLAYER_KESTRAND_STABILITY_RED_THRESHOLD_SECONDS")
    readonly property int playerKestrandStabilityYellowThresholdSeconds: config.getInt("PLAYER_KESTRAND_STABILITY_YELLOW_THRESHOLD_SECONDS")

    // Lengths are given for the minimum window and grow with it.
    readonly property int widthScaleFactor: Math.floor(width * 100 / 1088)
    readonly property int heightScaleFactor: Math.floor(height * 100 / 640)
    readonly property int lowestScaleFactor: Math.min(Math.max(widthScaleFactor, 100), Math.max(heightScaleFactor, 100))

    function sx(v) { return v * widthScaleFactor / 100 }
    function sy(v) { return v * heightScaleFactor / 100 }
    function pt(v) { return v * lowestScaleFactor / 100 }

    readonly property bool isWindows: Qt.platform.os === "windows"

    // Figure numbers of the resource and input/output series.
    readonly property int memoryFigure: 0
    readonly property int virtualMemoryFigure: 1
    readonly property int handlesFigure: 2
    readonly property int threadsFigure: 3
    readonly property int readFigure: 0
    readonly property int writeFigure: 1
    readonly property int dataFigure: 2
    readonly property int receiveFigure: 3
    readonly property int sendFigure: 4

    FontLoader { id: montserratMedium; source: "qrc:/fonts/Montserrat-Medium.ttf" }
    FontLoader { id: robotoLight; source: "qrc:/fonts/Roboto-Light.ttf" }
    FontLoader { id: robotoMedium; source: "qrc:/fonts/Roboto-Medium.ttf" }
    FontLoader { id: robotoRegular; source: "qrc:/fonts/Roboto-Regular.ttf" }
    FontLoader { id: robotoBold; source: "qrc:/fonts/Roboto-Bold.ttf" }
    FontLoader { id: robotoItalic; source: "qrc:/fonts/Roboto-Italic.ttf" }

    readonly property string textFamily: robotoMedium.status === FontLoader.Ready ? robotoMedium.name : "Roboto"
    readonly property string titleFamily: robotoBold.status === FontLoader.Ready ? robotoBold.name : "Roboto"

    // The colour of a resource row: black until the series has a stable
    // time, then by how long its maximum has stood.
    function stabilityColor(stat) {
        if (!stat || stat.stableTimeString === "")
            return "black"
        if (stat.stableSeconds < playerKestrandStabilityRedThresholdSeconds)
            return "red"
        if (stat.stableSeconds < playerKestrandStabilityYellowThresholdSeconds)
            return "darkorange"
        return "darkgreen"
    }

    function logColor(name) {
        if (playerkestrand.logsParsed && playerkestrand.getServiceLogErrors(name) > 0)
            return "red"
        if (playerkestrand.logsParsed && playerkestrand.getServiceLogWarnings(name) > 0)
            return "darkorange"
        return "black"
    }

    Keys.onPressed: function (event) {
        if (event.key === Qt.Key_F6) {
            if (!isWindows && playerkestrand.isPlayerRunning && form.window)
                form.window.lower()
            playerkestrandcontroller.placeOnBackground()
            event.accepted = true
        }
    }

    Timer {
        objectName: "refreshDataTimer"
        interval: 1000; repeat: true; running: true
        onTriggered: playerkestrand.refreshData()
    }
    Timer {
        objectName: "refreshTimeTimer"
        interval: 1000; repeat: true; running: true
        onTriggered: playerkestrand.refreshTime()
    }
    Timer {
        objectName: "repaintTimer"
        interval: 1000; repeat: true; running: true
        onTriggered: {
            resourceChart.repaint()
            ioChart.repaint()
        }
    }
    Timer {
        objectName: "parseLogsTimer"
        interval: 10000; repeat: true; running: true
        onTriggered: playerkestrand.parseLogs()
    }

    // ------------------------------------------------------------ building blocks

    component FormText: Text {
        // An empty text still holds its cell: positioners skip items of no size.
        width: Math.max(implicitWidth, 1)
        height: Math.max(implicitHeight, 1)
        font.family: form.textFamily
        font.weight: Font.Medium
        font.pointSize: form.pt(9)
        color: "black"
    }

    component Panel: Rectangle {
        id: panel
        property string title: ""
        readonly property real contentTop: titleText.y + titleText.height
        color: "white"
        border.width: 1
        border.color: "black"
        Text {
            id: titleText
            text: panel.title
            x: form.sx(8)
            y: form.sy(8)
            font.family: form.titleFamily
            font.bold: true
            font.pointSize: form.pt(9)
        }
    }

    // One live chart: its scale follows the model after every pass, it draws
    // one sample per pixel, and the model's chart maximum covers exactly the
    // samples drawn.
    component ChartPanel: Panel {
        id: chart
        // [{ stat, flag, color, legend, check, accent, shown }] in figure order;
        // `shown` tells whether the figure has a check box (the chart and the
        // legend follow the display flag alone)
        property var figures: []
        // figure numbers in legend and check box order
        property var rowOrder: []
        property int dataFigureIndex: -1
        property int scale: 0
        property string quantityProperty: ""
        property var maximumGetter: null

        function repaint() { canvas.requestPaint() }

        function storedValuesOf(i) {
            var s = figures[i].stat()
            return s ? s.storedValues : []
        }

        Connections {
            target: playerkestrand
            function onDataChanged() {
                if (chart.maximumGetter)
                    chart.scale = chart.maximumGetter()
            }
        }

        // An Item, not a Column: each label is placed on its own grid line.
        Item {
            id: axisLabels
            x: form.sx(8)
            y: canvas.y
            height: canvas.height
            width: zeroLabel.width
            Repeater {
                model: 5
                Text {
                    objectName: "axisLabel_" + index
                    width: axisLabels.width
                    horizontalAlignment: Text.AlignRight
                    font.family: form.textFamily
                    font.weight: Font.Medium
                    font.pointSize: form.pt(10)
                    text: String(Math.floor(chart.scale * (5 - index) / 5))
                    // top label at the top, the others centred on their grid line
                    y: index === 0 ? 0
                                   : canvas.height - (canvas.height - 4 + 1) * (5 - index) / 5 - height / 2
                }
            }
        }
        Text {
            id: zeroLabel
            objectName: "zeroLabel"
            x: form.sx(8)
            y: canvas.y + canvas.height - height - 3
            text: "    0"
            horizontalAlignment: Text.AlignRight
            font.family: form.textFamily
            font.weight: Font.Medium
            font.pointSize: form.pt(10)
        }

        Canvas {
            id: canvas
            objectName: "chartCanvas"
            x: zeroLabel.x + zeroLabel.width + form.sx(4)
            y: chart.contentTop + form.sy(12)
            width: Math.max(0, legend.x - form.sx(12) - x)
            height: Math.max(0, checkRow.y - y)
            readonly property int chartSpace: Math.max(0, Math.floor(width) - 7)
            renderStrategy: Canvas.Immediate

            onChartSpaceChanged: playerkestrand[chart.quantityProperty] = chartSpace
            Component.onCompleted: playerkestrand[chart.quantityProperty] = chartSpace

            onPaint: {
                var ctx = getContext("2d")
                var w = Math.floor(width), h = Math.floor(height)
                var chartLeft = 7, chartRight = w - 1, chartBottom = h - 4, chartSpace = w - 7
                ctx.save()
                ctx.fillStyle = "white"
                ctx.fillRect(0, 0, w, h)
                ctx.lineWidth = 1
                ctx.strokeStyle = "black"
                // half-pixel offsets keep the 1-pixel lines sharp
                function hline(x0, x1, y) { ctx.beginPath(); ctx.moveTo(x0, y + 0.5); ctx.lineTo(x1, y + 0.5); ctx.stroke() }
                hline(0, chartRight, chartBottom + 1)
                hline(0, chartRight, 1)
                ctx.beginPath(); ctx.moveTo(6.5, chartBottom + 3); ctx.lineTo(6.5, 0); ctx.stroke()
                for (var i = 1; i <= 4; ++i)
                    hline(0, chartRight, Math.floor(h - (chartBottom + 1) * i / 5))

                var s = chart.scale
                // With no scale yet there is nothing to place a value against.
                if (s > 0 && chartBottom > 1) {
                    var unit = s / (chartBottom - 1)
                    for (var f = 0; f < chart.figures.length; ++f) {
                        var fig = chart.figures[f]
                        if (!playerkestrand[fig.flag])
                            continue
                        var values = chart.storedValuesOf(f)
                        var n = values.length
                        if (f === chart.dataFigureIndex) {
                            n = Math.min(n, chart.storedValuesOf(0).length, chart.storedValuesOf(1).length)
                        }
                        var start = n <= chartSpace ? 0 : n - chartSpace
                        ctx.strokeStyle = fig.color
                        ctx.beginPath()
                        if (n === 0)
                            ctx.moveTo(chartLeft, chartBottom)
                        else
                            ctx.moveTo(chartLeft, chartBottom - values[start] / unit)
                        for (var k = 0; start + k < n; ++k)
                            ctx.lineTo(chartLeft + k, chartBottom - values[start + k] / unit)
                        ctx.stroke()
                    }
                }
                ctx.restore()
            }
        }

        Column {
            id: legend
            objectName: "legend"
            // the lines are 22 long at every size and end 132 (scaled) in from the right edge
            x: chart.width - form.sx(132) - 22
            y: canvas.y
            Repeater {
                model: chart.rowOrder
                Row {
                    property var fig: chart.figures[modelData]
                    visible: playerkestrand[fig.flag]
                    spacing: form.sx(4)
                    Rectangle {
                        width: 22; height: 1
                        color: fig.color
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    Text {
                        text: fig.legend
                        font.family: form.textFamily
                        font.weight: Font.Medium
                        font.pointSize: form.pt(10)
                    }
                }
            }
        }

        Row {
            id: checkRow
            x: form.sx(8)
            y: chart.height - height - form.sy(2)
            spacing: form.sx(4)
            Text {
                text: "Display in Chart:"
                anchors.verticalCenter: parent.verticalCenter
                font.family: form.textFamily
                font.weight: Font.Medium
                font.pointSize: 9
            }
            Repeater {
                model: chart.rowOrder
                CheckBox {
                    property var fig: chart.figures[modelData]
                    objectName: "check_" + fig.flag
                    visible: fig.shown
                    text: fig.check
                    checked: fig.shown
                    focusPolicy: Qt.NoFocus
                    font.family: form.textFamily
                    font.weight: Font.Medium
                    font.pointSize: 10
                    Material.accent: fig.accent ? fig.color : Material.Pink
                    onToggled: {
                        playerkestrand[fig.flag] = checked
                        chart.repaint()
                    }
                }
            }
        }
    }

    // ------------------------------------------------------------ top row

    Rectangle {
        id: autostartBox
        objectName: "autostartBox"
        x: form.sx(10)
        y: form.sy(12)
        width: Math.max(0, serviceList.x - form.sx(10) - x)
        height: autostartLabel.height + form.sy(16)
        color: "white"
        border.width: 1
        border.color: "black"
        Row {
            x: form.sx(8)
            anchors.verticalCenter: parent.verticalCenter
            spacing: form.sx(11)
            Text {
                id: autostartLabel
                text: "PlayerKestrand Autostart Enabled:"
                font.family: form.titleFamily
                font.bold: true
                font.pointSize: form.pt(9)
            }
            FormText {
                objectName: "autostartValue"
                text: form.wardmoorStartEnabled ? "Yes" : "No"
                color: form.wardmoorStartEnabled ? "darkgreen" : "darkred"
            }
        }
    }

    ComboBox {
        id: serviceList
        objectName: "serviceList"
        width: 160
        x: troubleshootButton.x - form.sx(10) - width
        y: form.sy(6)
        height: Math.max(0, resourceChart.y - form.sy(8) - y)
        model: playerkestrand.serviceList
        focusPolicy: Qt.NoFocus
        font.family: form.textFamily
        font.weight: Font.Medium
        font.pointSize: form.pt(9)
        onActivated: function (index) { playerkestrand.currentService = playerkestrand.serviceList[index] }
        delegate: ItemDelegate {
            width: serviceList.width
            text: modelData
            font.family: form.textFamily
            font.pointSize: form.pt(9)
            font.weight: serviceList.currentIndex === index ? Font.DemiBold : Font.Medium
            highlighted: serviceList.highlightedIndex === index
        }
    }

    Button {
        id: troubleshootButton
        objectName: "troubleshootButton"
        text: "Run Troubleshoot"
        x: statusPanel.x - form.sx(10) - width
        y: form.sy(6)
        height: Math.max(0, resourceChart.y - form.sy(8) - y)
        focusPolicy: Qt.NoFocus
        font.family: form.textFamily
        font.weight: Font.Medium
        font.pointSize: form.pt(8)
        font.capitalization: Font.MixedCase
        onClicked: playerkestrand.runTroubleshoot()
    }

    // ------------------------------------------------------------ charts

    ChartPanel {
        id: resourceChart
        objectName: "resourceChart"
        title: "Service Resource Chart"
        x: form.sx(10)
        y: autostartBox.y + autostartBox.height + form.sy(13)
        width: form.sx(639)
        height: form.sy(304) - autostartBox.height
        quantityProperty: "resourceChartValueQuantity"
        maximumGetter: function () { return playerkestrand.getResourceChartMaximumValue() }
        figures: [
            { stat: function () { return playerkestrand.currentServiceMemoryUsage }, flag: "displayMemoryUsageChart",
              color: "orange", legend: "Memory" + " " + "(Mb)", check: "Memory", accent: true, shown: true },
            { stat: function () { return playerkestrand.currentServiceVirtualMemoryUsage }, flag: "displayVirtualMemoryUsageChart",
              color: "red", legend: "Virtual Memory" + " " + "(Mb)", check: "Virtual Memory", accent: true, shown: true },
            { stat: function () { return playerkestrand.currentServiceHandleCount }, flag: "displayHandleCountChart",
              color: "blue", legend: "Handles", check: "Handles", accent: true, shown: true },
            { stat: function () { return playerkestrand.currentServiceThreadCount }, flag: "displayThreadCountChart",
              color: "teal", legend: "Threads", check: "Threads", accent: true, shown: true }
        ]
        rowOrder: [form.handlesFigure, form.memoryFigure, form.virtualMemoryFigure, form.threadsFigure]
    }

    ChartPanel {
        id: ioChart
        objectName: "ioChart"
        title: "Service IO Rate Chart"
        x: form.sx(10)
        y: resourceChart.y + resourceChart.height + form.sy(13)
        width: form.sx(639)
        height: form.sy(285)
        quantityProperty: "ioRateChartValueQuantity"
        maximumGetter: function () { return playerkestrand.getIORateChartMaximumValue() }
        dataFigureIndex: form.dataFigure
        figures: [
            { stat: function () { return playerkestrand.currentServiceReadRate }, flag: "displayReadRateChart",
              color: "blue", legend: "Read Rate" + " " + "(Kb)", check: "Read Rate", accent: true, shown: true },
            { stat: function () { return playerkestrand.currentServiceWriteRate }, flag: "displayWriteRateChart",
              color: "orange", legend: "Write Rate" + " " + "(Kb)", check: "Write Rate", accent: true, shown: true },
            { stat: function () { return playerkestrand.currentServiceDataRate }, flag: "displayDataRateChart",
              color: "red", legend: "Data Rate" + " " + "(Kb)", check: "Data Rate", accent: true, shown: true },
            { stat: function () { return playerkestrand.currentServiceReceiveRate }, flag: "displayReceiveRateChart",
              color: "teal", legend: "Receive Rate" + " " + "(Kb)", check: "Receive Rate", accent: false, shown: !form.isWindows },
            { stat: function () { return playerkestrand.currentServiceSendRate }, flag: "displaySendRateChart",
              color: "purple", legend: "Send Rate" + " " + "(Kb)", check: "Send Rate", accent: false, shown: !form.isWindows }
        ]
        rowOrder: [form.readFigure, form.writeFigure, form.dataFigure, form.receiveFigure, form.sendFigure]
    }

    // ------------------------------------------------------------ right column

    Panel {
        id: statusPanel
        objectName: "statusPanel"
        title: "Service Status"
        x: form.width - form.sx(12) - width
        y: form.sy(12)
        width: form.sx(421)
        height: form.sy(116)
        Grid {
            x: form.sx(24)
            y: parent.contentTop + form.sy(8)
            columns: 2
            columnSpacing: form.sx(11)
            FormText { text: "Service Running:" }
            FormText {
                objectName: "serviceRunningValue"
                text: playerkestrand.isCurrentServiceRunning ? "Yes" : "No"
                color: playerkestrand.isCurrentServiceRunning ? "darkgreen" : "darkred"
            }
            FormText { text: "Service Started At:" }
            FormText { objectName: "startedAtValue"; text: playerkestrand.currentServiceCreationTimeString }
            FormText { text: "Service Stopped At:" }
            FormText { objectName: "stoppedAtValue"; text: playerkestrand.currentServiceStopTimeString }
            FormText { text: "Service Play-Time:" }
            FormText { objectName: "playTimeValue"; text: playerkestrand.currentServicePlayTimeString }
        }
    }

    Panel {
        id: resourcesPanel
        objectName: "resourcesPanel"
        title: "Service Resources"
        x: statusPanel.x
        y: statusPanel.y + statusPanel.height + form.sy(12)
        width: form.sx(421)
        height: form.sy(126)
        Grid {
            x: form.sx(24)
            y: parent.contentTop + form.sy(8)
            columns: 5
            columnSpacing: form.sx(11)
            FormText { text: "Type" }
            FormText { text: "Maximum" }
            FormText { text: "Average" }
            FormText { text: "Current" }
            FormText { text: "Stable For" }
            // Four rows of five cells; every cell takes its row's colour.
            Repeater {
                model: 20
                delegate: FormText {
                    readonly property var row: [
                        { name: "Handles", key: "currentServiceHandleCount" },
                        { name: "Memory", key: "currentServiceMemoryUsage" },
                        { name: "Virtual Memory", key: "currentServiceVirtualMemoryUsage" },
                        { name: "Threads", key: "currentServiceThreadCount" }
                    ][Math.floor(index / 5)]
                    readonly property int column: index % 5
                    readonly property var stat: playerkestrand[row.key]
                    objectName: "resourceCell_" + row.name + "_" + column
                    color: form.stabilityColor(stat)
                    text: column === 0 ? row.name
                        : !stat ? ""
                        : column === 1 ? String(stat.maximumValue)
                        : column === 2 ? String(Math.floor(stat.averageValue))
                        : column === 3 ? String(stat.value)
                        : stat.stableTimeString
                }
            }
        }
    }

    Panel {
        id: servicesPanel
        objectName: "servicesPanel"
        title: "Player Services"
        x: statusPanel.x
        y: resourcesPanel.y + resourcesPanel.height + form.sy(12)
        width: form.sx(421)
        height: form.sy(111)
        Row {
            id: servicesHeader
            x: form.sx(24)
            y: parent.contentTop + form.sy(4)
            width: servicesList.width
            FormText { width: servicesList.width / 4; text: "Service Name" }
            FormText { width: servicesList.width / 4; text: "Service Status" }
        }
        ListView {
            id: servicesList
            objectName: "servicesList"
            x: form.sx(24)
            y: servicesHeader.y + servicesHeader.height + form.sy(2)
            width: parent.width - x - form.sx(12)
            height: Math.max(0, parent.height - y - form.sy(4))
            clip: true
            model: playerkestrand.serviceList
            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AlwaysOn }
            delegate: Item {
                readonly property bool ownService: modelData === "zvPlayerKestrand"
                objectName: "serviceRow_" + modelData
                width: servicesList.width
                height: ownService ? 0 : form.sy(24)
                visible: !ownService
                enabled: !ownService
                FormText {
                    width: servicesList.width / 4
                    anchors.verticalCenter: parent.verticalCenter
                    text: modelData
                    elide: Text.ElideRight
                }
                FormText {
                    objectName: "serviceStatus_" + modelData
                    x: servicesList.width / 4
                    width: servicesList.width / 4
                    anchors.verticalCenter: parent.verticalCenter
                    // reading servicesRunning ties the text to every pass
                    text: (playerkestrand.servicesRunning.length > 0 && playerkestrand.isServiceRunning(modelData))
                          ? "Running" : "Not Running"
                }
                Button {
                    objectName: "restart_" + modelData
                    x: servicesList.width / 2
                    width: form.sx(96)
                    height: form.sy(24) + 6
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Restart"
                    focusPolicy: Qt.NoFocus
                    font.family: form.textFamily
                    font.weight: Font.Medium
                    font.pointSize: form.pt(8)
                    onClicked: playerkestrand.restartService(modelData)
                }
            }
        }
    }

    Panel {
        id: loggingPanel
        objectName: "loggingPanel"
        title: "Player Logging"
        x: statusPanel.x
        y: servicesPanel.y + servicesPanel.height + form.sy(12)
        width: form.sx(421)
        height: form.sy(226)
        Row {
            id: loggingHeader
            x: form.sx(24)
            y: parent.contentTop + form.sy(4)
            FormText { width: loggingList.width / 3; text: "Log" }
            FormText { width: loggingList.width / 3; text: "Warnings" }
            FormText { width: loggingList.width / 3; text: "Errors" }
        }
        ListView {
            id: loggingList
            objectName: "loggingList"
            x: form.sx(24)
            y: loggingHeader.y + loggingHeader.height + form.sy(2)
            width: parent.width - x - form.sx(12)
            height: Math.max(0, parent.height - y - form.sy(4))
            clip: true
            model: playerkestrand.serviceList
            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
            delegate: Row {
                objectName: "logRow_" + modelData
                height: form.sy(16)
                readonly property color rowColor: form.logColor(modelData)
                FormText { width: loggingList.width / 3; text: modelData; color: parent.rowColor; elide: Text.ElideRight }
                FormText {
                    objectName: "logWarnings_" + modelData
                    width: loggingList.width / 3
                    color: parent.rowColor
                    text: playerkestrand.logsParsed ? String(playerkestrand.getServiceLogWarnings(modelData)) : ""
                }
                FormText {
                    objectName: "logErrors_" + modelData
                    width: loggingList.width / 3
                    color: parent.rowColor
                    text: playerkestrand.logsParsed ? String(playerkestrand.getServiceLogErrors(modelData)) : ""
                }
            }
        }
    }
}
