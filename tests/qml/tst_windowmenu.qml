import QtQuick 2.5
import QtQuick.Window 2.2
import QtQuick.Controls 1.4
import QtTest 1.1
import "qrc:/"
import "data"

Item {
    id: root
    width: 200
    height: 100

    Component {
        id: menuComponent
        TembraWindowMenu {}
    }

    Component {
        id: windowComponent
        FakeWindow {}
    }

    TestCase {
        name: "WindowMenu"
        when: windowShown

        property var main
        property var prefs

        function item(menu, name) {
            for (var i = 0; i < menu.items.length; ++i) {
                if (menu.items[i].objectName === name)
                    return menu.items[i]
            }
            return null
        }

        function makeMenu(withPreferences) {
            main = createTemporaryObject(windowComponent, root)
            prefs = withPreferences ? createTemporaryObject(windowComponent, root) : undefined
            var menu = createTemporaryObject(menuComponent, root, { mainWindow: main, preferences: prefs })
            verify(menu)
            return menu
        }

        function state(menu) {
            return { minimize: item(menu, "minimizeItem").enabled, main: item(menu, "mainWindowItem").checked,
                     prefs: item(menu, "preferencesItem").checked }
        }

        function test_entries() {
            var menu = makeMenu(false)
            compare(menu.title, "Window")
            compare(item(menu, "closeItem").shortcut, "Ctrl+W")
            compare(item(menu, "minimizeItem").shortcut, "Ctrl+M")
            // The application name as it is, hyphen and all.
            compare(item(menu, "mainWindowItem").text, Qt.application.name)
            compare(item(menu, "preferencesItem").text, "\u200CPreferences")
            verify(menu.closeMenuItem === item(menu, "closeItem"))
        }

        function test_nothingActiveYet() {
            var menu = makeMenu(true)
            compare(state(menu), { minimize: false, main: false, prefs: false })
            item(menu, "closeItem").trigger()
            item(menu, "minimizeItem").trigger()
            compare(main.calls, [])
            compare(prefs.calls, [])
        }

        function test_lastActiveWindow() {
            var menu = makeMenu(true)
            main.active = true
            compare(state(menu), { minimize: true, main: true, prefs: false })
            // Qt reports the loser first: the window gaining activation is the last active.
            main.active = false
            prefs.active = true
            compare(state(menu), { minimize: true, main: false, prefs: true })
            // An entry checked by the change raises its window, as a user's check would.
            compare(prefs.calls, ["raise"])
            prefs.calls = []
            main.calls = []
            item(menu, "minimizeItem").trigger()
            compare(prefs.calls, ["showMinimized"])
            // Activation moving elsewhere leaves the preferences the last active.
            prefs.active = false
            item(menu, "closeItem").trigger()
            compare(prefs.calls, ["showMinimized", "close"])
            compare(main.calls, [])
        }

        function test_minimizeRule_data() {
            return [
                { tag: "normal", visibility: Window.Windowed, enabled: true },
                { tag: "already minimised", visibility: Window.Minimized, enabled: false },
                { tag: "main window full screen", visibility: Window.FullScreen, enabled: false },
                { tag: "maximised", visibility: Window.Maximized, enabled: true },
            ]
        }

        function test_minimizeRule(data) {
            var menu = makeMenu(false)
            main.visibility = data.visibility
            main.active = true
            main.calls = []
            compare(item(menu, "minimizeItem").enabled, data.enabled)
            // Close acts whatever the visibility.
            item(menu, "closeItem").trigger()
            compare(main.calls, ["close"])
        }

        function test_fullScreenPreferencesCanBeMinimized() {
            var menu = makeMenu(true)
            prefs.visibility = Window.FullScreen
            prefs.active = true
            verify(item(menu, "minimizeItem").enabled)
        }

        function test_bringAllToFront_data() {
            return [
                { tag: "minimised main window", main: Window.Minimized, mainCalls: ["showNormal", "raise"] },
                { tag: "normal main window", main: Window.Windowed, mainCalls: ["raise"] },
                { tag: "with preferences, minimised", main: Window.Windowed, prefs: Window.Minimized,
                  mainCalls: ["raise"], prefsCalls: ["showNormal", "raise"] },
                { tag: "with hidden preferences: raised, stays hidden", main: Window.Windowed, prefs: Window.Hidden,
                  prefsVisible: false, mainCalls: ["raise"], prefsCalls: ["raise"] },
            ]
        }

        function test_bringAllToFront(data) {
            var menu = makeMenu(data.prefs !== undefined)
            main.visibility = data.main
            if (prefs) {
                prefs.visibility = data.prefs
                prefs.visible = data.prefsVisible !== false
                compare(item(menu, "preferencesItem").visible, data.prefsVisible !== false)
            }
            item(menu, "bringAllToFrontItem").trigger()
            compare(main.calls, data.mainCalls)
            if (prefs)
                compare(prefs.calls, data.prefsCalls)
        }

        function test_checkingAWindowEntryRestoresIt() {
            var menu = makeMenu(true)
            main.active = true
            main.visibility = Window.Minimized
            compare(state(menu).main, false)
            main.calls = []
            item(menu, "mainWindowItem").trigger()
            compare(main.calls, ["showNormal", "raise"])
            item(menu, "preferencesItem").trigger()
            compare(prefs.calls, ["raise"])
            // The entries follow the windows again once those change.
            main.visibility = Window.Windowed
            main.active = false
            main.active = true
            compare(state(menu), { minimize: true, main: true, prefs: false })
        }

        function test_withoutWindowsNothingFails() {
            var menu = createTemporaryObject(menuComponent, root)
            compare(state(menu), { minimize: false, main: false, prefs: false })
            verify(!item(menu, "preferencesItem").visible)
            item(menu, "bringAllToFrontItem").trigger()
            item(menu, "mainWindowItem").trigger()
            item(menu, "closeItem").trigger()
        }
    }
}
