import QtQuick 2.15
import QtQuick.Window 2.15
import QtTest 1.15

// The theme editor's opacity box: a stored value from 0.1 to 1 shown as a
// whole number from 10 to 100, and only the user's steps stored back.
TestCase {
    id: testCase
    name: "ThemeFloatEditor"
    when: windowShown && host.visible

    // A test case is never shown itself: the box lives in a window of its own.
    Window {
        id: host
        width: 300
        height: 100
        visible: true
    }

    SignalSpy {
        id: editedSpy
        signalName: "edited"
    }

    function createEditor(text) {
        var component = Qt.createComponent("qrc:/qml/ThemeFloatEditor.qml")
        compare(component.status, Component.Ready, component.errorString())
        var editor = createTemporaryObject(component, host.contentItem, { valueText: text })
        verify(editor)
        editedSpy.target = editor
        editedSpy.clear()
        return editor
    }

    function test_shownValue_data() {
        return [
            { tag: "half", text: "0.5", box: 50 },
            { tag: "opaque", text: "1.0", box: 100 },
            { tag: "dark default", text: "0.2", box: 20 },
            { tag: "rounded", text: "0.35", box: 35 },
            { tag: "below the box", text: "0.05", box: 10 },
            { tag: "not a number", text: "half", box: 100 }
        ]
    }

    function test_shownValue(data) {
        var editor = createEditor(data.text)
        compare(editor.value, data.box)
        compare(editor.from, 10)
        compare(editor.to, 100)
        compare(editor.stepSize, 10)
        // Showing a value stores nothing, not even a value the box cannot show.
        compare(editedSpy.count, 0)
    }

    function test_stepsStoreHundredths_data() {
        return [
            { tag: "up from 50", text: "0.5", up: true, box: 60, stored: 0.6 },
            { tag: "down from 50", text: "0.5", up: false, box: 40, stored: 0.4 },
            { tag: "down from 100", text: "1.0", up: false, box: 90, stored: 0.9 },
            { tag: "up from 90", text: "0.9", up: true, box: 100, stored: 1 }
        ]
    }

    function test_stepsStoreHundredths(data) {
        var editor = createEditor(data.text)
        waitForItemPolished(editor)
        var indicator = data.up ? editor.up.indicator : editor.down.indicator
        verify(indicator.width > 0)
        mouseClick(indicator)
        compare(editor.value, data.box)
        compare(editedSpy.count, 1)
        compare(editedSpy.signalArguments[0][0], data.stored)
    }

    // A new value from the theme (after a load) shows without being stored again.
    function test_followsTheTheme() {
        var editor = createEditor("0.5")
        editor.valueText = "0.8"
        compare(editor.value, 80)
        compare(editedSpy.count, 0)
    }
}
