import QtQuick 2.15
import QtQuick.Controls 2.15
import "controls"

// One property of the theme editor's list: its description on the left and,
// at the right edge, the editor for its type. Rows outside the chosen section
// fold to nothing. The editor's own frame keeps the system's colours, so it
// stays readable whatever the theme looks like.
Item {
    id: row
    objectName: "themePropertyRow_" + propertyId

    property string propertyId: ""
    property string valueText: ""
    property string typeText: "Color"
    property string toolTip: ""
    property bool shown: true

    // The editors ask the window for the dialogs they share.
    signal colorRequested(string propertyId, string color)
    signal imageRequested(string propertyId)
    signal edited(string propertyId, var value)

    height: shown ? 37 : 0
    visible: shown

    SystemPalette { id: palette }

    Rectangle {
        anchors.fill: parent
        color: hoverArea.containsMouse ? palette.alternateBase : "transparent"
    }
    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 1
        color: palette.midlight
    }
    MouseArea {
        id: hoverArea
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.NoButton
    }

    // Long descriptions take two lines rather than lose their end.
    TextMetrics {
        id: nameMetrics
        font.family: FontFactory.family
        font.pixelSize: 13
        text: nameLabel.text
    }
    Label {
        id: nameLabel
        objectName: "propertyName"

        readonly property bool wraps: nameMetrics.advanceWidth > width

        anchors.left: parent.left
        anchors.leftMargin: 12
        anchors.right: editors.left
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        text: row.toolTip !== "" ? row.toolTip : row.propertyId
        color: palette.windowText
        font.family: FontFactory.family
        font.pixelSize: wraps ? 12 : 13
        lineHeight: wraps ? 0.85 : 1.0
        wrapMode: Text.WordWrap
        maximumLineCount: 2
        elide: Text.ElideRight
    }
    // The id is the key in a theme file.
    ToolTip.text: row.propertyId
    ToolTip.visible: hoverArea.containsMouse
    ToolTip.delay: 800

    Item {
        id: editors
        anchors.right: parent.right
        anchors.rightMargin: 12
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: 150

        // Colour: the value as text beside a swatch over a chequer that shows transparency.
        Row {
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            spacing: 10
            visible: row.typeText === "Color"

            Label {
                anchors.verticalCenter: parent.verticalCenter
                text: row.valueText
                color: palette.dark
                font.family: FontFactory.family
                font.pixelSize: 12
            }
            Rectangle {
                objectName: "colorSwatch"
                width: 56
                height: 24
                border.width: 1
                border.color: "black"
                color: palette.base

                Grid {
                    anchors.fill: parent
                    anchors.margins: 1
                    columns: 9
                    clip: true
                    Repeater {
                        model: 27
                        Rectangle {
                            width: 6
                            height: 6
                            color: (index + Math.floor(index / 9)) % 2 ? palette.midlight : palette.base
                        }
                    }
                }
                Rectangle {
                    objectName: "colorFill"
                    anchors.fill: parent
                    anchors.margins: 1
                    color: row.valueText
                }
                AMouseAreaHandler {
                    onClicked: row.colorRequested(row.propertyId, row.valueText)
                }
            }
        }

        ThemeFloatEditor {
            objectName: "floatEditor"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            height: 32
            width: 120
            visible: row.typeText === "Float"
            valueText: row.typeText === "Float" ? row.valueText : "1.0"
            onEdited: row.edited(row.propertyId, value)
        }

        // Image: the picture itself, or a note that there is none.
        Rectangle {
            objectName: "imageThumbnail"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            width: 140
            height: 30
            color: palette.base
            border.width: 1
            border.color: "black"
            visible: row.typeText === "Image"

            Image {
                id: thumbnail
                anchors.fill: parent
                anchors.margins: 2
                source: row.typeText === "Image" ? uiStyle.updateResourceProperty(row.valueText) : ""
                fillMode: Image.PreserveAspectFit
                asynchronous: true
            }
            Label {
                anchors.centerIn: parent
                visible: thumbnail.status !== Image.Ready
                text: qsTr("Choose...")
                color: palette.dark
                font.family: FontFactory.family
                font.pixelSize: 11
            }
            AMouseAreaHandler {
                onClicked: row.imageRequested(row.propertyId)
            }
        }

        Switch {
            objectName: "boolEditor"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            visible: row.typeText === "Bool"
            checked: row.valueText === "true"
            onToggled: row.edited(row.propertyId, checked)

            AMouseAreaHandler {
                acceptedButtons: Qt.NoButton
            }
        }
    }
}
