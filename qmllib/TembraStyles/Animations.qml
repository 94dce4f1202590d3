import QtQuick 2.0

// Durations in milliseconds. Blink fades are 0: the indicator light switches hard.
QtObject {
    readonly property real blinkingNormalOnDuration: 700
    readonly property real blinkingNormalOffDuration: 500
    readonly property real blinkingNormalOnAnimationDuration: 0
    readonly property real blinkingNormalOffAnimationDuration: 0
    readonly property real blinkingFastOnDuration: 150
    readonly property real blinkingFastOffDuration: 150
    readonly property real blinkingFastOnAnimationDuration: 0
    readonly property real blinkingFastOffAnimationDuration: 0
    readonly property real blinkingSignalOnDuration: 150
    readonly property real blinkingSignalOffDuration: 1700
    readonly property real blinkingSignalOnAnimationDuration: 0
    readonly property real blinkingSignalOffAnimationDuration: 0
    readonly property int disableAnimationDuration: 400
}
