import QtQuick 2.4

// Stands in for the camera-control host's frame-source controller ("frameSourceControl"):
// settable state, and every call recorded in order as { name, args }.
QtObject {
    property var frameDevices: []
    property bool receivingFrames: false
    property bool wifiSourceAvailable: false
    property bool sdiSourceAvailable: false
    property var activeFrameDevice: null
    // "wifi" or "sdi": the kind of the active device.
    property string activeKind: ""
    property bool stillImageRequested: false
    property var calls: []

    function _record(name, args) {
        calls = calls.concat([{ name: name, args: args || [] }])
    }

    function activeDeviceIsWifi() {
        return activeKind === "wifi"
    }

    function activeDeviceIsSdi() {
        return activeKind === "sdi"
    }

    function activateFirstWifiSource() {
        _record("activateFirstWifiSource")
    }

    function activateFirstSdiSource() {
        _record("activateFirstSdiSource")
    }

    function enableMotionData(enable) {
        _record("enableMotionData", [enable])
    }
}
