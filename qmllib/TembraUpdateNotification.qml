import QtQuick 2.4
import QtQuick.Window 2.2
import QtQuick.Controls 1.3
import QtQuick.Controls.Styles 1.3
import "qrc:/"
import "qrc:/TembraStyles"

// Announces a newer release with "Remind me later" (Escape) and "Show details and update"
// (Return), which opens the product page in the web browser.
TembraMessageDialog {
    id: rootItem

    property string applicationName: ""
    property string availableVersion: ""
    property string currentVersion: ""
    readonly property string _productPageUrl: "https://www.example.com/vexo/applications"

    // The version comes from a download: markup in it is shown as typed, never rendered.
    function _escaped(text) {
        return text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;").replace(/"/g, "&quot;")
    }

    // One pass over the template, so a "%3" inside a value is not substituted again.
    function _informativeText() {
        var values = [_escaped(applicationName), _escaped(availableVersion), _escaped(currentVersion)]
        return qsTr("%1 %2 is now available - you have %3.<br/>Would you like to get the update now?")
            .replace(/%([1-3])/g, function (marker, n) { return values[n - 1] })
    }

    contentWidth: 460
    visible: false
    text: qsTr("A new version of %1 is available").arg(applicationName)
    informativeText: _informativeText()
    buttons: [
        { label: qsTr("Remind me later"), type: rejectButton, defaultReject: true, width: 220 },
        { label: qsTr("Show details and update"), type: acceptButton, default: true, defaultAccept: true, width: 220 }
    ]

    onAccept: Qt.openUrlExternally(_productPageUrl)
}
