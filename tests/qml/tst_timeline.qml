import QtQuick 2.5
import QtTest 1.1
import "data/Timeline.js" as Timeline

// The recording helper the timing checks rest on.
Item {
    id: root
    width: 100
    height: 100

    Item { id: subject; property int a: 0; property int b: 0 }

    TestCase {
        name: "Timeline"
        when: windowShown

        function hold(ms) {
            for (var until = Date.now() + ms; Date.now() < until; ) {}
        }

        // Changes made together read the same time from logs recorded apart, however long the
        // first log took to make or the test took in between.
        function test_logsRecordedWithOneAnotherShareATimeLine() {
            var a = Timeline.record(subject, "a")
            hold(80)
            var b = Timeline.recordWith(a, subject, "b")
            var plain = Timeline.record(subject, "b")
            subject.a = 1
            subject.b = 1
            verify(Math.abs(Timeline.first(b, 1) - Timeline.first(a, 1)) <= 5, Timeline.describe(a) + Timeline.describe(b))
            verify(Timeline.first(a, 1) - Timeline.first(plain, 1) >= 75, Timeline.describe(plain))
            // A phase of the second log counts from its own beginning by default.
            verify(b.begin >= 80)
            compare(Timeline.timing(b, [Timeline.first(b, 1)], [0]), "")
            compare(Timeline.timing(a, [Timeline.first(b, 1)], [80]), "")
            Timeline.stop(a)
            Timeline.stop(b)
            Timeline.stop(plain)
        }
    }
}
