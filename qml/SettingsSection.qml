import QtQuick 2.15
import "controls"

// One section of the settings window: a panel 40 px narrower than the
// window, centred, with a bold title and its controls 20 px inside.
Rectangle {
    id: section

    property alias title: header.text
    default property alias content: column.data
    readonly property real contentWidth: width - 40

    anchors.horizontalCenter: parent ? parent.horizontalCenter : undefined
    implicitHeight: column.implicitHeight + 40
    color: uiStyle.generalSectionColor

    Column {
        id: column
        x: 20
        y: 20
        width: section.contentWidth
        spacing: 8

        ASectionHeader {
            id: header
            width: parent.width
        }
    }
}
