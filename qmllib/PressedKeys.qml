import QtQuick 2.5

// Remembers which keys are held, fed with the owner's key presses and releases. It only
// records: events are never accepted, blocked or forwarded. Keys are named by the string
// form of their code, so a number and its decimal string find the same entry.
QtObject {
    // Undefined until the first press and after reset(); otherwise a map of held keys.
    property var _pressedKeys

    signal keyReleased(var key)

    function keyPressed(key) {
        if (_pressedKeys === undefined)
            return false
        return _pressedKeys[key + ""] !== undefined
    }

    function reset() {
        _pressedKeys = undefined
    }

    function keyEvent(keyEvent, pressed) {
        var name = keyEvent.key + ""
        if (pressed) {
            // No prototype: only recorded keys are ever found in the map.
            var held = _pressedKeys === undefined ? Object.create(null) : _pressedKeys
            held[name] = true
            // Assigned again even when unchanged, so bindings calling keyPressed() re-run.
            _pressedKeys = held
            return
        }
        if (_pressedKeys === undefined || _pressedKeys[name] === undefined)
            return
        var map = _pressedKeys
        delete map[name]
        _pressedKeys = map
        keyReleased(keyEvent.key)
    }
}
