import QtQuick 2.5
import QtQuick.Controls 1.4
import UninstallManager 1.0
import "qrc:/"
import "qrc:/TembraStyles"

// The uninstaller's dialog: the installed components with a check box each, a mark on the
// applications that run, "Cancel" and "Uninstall". Running applications are asked to quit
// first; the removal hides the dialog and the result comes in a dialog of its own.
TembraMessageDialog {
    id: mainWindow

    // Whether the removal last started reported an outcome.
    property bool _removalReported: false

    // The manager blocks for the whole password prompt and removal, and reports the outcome
    // through uninstallCompleted before it returns. Without an outcome a checked application
    // was found running at the last moment, perhaps another user's that no row shows: it must
    // be closed first, and the removal asked for again.
    function startUninstalling() {
        mainWindow.visible = false
        _removalReported = false
        uninstallManager.uninstallApplications()
        if (_removalReported)
            return
        mainWindow.visible = true
        if (uninstallList.itemsChecked() > 0)
            closeAllAppsDialog.show()
    }

    visible: true
    text: qsTr("VEXO Uninstaller")
    informativeText: qsTr("Please choose components to uninstall")
    icon: warningIcon
    manualClose: true
    buttons: [
        { type: rejectButton, label: qsTr("Cancel"), default: true, defaultReject: true },
        { type: acceptButton, label: qsTr("Uninstall"), defaultAccept: true,
          enabled: Qt.binding(function () { return uninstallList.itemsChecked() > 0 }) }
    ]

    onReject: mainWindow.close()
    onAccept: {
        if (uninstallList.applicationsRunning)
            closeAllAppsDialog.show()
        else
            startUninstalling()
    }

    Column {
        id: column

        width: parent.width
        spacing: 8

        Repeater {
            id: uninstallList

            // Any application, checked or not: all of them are asked to quit.
            readonly property bool applicationsRunning: _anyRunning()

            function _model() {
                // The manager goes before the engine at exit: no binding may read it then.
                return uninstallManager ? uninstallManager.model : null
            }

            function _anyRunning() {
                var model = _model()
                for (var i = 0; model && i < model.count; ++i) {
                    var item = model.getItem(i)
                    if (item && item.running)
                        return true
                }
                return false
            }

            function itemsChecked() {
                var model = _model()
                var checked = 0
                for (var i = 0; model && i < model.count; ++i) {
                    var row = uninstallList.itemAt(i)
                    if (row && row.checkbox.checked)
                        ++checked
                }
                return checked
            }

            objectName: "uninstallList"
            model: _model()

            Item {
                id: row

                property alias checkbox: checkBox

                objectName: "uninstallRow"
                width: column.width
                height: checkBox.height

                TembraDialogCheckBox {
                    id: checkBox

                    property var dependencyItem: modelData.dependency

                    objectName: "checkBox"
                    width: 180
                    text: modelData.name
                    labelTextColor: enabled ? Style.color.dialogForegroundDark : Style.color.dialogForegroundMedium
                    enabled: dependencyItem ? !dependencyItem.uninstall : true
                    checked: modelData.uninstall

                    onClicked: modelData.uninstall = checkBox.checked

                    // Checking the row this one depends on checks and locks this one too.
                    Connections {
                        target: modelData.dependency
                        function onUninstallChanged() {
                            if (modelData.dependency.uninstall) {
                                modelData.uninstall = true
                                checkBox.checked = true
                            }
                        }
                    }
                }

                TembraDialogText {
                    id: runningStatus

                    objectName: "runningStatus"
                    anchors.left: checkBox.right
                    height: row.height
                    type: bt2
                    color: Style.color.dialogActive
                    text: qsTr("Application Running")
                    visible: false
                    opacity: 0
                }

                states: State {
                    name: "show"
                    when: modelData.running
                    PropertyChanges { target: runningStatus; visible: true; opacity: 1 }
                }

                transitions: Transition {
                    from: "show"
                    to: ""
                    SequentialAnimation {
                        NumberAnimation {
                            target: runningStatus
                            property: "opacity"
                            to: 0
                            duration: Style.animations.disableAnimationDuration
                            easing.type: Easing.InOutSine
                        }
                        PropertyAction { target: runningStatus; property: "visible" }
                    }
                }
            }
        }
    }

    TembraMessageDialog {
        id: uninstallResultDialog

        objectName: "uninstallResultDialog"
        visible: false
        buttons: [{ type: acceptButton, label: qsTr("Close"), default: true, defaultAccept: true }]

        onAccept: Qt.quit()

        Connections {
            target: uninstallManager
            function onUninstallCompleted(result) {
                mainWindow._removalReported = true
                if (result === UninstallManager.Success) {
                    uninstallResultDialog.icon = uninstallResultDialog.successIcon
                    uninstallResultDialog.text = qsTr("Uninstallation Completed")
                    uninstallResultDialog.show()
                } else if (result === UninstallManager.Cancelled) {
                    Qt.quit()
                } else if (result === UninstallManager.Failed) {
                    uninstallResultDialog.icon = uninstallResultDialog.criticalIcon
                    uninstallResultDialog.text = qsTr("Uninstallation Failed")
                    uninstallResultDialog.show()
                }
            }
        }
    }

    TembraMessageDialog {
        id: closeAllAppsDialog

        property string acceptLabel: closeAppsText
        property bool acceptButtonEnabled: true
        readonly property string closeAppsText: qsTr("Close Apps and Continue")
        readonly property string closingAppsText: qsTr("Closing Running Apps")

        objectName: "closeAllAppsDialog"
        icon: warningIcon
        text: qsTr("Please close all VEXO applications before continuing")
        manualClose: true
        visible: false
        buttons: [
            { type: rejectButton, label: qsTr("Uninstall Later"), defaultReject: true },
            { type: acceptButton, label: Qt.binding(function () { return closeAllAppsDialog.acceptLabel }),
              default: true, defaultAccept: true,
              enabled: Qt.binding(function () { return closeAllAppsDialog.acceptButtonEnabled }) }
        ]

        onVisibleChanged: {
            if (visible) {
                acceptLabel = closeAppsText
                acceptButtonEnabled = true
            }
        }
        onAccept: {
            console.log("Closing apps")
            if (uninstallManager.terminateRunningApplications()) {
                acceptLabel = closingAppsText
                acceptButtonEnabled = false
            } else {
                close()
            }
        }
        onReject: close()

        // The applications quit by themselves or were asked to: the removal starts once the
        // dialog has gone, from a fresh turn of the event loop.
        Connections {
            target: uninstallList
            function onApplicationsRunningChanged() {
                if (closeAllAppsDialog.visible && !uninstallList.applicationsRunning) {
                    closeAllAppsDialog.close()
                    startUninstallingTimer.restart()
                }
            }
        }

        Timer {
            id: startUninstallingTimer

            objectName: "startUninstallingTimer"
            interval: 1
            repeat: false
            running: false

            onTriggered: mainWindow.startUninstalling()
        }
    }
}
