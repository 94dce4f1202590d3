import QtQuick 2.4
import QtGraphicalEffects 1.0
import "qrc:/"
import "qrc:/TembraStyles"

// Stopwatch display H:MM:SS in large digits and two small frame digits that the owner
// fills in. Leading digits not reached yet keep the normal colour, counting ones are
// highlighted; a disabled label shows every digit in the disabled colour.
Item {
    id: rootItem

    property color textColor: Style.color.foregroundDarkT
    property color highlightcolor: Style.color.foregroundDarkT
    property color disabledColor: Style.color.foregroundDarkT
    property int majorDigitFontSizeInPixels: 60
    property int minorDigitFontSizeInPixels: 36
    property int fontWeight: Font.Light
    property alias smallfirstdigit: tenframes.text
    property alias smallseconddigit: frames.text
    property int smallDigitPadding: 0
    property real currentTime
    property real startTime
    property int elapsedTime: currentTime - startTime
    property int __elapsedTimeShown: elapsedTime >= 0 ? elapsedTime : 0
    property color __normalColor: textColor
    property color __highlightColor: highlightcolor

    function start() {
        currentTime = Date.now()
        startTime = Date.now()
        updateTimer.start()
    }

    function stop() {
        updateTimer.stop()
    }

    width: digits.width
    height: digits.height

    Behavior on textColor {
        ColorAnimation { duration: 140 }
    }
    Behavior on highlightcolor {
        ColorAnimation { duration: 140 }
    }
    Behavior on disabledColor {
        ColorAnimation { duration: 140 }
    }

    Timer {
        id: updateTimer
        interval: 1
        repeat: true
        running: false
        onTriggered: {
            rootItem.currentTime = Date.now()
            console.log("Elapsedtime: " + rootItem.elapsedTime)
            // The host's video clock is only logged, and only where a host publishes it.
            if (typeof videoComposer !== "undefined")
                console.log("Videotime " + videoComposer.currentTime / videoComposer.framerate)
        }
    }

    Item {
        id: digits
        objectName: "digits"
        anchors.centerIn: parent
        width: hours.width + tenminutes.width + minutes.width + tenseconds.width + seconds.width
               + tenframes.width + frames.width
        height: hours.height

        TembraText {
            id: hours
            objectName: "hours"
            anchors.right: tenminutes.left
            anchors.bottom: parent.bottom
            text: Math.floor(rootItem.__elapsedTimeShown / 3600000) % 10 + ":"
            color: rootItem.__elapsedTimeShown > 3599999 ? rootItem.__highlightColor : rootItem.__normalColor
            verticalAlignment: Text.AlignBottom
            font.pixelSize: rootItem.majorDigitFontSizeInPixels
            font.weight: rootItem.fontWeight
        }

        TembraText {
            id: tenminutes
            objectName: "tenminutes"
            anchors.right: minutes.left
            anchors.bottom: parent.bottom
            text: Math.floor(rootItem.__elapsedTimeShown / 600000) % 6
            color: rootItem.__elapsedTimeShown > 599999 ? rootItem.__highlightColor : rootItem.__normalColor
            verticalAlignment: Text.AlignBottom
            font.pixelSize: rootItem.majorDigitFontSizeInPixels
            font.weight: rootItem.fontWeight
        }

        TembraText {
            id: minutes
            objectName: "minutes"
            anchors.right: tenseconds.left
            anchors.bottom: parent.bottom
            text: Math.floor(rootItem.__elapsedTimeShown / 60000) % 10 + ":"
            color: rootItem.__highlightColor
            verticalAlignment: Text.AlignBottom
            font.pixelSize: rootItem.majorDigitFontSizeInPixels
            font.weight: rootItem.fontWeight
        }

        TembraText {
            id: tenseconds
            objectName: "tenseconds"
            anchors.right: seconds.left
            anchors.bottom: parent.bottom
            text: Math.floor(rootItem.__elapsedTimeShown / 10000) % 6
            color: rootItem.__highlightColor
            verticalAlignment: Text.AlignBottom
            font.pixelSize: rootItem.majorDigitFontSizeInPixels
            font.weight: rootItem.fontWeight
        }

        TembraText {
            id: seconds
            objectName: "seconds"
            anchors.right: tenframes.left
            anchors.rightMargin: rootItem.smallDigitPadding
            anchors.bottom: parent.bottom
            text: Math.floor(rootItem.__elapsedTimeShown / 1000) % 10
            color: rootItem.__highlightColor
            verticalAlignment: Text.AlignBottom
            font.pixelSize: rootItem.majorDigitFontSizeInPixels
            font.weight: rootItem.fontWeight
        }

        TembraText {
            id: tenframes
            objectName: "tenframes"
            anchors.right: frames.left
            anchors.baseline: seconds.baseline
            text: "0"
            color: rootItem.__highlightColor
            verticalAlignment: Text.AlignBottom
            font.pixelSize: rootItem.minorDigitFontSizeInPixels
            font.weight: rootItem.fontWeight
        }

        TembraText {
            id: frames
            objectName: "frames"
            anchors.right: parent.right
            anchors.baseline: seconds.baseline
            text: "0"
            color: rootItem.__highlightColor
            verticalAlignment: Text.AlignBottom
            font.pixelSize: rootItem.minorDigitFontSizeInPixels
            font.weight: rootItem.fontWeight
        }
    }

    Component.onCompleted: {
        currentTime = Date.now()
        startTime = currentTime
    }

    state: enabled ? "" : "disabled"
    states: State {
        name: "disabled"
        PropertyChanges {
            target: rootItem
            __highlightColor: rootItem.disabledColor
            __normalColor: rootItem.disabledColor
        }
    }
    transitions: Transition {
        from: ""
        to: "disabled"
        reversible: true
        ColorAnimation { target: rootItem; duration: 140 }
    }
}
