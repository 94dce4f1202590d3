import QtQuick 2.4

// Blink timing of the older widget set: loads one of three named styles and (re)starts the
// owner's animation, which reads durationOn, durationOff and loops back through bindings.
QtObject {
    id: object

    property real durationOn: 500
    property real durationOff: 500
    // 0: no count given; the owner decides (OkButton blinks without end).
    property real loops: 0
    // Anything with running, start() and stop().
    property var animation
    // [name, on ms, off ms] by mode.
    property var blinkingStyle: [
        ["On The Air", 150, 1700],
        ["Waiting For Something", 700, 500],
        ["Operation Terminated", 150, 150]
    ]

    // Stops before the timing changes, so a running light restarts from the top of its sequence.
    function blink(mode, loops) {
        if (animation.running)
            animation.stop()
        durationOn = blinkingStyle[mode][1]
        durationOff = blinkingStyle[mode][2]
        object.loops = loops > 0 ? loops : 0
        animation.start()
        console.log("Blinking style: " + blinkingStyle[mode][0])
    }

    function stopBlinking() {
        animation.stop()
    }
}
