import QtQuick 2.15
import QtQuick.Controls 2.15
import DashCircle 1.0
import "controls"

// The controls of one theme section drawn with the live theme, so every
// edit shows here at once.
Item {
    id: preview

    property string section: ""

    clip: true

    // Labels: the five label styles of the interface.
    Column {
        objectName: "previewLabel"
        anchors.centerIn: parent
        spacing: 8
        visible: preview.section === "Label"

        ASectionHeader { text: qsTr("Section header") }
        ABrightLabel { text: qsTr("Bright label") }
        ALabel { text: qsTr("Label") }
        AGreyLabel { text: qsTr("Grey label") }
        ASmallGreyLabel { text: qsTr("Small grey label") }
    }

    // A list: the three sample rows with the server list's row colours.
    Rectangle {
        objectName: "previewListView"
        anchors.centerIn: parent
        width: 400
        height: sampleList.contentHeight
        color: uiStyle.generalBackgroundColor
        visible: preview.section === "ListView"

        ListView {
            id: sampleList
            anchors.fill: parent
            interactive: false
            model: simpleListModel
            delegate: Item {
                width: sampleList.width
                height: 57

                Rectangle {
                    anchors.fill: parent
                    color: rowArea.pressed ? uiStyle.generalListViewItemActiveColor
                         : rowArea.containsMouse ? uiStyle.generalListViewSeparatorColor
                                                 : uiStyle.generalListViewItemBackgroundColor
                }
                Rectangle {
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.top: parent.top
                    height: 1
                    color: uiStyle.generalListViewSeparatorColor
                }
                ABrightLabel {
                    anchors.left: parent.left
                    anchors.leftMargin: 20
                    anchors.verticalCenter: parent.verticalCenter
                    text: model.ItemData
                    font.pixelSize: 14
                }
                AMouseAreaHandler {
                    id: rowArea
                }
            }
        }
    }

    AButton {
        objectName: "previewButton"
        anchors.centerIn: parent
        text: qsTr("Button")
        visible: preview.section === "Button"
    }

    SettingsButton {
        objectName: "previewSettingsButton"
        anchors.centerIn: parent
        width: 400
        height: 50
        visible: preview.section === "SettingsButton"
    }

    Column {
        objectName: "previewRadioButton"
        anchors.centerIn: parent
        spacing: 12
        visible: preview.section === "RadioButton"

        ButtonGroup { id: radioGroup }
        ARadioButton {
            text: qsTr("Button1")
            checked: true
            ButtonGroup.group: radioGroup
        }
        ARadioButton {
            text: qsTr("Button2")
            ButtonGroup.group: radioGroup
        }
    }

    ASwitch {
        objectName: "previewSwitch"
        anchors.centerIn: parent
        width: 200
        text: qsTr("Switch")
        checked: true
        visible: preview.section === "Switch"
    }

    TabBar {
        objectName: "previewTabBar"
        anchors.centerIn: parent
        width: 320
        visible: preview.section === "TabButton"
        background: Rectangle { color: uiStyle.generalTabBackgroundColor }

        ATabButton { text: qsTr("Tab1") }
        ATabButton { text: qsTr("Tab2") }
    }

    // Images: each scaled to fit in a grey frame, named below.
    Row {
        objectName: "previewImage"
        anchors.centerIn: parent
        spacing: 24
        visible: preview.section === "Image"

        Repeater {
            model: [
                { name: qsTr("Background"), source: uiStyle.generalBackgroundImage, frameWidth: 110 },
                { name: qsTr("Logo"), source: uiStyle.generalLogoFileName, frameWidth: 260 }
            ]
            Column {
                spacing: 6

                Rectangle {
                    width: modelData.frameWidth
                    height: preview.height - 50
                    color: "transparent"
                    border.width: 2
                    border.color: "grey"

                    Image {
                        id: framedImage
                        objectName: "previewImage" + index
                        anchors.fill: parent
                        anchors.margins: 4
                        source: modelData.source
                        fillMode: Image.PreserveAspectFit
                        asynchronous: true
                    }
                    AGreyLabel {
                        anchors.centerIn: parent
                        visible: framedImage.status !== Image.Ready
                        text: modelData.source === "" ? qsTr("No image") : qsTr("Cannot show")
                    }
                }
                Label {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: modelData.name
                    font.family: FontFactory.family
                    font.pixelSize: 12
                }
            }
        }
    }

    // The connection button in either look; a click switches between them.
    // The button is scaled to the preview's height, its caption is not.
    Item {
        id: vpnPreview
        objectName: "previewVpnConnectionButton"

        property bool connected: false
        readonly property real buttonScale: Math.min(1, (height - stateLabel.height - 16) / 260)

        anchors.fill: parent
        visible: preview.section === "VpnConnectionButton"

        Item {
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.top: parent.top
            anchors.topMargin: 6
            width: 260
            height: 260
            scale: vpnPreview.buttonScale
            transformOrigin: Item.Top

            DashCircle {
                objectName: "previewCircle"
                anchors.fill: parent
                color: uiStyle.connectionPageCirclesColor
                visible: !vpnPreview.connected
            }
            ConnectionButton {
                objectName: "previewConnectButton"
                anchors.centerIn: parent
                width: 300
                height: 300
                connected: vpnPreview.connected
                onlineTime: "00:01:01"
                onClicked: vpnPreview.connected = !vpnPreview.connected
            }
        }
        ABrightLabel {
            id: stateLabel
            objectName: "previewVpnState"
            anchors.horizontalCenter: parent.horizontalCenter
            y: 6 + 260 * vpnPreview.buttonScale + 4
            text: vpnPreview.connected ? qsTr("Connected state") : qsTr("Disconnected state")
        }
    }
}
