import QtQuick 2.4
import "qrc:/"

// Shows one label at a time and slides the next one in: the new label enters from one
// edge while the old one leaves at the opposite edge. Requests during a slide are queued
// (the latest wins) or, when they ask for the leaving label the opposite way, turn the
// slide back. Two loaders take turns: the one not on show receives the next label.
Item {
    id: itemRoot

    property int labelAnimationDuration: 300
    property int labelAnimationEasingType: Easing.OutCubic
    property bool animateInitialState: false
    property alias directions: directions
    property Loader _activeLoader: labelAnimatorState.state === "showA" ? componentA : componentB
    property Item _activeLabel: _activeLoader.status === Loader.Ready ? _activeLoader.item : null
    readonly property bool __transitionRunning: showATransition.running || showBTransition.running
    property var __pendingComponent
    property var __pendingComponentProperties
    property int __pendingComponentDirection: directions.down
    property alias __state: labelAnimatorState.state
    property var __startPositions: [Qt.point(0, -height), Qt.point(0, height),
                                    Qt.point(-width, 0), Qt.point(width, 0)]
    property var __endPositions: [Qt.point(0, height), Qt.point(0, -height),
                                  Qt.point(width, 0), Qt.point(-width, 0)]

    function showLabel(label, properties, direction) {
        if (direction === undefined)
            direction = directions.down
        if (__isShowingLabel(label, properties))
            return
        if (!__transitionRunning) {
            __animateComponent(label, properties, direction)
            return
        }
        if (__pendingComponent === undefined && __canReverseTransition(label, properties, direction)) {
            __state = __state === "showA" ? "showB" : "showA"
            return
        }
        __pendingComponent = label
        __pendingComponentProperties = properties
        __pendingComponentDirection = direction
    }

    function __getStartPos(direction) {
        return __startPositions[direction]
    }

    function __getEndPos(direction) {
        return __endPositions[direction]
    }

    function __getOppositeDirection(direction) {
        if (direction === directions.down)
            return directions.up
        if (direction === directions.up)
            return directions.down
        if (direction === directions.left)
            return directions.right
        if (direction === directions.right)
            return directions.left
        return undefined
    }

    function __isShowingLabel(component, properties) {
        if (__state === "")
            return false
        return __loaderMatches(__state === "showA" ? componentA : componentB, component, properties)
    }

    function __animateComponent(component, properties, direction) {
        // Slides even the first label in when asked to, from the other loader's state.
        if (animateInitialState && __state === "")
            __state = "showB"
        var loader = __state === "showA" ? componentB : componentA
        loader.direction = direction
        loader.load(component, properties)
    }

    // Only a label loaded from that very component object matches: a loader that loaded
    // from a URL reports a URL source and a component of its own, so it never does.
    function __loaderMatches(loader, component, properties) {
        if (loader.source.toString() !== "" || loader.sourceComponent !== component)
            return false
        if (!properties)
            return true
        var stored = loader.__componentProperties
        var keys = Object.keys(properties)
        for (var i = 0; i < keys.length; ++i) {
            if (!stored || stored[keys[i]] === undefined || properties[keys[i]] !== stored[keys[i]])
                return false
        }
        return true
    }

    function __canReverseTransition(component, properties, direction) {
        if (__state === "")
            return false
        var leaving = __state === "showA" ? componentB : componentA
        var arriving = __state === "showA" ? componentA : componentB
        return __loaderMatches(leaving, component, properties)
                && arriving.direction === __getOppositeDirection(direction)
    }

    function __animatePendingComponent() {
        if (__pendingComponent === undefined)
            return
        var component = __pendingComponent
        var properties = __pendingComponentProperties
        var direction = __pendingComponentDirection
        __pendingComponent = undefined
        __pendingComponentProperties = undefined
        __pendingComponentDirection = directions.down
        __animateComponent(component, properties, direction)
    }

    implicitWidth: _activeLabel ? _activeLabel.implicitWidth : 0
    implicitHeight: _activeLabel ? _activeLabel.implicitHeight : 0

    on__TransitionRunningChanged: pendingAnimationTimer.restart()

    QtObject {
        id: directions
        readonly property int down: 0
        readonly property int up: 1
        readonly property int right: 2
        readonly property int left: 3
    }

    Timer {
        id: pendingAnimationTimer
        interval: 0
        running: false
        onTriggered: itemRoot.__animatePendingComponent()
    }

    ComponentLoader {
        id: componentA
        objectName: "componentA"

        property int direction: directions.down

        width: itemRoot.width
        height: itemRoot.height
        onComponentLoaded: {
            var start = itemRoot.__getStartPos(direction)
            x = start.x
            y = start.y
            itemRoot.__state = "showA"
        }
    }

    ComponentLoader {
        id: componentB
        objectName: "componentB"

        property int direction: directions.down

        width: itemRoot.width
        height: itemRoot.height
        visible: false
        onComponentLoaded: {
            var start = itemRoot.__getStartPos(direction)
            x = start.x
            y = start.y
            itemRoot.__state = "showB"
        }
    }

    StateGroup {
        id: labelAnimatorState

        // A label shown while the owner was still being created has chosen the state already
        // (a button whose text arrives from a binding set on completion): keep it.
        Component.onCompleted: if (state === "") state = "showA"

        states: [
            State {
                name: "showA"
                PropertyChanges { target: componentA; visible: true; x: 0; y: 0 }
                PropertyChanges {
                    target: componentB
                    visible: false
                    x: itemRoot.__getEndPos(componentA.direction).x
                    y: itemRoot.__getEndPos(componentA.direction).y
                }
            },
            State {
                name: "showB"
                PropertyChanges {
                    target: componentA
                    visible: false
                    x: itemRoot.__getEndPos(componentB.direction).x
                    y: itemRoot.__getEndPos(componentB.direction).y
                }
                PropertyChanges { target: componentB; visible: true; x: 0; y: 0 }
            }
        ]

        transitions: [
            Transition {
                id: showBTransition
                from: "showA"
                to: "showB"
                SequentialAnimation {
                    PropertyAction { target: itemRoot; property: "clip"; value: true }
                    PropertyAction { target: componentB; property: "visible" }
                    NumberAnimation {
                        targets: [componentA, componentB]
                        properties: "x,y"
                        duration: itemRoot.labelAnimationDuration
                        easing.type: itemRoot.labelAnimationEasingType
                    }
                    PropertyAction { target: componentA; property: "visible" }
                    PropertyAction { target: itemRoot; property: "clip"; value: false }
                }
            },
            Transition {
                id: showATransition
                from: "showB"
                to: "showA"
                SequentialAnimation {
                    PropertyAction { target: itemRoot; property: "clip"; value: true }
                    PropertyAction { target: componentA; property: "visible" }
                    NumberAnimation {
                        targets: [componentA, componentB]
                        properties: "x,y"
                        duration: itemRoot.labelAnimationDuration
                        easing.type: itemRoot.labelAnimationEasingType
                    }
                    PropertyAction { target: componentB; property: "visible" }
                    PropertyAction { target: itemRoot; property: "clip"; value: false }
                }
            }
        ]
    }
}
