import QtQuick 2.5
import QtTest 1.1
import "qrc:/TembraStyles"

TestCase {
    name: "Styles"

    function test_smoke() {
        compare(Style.color.transparent.a, 0)
        compare(TembraFonts.regularText.name, "Lato")
    }
}
