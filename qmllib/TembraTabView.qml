import QtQuick 2.5
import QtQuick.Controls 1.4
import QtQuick.Controls.Styles 1.4
import "qrc:/"
import "qrc:/TembraStyles"

// Tab view of the dialogs: a centred row of pill-shaped tab buttons 2 px apart above the
// pages, optional thin lines beside the row, and a height that follows the page on show.
Item {
    id: rootItem

    default property alias content: tabView.data
    property alias currentIndex: tabView.currentIndex
    property bool enableBackgroundLine: false
    property int tabBarSideMargins: Style.margin.dialogMarginLeft
    property color backgroundColor: Style.color.dialogForegroundBright
    property color backgroundColorSelected: Style.color.dialogActive
    property color textColor: Style.color.dialogForegroundDark
    property color textColorSelected: Style.color.dialogForegroundBright
    property var _curTab: tabView.count > 0 ? tabView.getTab(tabView.currentIndex) : null
    readonly property int _tabBarHeight: 30
    readonly property int _tabBarBottomMargin: 30
    property int _tabButtonBarWidth: 0
    property int _backgroundLineWidth: (rootItem.width + 2 * tabBarSideMargins - _tabButtonBarWidth) / 2

    implicitHeight: _curTab && _curTab.active && _curTab.implicitHeight > 0
                    ? _tabBarHeight + _tabBarBottomMargin + _curTab.implicitHeight : _tabBarHeight

    Loader {
        objectName: "backgroundLines"
        active: rootItem.enableBackgroundLine
        width: tabView.width
        anchors.verticalCenter: tabView.top
        anchors.verticalCenterOffset: rootItem._tabBarHeight / 2

        sourceComponent: Item {
            width: parent ? parent.width : 0

            TembraDialogSeparator {
                objectName: "leftLine"
                width: rootItem._backgroundLineWidth
                anchors.verticalCenter: parent.verticalCenter
                anchors.left: parent.left
                anchors.leftMargin: -rootItem.tabBarSideMargins
            }

            TembraDialogSeparator {
                objectName: "rightLine"
                width: rootItem._backgroundLineWidth
                anchors.verticalCenter: parent.verticalCenter
                anchors.right: parent.right
                anchors.rightMargin: -rootItem.tabBarSideMargins
            }
        }
    }

    TabView {
        id: tabView
        objectName: "tabView"
        anchors.fill: parent

        style: TabViewStyle {
            id: tabStyleRoot
            tabsAlignment: Qt.AlignHCenter
            tabOverlap: -2
            frameOverlap: -rootItem._tabBarBottomMargin
            frame: Item {}
            tab: Item {
                id: tabRoot
                objectName: "tabButton"

                readonly property int radius: height / 2
                readonly property bool isFirst: styleData.index === 0
                readonly property bool isLast: styleData.index === control.count - 1
                readonly property color background: styleData.selected ? rootItem.backgroundColorSelected
                                                                       : rootItem.backgroundColor
                readonly property color textColor: styleData.selected ? rootItem.textColorSelected : rootItem.textColor
                readonly property font textFont: Qt.font({ family: TembraFonts.regularText.name, pixelSize: 14 })
                // Also follows the tab count: tabs added later leave the button width at 138.
                readonly property int _rowWidth: implicitWidth * control.count
                                                 - tabStyleRoot.tabOverlap * Math.max(control.count - 1, 0)

                implicitWidth: Math.min(styleData.availableWidth / control.count + tabStyleRoot.tabOverlap,
                                        140 + tabStyleRoot.tabOverlap)
                implicitHeight: rootItem._tabBarHeight

                on_RowWidthChanged: rootItem._tabButtonBarWidth = _rowWidth
                Component.onCompleted: rootItem._tabButtonBarWidth = _rowWidth

                Item {
                    width: tabRoot.radius
                    height: parent.height
                    anchors.right: middle.left
                    clip: true

                    Rectangle {
                        width: 2 * tabRoot.radius
                        height: parent.height
                        radius: tabRoot.isFirst ? tabRoot.radius : 0
                        color: tabRoot.background
                    }
                }

                Item {
                    width: tabRoot.radius
                    height: parent.height
                    anchors.left: middle.right
                    clip: true

                    Rectangle {
                        width: 2 * tabRoot.radius
                        height: parent.height
                        anchors.right: parent.right
                        radius: tabRoot.isLast ? tabRoot.radius : 0
                        color: tabRoot.background
                    }
                }

                Rectangle {
                    id: middle
                    height: parent.height
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.leftMargin: tabRoot.radius
                    anchors.rightMargin: tabRoot.radius
                    color: tabRoot.background

                    Text {
                        id: label
                        objectName: "tabTitle"
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.leftMargin: -tabRoot.radius / 2
                        anchors.rightMargin: -tabRoot.radius / 2
                        anchors.verticalCenter: parent.verticalCenter
                        text: styleData.title
                        horizontalAlignment: Text.AlignHCenter
                        elide: Text.ElideRight
                        font: tabRoot.textFont
                        color: tabRoot.textColor
                    }
                }

                states: [
                    State {
                        name: "enabled"
                        when: control.enabled
                        PropertyChanges { target: tabRoot; enabled: true; opacity: 1.0 }
                    },
                    State {
                        name: "disabled"
                        when: !control.enabled
                        PropertyChanges { target: tabRoot; enabled: false; opacity: Style.color.disabled }
                    }
                ]

                transitions: Transition {
                    SequentialAnimation {
                        PropertyAction { target: tabRoot; property: "enabled" }
                        NumberAnimation {
                            target: tabRoot
                            property: "opacity"
                            duration: Style.animations.disableAnimationDuration
                        }
                    }
                }
            }
        }
    }
}
