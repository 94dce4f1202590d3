import QtQuick 2.4

// Loads a component given as an object or as a URL, hands the new item its property
// values and makes it fill the loader; componentLoaded() follows synchronously.
Loader {
    id: componentLoader

    property var __componentProperties

    signal componentLoaded()

    function load(component, properties) {
        active = false
        visible = false
        __componentProperties = properties
        source = ""
        sourceComponent = undefined
        if (Qt.isQtObject(component))
            sourceComponent = component
        else
            source = component
        active = true
    }

    active: false
    visible: false

    onLoaded: {
        var properties = __componentProperties
        if (properties) {
            var keys = Object.keys(properties)
            for (var i = 0; i < keys.length; ++i)
                item[keys[i]] = properties[keys[i]]
        }
        item.anchors.fill = componentLoader
        visible = true
        componentLoaded()
    }

    onFocusChanged: {
        if (!focus && item)
            item.focus = false
    }
}
