import QtQuick 2.5
import QtTest 1.1
import "qrc:/"
import "qrc:/TembraStyles"

Item {
    id: root
    width: 400
    height: 200

    Component {
        id: dialogTextComponent
        TembraDialogText { text: "Sample" }
    }

    TembraText {
        id: plainText
        text: "<b>bold</b>"
    }

    TestCase {
        name: "DialogText"
        when: windowShown

        function test_styles_data() {
            var dark = Style.color.dialogForegroundDark
            var bright = Style.color.dialogForegroundBright
            var medium = Style.color.dialogForegroundMedium
            return [
                { tag: "no type: h1", type: undefined, font: TembraFonts.dialogH1, color: Style.color.dialogActive, lineHeight: 32 },
                { tag: "h2", type: 2, font: TembraFonts.dialogH2, color: dark, lineHeight: 30 },
                { tag: "h3", type: 3, font: TembraFonts.dialogH3, color: dark, lineHeight: 19 },
                { tag: "h4", type: 4, font: TembraFonts.dialogH4, color: dark, lineHeight: 19 },
                { tag: "b1", type: 5, font: TembraFonts.dialogB1, color: bright, lineHeight: 14 },
                { tag: "b2", type: 6, font: TembraFonts.dialogB2, color: dark, lineHeight: 14 },
                { tag: "t1", type: 7, font: TembraFonts.dialogT1, color: bright, lineHeight: 14 },
                { tag: "t2", type: 8, font: TembraFonts.dialogT2, color: dark, lineHeight: 14 },
                { tag: "bt1", type: 9, font: TembraFonts.dialogBT1, color: medium, lineHeight: 20 },
                { tag: "bt2", type: 10, font: TembraFonts.dialogBT2, color: dark, lineHeight: 12 },
                { tag: "tb", type: 11, font: TembraFonts.dialogTB, color: dark, lineHeight: 12 },
                { tag: "b4", type: 12, font: TembraFonts.dialogB4, color: bright, lineHeight: 12 },
                { tag: "d1", type: 13, font: TembraFonts.dialogD1, color: medium, lineHeight: 8 },
                { tag: "d2", type: 14, font: TembraFonts.dialogD2, color: dark, lineHeight: 8 },
            ]
        }

        function test_styles(data) {
            qmlTest.console.clear()
            var text = createTemporaryObject(dialogTextComponent, root, data.type === undefined ? {} : { type: data.type })
            compare(text.font, data.font)
            compare(text.color + "", data.color + "")
            compare(text.lineHeight, data.lineHeight)
            compare(text.lineHeightMode, Text.FixedHeight)
            compare(qmlTest.console.count("Invalid type: ", true), 0)
        }

        function test_codeNamesResolveInsideTheElement() {
            var text = Qt.createQmlObject('import "qrc:/"; TembraDialogText { type: bt1 }', root)
            compare(text.type, 9)
            compare(text.font.pixelSize, 12)
            text.destroy()
        }

        function test_unknownTypeIsRedInTheLargestFace_data() {
            return [{ tag: "0", type: 0 }, { tag: "15", type: 15 }]
        }

        function test_unknownTypeIsRedInTheLargestFace(data) {
            qmlTest.console.clear()
            var text = createTemporaryObject(dialogTextComponent, root, { type: data.type })
            verify(Qt.colorEqual(text.color, "red"))
            compare(text.font, TembraFonts.dialogH1)
            compare(text.lineHeight, 32)
            // Once from the colour, once from the font.
            compare(qmlTest.console.count("Invalid type: " + data.type), 2)
        }

        function test_plainTextNeverRendersMarkup() {
            compare(plainText.textFormat, Text.PlainText)
            compare(plainText.font.family, TembraFonts.regularText.name)
            compare(plainText.color + "", Style.color.foregroundT + "")
            compare(plainText.lineCount, 1)
            // The tags are drawn as characters: wider than the word alone.
            var bare = Qt.createQmlObject('import "qrc:/"; TembraText { text: "bold" }', root)
            verify(plainText.contentWidth > bare.contentWidth * 2)
            bare.destroy()
        }
    }
}
