import QtQml 2.15

// Obeys the MIDI controller the way the viewer's player screen does and keeps what a player item
// would have been told. Locates convert with the controller's frame rate; 29.97 is NTSC drop-frame
// time code, whose labels skip frames 00 and 01 at each minute but every tenth.
QtObject {
    property real seekMs: -1
    property int seeks: 0
    property bool playing: false

    function toMs(hr, mn, sc, fr) {
        var rate = midiController.frameRate
        if (rate === 29.97) {
            var minutes = hr * 60 + mn
            var frames = (hr * 3600 + mn * 60 + sc) * 30 + fr - 2 * (minutes - Math.floor(minutes / 10))
            return frames * 1001 / 30
        }
        return (hr * 3600 + mn * 60 + sc + fr / rate) * 1000
    }

    property Connections midi: Connections {
        target: midiController
        function onPlay() { playing = true }
        function onPause() { playing = false }
        function onStop() { playing = false }
        function onLocate(hr, mn, sc, fr, ff) {
            seekMs = toMs(hr, mn, sc, fr)
            seeks += 1
        }
    }
}
