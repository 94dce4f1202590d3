import QtQuick 2.4

// The circle bar set up for a battery: the charge as a fraction, shown as minutes left or
// as percentage left, switched by a click with a short fade; or "NO BATTERY".
TembraCircleBar {
    id: root

    property bool timeMode: true
    property bool showError: false
    property int fullTime: 85
    property int availableTime: value * fullTime

    valueCriticalLevel: 0.05
    valueWarningLevel: 0.15
    initialMode: timeMode
    modeToggleEnabled: !showError

    onClicked: switchModeAnimation.restart()

    StateGroup {
        states: [
            State {
                name: "showError"
                when: root.showError
                PropertyChanges {
                    target: root
                    title: qsTr("NO BATTERY")
                    text: ""
                    valueText: "-"
                    valueWarningLevel: 1
                    valueCriticalLevel: 1
                }
            },
            State {
                name: "showTime"
                when: root.timeMode
                PropertyChanges {
                    target: root
                    title: qsTr("BATTERY")
                    text: qsTr("MINS LEFT")
                    valueText: root.availableTime
                }
            },
            State {
                name: "showPercentage"
                when: !root.timeMode
                PropertyChanges {
                    target: root
                    title: qsTr("BATTERY")
                    text: qsTr("% LEFT")
                    valueText: (root.value * 100).toFixed(0)
                }
            }
        ]
    }

    SequentialAnimation {
        id: switchModeAnimation
        PropertyAction { target: root; property: "initialMode"; value: !root.timeMode }
        NumberAnimation {
            targets: [root.valueTextItem, root.textTextItem]
            property: "opacity"
            to: 0
            duration: 200
            easing.type: Easing.InOutQuad
        }
        PauseAnimation { duration: 100 }
        PropertyAction { target: root; property: "timeMode"; value: !root.timeMode }
        ParallelAnimation {
            NumberAnimation {
                target: root.valueTextItem
                property: "opacity"
                to: 1
                duration: 200
                easing.type: Easing.InOutQuad
            }
            NumberAnimation {
                target: root.textTextItem
                property: "opacity"
                to: 0.3
                duration: 200
                easing.type: Easing.InOutQuad
            }
        }
    }
}
