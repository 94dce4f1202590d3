import QtQuick 2.0
import "qrc:/"
import "qrc:/TembraStyles"

// Seam editor over the stitched panorama: shows the four stitching seams, lets the pointer
// move a seam or drag either edge, pans the panorama, and turns a double click into the
// camera view's pannable mode. The seams live in the host asset's custom settings, so they
// persist and take part in the host's undo. Angles are yaw degrees, -180 at the left end.
Item {
    id: root

    property var asset: null
    property bool showSeams: true
    property var seamMidPoints: [-102.5, -42.5, 42.5, 102.5]
    property var seamMidPointsDefault: [-102.5, -42.5, 42.5, 102.5]
    property var seamWidths: [25, 25, 25, 25]
    property var seamWidthsDefault: [25, 25, 25, 25]
    property var seamMinPoints: [-115, -55, 5, 60]
    property var seamMaxPoints: [-60, -5, 55, 115]
    property real seamMinWidth: 2
    property int hoveredSeam: -1
    property int selectedSeam: -1
    property int seamSelectedArea: 0
    property bool seamsUpdatingExternally: false
    property string mouseCursor: ""
    property bool showLefteye: true
    property bool showRighteye: !showLefteye
    property color colorSeamArea: "#ff00ff"
    property real offset: 0
    property real relativeOffset: (offset / widthToDegrees(width)) % 1
    property bool viewIsFlipped: false

    function degreesToWidth(degreesIn) {
        return degreesIn / 360 * root.width
    }

    function widthToDegrees(widthIn) {
        return widthIn / root.width * 360
    }

    function setCustomSetting(key, value, reason, externalUndo, canUndo) {
        if (!asset)
            return
        if (typeof externalUndo === "undefined")
            externalUndo = false
        if (typeof canUndo === "undefined")
            canUndo = true
        // Arrays compare by identity: a new array always counts as a change.
        if ((externalUndo && canUndo) || asset.customSettings[key] !== value) {
            var settings = asset.customSettings
            settings[key] = value
            asset.setCustomSettings(assetProvider, settings, qsTr(reason), externalUndo, canUndo)
        }
    }

    // Only the widths write may be undoable, so one commit is at most one undo step.
    function updateSeams(canUndo) {
        setCustomSetting("seamMidPoints", seamMidPoints, "", true, false)
        setCustomSetting("seamWidths", seamWidths, QT_TR_NOOP("Adjust seams"), true, canUndo)
        seamMidPointsChanged()
        seamWidthsChanged()
    }

    function panViewTo(newOffset) {
        var limit = seamMinPoints[0] + 180
        if (newOffset < -limit)
            offset = -limit
        else if (newOffset > limit)
            offset = limit
        else
            offset = newOffset
    }

    function doubleClickedAt(mouseX, mouseY) {
        var yaw = (mouseX - degreesToWidth(offset)) / root.width * -360 + 180
        var pitch = mouseY / root.height * -180 + 90
        enableTembraView(yaw, pitch)
    }

    // Stored seams are host data: anything but four finite numbers is not a seam array.
    function __isSeamArray(value) {
        if (!value || value.length !== 4)
            return false
        for (var i = 0; i < 4; ++i) {
            if (typeof value[i] !== "number" || !isFinite(value[i]))
                return false
        }
        return true
    }

    // The stored back-seam value goes to both stitch shaders and the toolbar's slider: only a
    // number within the slider's range 1.0 to 1.09 is one.
    function __isBackseamConvergence(value) {
        return typeof value === "number" && isFinite(value) && value >= 1.0 && value <= 1.09
    }

    function seamsUpdated() {
        if (!asset)
            return
        var midPoints = asset.customSettings["seamMidPoints"]
        var widths = asset.customSettings["seamWidths"]
        if (midPoints) {
            seamMidPoints = __isSeamArray(midPoints) ? midPoints : seamMidPointsDefault.slice()
            seamWidths = __isSeamArray(widths) ? widths : seamWidthsDefault.slice()
        } else {
            seamMidPoints = seamMidPointsDefault.slice()
            seamWidths = seamWidthsDefault.slice()
            setCustomSetting("seamMidPoints", seamMidPoints, "", true, false)
            setCustomSetting("seamWidths", seamWidths, "", true, false)
        }
        var convergence = asset.customSettings["backseamConvergence"]
        if (__isBackseamConvergence(convergence)) {
            multiCameraView.stitchPreviewBackseamConvergence = convergence
        } else {
            multiCameraView.stitchPreviewBackseamConvergence = 1
            setCustomSetting("backseamConvergence", multiCameraView.stitchPreviewBackseamConvergence, "", true, false)
        }
    }

    function __dragStep(pointerX) {
        var d = widthToDegrees(pointerX - mouseArea.pressX)
        var s = selectedSeam
        if (!(s > -1)) {
            panViewTo(mouseArea.offsetStart + d)
            return
        }
        var hi, lo, c
        if (seamSelectedArea === 0) {
            hi = seamMaxPoints[s] - seamWidths[s] * 0.5
            lo = seamMinPoints[s] + seamWidths[s] * 0.5
            var midPoint = mouseArea.seamMidPointStart + d
            seamMidPoints[s] = midPoint > hi ? hi : (midPoint < lo ? lo : midPoint)
            updateSeams(false)
        } else if (seamSelectedArea === 1) {
            hi = seamMaxPoints[s] - (mouseArea.seamMidPointStart + mouseArea.seamWidthStart * 0.5)
            lo = seamMinWidth - mouseArea.seamWidthStart
            c = d > hi ? hi : (d < lo ? lo : d)
            seamWidths[s] = mouseArea.seamWidthStart + c
            seamMidPoints[s] = mouseArea.seamMidPointStart + c * 0.5
            updateSeams(false)
        } else if (seamSelectedArea === -1) {
            lo = seamMinPoints[s] - (mouseArea.seamMidPointStart - mouseArea.seamWidthStart * 0.5)
            hi = mouseArea.seamWidthStart - seamMinWidth
            c = d < lo ? lo : (d > hi ? hi : d)
            seamWidths[s] = mouseArea.seamWidthStart - c
            seamMidPoints[s] = mouseArea.seamMidPointStart + c * 0.5
            updateSeams(false)
        }
    }

    // Edges catch the pointer within 2 degrees either side; a later seam's hit wins.
    function __hoverTest(pointerX, pointerY) {
        if (!showSeams) {
            hoveredSeam = -1
            return
        }
        if (pointerY > mouseArea.height - viewControls.height) {
            hoveredSeam = -1
            mouseCursor = ""
            return
        }
        var p = widthToDegrees(pointerX - root.width * 0.5) - offset
        var h = -1
        for (var i = 0; i < seamMidPoints.length; ++i) {
            var l = seamMidPoints[i] - seamWidths[i] * 0.5
            var r = seamMidPoints[i] + seamWidths[i] * 0.5
            if (l - 2 < p && p < l + 2) {
                seamSelectedArea = -1
                h = i
            } else if (r - 2 < p && p < r + 2) {
                seamSelectedArea = 1
                h = i
            } else if (l < p && p < r) {
                seamSelectedArea = 0
                h = i
            }
        }
        mouseCursor = h > -1 ? "MoveCursor" : ""
        hoveredSeam = h
    }

    clip: true

    onAssetChanged: seamsUpdated()
    onMouseCursorChanged: {
        if (asset)
            videoComposer.setApplicationCursor(mouseCursor)
    }

    Connections {
        target: root.asset ? root.asset : null
        function onCustomSettingsChanged() {
            if (root.asset && !mouseArea.pressed && !root.seamsUpdatingExternally)
                root.seamsUpdated()
            root.seamsUpdatingExternally = false
        }
    }

    Rectangle {
        objectName: "labelBand"
        width: parent.width
        height: 40
        y: root.viewIsFlipped ? parent.height - height : 0
        color: Style.color.immersive
        opacity: 0.6
        visible: root.showSeams
    }

    MouseArea {
        id: mouseAreaPan
        objectName: "mouseAreaPan"

        property real pressX: 0
        property real offsetStart: 0

        anchors.fill: parent
        enabled: !root.showSeams

        onPressedChanged: {
            if (pressed) {
                pressX = mouseX
                offsetStart = root.offset
            }
        }
        onPositionChanged: {
            if (pressed)
                root.panViewTo(offsetStart + root.widthToDegrees(mouse.x - pressX))
        }
        onDoubleClicked: root.doubleClickedAt(mouse.x, mouse.y)
    }

    MouseArea {
        id: mouseArea
        objectName: "mouseArea"

        property real pressX: 0
        property real seamMidPointStart: 0
        property real seamWidthStart: 0
        property real offsetStart: 0

        anchors.fill: parent
        hoverEnabled: root.showSeams
        enabled: root.showSeams

        onExited: {
            root.mouseCursor = ""
            root.hoveredSeam = -1
        }
        onDoubleClicked: {
            root.mouseCursor = ""
            root.hoveredSeam = -1
            root.doubleClickedAt(mouse.x, mouse.y)
        }
        // The snapshot for the host's undo is taken before the drag changes anything.
        onPressedChanged: {
            if (!pressed)
                return
            pressX = mouseX
            root.selectedSeam = root.hoveredSeam
            if (root.selectedSeam > -1) {
                seamMidPointStart = root.seamMidPoints[root.selectedSeam]
                seamWidthStart = root.seamWidths[root.selectedSeam]
            } else {
                offsetStart = root.offset
            }
            if (root.asset)
                root.asset.storeCustomSettings()
        }
        onReleased: {
            pressX = -1
            root.updateSeams(true)
        }
        onPositionChanged: {
            if (mouse.buttons === Qt.LeftButton)
                root.__dragStep(mouse.x)
            else
                root.__hoverTest(mouse.x, mouse.y)
        }
    }

    Repeater {
        model: root.seamWidths.length

        delegate: Item {
            id: seamItem

            property real seamLeftPoint: root.seamMidPoints[index] - root.seamWidths[index] * 0.5
            property real seamRightPoint: root.seamMidPoints[index] + root.seamWidths[index] * 0.5
            // The idle seam's angles show only while it is hovered.
            readonly property bool __labelHidden: (root.showLefteye && index === 0 && root.hoveredSeam !== index)
                                                 || (!root.showLefteye && index === 3 && root.hoveredSeam !== index)

            objectName: "seamItem" + index
            x: root.degreesToWidth(180 + root.seamMidPoints[index] - root.seamWidths[index] * 0.5 + root.offset)
            width: root.degreesToWidth(root.seamWidths[index])
            y: root.viewIsFlipped ? 0 : 40
            height: root.viewIsFlipped ? root.height - 40 : root.height - y
            visible: root.showSeams

            Rectangle {
                objectName: "seamBand"
                anchors.fill: parent
                color: root.colorSeamArea
                // The seam the shown eye does not use stays faint.
                opacity: (root.showLefteye && index == 0) || (root.showRighteye && index == 3) ? 0.1 : 0.3
            }

            Rectangle {
                objectName: "rightEdge"
                width: 1
                y: -3
                height: parent.height - y
                color: "#ffffff"
                anchors.right: parent.right
                visible: (root.seamSelectedArea == 1 || root.seamSelectedArea == 0) && root.hoveredSeam == index

                Rectangle {
                    objectName: "rightGrip"
                    width: 3
                    height: 20
                    anchors.centerIn: parent
                    visible: root.seamSelectedArea == 1
                }
            }

            Rectangle {
                objectName: "leftEdge"
                width: 1
                y: -3
                height: parent.height - y
                color: "#ffffff"
                anchors.left: parent.left
                visible: (root.seamSelectedArea == -1 || root.seamSelectedArea == 0) && root.hoveredSeam == index

                Rectangle {
                    objectName: "leftGrip"
                    width: 3
                    height: 20
                    anchors.centerIn: parent
                    visible: root.seamSelectedArea == -1
                }
            }

            TembraText {
                objectName: "leftValue"
                font.pixelSize: 12
                color: Style.color.foregroundT
                anchors.horizontalCenter: parent.left
                text: seamItem.seamLeftPoint.toFixed(0)
                y: root.viewIsFlipped ? seamItem.height + 5 : -20
                rotation: root.viewIsFlipped ? 180 : 0
                opacity: seamItem.__labelHidden ? 0 : 1
            }

            TembraText {
                objectName: "rightValue"
                font.pixelSize: 12
                color: Style.color.foregroundT
                anchors.horizontalCenter: parent.right
                text: seamItem.seamRightPoint.toFixed(0)
                y: root.viewIsFlipped ? seamItem.height + 5 : -20
                rotation: root.viewIsFlipped ? 180 : 0
                opacity: seamItem.__labelHidden ? 0 : 1
            }

        }
    }

    Item {
        id: cameraLabels
        objectName: "cameraLabels"

        // Centre of camera sector `index` (0 to 3, left to right) between the seams the
        // shown eye uses, without the pan: the labels' parent carries it.
        function middlePos(index) {
            var w = root.width
            var i = root.showLefteye ? index : index - 1
            var left = 0
            var right = w
            if ((root.showLefteye && i > 0) || (!root.showLefteye && i > -1))
                left = root.degreesToWidth(180 + (root.seamMidPoints[i] + root.seamWidths[i] * 0.5))
            if ((root.showLefteye && i < 3) || (!root.showLefteye && i < 2))
                right = root.degreesToWidth(root.seamMidPoints[i + 1] - root.seamWidths[i + 1] * 0.5 + 180)
            return left + (right - left) * 0.5
        }

        x: root.degreesToWidth(root.offset)
        y: root.viewIsFlipped ? root.height - 20 : 0
        width: root.width
        visible: root.showSeams

        TembraText {
            objectName: "sectorLabel0"
            font.pixelSize: 12
            color: Style.color.foregroundT
            text: qsTr("Side L")
            x: cameraLabels.middlePos(0) - width * 0.5
            y: root.viewIsFlipped ? cameraLabels.height + 5 : 0
            rotation: root.viewIsFlipped ? 180 : 0
        }

        TembraText {
            objectName: "sectorLabel1"
            font.pixelSize: 12
            color: Style.color.foregroundT
            text: qsTr("Front L")
            x: cameraLabels.middlePos(1) - width * 0.5
            y: root.viewIsFlipped ? cameraLabels.height + 5 : 0
            rotation: root.viewIsFlipped ? 180 : 0
        }

        TembraText {
            objectName: "sectorLabel2"
            font.pixelSize: 12
            color: Style.color.foregroundT
            text: qsTr("Front R")
            x: cameraLabels.middlePos(2) - width * 0.5
            y: root.viewIsFlipped ? cameraLabels.height + 5 : 0
            rotation: root.viewIsFlipped ? 180 : 0
        }

        TembraText {
            objectName: "sectorLabel3"
            font.pixelSize: 12
            color: Style.color.foregroundT
            text: qsTr("Side R")
            x: cameraLabels.middlePos(3) - width * 0.5
            y: root.viewIsFlipped ? cameraLabels.height + 5 : 0
            rotation: root.viewIsFlipped ? 180 : 0
        }

        TembraText {
            objectName: "backLabelLeft"
            font.pixelSize: 12
            color: Style.color.foregroundT
            text: qsTr("BACK    BACK")
            x: -(width * 0.5)
            y: root.viewIsFlipped ? -16 : 20
            rotation: root.viewIsFlipped ? 180 : 0
        }

        TembraText {
            objectName: "backLabelRight"
            font.pixelSize: 12
            color: Style.color.foregroundT
            text: qsTr("BACK    BACK")
            x: cameraLabels.width - width * 0.5
            y: root.viewIsFlipped ? -16 : 20
            rotation: root.viewIsFlipped ? 180 : 0
        }
    }
}
