import QtQuick 2.4

// Colour set of both looks (dark surfaces and light dialogs) and the opacities of
// pressed and disabled controls.
QtObject {
    // White, not black, at alpha 0: fades from it pass through light tones.
    property color transparent: rgba(255, 255, 255, 0)
    property color foregroundT: rgba(255, 255, 255, 0.75)
    property color foregroundBrightT: "#FFFFFF"
    property color foregroundMediumT: rgba(255, 255, 255, 0.46)
    property color foregroundDarkT: rgba(255, 255, 255, 0.35)
    property color foreground: "#CFCFCF"
    property color foregroundBright: "#FFFFFF"
    property color foregroundMedium: "#9E9E9F"
    property color foregroundDark: "#878787"
    property color control: "#414141"
    property color background: "#323232"
    property color backgroundBright: "#474747"
    property color backgroundMedium: "#282828"
    property color backgroundDark: "#202020"
    property color immersive: "#1F2121"
    property color backgroundPreview: "#000000"
    property color backgroundDialog: "#EDEDED"
    property color backgroundBrightT: rgba(255, 255, 255, 0.1)
    property color active: "#7AAF26"
    property color activeBright: "#94D82A"
    property color activeMedium: "#5E8E3F"
    property color attention: "#C53931"
    property color attentionBright: "#ED1F24"
    property color attentionMedium: "#6B3734"
    property color attentionDark: "#4C1916"
    property color remote: "#3689A8"
    property color remoteBright: "#46BEE9"
    property color remoteMedium: "#3A6A7C"
    property color remoteDark: "#2F5563"
    property color warning: "#E0E020"
    property color activeDimmed: rgba(122, 175, 38, 0.3)
    property color activeMediumDimmed: rgba(94, 142, 63, 0.3)
    // Green 134, one off the 137 of remote: kept as the look was drawn.
    property color remoteDimmed: rgba(54, 134, 168, 0.3)
    property color remoteMediumDimmed: rgba(58, 106, 124, 0.3)
    property color attentionMediumDimmed: rgba(107, 55, 52, 0.3)
    property color listItemDivider: rgba(0, 0, 0, 0.2)
    property color listGroupheader: rgba(0, 0, 0, 0.2)
    property color groupheader: rgba(255, 255, 255, 0.1)
    property color inputFocus: rgba(255, 255, 255, 0.2)
    property color excludePatternBg: rgba(0, 0, 0, 0.5)
    property color cameraLabelBg: rgba(0, 0, 0, 0.5)
    property color dialogView: rgba(0, 0, 0, 0.7)
    property color dialogShadow: rgba(0, 0, 0, 0.4)
    property color dialogActive: "#5D8F3A"
    property color dialogHighlight: "#A0CA64"
    property color dialogForegroundBright: "#FFFFFF"
    property color dialogForegroundMedium: "#99979D"
    property color dialogForegroundDarkish: "#55545C"
    property color dialogForegroundDark: "#414141"
    property color dialogBackgroundBrightT: rgba(255, 255, 255, 0.6)

    // Opacities of the pressed, disabled and out-of-focus looks.
    property real pressed: 0.3
    property real disabled: 0.3
    property real outOfFocus: 0.3
    property real disabledOpaqueText: 0.7

    // Components 0..255, alpha 0..1 unscaled; numeric strings are accepted.
    function rgba(r, g, b, a) {
        return Qt.rgba(Number(r) / 255, Number(g) / 255, Number(b) / 255, a)
    }
}
