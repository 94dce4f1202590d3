import QtQuick 2.0

// "", ".", "..", "...", one step every 400 ms while animate is true.
TembraText {
    id: root

    property bool animate: true

    SequentialAnimation {
        running: root.animate
        loops: Animation.Infinite
        PauseAnimation { duration: 400 }
        ScriptAction {
            script: {
                if (root.text.length >= 3)
                    root.text = ""
                else
                    root.text += "."
            }
        }
    }
}
