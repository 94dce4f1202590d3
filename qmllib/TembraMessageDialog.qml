import QtQuick 2.5
import QtQuick.Controls 1.3
import "qrc:/"
import "qrc:/TembraStyles"

// Message box: optional status icon, a primary and an informative text, the user's own
// items, an expandable detail view and a centred row of buttons built from plain
// descriptions ({ type, label, default, defaultAccept, defaultReject, enabled, width }).
// Return performs the default-accept description and Escape the default-reject one.
// The column is chained by text baselines; the window's width follows the button count
// and its height the content.
TembraApplicationWindow {
    id: rootItem

    default property alias contents: contents.data
    property string text: ""
    property string informativeText: ""
    property string detailedText: ""
    property bool manualClose: false
    property int icon: noIcon
    readonly property int noIcon: 0
    readonly property int successIcon: 1
    readonly property int warningIcon: 2
    readonly property int criticalIcon: 3
    property var buttons: []
    property var _buttons: []
    readonly property int acceptButton: 0
    readonly property int rejectButton: 1
    readonly property int discardButton: 2
    readonly property int helpButton: 3
    readonly property int yesButton: 4
    readonly property int noButton: 5
    property var _escapeAction
    property var _returnAction
    readonly property bool _hasIcon: icon !== noIcon
    readonly property bool _hasInformativeText: rootItem.informativeText !== ""
    readonly property bool _hasContent: contents.children.length > 0
    readonly property bool _hasDetailedText: detailedText !== ""
    readonly property int _detailedViewHeight: 150
    readonly property bool _transitionRunning: transition1.running || transition2.running
    property int _contentMinHeight: 0

    signal accept(var button)
    signal reject(var button)
    signal discard(var button)
    signal help(var button)
    signal yes(var button)
    signal no(var button)

    function open() {
        show()
    }

    function getIcon() {
        if (icon === successIcon)
            return "qrc:/images/icon-dialog-success-60.png"
        if (icon === warningIcon)
            return "qrc:/images/icon-dialog-warning-60.png"
        if (icon === criticalIcon)
            return "qrc:/images/icon-dialog-critical-60.png"
        return ""
    }

    function _buttonPressed(button) {
        var type = button.type
        var signalled = [accept, reject, discard, help, yes, no]
        if (type !== acceptButton && type !== rejectButton && type !== discardButton && type !== helpButton
                && type !== yesButton && type !== noButton) {
            console.warn("Invalid button type: " + type)
            return
        }
        if (!manualClose && type !== helpButton)
            close()
        signalled[type](button)
    }

    // The button built for a description; its enabled state is what the keys obey.
    function _buttonFor(button) {
        for (var i = 0; i < buttonRepeater.count; ++i) {
            var item = buttonRepeater.itemAt(i)
            if (item && item.entry === button)
                return item
        }
        return null
    }

    function _isEnabled(button) {
        var item = _buttonFor(button)
        return item ? item.enabled : typeof button.enabled !== "function" || button.enabled() === true
    }

    // Makes a property follow a description's function. A function made with Qt.binding
    // cannot be called for its value here (it yields undefined): assigned, it becomes the
    // property's binding; a plain function is wrapped into one.
    function _follow(target, property, f) {
        try {
            target[property] = f
        } catch (e) {
            target[property] = Qt.binding(function () { return f() })
        }
    }

    // The actions belong to the list in force: each assignment starts them afresh, so
    // Return never performs a button that is no longer shown.
    function _parseButtons() {
        var parsedButtons = []
        var returnButton
        var cancelButton
        _returnAction = undefined
        _escapeAction = undefined
        var list = buttons || []
        for (var i = 0; i < list.length; ++i) {
            var entry = list[i]
            if (typeof entry !== "object" || entry === null) {
                console.warn("Invalid button provided (" + entry + ")")
                continue
            }
            if (typeof entry.type !== "number") {
                console.warn("Invalid button type: " + typeof entry.type + " (" + entry.type + ") ")
                continue
            }
            if (typeof entry.label !== "string" && typeof entry.label !== "function") {
                console.log("Setting default label for button")
                entry.label = "Close"
            }
            if (typeof entry.default !== "boolean")
                entry.default = false
            if (entry.defaultAccept === true && returnButton === undefined) {
                returnButton = entry
                _returnAction = _actionFor(returnButton)
            } else {
                entry.defaultAccept = false
            }
            if (entry.defaultReject === true && cancelButton === undefined) {
                cancelButton = entry
                _escapeAction = _actionFor(cancelButton)
            } else {
                entry.defaultReject = false
            }
            parsedButtons.push(entry)
        }
        buttonRepeater.defaultButton = null
        _buttons = parsedButtons
    }

    function _actionFor(button) {
        return function () {
            if (rootItem._isEnabled(button))
                rootItem._buttonPressed(button)
        }
    }

    modality: Qt.ApplicationModal
    contentWidth: _buttons.length > 2 ? 460 : 420
    contentHeight: dialogContents.height

    onButtonsChanged: _parseButtons()
    onVisibleChanged: {
        if (!visible) {
            pressedKeys.reset()
            detailedTextContainer.state = ""
            dialogContents.forceActiveFocus()
            return
        }
        _contentMinHeight = Math.ceil(dialogContents.height)
        contentMaximumHeight = _contentMinHeight
    }

    // A list given at creation may arrive before the change handler is connected.
    Component.onCompleted: {
        if (_buttons.length === 0 && buttons && buttons.length > 0)
            _parseButtons()
    }

    content: Item {
        id: dialogContents
        objectName: "dialogContents"
        width: parent.width
        height: childrenRect.height
        focus: true

        // Auto-repeats of a held key are neither recorded nor acted on.
        Keys.onPressed: {
            if (!event.isAutoRepeat)
                pressedKeys.keyEvent(event, true)
            event.accepted = false
        }
        Keys.onReleased: {
            if (event.isAutoRepeat)
                return
            pressedKeys.keyEvent(event, false)
            if (event.key === Qt.Key_Escape && rootItem._escapeAction)
                rootItem._escapeAction()
            else if (event.key === Qt.Key_Return && rootItem._returnAction)
                rootItem._returnAction()
        }
        KeyNavigation.tab: buttonRepeater.defaultButton

        PressedKeys {
            id: pressedKeys
        }

        Item {
            id: dialogIcon
            objectName: "dialogIcon"
            width: 50
            height: 50
            anchors.horizontalCenter: parent.horizontalCenter
            visible: rootItem._hasIcon

            Image {
                anchors.centerIn: parent
                source: rootItem.getIcon()
            }
        }

        TembraDialogText {
            id: primaryText
            objectName: "primaryText"

            readonly property real lastLineBaseline: (lineCount - 1) * lineHeight

            type: h2
            width: parent.width
            wrapMode: Text.WordWrap
            horizontalAlignment: Text.AlignHCenter
            text: rootItem.text
            anchors.baseline: rootItem._hasIcon ? dialogIcon.bottom : parent.top
            anchors.baselineOffset: rootItem._hasIcon ? 40 : 20
        }

        TembraDialogText {
            id: informativeText
            objectName: "informativeText"

            readonly property real lastLineBaseline: (lineCount - 1) * lineHeight

            type: bt1
            width: parent.width
            wrapMode: Text.WordWrap
            horizontalAlignment: Text.AlignHCenter
            text: rootItem.informativeText
            visible: rootItem._hasInformativeText
            anchors.baseline: primaryText.baseline
            anchors.baselineOffset: primaryText.lastLineBaseline + 40
        }

        Item {
            id: contents
            objectName: "userContents"

            readonly property Item _lastText: rootItem._hasInformativeText ? informativeText : primaryText

            width: parent.width
            height: childrenRect.height
            anchors.top: _lastText.baseline
            anchors.topMargin: _lastText.lastLineBaseline + 20
        }

        Item {
            id: detailedTextContainer
            objectName: "detailedTextContainer"

            function showScrollbar() {
                if (detailedTextfieldContainer.flickable.contentHeight > rootItem._detailedViewHeight)
                    detailedTextfieldContainer.scrollbar.showScrollbar()
            }

            width: parent.width
            height: showDetailsButtonContainer.height
            visible: rootItem._hasDetailedText
            anchors.top: rootItem._hasContent ? contents.bottom : contents.top
            anchors.topMargin: 30

            MouseArea {
                objectName: "detailsExpander"
                anchors.fill: showDetailsButtonContainer
                anchors.margins: -10
                enabled: !rootItem._transitionRunning
                onClicked: detailedTextContainer.state = detailedTextContainer.state === "open" ? "" : "open"
            }

            Item {
                id: showDetailsButtonContainer
                width: parent.width
                height: 10

                Image {
                    id: triangleIcon
                    objectName: "detailsChevron"

                    readonly property int offset: -Math.ceil(Math.max(showMetrics.width, hideMetrics.width) * 0.5 + 10)

                    source: "images/icon-dialog-show.png"
                    anchors.horizontalCenter: parent.horizontalCenter
                    anchors.horizontalCenterOffset: offset
                }

                TextMetrics {
                    id: showMetrics
                    font: detailButtonText.font
                    text: detailButtonText.showDetailsText
                }

                TextMetrics {
                    id: hideMetrics
                    font: detailButtonText.font
                    text: detailButtonText.hideDetailsText
                }

                Text {
                    id: detailButtonText
                    objectName: "detailsLabel"

                    readonly property string showDetailsText: qsTr("Show details")
                    readonly property string hideDetailsText: qsTr("Hide details")

                    text: showDetailsText
                    height: parent.height
                    anchors.verticalCenter: triangleIcon.verticalCenter
                    anchors.verticalCenterOffset: 0.5
                    anchors.horizontalCenter: parent.horizontalCenter
                    verticalAlignment: Text.AlignVCenter
                    font.family: TembraFonts.regularText.name
                    font.pixelSize: 8
                    font.capitalization: Font.AllUppercase
                    lineHeightMode: Text.FixedHeight
                    lineHeight: 8
                    color: Style.color.dialogForegroundMedium
                }
            }

            TembraFlickable {
                id: detailedTextfieldContainer
                objectName: "detailedTextfieldContainer"

                function scrollToBeginning() {
                    flickable.contentY = 0
                }

                width: parent.width
                height: 0
                visible: false
                opacity: 0
                anchors.top: showDetailsButtonContainer.bottom
                anchors.topMargin: 30
                flickable.pixelAligned: true
                flickable.topMargin: 0
                flickable.bottomMargin: 0
                flickable.flickableDirection: Flickable.VerticalFlick
                flickable.clip: true
                flickable.contentHeight: detailedTextfield.height + 20
                // The dialog's content height, which holds this view: draggable whenever open.
                flickable.interactive: rootItem.contentHeight > height

                Text {
                    id: detailedTextfield
                    objectName: "detailedText"
                    width: detailedTextfieldContainer.width
                    anchors.baseline: parent.top
                    anchors.baselineOffset: 20
                    wrapMode: Text.WordWrap
                    text: rootItem.detailedText
                    textFormat: Text.StyledText
                    font.family: TembraFonts.regularText.name
                    font.pixelSize: 12
                    color: Style.color.dialogForegroundMedium
                }
            }

            states: State {
                name: "open"
                PropertyChanges { target: triangleIcon; source: "images/icon-dialog-hide-on.png" }
                PropertyChanges {
                    target: detailButtonText
                    text: detailButtonText.hideDetailsText
                    color: Style.color.dialogForegroundDark
                }
                PropertyChanges {
                    target: detailedTextfieldContainer
                    height: rootItem._detailedViewHeight - detailedTextfieldContainer.anchors.topMargin
                    opacity: 1
                    visible: true
                }
                PropertyChanges {
                    target: detailedTextContainer
                    height: showDetailsButtonContainer.height + rootItem._detailedViewHeight
                }
            }

            transitions: [
                Transition {
                    id: transition1
                    from: ""
                    to: "open"
                    SequentialAnimation {
                        // The label's colour is not animated: it changes as the view starts to move.
                        PropertyAction { target: detailButtonText; property: "color" }
                        PropertyAction {
                            target: rootItem
                            property: "contentMaximumHeight"
                            value: Math.ceil(rootItem._contentMinHeight + rootItem._detailedViewHeight)
                        }
                        PropertyAction { target: detailedTextfieldContainer; property: "visible" }
                        NumberAnimation {
                            targets: [detailedTextfieldContainer, detailedTextContainer]
                            properties: "opacity, height"
                            duration: 300
                            easing.type: Easing.OutSine
                        }
                        PropertyAction { target: detailButtonText; property: "text" }
                        PropertyAction { target: triangleIcon; property: "source" }
                        ScriptAction { script: detailedTextContainer.showScrollbar() }
                    }
                },
                Transition {
                    id: transition2
                    from: "open"
                    to: ""
                    SequentialAnimation {
                        PropertyAction { target: detailButtonText; property: "color" }
                        ScriptAction { script: detailedTextfieldContainer.scrollbar.hideScrollbar() }
                        NumberAnimation {
                            targets: [detailedTextfieldContainer, detailedTextContainer]
                            properties: "opacity, height"
                            duration: 300
                            easing.type: Easing.OutSine
                        }
                        PropertyAction { target: detailButtonText; property: "text" }
                        PropertyAction { target: triangleIcon; property: "source" }
                        PropertyAction { target: detailedTextfieldContainer; property: "visible" }
                        PauseAnimation { duration: 200 }
                        PropertyAction {
                            target: rootItem
                            property: "contentMaximumHeight"
                            value: Math.ceil(rootItem._contentMinHeight)
                        }
                        ScriptAction { script: detailedTextfieldContainer.scrollToBeginning() }
                    }
                }
            ]
        }

        Row {
            id: buttonRow
            objectName: "buttonRow"
            spacing: 20
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.top: rootItem._hasDetailedText ? detailedTextContainer.bottom
                                                   : (rootItem._hasContent ? contents.bottom : contents.anchors.top)
            anchors.topMargin: rootItem._hasDetailedText || rootItem._hasContent ? 48 : contents.anchors.topMargin + 28

            Repeater {
                id: buttonRepeater

                property Item defaultButton: null

                model: rootItem._buttons

                // modelData would be a copy: the description itself is read from the list.
                TembraButton {
                    id: dialogButton

                    readonly property var entry: rootItem._buttons[index]
                    property string buttonLabel: typeof entry.label === "function" ? (entry.label() || "") : entry.label

                    text: buttonLabel
                    width: entry.width !== undefined ? entry.width : (rootItem._buttons.length > 2 ? 140 : 200)
                    mode: entry.default === true ? activemode : normalMode
                    enabled: typeof entry.enabled === "function" ? entry.enabled() !== false : true
                    pressed: (entry.defaultAccept === true && pressedKeys.keyPressed(Qt.Key_Return))
                             || (entry.defaultReject === true && pressedKeys.keyPressed(Qt.Key_Escape))
                    KeyNavigation.tab: buttonRepeater.itemAt((index + 1) % buttonRepeater.count)
                    KeyNavigation.right: buttonRepeater.itemAt((index + 1) % buttonRepeater.count)
                    KeyNavigation.backtab: buttonRepeater.itemAt(index === 0 ? buttonRepeater.count - 1 : index - 1)
                    KeyNavigation.left: buttonRepeater.itemAt(index === 0 ? buttonRepeater.count - 1 : index - 1)

                    onClicked: rootItem._buttonPressed(entry)

                    Component.onCompleted: {
                        if (typeof entry.label === "function")
                            rootItem._follow(dialogButton, "buttonLabel", entry.label)
                        if (typeof entry.enabled === "function")
                            rootItem._follow(dialogButton, "enabled", entry.enabled)
                        if (entry.defaultAccept === true)
                            buttonRepeater.defaultButton = dialogButton
                        else if (entry.defaultReject === true && buttonRepeater.defaultButton === null)
                            buttonRepeater.defaultButton = dialogButton
                    }
                }
            }
        }
    }
}
