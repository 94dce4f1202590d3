import QtQuick 2.5
import QtTest 1.1
import "data/Timeline.js" as Timeline
import "qrc:/"

Item {
    id: root
    width: 300
    height: 200

    TestCase {
        id: testCase
        name: "LabelAnimator"
        when: windowShown

        Component {
            id: labelA
            Text { property string tag: "A" }
        }

        Component {
            id: labelB
            Text { property string tag: "B" }
        }

        Component {
            id: animatorComponent
            TembraLabelAnimator { width: 100; height: 20 }
        }

        // Asks for a label while it is being created, before the animator has completed.
        Component {
            id: earlyComponent
            Item {
                property alias animator: early
                // Runs once: reading the state makes the binding run again when it changes.
                property var asked: ({})
                property bool stateWhenAsked: {
                    if (!asked.done) {
                        asked.done = true
                        asked.before = early.__state
                        early.showLabel(labelA, { text: "first" })
                    }
                    return asked.before === ""
                }
                TembraLabelAnimator { id: early; width: 100; height: 20; animateInitialState: slideFirst }
                property bool slideFirst: false
            }
        }

        SignalSpy {
            id: stateSpy
            signalName: "__stateChanged"
        }

        function makeAnimator(properties) {
            var animator = createTemporaryObject(animatorComponent, root, properties || {})
            verify(animator)
            compare(animator.__state, "showA")
            stateSpy.target = animator
            stateSpy.clear()
            return animator
        }

        function loader(animator, name) {
            return findChild(animator, name)
        }

        function waitIdle(animator, timeout) {
            tryVerify(function () { return !animator.__transitionRunning && animator.__pendingComponent === undefined },
                      timeout)
            wait(0)
            tryVerify(function () { return !animator.__transitionRunning }, timeout)
        }

        function shownText(animator) {
            return animator._activeLabel ? animator._activeLabel.text : undefined
        }

        function test_sameLabelTwiceSlidesOnce() {
            var animator = makeAnimator()
            animator.showLabel(labelA, { text: "one" })
            verify(animator.__transitionRunning)
            compare(stateSpy.count, 1)
            animator.showLabel(labelA, { text: "one" })
            compare(animator.__pendingComponent, undefined)
            waitIdle(animator)
            animator.showLabel(labelA, { text: "one" })
            verify(!animator.__transitionRunning)
            compare(stateSpy.count, 1)
            compare(shownText(animator), "one")
            compare(animator.implicitWidth, animator._activeLabel.implicitWidth)
        }

        function test_requestsDuringASlideQueueTheLatest() {
            var animator = makeAnimator()
            animator.showLabel(labelA, { text: "one" })
            animator.showLabel(labelA, { text: "two" })
            animator.showLabel(labelB, { text: "three" }, animator.directions.left)
            compare(animator.__pendingComponent, labelB)
            compare(animator.__pendingComponentProperties.text, "three")
            compare(animator.__pendingComponentDirection, animator.directions.left)
            compare(stateSpy.count, 1)
            // The queued label follows as soon as the running slide ends.
            tryCompare(stateSpy, "count", 2)
            compare(animator.__pendingComponent, undefined)
            waitIdle(animator)
            compare(shownText(animator), "three")
            compare(stateSpy.count, 2)
        }

        // A slow slide, so that even a loaded machine shows it halfway.
        function test_askingForTheLeavingLabelTurnsTheSlideBack() {
            // Long enough that a slowed, loaded build still sees the slide under way.
            var slide = 2000 * qmlTest.timeScale
            var animator = makeAnimator({ labelAnimationDuration: slide })
            animator.showLabel(labelA, { text: "rest" })
            waitIdle(animator, 2.5 * slide)
            var restItem = animator._activeLabel
            var restLoader = animator._activeLoader
            animator.showLabel(labelB, { text: "hover" }, animator.directions.up)
            var arriving = animator._activeLoader
            tryVerify(function () { return arriving.y > 0 && arriving.y < animator.height }, slide,
                      "mid-slide at " + arriving.y)
            verify(animator.__transitionRunning)
            var arrivingY = arriving.y
            animator.showLabel(labelA, { text: "rest" }, animator.directions.down)
            compare(animator._activeLoader, restLoader)
            compare(animator.__pendingComponent, undefined)
            // Both move back from where they are: the arriving label returns below.
            tryVerify(function () { return arriving.y > arrivingY }, 2.5 * slide, arriving.y + " > " + arrivingY)
            waitIdle(animator, 2.5 * slide)
            compare(arriving.y, animator.height)
            compare(restLoader.y, 0)
            // The label that had been leaving is the very same item, not a new one.
            compare(animator._activeLabel, restItem)
            compare(shownText(animator), "rest")
        }

        function test_leavingLabelWithTheSameDirectionQueues() {
            var animator = makeAnimator()
            animator.showLabel(labelA, { text: "rest" })
            waitIdle(animator)
            animator.showLabel(labelB, { text: "hover" }, animator.directions.up)
            var target = animator.__state
            animator.showLabel(labelA, { text: "rest" }, animator.directions.up)
            compare(animator.__state, target)
            compare(animator.__pendingComponent, labelA)
            waitIdle(animator)
            compare(shownText(animator), "rest")
        }

        function test_urlLabelsAlwaysSlideAnew() {
            var animator = makeAnimator()
            var url = Qt.resolvedUrl("qrc:/TembraText.qml")
            animator.showLabel(url, { text: "by url" })
            waitIdle(animator)
            compare(shownText(animator), "by url")
            animator.showLabel(url, { text: "by url" })
            verify(animator.__transitionRunning)
            compare(stateSpy.count, 2)
            waitIdle(animator)
            compare(shownText(animator), "by url")
        }

        function test_noPropertiesAssignsNothing() {
            var animator = makeAnimator()
            animator.showLabel(labelB)
            waitIdle(animator)
            compare(animator._activeLabel.tag, "B")
            compare(animator._activeLabel.text, "")
            // An undefined direction is down: the label came in from above.
            compare(animator._activeLoader.direction, animator.directions.down)
            animator.showLabel(labelB)
            verify(!animator.__transitionRunning)
        }

        function test_firstLabelBeforeCompletion_data() {
            return [
                { tag: "shown in place", slide: false, transitions: 0 },
                { tag: "animateInitialState slides it", slide: true, transitions: 1 },
            ]
        }

        function test_firstLabelBeforeCompletion(data) {
            var holder = createTemporaryObject(earlyComponent, root, { slideFirst: data.slide })
            verify(holder.stateWhenAsked, "asked before the animator completed")
            var animator = holder.animator
            compare(animator.__state, "showA")
            compare(animator.__transitionRunning, data.slide)
            waitIdle(animator)
            compare(shownText(animator), "first")
            compare(animator._activeLoader.y, 0)
        }

        // The two labels run with one duration (300 ms) and easing: the gap between them stays
        // one height.
        function test_bothLabelsMoveTogether() {
            var animator = makeAnimator()
            animator.showLabel(labelA, { text: "one" })
            waitIdle(animator)
            var running = Timeline.record(animator, "__transitionRunning")
            animator.showLabel(labelB, { text: "two" }, animator.directions.down)
            var incoming = animator._activeLoader
            var outgoing = incoming === loader(animator, "componentA") ? loader(animator, "componentB")
                                                                      : loader(animator, "componentA")
            verify(animator.clip)
            for (var i = 0; i < 4; ++i) {
                wait(50)
                fuzzyCompare(outgoing.y - incoming.y, animator.height, 0.5)
            }
            tryVerify(function () { return !animator.__transitionRunning })
            compare(Timeline.timing(running, [Timeline.last(running, false)], [300]), "")
            compare(incoming.y, 0)
            compare(outgoing.y, animator.height)
            verify(!outgoing.visible)
            verify(!animator.clip)
        }

        Component {
            id: loaderComponent
            ComponentLoader { width: 80; height: 30 }
        }

        SignalSpy {
            id: loadedSpy
            signalName: "componentLoaded"
        }

        function test_componentLoader_data() {
            return [
                { tag: "component object", component: labelA },
                { tag: "url text", component: "qrc:/TembraText.qml" },
            ]
        }

        function test_componentLoader(data) {
            var l = createTemporaryObject(loaderComponent, root)
            loadedSpy.target = l
            loadedSpy.clear()
            l.load(data.component, { text: "loaded", color: "red" })
            // Reported synchronously, with the properties set and the item filling the loader.
            compare(loadedSpy.count, 1)
            verify(l.visible)
            compare(l.item.text, "loaded")
            verify(Qt.colorEqual(l.item.color, "red"))
            compare(l.item.width, 80)
            compare(l.item.height, 30)
            l.item.focus = true
            l.focus = true
            l.focus = false
            verify(!l.item.focus)
            var first = l.item
            l.load(data.component)
            verify(l.item !== first)
            compare(l.item.text, "")
        }
    }
}
