import QtQuick 2.5
import "qrc:/TembraStyles"

// Every control of the library's slider, gauge and older widget pages, each in a
// GalleryCell. A later page joins by its document name in `pages`.
Rectangle {
    id: gallery

    property var pages: ["SlidersAndGaugesPage.qml", "OkWidgetsPage.qml"]

    width: 1280
    height: pageColumn.height + 20
    color: Style.color.backgroundDark

    Column {
        id: pageColumn
        x: 10
        y: 10
        spacing: 10
        Repeater {
            model: gallery.pages
            Loader { source: modelData }
        }
    }
}
