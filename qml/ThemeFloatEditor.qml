import QtQuick 2.15
import "controls"

// The number box of an opacity: the stored value (0.1 to 1) shown as a whole
// number from 10 to 100. Only the user's changes are handed on.
ASpinBox {
    id: editor

    // The value as the theme holds it, as text.
    property string valueText: "1.0"

    signal edited(real value)

    function boxValue(text) {
        var number = parseFloat(text)
        return isNaN(number) ? to : Math.round(number * 100)
    }
    function storedValue(box) {
        return box / 100
    }

    value: boxValue(valueText)
    onValueModified: edited(storedValue(value))
}
