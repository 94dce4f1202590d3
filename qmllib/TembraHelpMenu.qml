import QtQuick 2.5
import QtQuick.Controls 1.4
import QtQuick.Controls.Styles 1.3
import "qrc:/"
import "qrc:/TembraStyles"

// Help menu of an application's menu bar: the user guide at the application's own
// section and at its start, the maker's support and contact pages, and an About entry
// where the platform keeps About in the Help menu. Needs "guideHelper" (null allowed).
Menu {
    id: helpMenu

    property bool aboutEnabled: true
    readonly property string _supportUrl: "https://www.example.com/vexo/support"
    readonly property string _contactUrl: "https://www.example.com/vexo/contact"

    // Only the first "-" becomes a space: "VEXO-Vistel" reads "VEXO Vistel Help".
    function getDisplayName(app) {
        return app.replace("-", " ") + " Help"
    }

    // A host without the property is treated like one that publishes null.
    function _guideHelper() {
        if (typeof guideHelper === "undefined" || !guideHelper) {
            console.warn("User guide helper not found")
            return null
        }
        return guideHelper
    }

    title: qsTr("Help")

    MenuItem {
        objectName: "guideSectionItem"
        text: helpMenu.getDisplayName(Qt.application.name)
        shortcut: "Ctrl+?"
        onTriggered: {
            var helper = helpMenu._guideHelper()
            if (helper)
                helper.open("VEXO_TARGET_SECTION")
        }
    }

    MenuItem {
        objectName: "guideStartItem"
        text: qsTr("VEXO Guide")
        onTriggered: {
            var helper = helpMenu._guideHelper()
            if (helper)
                helper.open()
        }
    }

    MenuSeparator {}

    MenuItem {
        objectName: "supportItem"
        text: qsTr("VEXO Support Website")
        onTriggered: Qt.openUrlExternally(helpMenu._supportUrl)
    }

    MenuItem {
        objectName: "contactItem"
        text: qsTr("Contact Customer Support")
        onTriggered: Qt.openUrlExternally(helpMenu._contactUrl)
    }

    MenuSeparator {
        objectName: "aboutSeparator"
        visible: Qt.platform.os === "windows"
    }

    MenuItem {
        objectName: "aboutItem"
        // The zero-width non-joiners keep the platform menu bar from moving it elsewhere.
        text: "\u200CAbout\u200C"
        visible: Qt.platform.os === "windows"
        enabled: helpMenu.aboutEnabled
        onTriggered: aboutWindow.show()
    }
}
