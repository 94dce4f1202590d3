import QtQml 2.15

// Obeys the MIDI controller the way the viewer's player screen does, frames converted with the
// controller's frame rate, and keeps what a player item would have been told.
QtObject {
    property real seekMs: -1
    property int seeks: 0
    property bool playing: false

    property Connections midi: Connections {
        target: midiController
        function onPlay() { playing = true }
        function onPause() { playing = false }
        function onStop() { playing = false }
        function onLocate(hr, mn, sc, fr, ff) {
            seekMs = (hr * 3600 + mn * 60 + sc + fr / midiController.frameRate) * 1000
            seeks += 1
        }
    }
}
