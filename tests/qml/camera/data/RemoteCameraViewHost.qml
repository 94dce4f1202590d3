import QtQuick 2.4

// The camera view under a host that publishes its frame-source controller and its preview
// container (ids the view's documents find by name), and declares the rig's orientation signal
// on its instance.
Item {
    property alias view: view
    property alias control: frameSourceControl
    property alias previewContainer: __previewContainer

    width: view.width
    height: view.height

    FrameSourceControl {
        id: frameSourceControl
    }

    QtObject {
        id: __previewContainer
        property var messages: []
        function showHelpMessage(text) {
            messages = messages.concat([text])
        }
    }

    CameraViewHost {
        id: view
        signal cameraOrientationChanged(int orientationType)
    }
}
