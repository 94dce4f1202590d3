import QtQuick 2.5
import QtTest 1.1
import "qrc:/"

// TembraTimerLabel beside a stand-in for the camera-control host's "videoComposer",
// found by the label through context lookup.
TestCase {
    id: testCase
    name: "TimerLabelHost"
    when: windowShown

    QtObject {
        id: videoComposer
        property real currentTime: 1000
        property real framerate: 25
    }

    TembraTimerLabel { id: label }

    function test_eachTickLogsTheVideoTime() {
        qmlTest.console.clear()
        label.start()
        tryVerify(function () { return qmlTest.console.count("Videotime 40") >= 2 })
        label.stop()
        verify(qmlTest.console.count("Elapsedtime: ", true) >= 2)
    }
}
