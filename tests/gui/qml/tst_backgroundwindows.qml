import QtQuick 2.15
import QtTest 1.15

// The windows built in the background after the main window are built at
// once when they are wanted before that: here they are asked for right after
// the main window is made, before any event has been processed.
TestCase {
    id: testCase
    name: "BackgroundWindows"
    when: windowShown

    property var window: null

    function init() {
        var component = Qt.createComponent("qrc:/qml/main.qml")
        compare(component.status, Component.Ready, component.errorString())
        window = component.createObject(testCase)
        verify(window, "the main window is created")
    }

    function cleanup() {
        window.destroy()
        window = null
        wait(0)
    }

    function test_settingsWindow() {
        compare(findChild(window, "settingsWindow"), null, "not built yet")
        window.raiseSettingsWindow()
        var settingsWindow = findChild(window, "settingsWindow")
        verify(settingsWindow, "built at once")
        verify(settingsWindow.visible)
        settingsWindow.close()
    }

    function test_serverList() {
        compare(findChild(window, "serverListWindow"), null, "not built yet")
        window.openServerList()
        var list = findChild(window, "serverListWindow")
        verify(list, "built at once")
        tryCompare(list, "opened", true)
        list.close()
        tryCompare(list, "visible", false)
    }

    function test_killSwitchNotice() {
        compare(findChild(window, "killSwitchDialog"), null, "not built yet")
        vpnCore.killSwitchEventActivated()
        var notice = findChild(window, "killSwitchDialog")
        verify(notice, "built at once")
        verify(notice.visible)
        fixture.closeWidgetWindow("Killswitch event")
        tryVerify(function() { return vpnCore.calls.indexOf("disableKillSwitch") >= 0 }, 5000, String(vpnCore.calls))
        vpnCore.clearCalls()
    }
}
