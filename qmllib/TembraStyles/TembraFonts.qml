pragma Singleton
import QtQuick 2.4

// Typefaces of the library and the fixed fonts of the light dialogs. Every cut of a
// family reports the same family name, so the weight of each font picks its cut.
Item {
    property alias regularText: pureText
    property alias lightText: pureTextLight
    property alias boldText: pureTextBold
    property alias ultraLightHeadline: pureHeadlineUltraLight
    property alias lightHeadline: pureHeadlineLight
    property alias boldHeadline: pureHeadlineBold

    readonly property font dialogH1: Qt.font({ family: pureHeadlineLight.name, pixelSize: 32, weight: Font.Light })
    readonly property font dialogH2: Qt.font({ family: pureHeadlineLight.name, pixelSize: 20, weight: Font.Light })
    readonly property font dialogH3: Qt.font({ family: pureHeadlineLight.name, pixelSize: 19, weight: Font.Light })
    readonly property font dialogH4: Qt.font({ family: pureHeadlineLight.name, pixelSize: 19, weight: Font.Bold })
    readonly property font dialogB1: Qt.font({ family: pureText.name, pixelSize: 14, weight: Font.Normal,
                                               capitalization: Font.AllUppercase })
    readonly property font dialogB2: Qt.font({ family: pureText.name, pixelSize: 14, weight: Font.Normal,
                                               capitalization: Font.AllUppercase })
    readonly property font dialogT1: Qt.font({ family: pureText.name, pixelSize: 14, weight: Font.Normal })
    readonly property font dialogT2: Qt.font({ family: pureText.name, pixelSize: 14, weight: Font.Normal })
    readonly property font dialogBT1: Qt.font({ family: pureText.name, pixelSize: 12, weight: Font.Normal })
    readonly property font dialogBT2: Qt.font({ family: pureText.name, pixelSize: 12, weight: Font.Normal })
    readonly property font dialogTB: Qt.font({ family: pureHeadlineBold.name, pixelSize: 12, weight: Font.Bold })
    readonly property font dialogB4: Qt.font({ family: pureText.name, pixelSize: 12, weight: Font.Normal })
    readonly property font dialogD1: Qt.font({ family: pureHeadlineLight.name, pixelSize: 8, weight: Font.Light,
                                               capitalization: Font.AllUppercase })
    readonly property font dialogD2: Qt.font({ family: pureHeadlineLight.name, pixelSize: 8, weight: Font.Light,
                                               capitalization: Font.AllUppercase })

    FontLoader { id: pureText; source: "../fonts/KeltoPureTextRegular.ttf" }
    FontLoader { id: pureTextLight; source: "../fonts/KeltoPureTextLight.ttf" }
    FontLoader { id: pureTextBold; source: "../fonts/KeltoPureTextBold.ttf" }
    FontLoader { id: pureHeadlineUltraLight; source: "../fonts/KeltoPureHeadlineUltralight.ttf" }
    FontLoader { id: pureHeadlineLight; source: "../fonts/KeltoPureHeadlineLight.ttf" }
    FontLoader { id: pureHeadlineBold; source: "../fonts/KeltoPureHeadlineBold.ttf" }
}
