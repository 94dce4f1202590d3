import QtQuick 2.4
import "qrc:/"

// The camera view as the camera tests' host: the library's own TembraCameraView, its modes
// switching within 10 ms unless a test sets animationDuration (still on the next
// animation tick: requests made before it ends are refused), and each entry into the pannable
// mode recorded as [targetYaw, targetPitch]. (A reversed transition of zero duration ends at its
// start value in Qt 5.15, so not 0.)
TembraCameraView {
    id: host

    property var tembraViewRequests: []
    // The player, found by name: the view keeps its ids to itself.
    readonly property Item player: {
        for (var i = 0; i < host.children.length; ++i) {
            var container = host.children[i]
            if (container.objectName !== "cameraViewContainer")
                continue
            for (var j = 0; j < container.children.length; ++j) {
                if (container.children[j].objectName === "tembraPlayer")
                    return container.children[j]
            }
        }
        return null
    }

    width: 720
    height: 430
    animationDuration: 10

    Connections {
        target: host.viewMode
        function onStateChanged() {
            if (host.viewMode.tembraMode)
                host.tembraViewRequests = host.tembraViewRequests.concat([[host.player.targetYaw,
                                                                            host.player.targetPitch]])
        }
    }
}
