import QtQuick 2.5
import QtQuick.Controls 1.4
import QtTest 1.1
import "qrc:/"
import "qrc:/TembraStyles"

Item {
    id: root
    width: 500
    height: 400

    Component {
        id: chooserComponent
        Item {
            width: 500
            property alias chooser: chooser
            TembraDialogFileChooser { id: chooser; label: "Movie" }
        }
    }

    Component {
        id: tableComponent
        TembraDialogTableView {
            width: 300
            height: 200
            model: ListModel {
                ListElement { name: "Viewer" }
                ListElement { name: "Uninstaller" }
                ListElement { name: "Guide" }
            }
            TableViewColumn { role: "name" }
        }
    }

    TestCase {
        name: "FileChooserAndTable"
        when: windowShown

        function allNamed(item, name, found) {
            found = found || []
            if (item.objectName === name)
                found.push(item)
            for (var i = 0; i < item.children.length; ++i)
                allNamed(item.children[i], name, found)
            return found
        }

        function test_chooserLayout_data() {
            return [{ tag: "short caption", label: "Movie" },
                    { tag: "long caption", label: "A caption far longer than the room left of the field" }]
        }

        function test_chooserLayout(data) {
            var holder = createTemporaryObject(chooserComponent, root)
            var chooser = holder.chooser
            chooser.label = data.label
            waitForRendering(holder)
            compare(chooser.button.width, 80)
            compare(chooser.button.x, 420)
            compare(chooser.textField.width, 240)
            compare(chooser.textField.x, 170)
            compare(chooser.labelComponent.x, 0)
            compare(chooser.labelComponent.width, 160)
            compare(chooser.height, 20)
            verify(chooser.textField.readOnly)
            compare(chooser.button.text, "Browse")
            compare(chooser.button.mode, chooser.button.defaultOpaqueMode)
        }

        function test_transparentFieldSitsTwoPixelsHigher() {
            var holder = createTemporaryObject(chooserComponent, root)
            var chooser = holder.chooser
            compare(chooser.textField.y, 0)
            chooser.transparentTextFieldBackground = true
            compare(chooser.textField.y, -2)
        }

        function test_browseOpensTheFileDialogAtTheDocuments() {
            var holder = createTemporaryObject(chooserComponent, root)
            var chooser = holder.chooser
            compare(chooser.fileDialog.folder, chooser.fileDialog.shortcuts.documents)
            mouseClick(chooser.button)
            tryCompare(chooser.fileDialog, "visible", true)
            // Closed once Qt's dialog has made its folder model, which it does asynchronously.
            tryVerify(function () { return qmlTest.incubatingObjects() === 0 }, 10000 * qmlTest.timeScale,
                      "the dialog's folder model is made")
            chooser.fileDialog.close()
            verify(!chooser.fileDialog.visible)
            // The path shown is the owner's to set.
            compare(chooser.text, "")
        }

        function test_table() {
            var table = createTemporaryObject(tableComponent, root)
            verify(!table.headerVisible && !table.frameVisible && !table.backgroundVisible)
            compare(table.rowHeight, 30)
            table.selection.select(1)
            table.currentRow = 1
            waitForRendering(table)
            var rows = allNamed(table, "tableRow").filter(function (r) { return r.visible && r.y >= 0 })
            verify(rows.length >= 3)
            var green = rows.filter(function (r) { return r.color + "" === Style.color.dialogActive + "" })
            compare(green.length, 1)
            compare(green[0].height, 30)
            // Cells draw nothing without a delegate of their column.
            var texts = allNamed(table, "").filter(function (i) { return i.text === "Viewer" })
            compare(texts.length, 0)
        }
    }
}
