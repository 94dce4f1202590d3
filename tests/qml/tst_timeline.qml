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
            var before = Timeline.now(a)
            subject.a = 1
            subject.b = 1
            var after = Timeline.now(a)
            // Bounded by the clock around the changes, not a tolerance: a loaded machine may hold
            // the test up between them.
            var both = [Timeline.first(a, 1), Timeline.first(b, 1)]
            verify(both.every(function (t) { return t >= before && t <= after }),
                   JSON.stringify(both) + " outside " + before + ".." + after)
            verify(both[0] - Timeline.first(plain, 1) >= 80 - (after - before), Timeline.describe(plain))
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
