import QtQuick 2.9
import QtTest 1.1
import "qrc:/TembraStyles"

TestCase {
    id: testCase
    name: "Styles"

    Component {
        id: textComponent
        Text {}
    }

    function makeText(font, text) {
        var item = createTemporaryObject(textComponent, testCase, { font: font, text: text })
        verify(item)
        return item
    }

    function test_colours_data() {
        return [
            // Fades from transparent pass through light tones: white, not black, at alpha 0.
            { tag: "transparent", colour: Style.color.transparent, r: 255, g: 255, b: 255, a: 0 },
            { tag: "foregroundBrightT is opaque", colour: Style.color.foregroundBrightT, r: 255, g: 255, b: 255, a: 1 },
            { tag: "foregroundT", colour: Style.color.foregroundT, r: 255, g: 255, b: 255, a: 0.75 },
            { tag: "remoteDimmed green 134", colour: Style.color.remoteDimmed, r: 54, g: 134, b: 168, a: 0.3 },
            { tag: "remote green 137", colour: Style.color.remote, r: 54, g: 137, b: 168, a: 1 },
            { tag: "dialogShadow", colour: Style.color.dialogShadow, r: 0, g: 0, b: 0, a: 0.4 },
        ]
    }

    function test_colours(data) {
        compare(Math.round(data.colour.r * 255), data.r)
        compare(Math.round(data.colour.g * 255), data.g)
        compare(Math.round(data.colour.b * 255), data.b)
        fuzzyCompare(data.colour.a, data.a, 1 / 255)
    }

    function test_rgbaTakesNumericStrings() {
        verify(Qt.colorEqual(Style.color.rgba("255", "134", "0", 0.5), Style.color.rgba(255, 134, 0, 0.5)))
        verify(Qt.colorEqual(Style.color.rgba(94, 142, 63, 0.3), Style.color.activeMediumDimmed))
    }

    function test_typefacesLoadFromResources_data() {
        return ["regularText", "lightText", "boldText", "ultraLightHeadline", "lightHeadline", "boldHeadline"]
                .map(function (name) { return { tag: name, loader: TembraFonts[name] } })
    }

    function test_typefacesLoadFromResources(data) {
        compare(data.loader.status, FontLoader.Ready)
        compare(data.loader.name, "Lato")
        verify(data.loader.source.toString().indexOf("qrc:/fonts/KeltoPure") === 0)
    }

    function test_equalFontsUnderTwoNames_data() {
        return [
            { tag: "B1 B2", a: TembraFonts.dialogB1, b: TembraFonts.dialogB2 },
            { tag: "T1 T2", a: TembraFonts.dialogT1, b: TembraFonts.dialogT2 },
            { tag: "BT1 BT2", a: TembraFonts.dialogBT1, b: TembraFonts.dialogBT2 },
            { tag: "BT1 B4", a: TembraFonts.dialogBT1, b: TembraFonts.dialogB4 },
            { tag: "D1 D2", a: TembraFonts.dialogD1, b: TembraFonts.dialogD2 },
        ]
    }

    function test_equalFontsUnderTwoNames(data) {
        compare(data.a.family, "Lato")
        compare(data.a, data.b)
    }

    // The weight of a dialog font picks the cut of the one family.
    function test_weightPicksTheCut_data() {
        return [
            { tag: "H3 light", font: TembraFonts.dialogH3, style: "Light" },
            { tag: "T1 regular", font: TembraFonts.dialogT1, style: "Regular" },
            { tag: "H4 bold", font: TembraFonts.dialogH4, style: "Bold" },
            { tag: "TB bold", font: TembraFonts.dialogTB, style: "Bold" },
        ]
    }

    function test_weightPicksTheCut(data) {
        var text = makeText(data.font, "Review")
        compare(text.fontInfo.family, "Lato")
        compare(text.fontInfo.styleName, data.style)
    }

    function test_lightRegularBoldAdvanceApart() {
        var sample = "Spatial audio follows the listener"
        var regular = Qt.font({ family: TembraFonts.dialogT1.family, pixelSize: 19, weight: TembraFonts.dialogT1.weight })
        var light = makeText(TembraFonts.dialogH3, sample).contentWidth
        var normal = makeText(regular, sample).contentWidth
        var bold = makeText(TembraFonts.dialogH4, sample).contentWidth
        verify(light < normal, light + " < " + normal)
        verify(normal < bold, normal + " < " + bold)
    }

    function test_upperCaseFontsLeaveTheTextAlone_data() {
        return [
            { tag: "B1", font: TembraFonts.dialogB1, plain: TembraFonts.dialogT1 },
            { tag: "B2", font: TembraFonts.dialogB2, plain: TembraFonts.dialogT2 },
            { tag: "D1", font: TembraFonts.dialogD1, plain: null },
            { tag: "D2", font: TembraFonts.dialogD2, plain: null },
        ]
    }

    function test_upperCaseFontsLeaveTheTextAlone(data) {
        var plain = data.plain || Qt.font({ family: data.font.family, pixelSize: data.font.pixelSize,
                                            weight: data.font.weight })
        var capitalised = makeText(data.font, "Head tracking")
        compare(capitalised.text, "Head tracking")
        compare(capitalised.contentWidth, makeText(plain, "HEAD TRACKING").contentWidth)
        verify(capitalised.contentWidth > makeText(plain, "Head tracking").contentWidth)
    }
}
