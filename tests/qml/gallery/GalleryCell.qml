import QtQuick 2.5
import "qrc:/TembraStyles"

// One control of the gallery on a background of its own, grabbed by the screenshot test as
// "<name>.png". `pressOn` names an inner item that the test holds pressed for the grab, and
// `pressedArea` the mouse area that must then report the press.
Rectangle {
    id: cell

    property string name
    property bool overPicture: false
    property string pressOn: ""
    property string pressedArea: "dragArea"
    default property alias content: holder.data

    objectName: "cell:" + name
    width: 260
    height: 80
    color: Style.color.background
    gradient: overPicture ? picture : null

    // Overlay looks are drawn over a camera picture: a cool two-tone stand-in.
    Gradient {
        id: picture
        GradientStop { position: 0; color: "#6E8797" }
        GradientStop { position: 1; color: "#2B3A44" }
    }

    Item {
        id: holder
        anchors.fill: parent
        anchors.margins: 20
    }
}
