import QtQuick 2.0
import TembraView 1.0
import "qrc:/TembraStyles"

// The headset's health-and-safety warning on a black square, never enlarged; a click, a key or
// eight seconds turn into one dismiss(). Whoever shows it decides whether it goes away.
Rectangle {
    id: rootItem

    signal dismiss()

    width: 1024
    height: 1024
    visible: false
    color: "black"
    layer.enabled: true
    layer.smooth: true

    // The timer keeps running when hidden again, and showing it again does not extend it.
    onVisibleChanged: {
        if (visible) {
            rootItem.focus = true
            autoHideTimer.start()
        }
    }

    Keys.onPressed: rootItem.dismiss()

    Timer {
        id: autoHideTimer
        interval: 8000
        repeat: false
        running: false
        onTriggered: rootItem.dismiss()
    }

    OculusHSWItem {
        objectName: "hswItem"
        anchors.centerIn: parent
        scale: Math.min(1, rootItem.height / 580)
    }

    MouseArea {
        anchors.fill: parent
        onClicked: rootItem.dismiss()
    }
}
