import QtQuick 2.5
import QtQuick.Controls 1.4
import QtTest 1.1
import "data/Timeline.js" as Timeline
import "qrc:/"
import "qrc:/TembraStyles"

Item {
    id: root
    width: 600
    height: 400

    // A row as the uninstaller binds it: checked from its model, clicks written back.
    property bool modelChoice: false

    Component {
        id: dialogCheckBoxComponent
        TembraDialogCheckBox { width: 180; text: "Viewer" }
    }

    Component {
        id: boundCheckBoxComponent
        TembraDialogCheckBox {
            width: 180
            text: "Viewer"
            checked: root.modelChoice
            onClicked: root.modelChoice = checked
        }
    }

    Component {
        id: oldCheckBoxComponent
        Item {
            width: 300
            height: 40
            property alias box: box
            TembraCheckbox { id: box; text: "Loop" }
        }
    }

    Component {
        id: radioComponent
        TembraLabeledRadioButton { width: 200; text: "Binaural" }
    }

    ExclusiveGroup { id: radioGroup }

    SignalSpy { id: clickedSpy; signalName: "clicked" }

    TestCase {
        name: "CheckBoxes"
        when: windowShown

        function spyOn(control) {
            clickedSpy.target = control
            clickedSpy.clear()
            return control
        }

        function test_dialogCheckBoxHeight_data() {
            return [
                { tag: "one line", text: "Viewer", informative: "", label: 14, extra: false },
                { tag: "three lines", text: "Viewer with a name long enough to wrap over three lines here", informative: "",
                  label: 42, extra: false },
                { tag: "three lines and an explanation", text: "Viewer with a name long enough to wrap over three lines here",
                  informative: "Also removes its settings", label: 42, extra: true },
            ]
        }

        function test_dialogCheckBoxHeight(data) {
            var box = createTemporaryObject(dialogCheckBoxComponent, root, { text: data.text, informativeText: data.informative })
            var label = findChild(box, "checkBoxLabel")
            var informative = findChild(box, "checkBoxInformativeText")
            tryCompare(label, "height", data.label)
            var expected = data.label + (data.extra ? informative.height + 3 : 0)
            verify(!data.extra || informative.height >= 12)
            tryCompare(box, "implicitHeight", expected)
        }

        function test_dialogCheckBoxLook() {
            var box = createTemporaryObject(dialogCheckBoxComponent, root)
            var square = findChild(box, "checkBoxSquare")
            compare(square.color + "", Style.color.dialogForegroundBright + "")
            verify(!square.children[0].visible)
            box.checked = true
            compare(square.color + "", Style.color.dialogActive + "")
            verify(square.children[0].visible)
            compare(findChild(box, "checkBoxLabel").color + "", Style.color.dialogForegroundDark + "")
            compare(square.y, 0)
        }

        // A click on the label is the control's click: the owner hears it and its model follows.
        function test_dialogCheckBoxClicks_data() {
            return [{ tag: "square", target: "checkBoxSquare" }, { tag: "label", target: "checkBoxLabel" }]
        }

        function test_dialogCheckBoxClicks(data) {
            root.modelChoice = false
            var box = spyOn(createTemporaryObject(boundCheckBoxComponent, root))
            var target = findChild(box, data.target)
            mouseClick(target, 5, 5)
            compare(clickedSpy.count, 1)
            verify(box.checked)
            verify(root.modelChoice)
            mouseClick(target, 5, 5)
            compare(clickedSpy.count, 2)
            verify(!box.checked)
            verify(!root.modelChoice)
        }

        function test_oldCheckBoxClicks_data() {
            return [
                { tag: "on the picture", x: 5, toggled: true, clicks: 1 },
                { tag: "on the label", x: 40, toggled: true, clicks: 1 },
                { tag: "right of the label does nothing", x: 250, toggled: false, clicks: 0 },
                { tag: "manual toggle keeps its picture", x: 5, manual: true, toggled: false, clicks: 1 },
            ]
        }

        function test_oldCheckBoxClicks(data) {
            var holder = createTemporaryObject(oldCheckBoxComponent, root)
            var box = spyOn(holder.box)
            box.manualToggle = data.manual === true
            mouseClick(box, data.x, 8)
            compare(box.toggled, data.toggled)
            compare(clickedSpy.count, data.clicks)
            compare(findChild(box, "checkboxIcon").source.toString(),
                    data.toggled ? "qrc:/images/checkbox-selected.png" : "qrc:/images/checkbox.png")
            if (data.manual) {
                box.toggled = true
                compare(findChild(box, "checkboxIcon").source.toString(), "qrc:/images/checkbox-selected.png")
            }
        }

        function test_oldCheckBoxPressedAndDisabled() {
            var holder = createTemporaryObject(oldCheckBoxComponent, root)
            var box = spyOn(holder.box)
            var icon = findChild(box, "checkboxIcon")
            mousePress(box, 5, 8)
            compare(icon.opacity, Style.color.pressed)
            compare(findChild(box, "checkboxLabel").opacity, 1)
            mouseRelease(box, 5, 8)
            compare(icon.opacity, 1)
            var log = Timeline.record(box, "opacity")
            box.enabled = false
            tryCompare(box, "opacity", Style.color.disabled)
            verify(Timeline.passedBetween(log, 1, Style.color.disabled, 400), Timeline.describe(log))
            compare(Timeline.timing(log, [Timeline.end(log)], [400]), "")
            mouseClick(box, 5, 8)
            compare(clickedSpy.count, 1)
            box.enabled = true
            tryCompare(box, "opacity", 1)
        }

        function test_radioHeights_data() {
            return [
                { tag: "label only", label: "Binaural", informative: "", height: 16 },
                { tag: "long label stays on one line", label: "A label far too long for the two hundred pixels given to it",
                  informative: "", height: 16 },
                { tag: "explanation wraps at any character", label: "Binaural",
                  informative: "Headphones_only_rendering_with_the_measured_dummy_head_responses", wraps: true },
            ]
        }

        function test_radioHeights(data) {
            var radio = createTemporaryObject(radioComponent, root, { text: data.label, informativeText: data.informative })
            var label = findChild(radio, "radioLabel")
            var informative = findChild(radio, "radioInformativeText")
            compare(label.height, 16)
            compare(label.lineCount, 1)
            compare(informative.visible, data.informative !== "")
            if (data.wraps) {
                tryVerify(function () { return informative.lineCount > 1 })
                tryCompare(radio, "implicitHeight", 16 + informative.height)
            } else {
                tryCompare(radio, "implicitHeight", data.height)
            }
        }

        function test_radioLabelNeverUnchecks_data() {
            return [{ tag: "alone", group: null }, { tag: "in a group", group: radioGroup }]
        }

        function test_radioLabelNeverUnchecks(data) {
            var radio = spyOn(createTemporaryObject(radioComponent, root, { exclusiveGroup: data.group }))
            var label = findChild(radio, "radioLabel")
            var indicator = findChild(radio, "radioIndicator")
            mouseClick(label, 10, 8)
            verify(radio.checked)
            compare(clickedSpy.count, 1)
            compare(indicator.source.toString(), "qrc:/images/icon-dialog-radiobutton-on.png")
            mouseClick(label, 10, 8)
            verify(radio.checked)
            compare(clickedSpy.count, 2)
        }

        function test_radioLabelSwitchesTheGroup() {
            var first = createTemporaryObject(radioComponent, root, { exclusiveGroup: radioGroup })
            var second = createTemporaryObject(radioComponent, root, { exclusiveGroup: radioGroup, y: 40, text: "Speakers" })
            mouseClick(findChild(first, "radioLabel"), 10, 8)
            mouseClick(findChild(second, "radioLabel"), 10, 8)
            verify(!first.checked)
            verify(second.checked)
            compare(radioGroup.current, second)
        }
    }
}
