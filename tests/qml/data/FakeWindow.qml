import QtQuick 2.5
import QtQuick.Window 2.2

// Records the window operations the library's menus and shortcuts call; the test sets
// visibility, visible and active.
QtObject {
    property int visibility: Window.Windowed
    property bool visible: true
    property bool active: false
    property var calls: []

    function close() { calls.push("close") }
    function showMinimized() { calls.push("showMinimized") }
    function showNormal() { calls.push("showNormal") }
    function showFullScreen() { calls.push("showFullScreen") }
    function raise() { calls.push("raise") }
}
