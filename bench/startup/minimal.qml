import QtQuick 2.15
import QtQuick.Window 2.15

Window {
    visible: true
    width: 300
    height: 650
    title: "minimal"

    Text {
        anchors.centerIn: parent
        text: "minimal"
    }
}
