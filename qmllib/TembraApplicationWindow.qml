import QtQuick 2.5
import QtQuick.Controls 1.4
import QtQuick.Controls.Styles 1.4
import QtQuick.Window 2.2
import QtGraphicalEffects 1.0
import "qrc:/"
import "qrc:/TembraStyles"

// Frameless dialog window over a transparent surface: draws its own rounded background
// (with a glow where the context has no profile), a title bar to drag it by and an optional
// close icon. It sizes itself from its content and places itself over its parent window
// each time it is shown, kept on that window's screen.
ApplicationWindow {
    id: rootItem

    property alias contentWidth: dialogMeasurements.width
    property alias contentHeight: dialogMeasurements.height
    property alias contentMaximumHeight: dialogMeasurements.maximumHeight
    property int leftMargin: 40
    property int rightMargin: 40
    property int topMargin: (_titleProvided ? _titleHeight : 0) + 30
    property int bottomMargin: 30
    property bool showCloseButton: false
    property bool closeOnEsc: false
    default property alias content: content.data
    property var parentWindow: typeof mainWindow === "object" && mainWindow !== rootItem ? mainWindow : undefined
    // Shadows the window's own maximum height: 0 here means "none given", while a real
    // maximum of 0 would reach the window manager as a size hint and pin the height.
    property int maximumHeight: 0
    readonly property bool _titleProvided: title.length > 0
    readonly property int _titleHeight: 30
    readonly property int _backgroundRadius: 4
    readonly property int _backgroundBorderWidth: 1

    function _applyContentWidth() {
        width = Math.ceil(dialogMeasurements.width + 2 * dialogMeasurements.shadowRadius + leftMargin + rightMargin)
    }

    function _heightFor(measured) {
        return Math.ceil(measured + 2 * dialogMeasurements.shadowRadius + topMargin + bottomMargin)
    }

    function _place() {
        var x = parentWindow.x + parentWindow.width * 0.5 - width * 0.5
        var y = parentWindow.y + 80
        var screen = typeof windowProperties === "undefined" || windowProperties === null
                ? Qt.rect(0, 0, Screen.desktopAvailableWidth, Screen.desktopAvailableHeight)
                : windowProperties.getScreenGeometry(parentWindow)
        // Lower bound last: a window larger than the screen keeps its left or top edge on it.
        x = Math.max(screen.x, Math.min(screen.x + screen.width - width, x))
        y = Math.max(screen.y, Math.min(screen.y + screen.height - height, y))
        rootItem.x = x
        rootItem.y = y
    }

    flags: Qt.CustomizeWindowHint | Qt.FramelessWindowHint | Qt.NoDropShadowWindowHint
    color: Qt.rgba(0, 0, 0, 0)
    width: 0
    height: 0

    onVisibleChanged: {
        if (visible && parentWindow)
            _place()
    }

    Component.onCompleted: {
        // What was given on the window itself, read before any step below resizes it.
        var givenWidth = width
        var givenHeight = height
        var givenMaximumHeight = maximumHeight
        if (parentWindow && parentWindow._addSubWindow)
            parentWindow._addSubWindow(rootItem)
        if (givenMaximumHeight > 0 && contentMaximumHeight === 0)
            dialogMeasurements.maximumHeight = givenMaximumHeight
        if (givenHeight > 0 && contentHeight === 0)
            dialogMeasurements.height = givenHeight
        if (givenWidth > 0 && contentWidth === 0)
            dialogMeasurements.width = givenWidth
        else if (givenWidth === 0 && contentWidth === 0)
            dialogMeasurements.width = 440
        // A content width set before the margins had their values is measured again with them.
        _applyContentWidth()
    }

    Component.onDestruction: {
        if (parentWindow && parentWindow._removeSubWindow)
            parentWindow._removeSubWindow(rootItem)
    }

    style: ApplicationWindowStyle {
        // The style's loader stretches its item over the window; the drawn background is
        // an inner item so it can end where the present content ends.
        background: Item {
            Item {
                width: control.width
                height: Math.ceil(dialogMeasurements.maximumHeight > 0
                                  ? control.height - (dialogMeasurements.maximumHeight - dialogMeasurements.height)
                                  : control.height)

                Rectangle {
                    id: backroundRect
                    objectName: "dialogBackground"
                    anchors.fill: parent
                    anchors.margins: dialogMeasurements.shadowRadius
                    color: Style.color.backgroundDialog
                    radius: rootItem._backgroundRadius
                    border.width: rootItem._backgroundBorderWidth
                    border.color: Style.color.foregroundBright
                    layer.enabled: OpenGLInfo.profile === OpenGLInfo.NoProfile
                    layer.effect: Glow {
                        radius: dialogMeasurements.shadowRadius
                        samples: 2 * radius
                        source: backroundRect
                        color: Style.color.dialogShadow
                        transparentBorder: true
                        cached: true
                    }
                }
            }
        }
    }

    QtObject {
        id: dialogMeasurements

        property int width: 0
        property int height: 0
        property int maximumHeight: 0
        readonly property int shadowRadius: 10

        // The width is a value: later margin changes alone leave the window as it is.
        onWidthChanged: rootItem._applyContentWidth()
        // The height stays bound to whichever measurement last rose above the other.
        onHeightChanged: {
            if (height > maximumHeight)
                rootItem.height = Qt.binding(function () { return rootItem._heightFor(dialogMeasurements.height) })
        }
        onMaximumHeightChanged: {
            if (maximumHeight > height)
                rootItem.height = Qt.binding(function () {
                    return rootItem._heightFor(dialogMeasurements.maximumHeight)
                })
        }
    }

    MouseArea {
        id: topBar

        property point start: Qt.point(0, 0)

        objectName: "titleBar"
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.topMargin: dialogMeasurements.shadowRadius + 1
        anchors.leftMargin: dialogMeasurements.shadowRadius + 1
        anchors.rightMargin: dialogMeasurements.shadowRadius + 1
        height: rootItem._titleHeight
        clip: true

        onPressed: start = Qt.point(mouse.x, mouse.y)
        onPositionChanged: {
            rootItem.x += mouse.x - start.x
            rootItem.y += mouse.y - start.y
        }

        // One radius taller than the bar, which clips it: only the top corners show round.
        Rectangle {
            width: parent.width
            height: parent.height + radius
            radius: rootItem._backgroundRadius
            color: Style.color.dialogBackgroundBrightT
            visible: rootItem._titleProvided
        }

        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            anchors.baseline: parent.bottom
            anchors.baselineOffset: -10
            text: rootItem.title
            font.family: TembraFonts.regularText.name
            font.pixelSize: 12
            color: Style.color.dialogForegroundMedium
            visible: rootItem._titleProvided
        }

        Image {
            id: closeIcon
            objectName: "closeIcon"
            anchors.top: parent.top
            anchors.left: parent.left
            width: 30
            height: 30
            source: "qrc:/images/icon-dialog-titlebar-close.png"
            visible: rootItem.showCloseButton

            MouseArea {
                id: closeMouseArea
                anchors.fill: parent
                onClicked: rootItem.close()
            }

            states: State {
                name: "pressed"
                when: closeMouseArea.pressed
                PropertyChanges { target: closeIcon; source: "qrc:/images/icon-dialog-titlebar-close-on.png" }
            }
        }
    }

    FocusScope {
        id: content
        objectName: "dialogContent"
        focus: true
        width: dialogMeasurements.width
        height: dialogMeasurements.height
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.topMargin: rootItem.topMargin + dialogMeasurements.shadowRadius
        anchors.leftMargin: rootItem.leftMargin + dialogMeasurements.shadowRadius + rootItem._backgroundBorderWidth

        // Unhandled, Escape travels on to whoever else listens.
        Keys.onEscapePressed: {
            event.accepted = rootItem.closeOnEsc
            if (rootItem.closeOnEsc)
                rootItem.close()
        }
    }
}
