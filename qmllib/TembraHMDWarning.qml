import QtQuick 2.4
import "qrc:/"
import "qrc:/TembraStyles"

// Tells the user the headset view cannot be used and offers the setup guide. The dialog
// exists only while the loader is active; either answer deactivates it, destroying the dialog.
Loader {
    id: root

    anchors.fill: parent
    active: false
    sourceComponent: hmdNotActiveComp

    onStatusChanged: {
        if (status === Loader.Ready)
            item.open()
    }

    Component {
        id: hmdNotActiveComp

        TembraMessageDialog {
            id: dialog

            property var cb: function () {
                if (typeof guideHelper !== "undefined" && guideHelper)
                    guideHelper.open("oculus")
                else
                    console.log("GuideHelper not defined")
            }

            icon: warningIcon
            text: qsTr("Head-mount display view not available")
            buttons: [
                { label: qsTr("Setup guide"), type: dialog.acceptButton, "default": true },
                { label: qsTr("Close"), type: dialog.rejectButton, defaultReject: true }
            ]

            onAccept: {
                cb()
                root.active = false
            }
            onReject: root.active = false
        }
    }
}
