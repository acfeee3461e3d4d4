import QtQuick 2.15
import QtQuick.Window 2.15
import QtQuick.Controls 2.15
import QtQuick.Dialogs 1.3
import "controls"

// The theme editor, beside the main window: on the left the preview of one
// section above the list of sections, on the right that section's properties
// with an editor each, and "Load" and "Save" below them. Every edit goes to
// the live theme at once. The window stays open for the whole run.
Window {
    id: themeWindow
    objectName: "themeWindow"

    property string selectedSection: "App property"
    // What the last load or save did, shown beside the buttons.
    property string statusText: ""

    function selectSection(name) {
        colorDialog.close()
        selectedSection = name
        themeListModel.currentSectionName = name
    }

    // Beside the main window, both centred together; on a screen too narrow
    // for both the editor keeps to the right edge.
    function placeBesideMainWindow() {
        var main = transientParent
        if (!main)
            return
        var gap = 10
        var total = main.width + gap + width
        var screenWidth = Screen.desktopAvailableWidth
        if (total <= screenWidth) {
            main.x = (screenWidth - total) / 2
            x = main.x + main.width + gap
        } else {
            main.x = 0
            x = Math.max(0, screenWidth - width)
        }
        y = main.y
    }

    // The system's file dialog takes a folder only once it exists, which its
    // first opening makes: the folder is given after open().
    function openThemeFile(saving) {
        themeFileDialog.saving = saving
        themeFileDialog.selectExisting = !saving
        themeFileDialog.open()
        themeFileDialog.folder = themeSettings.themeditorLastOpenedUrl
    }

    function rememberFolder(url) {
        themeSettings.themeditorLastOpenedUrl = url
        themeSettings.saveThemeditorSettings()
    }

    // A name typed without an extension becomes a theme file.
    function withIniSuffix(url) {
        var text = url.toString()
        var name = text.substring(text.lastIndexOf("/") + 1)
        return name.indexOf(".") < 0 ? text + ".ini" : text
    }

    function load(url) {
        rememberFolder(url)
        if (uiStyle.load(url)) {
            statusText = qsTr("Loaded %1").arg(decodeURIComponent(url.toString().replace(/^file:\/\//, "")))
        } else {
            showError(qsTr("The theme could not be loaded."))
        }
    }

    function save(url) {
        url = withIniSuffix(url)
        if (uiStyle.save(url)) {
            rememberFolder(url)
            statusText = qsTr("Saved %1").arg(decodeURIComponent(url.replace(/^file:\/\//, "")))
        } else {
            showError(qsTr("The theme could not be saved."))
        }
    }

    function showError(text) {
        statusText = ""
        errorDialog.text = text
        errorDialog.informativeText = uiStyle.lastError()
        errorDialog.open()
    }

    width: 1000
    height: qmlApp.windowHeight()
    minimumWidth: width
    maximumWidth: width
    minimumHeight: height
    maximumHeight: height
    flags: Qt.Window | Qt.CustomizeWindowHint | Qt.WindowTitleHint | Qt.WindowSystemMenuHint
    title: settings.titleName()
    color: palette.window
    // Shown with the main window: a window for another one is shown only
    // once that one is, and takes this property as its state then.
    visible: true

    Component.onCompleted: {
        themeListModel.currentSectionName = selectedSection
        placeBesideMainWindow()
    }
    // No close button, and a window manager's close does nothing either.
    onClosing: close.accepted = false

    SystemPalette { id: palette }

    // Left half: the preview above the sections.
    Item {
        id: leftHalf
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: parent.width / 2

        Rectangle {
            id: previewFrame
            objectName: "previewFrame"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.bottom: sectionList.top
            anchors.margins: 12
            anchors.bottomMargin: 10
            color: uiStyle.generalBackgroundColor
            border.width: 2
            border.color: "grey"

            Image {
                anchors.fill: parent
                anchors.margins: 2
                source: uiStyle.generalBackgroundImage
                fillMode: Image.PreserveAspectCrop
                visible: source != ""
                opacity: 0.5
            }
            ThemePreview {
                id: preview
                objectName: "themePreview"
                anchors.fill: parent
                anchors.margins: 2
                section: themeWindow.selectedSection
            }
            Label {
                objectName: "previewEmptyText"
                anchors.centerIn: parent
                visible: themeWindow.selectedSection === "General" || themeWindow.selectedSection === "App property"
                text: themeWindow.selectedSection === "General"
                      ? qsTr("These colours are those of the windows themselves.")
                      : qsTr("These settings change how the application behaves.")
                color: palette.dark
                font.family: FontFactory.family
                font.pixelSize: 12
            }
        }

        ListView {
            id: sectionList
            objectName: "sectionList"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.leftMargin: 12
            anchors.rightMargin: 12
            anchors.bottomMargin: 12
            height: count * 37
            interactive: false
            model: themeSectionListModel
            delegate: Item {
                objectName: "sectionRow_" + model.ThemeSectionId
                width: sectionList.width
                height: 37

                readonly property bool selected: model.ThemeSectionId === themeListModel.currentSectionName

                Rectangle {
                    anchors.fill: parent
                    color: parent.selected ? palette.base : sectionArea.containsMouse ? palette.alternateBase
                                                                                     : "transparent"
                }
                Rectangle {
                    objectName: "sectionMarker"
                    anchors.left: parent.left
                    anchors.top: parent.top
                    anchors.bottom: parent.bottom
                    width: 5
                    color: "#35cb73"
                    visible: parent.selected
                }
                Rectangle {
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    height: 1
                    color: palette.midlight
                }
                Label {
                    anchors.left: parent.left
                    anchors.leftMargin: 17
                    anchors.verticalCenter: parent.verticalCenter
                    text: model.ThemeSectionData
                    color: palette.windowText
                    font.family: FontFactory.family
                    font.pixelSize: 13
                    font.bold: parent.selected
                }
                AMouseAreaHandler {
                    id: sectionArea
                    onClicked: themeWindow.selectSection(model.ThemeSectionId)
                }
            }
        }
    }

    Rectangle {
        anchors.left: leftHalf.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.topMargin: 12
        anchors.bottomMargin: 12
        width: 1
        color: palette.mid
    }

    // Right half: the section's properties, then "Load" and "Save".
    Item {
        id: rightHalf
        anchors.left: leftHalf.right
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.margins: 12

        Label {
            id: propertiesTitle
            objectName: "propertiesTitle"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            height: 36
            leftPadding: 12
            verticalAlignment: Text.AlignVCenter
            text: themeWindow.selectedSection
            color: palette.windowText
            font.family: FontFactory.family
            font.pixelSize: 16
            font.bold: true
        }

        ListView {
            id: propertyList
            objectName: "propertyList"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: propertiesTitle.bottom
            anchors.bottom: buttons.top
            anchors.bottomMargin: 12
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            model: themeListModel
            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
            delegate: ThemePropertyRow {
                width: propertyList.width
                propertyId: model.ThemePropertyId
                valueText: model.ThemePropertyData
                typeText: model.ThemePropertyDataTypeString
                toolTip: model.ThemePropertyToolTip
                shown: model.Visible
                onColorRequested: {
                    colorDialog.propertyId = propertyId
                    colorDialog.color = color
                    colorDialog.open()
                }
                onImageRequested: {
                    imageDialog.propertyId = propertyId
                    imageDialog.open()
                    imageDialog.folder = imageDialog.shortcuts.pictures
                }
                onEdited: themeListModel.updateCurrentThemeProperty(propertyId, value)
            }
        }

        Row {
            id: buttons
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            spacing: 10

            Button {
                objectName: "loadButton"
                width: 110
                text: qsTr("Load")
                font.family: FontFactory.family
                onClicked: themeWindow.openThemeFile(false)
                AMouseAreaHandler { acceptedButtons: Qt.NoButton }
            }
            Button {
                objectName: "saveButton"
                width: 110
                text: qsTr("Save")
                font.family: FontFactory.family
                onClicked: themeWindow.openThemeFile(true)
                AMouseAreaHandler { acceptedButtons: Qt.NoButton }
            }
        }
        Label {
            objectName: "statusText"
            anchors.left: parent.left
            anchors.leftMargin: 12
            anchors.right: buttons.left
            anchors.rightMargin: 12
            anchors.verticalCenter: buttons.verticalCenter
            text: themeWindow.statusText
            color: palette.dark
            font.family: FontFactory.family
            font.pixelSize: 12
            elide: Text.ElideMiddle
        }
    }

    ColorDialog {
        id: colorDialog
        objectName: "colorDialog"
        property string propertyId: ""
        title: qsTr("Please choose a color")
        showAlphaChannel: true
        // The sections stay at hand while it is open; choosing one closes it.
        modality: Qt.NonModal
        onAccepted: themeListModel.updateCurrentThemeProperty(propertyId, color)
    }

    FileDialog {
        id: imageDialog
        objectName: "imageDialog"
        property string propertyId: ""
        title: qsTr("Please choose a file")
        nameFilters: [qsTr("Image files (*.jpg *.png)")]
        selectExisting: true
        modality: Qt.WindowModal
        onAccepted: themeListModel.updateCurrentThemeProperty(propertyId, fileUrl)
    }

    FileDialog {
        id: themeFileDialog
        objectName: "themeFileDialog"
        property bool saving: false
        title: qsTr("Please choose a file")
        nameFilters: [qsTr("Theme files (*.ini)"), qsTr("All files (*)")]
        modality: Qt.WindowModal
        onAccepted: saving ? themeWindow.save(fileUrl) : themeWindow.load(fileUrl)
    }

    MessageDialog {
        id: errorDialog
        objectName: "themeErrorDialog"
        title: settings.titleName()
        icon: StandardIcon.Critical
        modality: Qt.WindowModal
    }
}
