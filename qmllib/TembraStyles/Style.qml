pragma Singleton
import QtQuick 2.4

// The library's whole look: colours, spacings and timings, each group its own type.
QtObject {
    property Colors color: Colors {}
    property Margins margin: Margins {}
    property Animations animations: Animations {}
}
