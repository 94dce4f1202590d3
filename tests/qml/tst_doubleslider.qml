import QtQuick 2.5
import QtTest 1.1
import "qrc:/"
import "qrc:/TembraStyles"

// DoubleSlider and MiddleZebraSlider: a slider 200 pixels wide (rail 200, track 188), 0..100.
TestCase {
    id: testCase
    name: "DoubleSlider"
    when: windowShown
    width: 600
    height: 300
    // A TestCase is hidden by default, and hidden items take no input.
    visible: true

    Component {
        id: sliderComponent
        DoubleSlider { x: 100; y: 100; width: 200 }
    }

    Component {
        id: zebraComponent
        Item {
            property alias zebra: zebra
            width: 300
            height: 150
            MiddleZebraSlider {
                id: zebra
                label1Text: "ZEBRA"
                label2Text: "LEVELS"
                valueText: "70"
                sliderComponent.valueMax: 100
            }
        }
    }

    SignalSpy { id: modifiedSpy; signalName: "valueModifiedByUser" }

    function makeSlider(properties) {
        var slider = createTemporaryObject(sliderComponent, testCase, properties || {})
        verify(slider)
        modifiedSpy.target = slider
        modifiedSpy.clear()
        mouseMove(testCase, 5, 5)
        return slider
    }

    function rail(slider) { return findChild(slider, "rail") }

    // Centre of a handle in rail coordinates.
    function centre(slider, which) {
        var h = findChild(slider, which)
        return h.mapToItem(rail(slider), h.width / 2, h.height / 2).x
    }

    function drag(slider, from, by) {
        mousePress(rail(slider), from, 6)
        mouseMove(rail(slider), from + by / 2, 6)
        mouseMove(rail(slider), from + by, 6)
    }

    function test_gapAndEnds_data() {
        return [
            { tag: "lower pushed right stops at the gap", min: 20, max: 80, handle: "handleMin", by: 200,
              valueMin: 76, valueMax: 80 },
            { tag: "upper pushed left stops at the gap", min: 20, max: 80, handle: "handleMax", by: -200,
              valueMin: 20, valueMax: 24 },
            { tag: "lower pushed left stops at 0", min: 20, max: 80, handle: "handleMin", by: -200,
              valueMin: 0, valueMax: 80 },
            { tag: "upper pushed right stops at 100", min: 20, max: 80, handle: "handleMax", by: 200,
              valueMin: 20, valueMax: 100 },
            { tag: "gap wins over the start", min: 0, max: 2, handle: "handleMin", by: 1, valueMin: -2, valueMax: 2 },
            { tag: "end wins over the gap", min: 98, max: 50, handle: "handleMax", by: -1, valueMin: 98, valueMax: 100,
              setMax: 100 },
        ]
    }

    function test_gapAndEnds(data) {
        var slider = makeSlider({ valueMin: data.min, valueMax: data.setMax !== undefined ? data.setMax : data.max })
        var from = centre(slider, data.handle)
        drag(slider, from, data.by)
        compare(slider.valueMin, data.valueMin)
        compare(slider.valueMax, data.valueMax)
        compare(modifiedSpy.count, 0)
        mouseRelease(rail(slider), from + data.by, 6)
        var changed = data.handle === "handleMin" ? data.valueMin !== data.min : data.valueMax !== (data.setMax || data.max)
        compare(modifiedSpy.count, changed ? 1 : 0)
    }

    // With 40 and 50 the handle areas overlap between drag-area x 94 and 119.2 (rail x 78 to
    // 103.2); below the midpoint of the two centres, drag-area x 106.6, the lower handle is
    // taken, from it on the upper one. Pointer positions are whole pixels.
    function test_pressWhereTheHandlesOverlap_data() {
        return [
            { tag: "drag area 100: lower", x: 100 - 16, nod: 0 },
            { tag: "drag area 106: lower", x: 106 - 16, nod: 0 },
            { tag: "drag area 107: upper", x: 107 - 16, nod: 1 },
            { tag: "drag area 110: upper", x: 110 - 16, nod: 1 },
            { tag: "lower alone", x: 70, nod: 0 },
            { tag: "upper alone", x: 110, nod: 1 },
            { tag: "rail beside both", x: 160, nod: -1 },
        ]
    }

    function test_pressWhereTheHandlesOverlap(data) {
        var slider = makeSlider({ valueMin: 40, valueMax: 50 })
        mouseMove(rail(slider), data.x, 6)
        mousePress(rail(slider), data.x, 6)
        var area = findChild(slider, "dragArea")
        compare(area.selectedNod, data.nod)
        compare(findChild(slider, "sliderNewValueMin").visible, data.nod === 0)
        compare(findChild(slider, "sliderNewValueMax").visible, data.nod === 1)
        compare(findChild(slider, "sliderCurrentValueMin").visible, data.nod !== 0)
        compare(findChild(slider, "sliderOldValueMin").visible, data.nod === 0)
        mouseMove(rail(slider), data.x + 20, 6)
        compare(slider.valueMin, data.nod === 0 ? 50 - 4 : 40)
        compare(slider.valueMax, data.nod === 1 ? 60 : 50)
        mouseRelease(rail(slider), data.x + 20, 6)
        compare(modifiedSpy.count, data.nod === -1 ? 0 : 1)
        verify(findChild(slider, "sliderCurrentValueMin").visible)
        verify(findChild(slider, "sliderCurrentValueMax").visible)
    }

    function test_dragBackToTheStartEmitsNothing() {
        var slider = makeSlider({ valueMin: 20, valueMax: 80 })
        var from = centre(slider, "handleMax")
        drag(slider, from, -30)
        compare(slider.valueMax, 65)
        compare(findChild(slider, "sliderOldValueMax").oldValue, 80)
        mouseMove(rail(slider), from, 6)
        mouseRelease(rail(slider), from, 6)
        compare(slider.valueMax, 80)
        compare(modifiedSpy.count, 0)
    }

    function test_steps_data() {
        return [
            { tag: "fraction 0.5 gives 52", by: 100, value: 52 },
            { tag: "fraction 0.44 gives 44", by: 88, value: 44 },
        ]
    }

    function test_steps(data) {
        var slider = makeSlider({ stepSize: 4, valueMax: 100 })
        compare(slider.range, 25)
        drag(slider, centre(slider, "handleMin"), data.by)
        compare(slider.valueMin, data.value)
        mouseRelease(rail(slider), centre(slider, "handleMin"), 6)
    }

    function test_ownerValuesStayAsSet() {
        var slider = makeSlider({ valueMin: 90, valueMax: 10 })
        compare(centre(slider, "handleMin"), 6 + 188 * 0.9)
        compare(centre(slider, "handleMax"), 6 + 188 * 0.1)
        slider.valueMax = 130
        compare(centre(slider, "handleMax"), 6 + 188 * 1.3)
    }

    function test_images_data() {
        return [
            { tag: "active", mode: 0, overlay: false, dot: "slider-value-current", line: "slider-value-new",
              old: "slider-value-old" },
            { tag: "remote", mode: 1, overlay: false, dot: "slider-remote-value-current",
              line: "slider-remote-value-new", old: "slider-value-old" },
            { tag: "overlay ignores mode", mode: 1, overlay: true, dot: "slider-overlay-value-current",
              line: "slider-overlay-value-new", old: "slider-overlay-value-new" },
        ]
    }

    function test_images(data) {
        var slider = makeSlider({ mode: data.mode, isOverlay: data.overlay })
        var sides = ["Min", "Max"]
        for (var i = 0; i < 2; ++i) {
            var expected = { sliderCurrentValue: data.dot, sliderNewValue: data.line, sliderOldValue: data.old }
            for (var name in expected) {
                var image = findChild(slider, name + sides[i])
                compare(image.source.toString(), "qrc:/images/" + expected[name] + ".png", name + sides[i])
                compare(image.status, Image.Ready)
            }
        }
        qmlTest.console.clear()
        slider.mode = 3
        if (!data.overlay) {
            compare(findChild(slider, "sliderCurrentValueMin").source.toString(), "")
            verify(qmlTest.console.count("Unknown overlay mode asked: 3") > 0)
        }
    }

    function test_disabledTakesNoInput() {
        var slider = makeSlider({ valueMin: 20, valueMax: 80, enabled: false })
        compare(slider.opacity, Style.color.disabled)
        drag(slider, centre(slider, "handleMin"), 40)
        mouseRelease(rail(slider), centre(slider, "handleMin") + 40, 6)
        compare(slider.valueMin, 20)
        compare(modifiedSpy.count, 0)
    }

    // Middle zebra slider.

    function makeZebra() {
        var holder = createTemporaryObject(zebraComponent, testCase)
        verify(holder)
        return holder.zebra
    }

    function test_zebraLayout_data() {
        return [
            { tag: "with unit", unit: "%" },
            { tag: "without unit", unit: "" },
        ]
    }

    function test_zebraLayout(data) {
        var zebra = makeZebra()
        zebra.valueUnitText = data.unit
        var slider = zebra.sliderComponent
        var valueText = findChild(zebra, "valueTextItem")
        var unit = findChild(zebra, "valueUnitTextItem")
        compare(unit.visible, data.unit.length > 0)
        compare(slider.width, 300)
        compare(slider.y + slider.height, zebra.height)
        compare(zebra.implicitHeight, valueText.height + 20 + slider.height)
        compare(valueText.font.pixelSize, 42)
        compare(valueText.y + valueText.baselineOffset, slider.y - 20)
        compare(valueText.x + valueText.width, (data.unit ? unit.x : slider.x + slider.width) - 4)
        var label2 = findChild(zebra, "label2TextItem")
        compare(label2.y + label2.baselineOffset, slider.y - 20)
        compare(label2.x, 0)
    }

    function test_zebraDisabledModeAndSignal() {
        var zebra = makeZebra()
        zebra.valueUnitText = "%"
        var slider = zebra.sliderComponent
        zebra.mode = 1
        compare(slider.mode, 1)
        compare(findChild(slider, "sliderCurrentValueMax").source.toString(), "qrc:/images/slider-remote-value-current.png")
        modifiedSpy.target = zebra
        modifiedSpy.clear()
        var r = findChild(slider, "rail")
        var from = centre(slider, "handleMax")
        mousePress(r, from, 6)
        mouseMove(r, from - 30, 6)
        mouseRelease(r, from - 30, 6)
        compare(modifiedSpy.count, 1)
        compare(slider.valueMax, 90)
        zebra.enabled = false
        var names = ["label1TextItem", "label2TextItem", "valueTextItem", "valueUnitTextItem"]
        for (var i = 0; i < names.length; ++i)
            compare(String(findChild(zebra, names[i]).color), String(Style.color.foregroundDarkT), names[i])
        compare(slider.opacity, Style.color.disabled)
    }
}
