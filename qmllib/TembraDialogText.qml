import QtQuick 2.5
import "qrc:/TembraStyles"

// Text of the light dialogs: `type` picks one of fourteen fixed styles (face, colour and
// line pitch). An unknown type is drawn red in the largest face, so it shows in review.
Text {
    id: rootItem

    property int type: h1
    readonly property int h1: 1
    readonly property int h2: 2
    readonly property int h3: 3
    readonly property int h4: 4
    readonly property int b1: 5
    readonly property int b2: 6
    readonly property int t1: 7
    readonly property int t2: 8
    readonly property int bt1: 9
    readonly property int bt2: 10
    readonly property int tb: 11
    readonly property int b4: 12
    readonly property int d1: 13
    readonly property int d2: 14

    function _colorFor(type) {
        if (type === h1)
            return Style.color.dialogActive
        if (type === h2 || type === h3 || type === h4 || type === b2 || type === t2 || type === bt2
                || type === tb || type === d2)
            return Style.color.dialogForegroundDark
        if (type === b1 || type === t1 || type === b4)
            return Style.color.dialogForegroundBright
        if (type === bt1 || type === d1)
            return Style.color.dialogForegroundMedium
        console.warn("Invalid type: " + type)
        return "red"
    }

    function _fontFor(type) {
        var fonts = [TembraFonts.dialogH1, TembraFonts.dialogH2, TembraFonts.dialogH3, TembraFonts.dialogH4,
                     TembraFonts.dialogB1, TembraFonts.dialogB2, TembraFonts.dialogT1, TembraFonts.dialogT2,
                     TembraFonts.dialogBT1, TembraFonts.dialogBT2, TembraFonts.dialogTB, TembraFonts.dialogB4,
                     TembraFonts.dialogD1, TembraFonts.dialogD2]
        var codes = [h1, h2, h3, h4, b1, b2, t1, t2, bt1, bt2, tb, b4, d1, d2]
        for (var i = 0; i < codes.length; ++i) {
            if (type === codes[i])
                return fonts[i]
        }
        console.warn("Invalid type: " + type)
        return TembraFonts.dialogH1
    }

    color: _colorFor(type)
    font: _fontFor(type)
    lineHeightMode: Text.FixedHeight
    lineHeight: type === h2 ? 30 : (type === bt1 ? 20 : font.pixelSize)
}
