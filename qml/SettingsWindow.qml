import QtQuick 2.15
import QtQuick.Window 2.15
import QtQuick.Controls 2.15
import "controls"

// The settings window: credentials and every persistent option, on the tabs
// "General" and "Advanced". The controls are filled from the settings once,
// when the window is made, and hold the user's edits; everything is written
// back when the window is hidden (closed or Escape) and on quit. The
// credentials are the exception: they are written only by "Update", and
// read again every time the window is shown.
Window {
    id: settingsWindow
    objectName: "settingsWindow"

    readonly property int udpProtocol: 0
    readonly property int tcpProtocol: 1
    readonly property int stealthProtocol: 2
    readonly property int wireGuardProtocol: 3
    readonly property bool wireGuardShown: qmlApp.wireGuardIsSupported()
    // Stealth runs on this platform as well as on the others.
    readonly property bool stealthShown: true
    readonly property int selectedProtocol: protocolGroup.checkedButton ? protocolGroup.checkedButton.protocol
                                                                         : udpProtocol
    readonly property alias currentTab: tabBar.currentIndex
    readonly property alias updatedToolTip: updatedToolTip

    width: 600
    height: qmlApp.windowHeight()
    minimumWidth: width
    maximumWidth: width
    minimumHeight: height
    maximumHeight: height
    flags: Qt.Window | Qt.WindowTitleHint | Qt.WindowSystemMenuHint | Qt.WindowCloseButtonHint
    title: settings.titleName()
    color: uiStyle.generalBackgroundColor
    visible: false

    // Called on every hide and by the main window when the application quits.
    function saveGeneralSettings() {
        settings.launchAppOnStartup = launchSwitch.checked
        settings.connectToLastLocation = lastLocationSwitch.checked
        settings.autoReconnectionOnError = reconnectSwitch.checked
        settings.startMinimized = startMinimizedCombo.currentIndex
        settings.mtuSize = mtuAutoButton.checked ? 0 : mtuSpinBox.value
        settings.networkProtocol = selectedProtocol
        settings.udpPortIndex = udpPortCombo.currentIndex
        settings.tcpPortIndex = tcpPortCombo.currentIndex
        settings.ipv6Enabled = ipv6Switch.checked
        settings.autoUpdateEnabled = autoUpdateSwitch.checked
        settings.allowAccessToLocalDevices = localDevicesSwitch.checked
        settings.killswitchEnabled = killSwitch.checked
        settings.showNotifications = notificationsSwitch.checked
        settings.languageIndex = languageCombo.currentIndex
        settings.saveGeneralSettings()
        vpnCore.setAutoReconnectionOnError(settings.autoReconnectionOnError)
        logger.qmlLog("SettingsWindow", "Settings saved")
    }

    function loadSettings() {
        launchSwitch.checked = settings.launchAppOnStartup
        lastLocationSwitch.checked = settings.connectToLastLocation
        reconnectSwitch.checked = settings.autoReconnectionOnError
        startMinimizedCombo.currentIndex = settings.startMinimized
        killSwitch.checked = settings.killswitchEnabled
        localDevicesSwitch.checked = settings.allowAccessToLocalDevices
        notificationsSwitch.checked = settings.showNotifications
        languageCombo.currentIndex = settings.languageIndex
        for (var i = 0; i < protocolGroup.buttons.length; ++i) {
            var button = protocolGroup.buttons[i]
            if (button.protocol === settings.networkProtocol
                    && (button.protocol !== wireGuardProtocol || wireGuardShown))
                button.checked = true
        }
        ipv6Switch.checked = settings.ipv6Enabled
        udpPortCombo.currentIndex = settings.udpPortIndex
        tcpPortCombo.currentIndex = settings.tcpPortIndex
        mtuAutoButton.checked = settings.mtuSize === 0
        mtuManualButton.checked = settings.mtuSize !== 0
        mtuSpinBox.value = settings.mtuSize === 0 ? settings.defaultMtuSize() : settings.mtuSize
        autoUpdateSwitch.checked = settings.autoUpdateEnabled
        loadCredentials()
    }

    function loadCredentials() {
        usernameField.text = settings.userName
        passwordField.text = settings.password
    }

    // "Update": the credentials go to the store, which may clean them; the
    // fields then show what was stored, and the account is asked for again.
    function updateCredentials() {
        settings.userName = usernameField.text
        settings.password = passwordField.text
        settings.saveGeneralSettings()
        if (settings.userName !== usernameField.text)
            usernameField.text = settings.userName
        if (settings.password !== passwordField.text)
            passwordField.text = settings.password
        qmlApp.requestWirequardData()
        updatedToolTip.show(qsTr("Updated"), 3000)
        usernameField.field.forceActiveFocus()
    }

    function pickLanguage(index) {
        // Translating anew rebuilds the combo boxes' texts, and with them
        // their choice: the start-up choice is put back afterwards.
        var startMinimized = startMinimizedCombo.currentIndex
        settings.languageIndex = index
        startMinimizedCombo.currentIndex = startMinimized
        Qt.callLater(function() { startMinimizedCombo.currentIndex = startMinimized })
    }

    Component.onCompleted: loadSettings()

    onVisibleChanged: {
        if (visible)
            loadCredentials()
        else
            saveGeneralSettings()
    }

    ButtonGroup {
        id: protocolGroup
    }

    ButtonGroup {
        id: mtuGroup
    }

    FocusScope {
        id: content
        objectName: "settingsContent"
        // The window's size, also before the window system has told the root item its size.
        width: settingsWindow.width
        height: settingsWindow.height
        focus: true

        Keys.onEscapePressed: settingsWindow.close()

        TabBar {
            id: tabBar
            objectName: "settingsTabBar"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            currentIndex: 0

            background: Rectangle {
                color: uiStyle.generalTabBackgroundColor
            }

            ATabButton {
                objectName: "generalTab"
                text: qsTr("General")
                focusPolicy: Qt.NoFocus
            }
            ATabButton {
                objectName: "advancedTab"
                text: qsTr("Advanced")
                focusPolicy: Qt.NoFocus
            }
        }

        // General: a scrolling page.
        Flickable {
            id: generalPage
            objectName: "generalPage"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: tabBar.bottom
            anchors.bottom: parent.bottom
            visible: tabBar.currentIndex === 0
            clip: true
            contentWidth: width
            contentHeight: generalColumn.implicitHeight + 40
            boundsBehavior: Flickable.StopAtBounds
            flickableDirection: Flickable.VerticalFlick

            ScrollBar.vertical: ScrollBar {
                objectName: "generalScrollBar"
                policy: ScrollBar.AlwaysOn
                width: uiStyle.scrollBarWidth
            }

            Column {
                id: generalColumn
                y: 20
                width: generalPage.width
                spacing: 20

                SettingsSection {
                    objectName: "authenticationSection"
                    width: parent.width - 40
                    title: qsTr("Authentication")

                    Row {
                        width: parent.width
                        spacing: 20

                        AInputField {
                            id: usernameField
                            objectName: "usernameField"
                            width: (parent.width - parent.spacing) / 2
                            label: qsTr("Username")
                        }
                        AInputField {
                            id: passwordField
                            objectName: "passwordField"
                            width: (parent.width - parent.spacing) / 2
                            label: qsTr("Password")
                            echoMode: TextInput.PasswordEchoOnEdit
                        }
                    }
                    Item {
                        width: parent.width
                        height: updateButton.height + 4

                        AButton {
                            id: updateButton
                            objectName: "updateCredentialsButton"
                            anchors.right: parent.right
                            anchors.bottom: parent.bottom
                            text: qsTr("Update")
                            onClicked: settingsWindow.updateCredentials()

                            ToolTip {
                                id: updatedToolTip
                                objectName: "updatedToolTip"
                                font.family: FontFactory.family
                            }
                        }
                    }
                }

                SettingsSection {
                    objectName: "startupSection"
                    width: parent.width - 40
                    title: qsTr("Startup")

                    ASwitch {
                        id: launchSwitch
                        objectName: "launchSwitch"
                        width: parent.width
                        text: qsTr("Launch %1 on %2 startup").arg(settingsWindow.title).arg(settings.osName())
                    }
                    ASwitch {
                        id: lastLocationSwitch
                        objectName: "lastLocationSwitch"
                        width: parent.width
                        text: qsTr("Connect to the last used location when %1 is launched").arg(settingsWindow.title)
                    }
                    ASwitch {
                        id: reconnectSwitch
                        objectName: "reconnectSwitch"
                        width: parent.width
                        text: qsTr("Re-establish VPN connection if disconnected or dropped")
                    }
                    Item {
                        width: parent.width
                        height: startMinimizedCombo.height

                        ALabel {
                            anchors.left: parent.left
                            anchors.right: startMinimizedCombo.left
                            anchors.rightMargin: 12
                            anchors.verticalCenter: parent.verticalCenter
                            text: qsTr("Start minimized")
                        }
                        AComboBox {
                            id: startMinimizedCombo
                            objectName: "startMinimizedCombo"
                            anchors.right: parent.right
                            width: 160
                            model: [qsTr("Disabled"), qsTr("To systray"), qsTr("To taskbar")]
                            onActivated: settings.startMinimized = index
                        }
                    }
                }

                SettingsSection {
                    objectName: "killSwitchSection"
                    width: parent.width - 40
                    title: qsTr("Kill switch")

                    ASwitch {
                        id: killSwitch
                        objectName: "killSwitch"
                        width: parent.width
                        text: qsTr("Enable Network lock (Internet kill switch). Available only for OpenVPN")
                        // The local network is let through only by a kill switch that is on.
                        onToggled: localDevicesSwitch.checked = checked
                    }
                    ASwitch {
                        id: localDevicesSwitch
                        objectName: "localDevicesSwitch"
                        width: parent.width
                        enabled: killSwitch.checked
                        text: qsTr("Allow access to local network devices such as shares printers")
                    }
                    ASmallGreyLabel {
                        objectName: "killSwitchNote"
                        width: parent.width
                        text: qsTr("Network Lock ensures your Internet traffic goes through %1 secure tunnel")
                              .arg(settingsWindow.title) + "\n"
                              + qsTr("and stops all traffic if %1 disconnects unexpectedly").arg(settingsWindow.title)
                    }
                }

                SettingsSection {
                    objectName: "miscellaneousSection"
                    width: parent.width - 40
                    title: qsTr("Miscellaneous")

                    ASwitch {
                        id: notificationsSwitch
                        objectName: "notificationsSwitch"
                        width: parent.width
                        text: qsTr("Show notifications")
                    }
                    Item {
                        width: parent.width
                        height: languageCombo.height

                        ALabel {
                            anchors.left: parent.left
                            anchors.right: languageCombo.left
                            anchors.rightMargin: 12
                            anchors.verticalCenter: parent.verticalCenter
                            text: qsTr("Language")
                        }
                        AComboBox {
                            id: languageCombo
                            objectName: "languageCombo"
                            anchors.right: parent.right
                            width: 160
                            model: settings.languageList
                            onActivated: settingsWindow.pickLanguage(index)
                        }
                    }
                }
            }
        }

        // Advanced: a fixed page.
        Item {
            id: advancedPage
            objectName: "advancedPage"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: tabBar.bottom
            anchors.bottom: parent.bottom
            visible: tabBar.currentIndex === 1

            Column {
                id: advancedColumn
                y: 20
                width: parent.width
                spacing: 20

                SettingsSection {
                    objectName: "protocolSection"
                    width: parent.width - 40
                    title: qsTr("Protocol")

                    Column {
                        width: parent.width
                        spacing: 8

                        ARadioButton {
                            readonly property int protocol: settingsWindow.wireGuardProtocol
                            objectName: "wireGuardButton"
                            text: qsTr("WireGuard")
                            visible: settingsWindow.wireGuardShown
                            ButtonGroup.group: protocolGroup
                        }
                        ARadioButton {
                            readonly property int protocol: settingsWindow.udpProtocol
                            objectName: "udpButton"
                            text: qsTr("UDP - OpenVPN")
                            // Chosen until the settings are loaded.
                            checked: true
                            ButtonGroup.group: protocolGroup
                        }
                        ARadioButton {
                            readonly property int protocol: settingsWindow.tcpProtocol
                            objectName: "tcpButton"
                            text: qsTr("TCP - OpenVPN")
                            ButtonGroup.group: protocolGroup
                        }
                        ARadioButton {
                            readonly property int protocol: settingsWindow.stealthProtocol
                            objectName: "stealthButton"
                            text: qsTr("Stealth")
                            visible: settingsWindow.stealthShown
                            ButtonGroup.group: protocolGroup
                        }
                    }
                    ASmallGreyLabel {
                        objectName: "protocolDescription"
                        width: parent.width
                        visible: text !== ""
                        text: {
                            switch (settingsWindow.selectedProtocol) {
                            case settingsWindow.udpProtocol:
                                return qsTr("This usually offers the best combination of speed and security, but may not work on all networks")
                            case settingsWindow.tcpProtocol:
                                return qsTr("This is more likely to function on all types of networks, but might be slower than UDP")
                            case settingsWindow.stealthProtocol:
                                return qsTr("Stealth is our openvpn over TLS/SSL protocol, use this option if you are behind a heavy firewall or to mask your openvpn traffic for deep packet inspection")
                            default:
                                return ""
                            }
                        }
                    }
                    ASwitch {
                        id: ipv6Switch
                        objectName: "ipv6Switch"
                        width: parent.width
                        text: qsTr("IPv6")
                        visible: settingsWindow.selectedProtocol !== settingsWindow.wireGuardProtocol
                    }
                    Item {
                        objectName: "portRow"
                        width: parent.width
                        height: 36
                        visible: settingsWindow.selectedProtocol === settingsWindow.udpProtocol
                                 || settingsWindow.selectedProtocol === settingsWindow.tcpProtocol

                        ALabel {
                            anchors.left: parent.left
                            anchors.right: udpPortCombo.left
                            anchors.rightMargin: 12
                            anchors.verticalCenter: parent.verticalCenter
                            text: qsTr("Port")
                        }
                        AComboBox {
                            id: udpPortCombo
                            objectName: "udpPortCombo"
                            anchors.right: parent.right
                            width: 160
                            visible: settingsWindow.selectedProtocol === settingsWindow.udpProtocol
                            model: settings.allowedUdpPortsList
                        }
                        AComboBox {
                            id: tcpPortCombo
                            objectName: "tcpPortCombo"
                            anchors.right: parent.right
                            width: 160
                            visible: settingsWindow.selectedProtocol === settingsWindow.tcpProtocol
                            useCustomModel: true
                            model: tcpComboBoxListModel
                        }
                    }
                }

                // Kept for the stored value only: never shown, written back as it was read.
                SettingsSection {
                    objectName: "mtuSection"
                    width: parent.width - 40
                    title: qsTr("MTU Size")
                    visible: false

                    Row {
                        spacing: 20

                        ARadioButton {
                            id: mtuAutoButton
                            objectName: "mtuAutoButton"
                            text: qsTr("Auto")
                            ButtonGroup.group: mtuGroup
                        }
                        ARadioButton {
                            id: mtuManualButton
                            objectName: "mtuManualButton"
                            text: qsTr("Manual")
                            ButtonGroup.group: mtuGroup
                        }
                        ASpinBox {
                            id: mtuSpinBox
                            objectName: "mtuSpinBox"
                            from: 576
                            to: 65535
                            stepSize: 50
                            enabled: mtuManualButton.checked
                        }
                    }
                }

                SettingsSection {
                    objectName: "autoUpdateSection"
                    width: parent.width - 40
                    title: qsTr("Auto Update")

                    ASwitch {
                        id: autoUpdateSwitch
                        objectName: "autoUpdateSwitch"
                        width: parent.width
                        text: qsTr("Automatically update application")
                    }
                }

                SettingsSection {
                    objectName: "showLogsSection"
                    width: parent.width - 40
                    title: qsTr("Show logs")
                    visible: uiStyle.settingsPageShowLogs

                    Item {
                        width: parent.width
                        height: showLogsButton.height

                        ALabel {
                            anchors.left: parent.left
                            anchors.right: showLogsButton.left
                            anchors.rightMargin: 12
                            anchors.verticalCenter: parent.verticalCenter
                            text: qsTr("Show logs collected by application")
                            wrapMode: Text.WordWrap
                            elide: Text.ElideNone
                        }
                        AButton {
                            id: showLogsButton
                            objectName: "showLogsButton"
                            anchors.right: parent.right
                            text: qsTr("Show logs folder")
                            onClicked: logger.openLogFolder()
                        }
                    }
                }
            }
        }
    }
}
