import QtQuick 2.15
import QtQuick.Window 2.15
import QtQuick.Controls 2.15
import QtTest 1.15

// The settings window on its own: loading once, saving on every hide, the
// credentials written only by "Update", the couplings between controls,
// and how it looks.
TestCase {
    id: testCase
    name: "SettingsWindow"
    when: windowShown

    property var window: null

    // What each test starts from, saved as the store would have it.
    function resetSettings() {
        settings.language = ""
        settings.userName = "alice"
        settings.password = "alice-pass"
        settings.launchAppOnStartup = false
        settings.connectToLastLocation = false
        settings.autoReconnectionOnError = true
        settings.startMinimized = 0
        settings.killswitchEnabled = true
        settings.allowAccessToLocalDevices = true
        settings.showNotifications = true
        settings.networkProtocol = 0
        settings.ipv6Enabled = false
        settings.udpPortIndex = 0
        settings.tcpPortIndex = 0
        settings.mtuSize = 0
        settings.autoUpdateEnabled = true
        settings.saveGeneralSettings()
    }

    function createWindow() {
        var component = Qt.createComponent("qrc:/qml/SettingsWindow.qml")
        compare(component.status, Component.Ready, component.errorString())
        var created = component.createObject(testCase)
        verify(created, "the settings window is created")
        return created
    }

    function show(tab) {
        window.show()
        window.requestActivate()
        tryVerify(function() { return window.active }, 5000, "the settings window is active")
        if (tab !== undefined) {
            mouseClick(item(tab === 0 ? "generalTab" : "advancedTab"))
            compare(window.currentTab, tab)
        }
    }

    function init() {
        resetSettings()
        qmlApp.wireGuardSupported = true
        qmlApp.wireGuardDataRequests = 0
        logger.lines = []
        logger.logFolderOpened = 0
        vpnCore.clearCalls()
        window = createWindow()
    }

    function cleanup() {
        fixture.resetTheme()
        if (window) {
            window.hide()
            window.destroy()
        }
        window = null
        settings.language = ""
        wait(0)
    }

    function item(name, parent) {
        var found = findChild(parent || window.contentItem, name)
        verify(found, "an item named " + name)
        return found
    }

    // Scrolls the general page so that the item is in view.
    function reveal(control) {
        var page = item("generalPage")
        if (!control.visible || window.currentTab !== 0)
            return
        // Positions are final once the columns have been laid out.
        waitForRendering(page)
        var y = control.mapToItem(page.contentItem, 0, 0).y
        page.contentY = Math.max(0, Math.min(y - 40, page.contentHeight - page.height))
        wait(0)
    }

    function click(name) {
        var control = item(name)
        reveal(control)
        mouseClick(control)
        return control
    }

    function type(name, text) {
        var field = item(name)
        reveal(field)
        mouseClick(field.field)
        field.field.selectAll()
        keyClick(Qt.Key_Backspace)
        for (var i = 0; i < text.length; ++i)
            keyClick(text.charAt(i))
        return field
    }

    function chooseInCombo(name, index) {
        var combo = click(name)
        tryCompare(combo.popup, "opened", true)
        var list = combo.popup.contentItem
        tryVerify(function() { return list.count > index }, 5000, "the list of " + name + " is filled")
        list.positionViewAtIndex(index, ListView.Contain)
        var entry = null
        tryVerify(function() { entry = list.itemAtIndex(index); return entry !== null }, 5000,
                  "entry " + index + " of " + name)
        mouseClick(entry)
        tryCompare(combo.popup, "visible", false)
        compare(combo.currentIndex, index)
    }

    // Switches glide to their place and combo boxes draw their triangles
    // after the first frame: a picture waits for them.
    function screenshot(name) {
        wait(300)
        waitForRendering(window.contentItem)
        verify(fixture.saveScreenshot(window, name), "screenshot " + name)
    }

    function hideAndWait() {
        window.close()
        tryCompare(window, "visible", false)
    }

    // Every visible text of the window is shown whole: none is cut off.
    function truncatedTexts(parent) {
        var found = []
        var children = parent.children
        for (var i = 0; i < children.length; ++i) {
            var child = children[i]
            if (!child.visible)
                continue
            if (child.truncated === true)
                found.push(child.text)
            found = found.concat(truncatedTexts(child))
        }
        return found
    }

    // Every child of a section lies inside it.
    function overflowingItems(section) {
        var found = []
        var column = section.children[0]
        for (var i = 0; i < column.children.length; ++i) {
            var child = column.children[i]
            if (!child.visible)
                continue
            var point = child.mapToItem(section, 0, 0)
            if (point.x < 0 || point.y < 0 || point.x + child.width > section.width + 0.5
                    || point.y + child.height > section.height + 0.5)
                found.push(section.objectName + "/" + (child.objectName || child.text || i))
        }
        return found
    }

    function test_layout() {
        show(0)
        compare(window.width, 600)
        compare(window.height, 650)
        compare(window.maximumHeight, 650)
        compare(window.title, "Veltrano VPN")
        compare(item("generalTab").text, "General")
        compare(item("advancedTab").text, "Advanced")
        compare(item("generalTab").width, 300)

        var general = ["authenticationSection", "startupSection", "killSwitchSection", "miscellaneousSection"]
        var titles = ["Authentication", "Startup", "Kill switch", "Miscellaneous"]
        var previousBottom = 0
        for (var i = 0; i < general.length; ++i) {
            var section = item(general[i])
            compare(section.width, 560)
            compare(section.mapToItem(window.contentItem, 0, 0).x, 20)
            compare(section.title, titles[i])
            verify(section.y >= previousBottom, general[i] + " below the one before")
            previousBottom = section.y + section.height
            compare(overflowingItems(section), [])
        }
        // Taller than the window: the page scrolls, with its bar always shown.
        var page = item("generalPage")
        verify(page.contentHeight > page.height)
        compare(item("generalScrollBar").policy, ScrollBar.AlwaysOn)
        compare(item("generalScrollBar").width, 4)
        compare(truncatedTexts(window.contentItem), [])
        screenshot("settings-general")
        page.contentY = page.contentHeight - page.height
        screenshot("settings-general-end")

        mouseClick(item("advancedTab"))
        var advanced = ["protocolSection", "autoUpdateSection", "showLogsSection"]
        previousBottom = 0
        for (i = 0; i < advanced.length; ++i) {
            section = item(advanced[i])
            verify(section.visible, advanced[i])
            compare(section.width, 560)
            verify(section.y >= previousBottom, advanced[i] + " below the one before")
            previousBottom = section.y + section.height
            compare(overflowingItems(section), [])
        }
        // The fixed page holds everything, for the longest protocol description too.
        click("stealthButton")
        var lastSection = item("showLogsSection")
        verify(lastSection.mapToItem(window.contentItem, 0, 0).y + lastSection.height <= window.height,
               "the advanced page fits the window")
        compare(item("mtuSection").visible, false)
        compare(truncatedTexts(window.contentItem), [])
        click("udpButton")
        screenshot("settings-advanced")
    }

    function test_texts() {
        show(0)
        compare(item("launchSwitch").text, "Launch Veltrano VPN on Linux startup")
        compare(item("lastLocationSwitch").text, "Connect to the last used location when Veltrano VPN is launched")
        compare(item("reconnectSwitch").text, "Re-establish VPN connection if disconnected or dropped")
        compare(item("killSwitch").text, "Enable Network lock (Internet kill switch). Available only for OpenVPN")
        compare(item("localDevicesSwitch").text, "Allow access to local network devices such as shares printers")
        compare(item("killSwitchNote").text,
                "Network Lock ensures your Internet traffic goes through Veltrano VPN secure tunnel\n"
                + "and stops all traffic if Veltrano VPN disconnects unexpectedly")
        compare(item("notificationsSwitch").text, "Show notifications")
        compare(item("startMinimizedCombo").model, ["Disabled", "To systray", "To taskbar"])
        compare(item("languageCombo").model, settings.languageList)
        compare(item("usernameField").label, "Username")
        compare(item("passwordField").label, "Password")
        compare(item("updateCredentialsButton").text, "Update")
        compare(item("autoUpdateSwitch").text, "Automatically update application")
        compare(item("showLogsButton").text, "Show logs folder")
        compare(item("udpPortCombo").model, ["53", "88", "123"])
        compare(item("tcpPortCombo").count, 10)
        compare(item("mtuSpinBox").from, 576)
        compare(item("mtuSpinBox").to, 65535)
        compare(item("mtuSpinBox").stepSize, 50)
    }

    // Each control starts from its setting and is written back on hide.
    function test_loadAndSave_data() {
        return [
            { tag: "launch at login", control: "launchSwitch", setting: "launchAppOnStartup", stored: false, edited: true },
            { tag: "last location", control: "lastLocationSwitch", setting: "connectToLastLocation", stored: false, edited: true },
            { tag: "reconnection", control: "reconnectSwitch", setting: "autoReconnectionOnError", stored: true, edited: false },
            { tag: "notifications", control: "notificationsSwitch", setting: "showNotifications", stored: true, edited: false },
            { tag: "kill switch", control: "killSwitch", setting: "killswitchEnabled", stored: true, edited: false },
            { tag: "local devices", control: "localDevicesSwitch", setting: "allowAccessToLocalDevices", stored: true, edited: false },
            { tag: "IPv6", control: "ipv6Switch", setting: "ipv6Enabled", stored: false, edited: true, tab: 1 },
            { tag: "automatic update", control: "autoUpdateSwitch", setting: "autoUpdateEnabled", stored: true, edited: false, tab: 1 },
            { tag: "protocol", control: "tcpButton", setting: "networkProtocol", stored: 0, edited: 1, tab: 1 },
            { tag: "UDP port", control: "udpPortCombo", setting: "udpPortIndex", stored: 0, edited: 2, tab: 1 },
            { tag: "start minimized", control: "startMinimizedCombo", setting: "startMinimized", stored: 0, edited: 2 }
        ]
    }

    function test_loadAndSave(data) {
        show(data.tab || 0)
        var control = item(data.control)
        if (typeof data.stored === "boolean") {
            compare(control.checked, data.stored)
            click(data.control)
            compare(control.checked, data.edited)
        } else if (control.currentIndex !== undefined) {
            compare(control.currentIndex, data.stored)
            chooseInCombo(data.control, data.edited)
        } else {
            click(data.control)
        }
        if (data.control !== "startMinimizedCombo")
            compare(settings[data.setting], data.stored, "nothing is written before the window hides")
        hideAndWait()
        compare(settings[data.setting], data.edited)
        compare(logger.lines, ["SettingsWindow: Settings saved"])
        compare(vpnCore.calls, ["setAutoReconnectionOnError " + settings.autoReconnectionOnError])

        // Shown again, the window keeps what it holds.
        show()
        if (typeof data.stored === "boolean")
            compare(control.checked, data.edited)
    }

    function test_storedValuesAreShown() {
        window.destroy()
        settings.connectToLastLocation = true
        settings.killswitchEnabled = false
        settings.allowAccessToLocalDevices = false
        settings.networkProtocol = 1
        settings.tcpPortIndex = 3
        settings.startMinimized = 1
        settings.languageIndex = 0
        settings.saveGeneralSettings()
        window = createWindow()
        show(1)
        verify(item("lastLocationSwitch").checked)
        verify(!item("killSwitch").checked)
        verify(!item("localDevicesSwitch").checked)
        verify(!item("localDevicesSwitch").enabled)
        verify(item("tcpButton").checked)
        compare(item("tcpPortCombo").currentIndex, 3)
        compare(item("tcpPortCombo").displayText, "23")
        compare(item("startMinimizedCombo").currentIndex, 1)
    }

    function test_tcpPortsOfferAuto() {
        show(1)
        click("tcpButton")
        var combo = item("tcpPortCombo")
        compare(combo.displayText, "Auto")
        chooseInCombo("tcpPortCombo", 5)
        compare(combo.displayText, "80")
        hideAndWait()
        compare(settings.tcpPortIndex, 5)
        compare(settings.networkProtocol, 1)
    }

    function test_newPasswordWithoutUpdateIsNotStored() {
        show(0)
        compare(item("passwordField").text, "alice-pass")
        type("passwordField", "typed-but-not-updated")
        type("usernameField", "mallory")
        hideAndWait()
        compare(settings.password, "alice-pass")
        compare(settings.userName, "alice")
        show()
        compare(item("passwordField").text, "alice-pass")
        compare(item("usernameField").text, "alice")
        compare(qmlApp.wireGuardDataRequests, 0)
    }

    function test_passwordIsHiddenExceptWhileEditing() {
        show(0)
        var field = item("passwordField").field
        compare(field.echoMode, TextInput.PasswordEchoOnEdit)
        verify(field.displayText !== field.text)
        type("passwordField", "secret")
        compare(field.displayText, "secret")
        mouseClick(item("usernameField").field)
        verify(field.displayText !== "secret")
    }

    function test_updateStoresCleanedCredentials_data() {
        return [
            { tag: "plain", user: "alice", password: "alice-pass", storedUser: "alice", storedPassword: "alice-pass" },
            // The lab account with a slash, quotes and a backslash.
            { tag: "quotes and backslash", user: "dave/ops", password: "dave \"ops\" \\pass",
              storedUser: "dave/ops", storedPassword: "dave \"ops\" \\pass" },
            { tag: "white space is cleaned", user: "  carol   smith ", password: " a  b ",
              storedUser: "carol smith", storedPassword: "a b" },
            { tag: "32 characters", user: "u2345678901234567890123456789012",
              password: "\\\"' \\\"' \\\"' \\\"' \\\"' \\\"' \\\"' 12",
              storedUser: "u2345678901234567890123456789012",
              storedPassword: "\\\"' \\\"' \\\"' \\\"' \\\"' \\\"' \\\"' 12" },
            { tag: "longer than 32 characters", user: "u23456789012345678901234567890123456",
              password: "p234567890123456789012345678901234567",
              storedUser: "u2345678901234567890123456789012", storedPassword: "p2345678901234567890123456789012" }
        ]
    }

    function test_updateStoresCleanedCredentials(data) {
        show(0)
        type("usernameField", data.user)
        type("passwordField", data.password)
        click("updateCredentialsButton")
        compare(settings.userName, data.storedUser)
        compare(settings.password, data.storedPassword)
        compare(item("usernameField").text, data.storedUser)
        compare(item("passwordField").text, data.storedPassword)
        compare(qmlApp.wireGuardDataRequests, 1)
        var tip = window.updatedToolTip
        tryCompare(tip, "visible", true)
        compare(tip.text, "Updated")
        compare(tip.timeout, 3000)
        verify(item("usernameField").field.activeFocus)
        tryCompare(tip, "visible", false, 6000)

        // Stored for good: a new store reads the same.
        fixture.rereadSettings()
        compare(settings.userName, data.storedUser)
        compare(settings.password, data.storedPassword)
    }

    function test_killSwitchCoupling() {
        show(0)
        var killSwitch = item("killSwitch")
        var local = item("localDevicesSwitch")
        verify(local.checked && local.enabled)
        click("killSwitch")
        verify(!killSwitch.checked)
        verify(!local.checked, "switched off with the kill switch")
        verify(!local.enabled, "disabled with the kill switch")
        click("localDevicesSwitch")
        verify(!local.checked, "a disabled switch does not move")
        click("killSwitch")
        verify(local.checked && local.enabled, "switched on with the kill switch")
        click("localDevicesSwitch")
        verify(!local.checked)
        click("killSwitch")
        click("killSwitch")
        verify(local.checked)
        hideAndWait()
        verify(settings.killswitchEnabled)
        verify(settings.allowAccessToLocalDevices)
    }

    function test_protocolRows_data() {
        return [
            { tag: "WireGuard", button: "wireGuardButton", ipv6: false, port: false, udp: false, tcp: false, description: "" },
            { tag: "UDP", button: "udpButton", ipv6: true, port: true, udp: true, tcp: false,
              description: "This usually offers the best combination of speed and security, but may not work on all networks" },
            { tag: "TCP", button: "tcpButton", ipv6: true, port: true, udp: false, tcp: true,
              description: "This is more likely to function on all types of networks, but might be slower than UDP" },
            { tag: "Stealth", button: "stealthButton", ipv6: true, port: false, udp: false, tcp: false,
              description: "Stealth is our openvpn over TLS/SSL protocol, use this option if you are behind a heavy firewall or to mask your openvpn traffic for deep packet inspection" }
        ]
    }

    function test_protocolRows(data) {
        show(1)
        click(data.button)
        verify(item(data.button).checked)
        var buttons = ["wireGuardButton", "udpButton", "tcpButton", "stealthButton"]
        var checked = 0
        for (var i = 0; i < buttons.length; ++i)
            checked += item(buttons[i]).checked ? 1 : 0
        compare(checked, 1, "exactly one protocol is chosen")
        compare(item("ipv6Switch").visible, data.ipv6)
        compare(item("portRow").visible, data.port)
        compare(item("udpPortCombo").visible, data.udp)
        compare(item("tcpPortCombo").visible, data.tcp)
        var description = item("protocolDescription")
        compare(description.visible, data.description !== "")
        if (data.description !== "")
            compare(description.text, data.description)
        compare(item("stealthButton").visible, true)
        compare(truncatedTexts(window.contentItem), [])
        screenshot("settings-protocol-" + data.tag.toLowerCase())
    }

    function test_withoutWireGuard() {
        window.destroy()
        qmlApp.wireGuardSupported = false
        window = createWindow()
        show(1)
        compare(item("wireGuardButton").visible, false)
        verify(item("udpButton").checked)
    }

    function test_escapeClosesAndSaves() {
        show(0)
        click("notificationsSwitch")
        // Escape reaches the window from a text field too.
        click("usernameField")
        verify(item("usernameField").field.activeFocus)
        keyClick(Qt.Key_Escape)
        tryCompare(window, "visible", false)
        compare(settings.showNotifications, false)
        compare(logger.lines, ["SettingsWindow: Settings saved"])
    }

    function test_escapeOnlyClosesAnOpenList() {
        show(0)
        var combo = click("startMinimizedCombo")
        tryCompare(combo.popup, "opened", true)
        keyClick(Qt.Key_Escape)
        tryCompare(combo.popup, "visible", false)
        verify(window.visible)
    }

    function test_showLogs() {
        show(1)
        click("showLogsButton")
        compare(logger.logFolderOpened, 1)
    }

    function test_showLogsSectionFollowsTheTheme() {
        window.destroy()
        fixture.setThemeValue("settingsPageShowLogs", false)
        window = createWindow()
        show(1)
        compare(item("showLogsSection").visible, false)
    }

    // The hidden section keeps what it read and writes it back as it was.
    function test_mtuWrittenBackUnchanged_data() {
        return [
            { tag: "automatic", stored: 0, auto: true, shown: 1500 },
            { tag: "manual", stored: 1400, auto: false, shown: 1400 }
        ]
    }

    function test_mtuWrittenBackUnchanged(data) {
        window.destroy()
        settings.mtuSize = data.stored
        settings.saveGeneralSettings()
        window = createWindow()
        show(1)
        compare(item("mtuAutoButton").checked, data.auto)
        compare(item("mtuManualButton").checked, !data.auto)
        compare(item("mtuSpinBox").value, data.shown)
        hideAndWait()
        compare(settings.mtuSize, data.stored)
    }

    function test_languageKeepsStartMinimized() {
        show(0)
        chooseInCombo("startMinimizedCombo", 2)
        compare(settings.startMinimized, 2)
        chooseInCombo("languageCombo", settings.languageList.indexOf("Français"))
        compare(settings.language, "fr")
        compare(item("generalTab").text, "Général")
        compare(item("startMinimizedCombo").currentIndex, 2)
        wait(0)
        compare(item("startMinimizedCombo").currentIndex, 2)
        compare(item("startMinimizedCombo").displayText, "Réduit")
        compare(truncatedTexts(window.contentItem), [])
        var page = item("generalPage")
        page.contentY = 0
        screenshot("settings-general-fr")
        mouseClick(item("advancedTab"))
        compare(truncatedTexts(window.contentItem), [])
        screenshot("settings-advanced-fr")
        click("stealthButton")
        compare(truncatedTexts(window.contentItem), [])
        var lastSection = item("showLogsSection")
        verify(lastSection.mapToItem(window.contentItem, 0, 0).y + lastSection.height <= window.height,
               "the advanced page fits the window in French too")
        hideAndWait()
        compare(settings.startMinimized, 2)
        compare(settings.languageIndex, settings.languageList.indexOf("Français"))
    }
}
