import QtQuick 2.15
import QtQuick.Dialogs 1.3

// The notice that the kill switch holds the Internet blocked after a drop the
// user did not ask for; closing it releases the protection.
MessageDialog {
    objectName: "killSwitchDialog"
    title: qsTr("Killswitch event")
    text: qsTr("Connection to Internet is blocked")
    icon: StandardIcon.Warning
    modality: Qt.ApplicationModal
    onVisibleChanged: {
        if (!visible) {
            console.log("Restore connection to Internet")
            vpnCore.disableKillSwitch()
        }
    }
}
