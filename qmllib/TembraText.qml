import QtQuick 2.4
import "qrc:/TembraStyles"

// Text of the dark look: regular text face, translucent white, never markup.
Text {
    font.family: TembraFonts.regularText.name
    textFormat: Text.PlainText
    color: Style.color.foregroundT
}
