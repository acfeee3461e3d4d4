import QtQuick 2.15

// Builds a secondary window or dialog in the background once the main window
// is loaded, so that the main window's first frame does not wait for it.
// `ready()` returns it, built at once if it is wanted before the background
// build has finished.
Loader {
    asynchronous: true

    function ready() {
        // Turning the background build off completes a build under way.
        asynchronous = false
        return item
    }
}
