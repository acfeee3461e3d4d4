#pragma once

// Finding the client's windows from a test. The main window is built by the
// start; the settings window, the server list and the kill switch notice are
// built in the background after it, so a test waits for them.

#include <QGuiApplication>
#include <QQuickWindow>
#include <QtTest>

namespace QuickWindows {

// The window with that object name, or none.
inline QQuickWindow *named(const QString &name)
{
    const QWindowList windows = QGuiApplication::allWindows();
    for (QWindow *window : windows) {
        if (window->objectName() == name)
            return qobject_cast<QQuickWindow *>(window);
    }
    return nullptr;
}

// Waits (up to 10 s) until found() gives an object, and returns it, or none.
template<typename Find> inline auto waitFor(Find found) -> decltype(found())
{
    decltype(found()) object = nullptr;
    return QTest::qWaitFor([&] { return (object = found()) != nullptr; }, 10000) ? object : nullptr;
}

// The window with that object name once it is built, or none.
inline QQuickWindow *waitNamed(const QString &name)
{
    return waitFor([&name] { return named(name); });
}

// The object with that name under the parent once it is built, or none.
inline QObject *waitChild(QObject *parent, const QString &name)
{
    return waitFor([parent, &name] { return parent->findChild<QObject *>(name); });
}

} // namespace QuickWindows
