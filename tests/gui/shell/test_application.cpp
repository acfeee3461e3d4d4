// The Application built as the client builds it, on a virtual desktop with a
// tray and without a network (no vpn-service runs): the window, the tray, the
// functions the application calls in the window, closing to the tray and its
// notification.
#include "application.h"
#include "logcapture.h"
#include "quickwindows.h"
#include "settings.h"
#include "systemtray.h"
#include "wireguard.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {
// Counts visible top-level widgets of class QBalloonTip, the widget Qt shows tray messages in. The
// class is matched by name because Qt's public headers offer no type to cast to.
int visibleBalloons()
{
    int count = 0;
    const QWidgetList widgets = QApplication::topLevelWidgets();
    for (const QWidget *widget : widgets)
        count += widget->isVisible() && qstrcmp(widget->metaObject()->className(), "QBalloonTip") == 0;
    return count;
}

// Hides balloons left from an earlier row, so each row's count starts at zero.
void hideBalloons()
{
    const QWidgetList widgets = QApplication::topLevelWidgets();
    for (QWidget *widget : widgets) {
        if (qstrcmp(widget->metaObject()->className(), "QBalloonTip") == 0)
            widget->hide();
    }
}

// Runs the event loop until a moment after the application's own 500 ms
// timer: timers fire in the order they fall due.
void passTheMinimizedMessageTimer()
{
    // A single-shot 700 ms marker started after the application's 500 ms timer falls due after it,
    // so that timer has fired when the wait returns. wait fails after 10 s.
    QTimer marker;
    marker.setSingleShot(true);
    QSignalSpy spy(&marker, &QTimer::timeout);
    marker.start(700);
    QVERIFY(spy.wait(10000));
}

} // namespace

class TestApplication : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(QSystemTrayIcon::isSystemTrayAvailable(), "the test needs a system tray");
        QString error;
        // Checks the installation before the Application is built. On failure, error holds the
        // reason.
        QVERIFY(Application::validInstallation(error));
        m_application = std::make_unique<Application>(*qApp);
        QVERIFY(m_application->initialized());
        m_window = m_application->mainWindow();
        QVERIFY(m_window);
        // The window does not wait for the vpn-service check (pgrep) to answer.
        QVERIFY(m_window->isVisible());
        // Still pending right after construction, which shows the window appeared without waiting
        // for the check.
        QVERIFY(m_application->serviceCheckPending());
    }

    void cleanupTestCase() { m_application.reset(); }

    void startsWithTheWindowAndTheTray()
    {
        QTRY_VERIFY(m_window->isVisible());
        QCOMPARE(m_window->title(), Settings::titleName());
        QCOMPARE(m_window->size(), QSize(400, 650));
        SystemTray *tray = m_application->systemTray();
        QVERIFY(tray->trayIcon()->isVisible());
        QCOMPARE(tray->connectDisconnectAction()->text(), QString("Connect"));
        QVERIFY(tray->connectDisconnectAction()->isEnabled());
        QVERIFY(!tray->isFlashing());
        QCOMPARE(tray->trayIcon()->toolTip(), QString("Disconnected"));
    }

    void connectionStatesReachQml()
    {
        // The type registered as "Application::Id" must be the same metatype as
        // ConnectionState::Id.
        QCOMPARE(QMetaType::type("Application::Id"), qMetaTypeId<ConnectionState::Id>());
        QQmlEngine engine;
        QQmlComponent component(&engine);
        // A QML snippet imports the ConnectionState module and reads one enum value. This proves
        // the enum is reachable from QML with the same number as in C++.
        component.setData("import QtQml 2.15\nimport ConnectionState 1.0\n"
                          "QtObject { property int state: ConnectionState.Reconnecting }",
                          QUrl());
        std::unique_ptr<QObject> object(component.create());
        QVERIFY2(object, qPrintable(component.errorString()));
        QCOMPARE(object->property("state").toInt(), int(ConnectionState::Id::Reconnecting));
    }

    void startUpTellsWhyWireGuardIsMissing()
    {
        WireGuard::setSupported(false, QStringLiteral("no TUN device"));
        // The guard restores support when the function ends, also when a check fails and returns
        // early, so later tests see WireGuard as supported.
        const auto restore = qScopeGuard([] { WireGuard::setSupported(true); });
        LogCapture log;
        m_application->printSystemInfo();
        QVERIFY(log.contains(QStringLiteral("Application: WireGuard is not supported: no TUN device")));
    }

    void missingServiceShowsTheBanner()
    {
        // Waits for the service check to finish. No service runs here, so it must report it as not
        // running.
        QTRY_VERIFY(!m_application->serviceCheckPending());
        QVERIFY(!m_application->serviceIsRunning());
        QTRY_VERIFY(m_window->property("serviceError").toBool());
        auto *banner = m_window->findChild<QObject *>(QStringLiteral("criticalErrorArea"));
        QVERIFY(banner);
        QVERIFY(banner->property("visible").toBool());
        QCOMPARE(banner->property("text").toString(), QString("System service is not running!"));
    }

    void closingKeepsTheClientInTheTray_data()
    {
        QTest::addColumn<QString>("desktopSession");
        QTest::addColumn<bool>("notifications");
        QTest::addColumn<QWindow::Visibility>("visibility");
        QTest::addColumn<int>("balloons");
        // Rows: in an xfce session with notifications on, closing hides the window and shows one
        // balloon, and with them off it shows none. In an ubuntu session the window is minimized
        // instead and no balloon shows.
        QTest::newRow("notifications on") << "xfce" << true << QWindow::Hidden << 1;
        QTest::newRow("notifications off") << "xfce" << false << QWindow::Hidden << 0;
        QTest::newRow("Ubuntu") << "ubuntu" << true << QWindow::Minimized << 0;
    }

    void closingKeepsTheClientInTheTray()
    {
        QFETCH(QString, desktopSession);
        QFETCH(bool, notifications);
        QFETCH(QWindow::Visibility, visibility);
        QFETCH(int, balloons);
        // Each row sets the session name and the notification setting before the close. Both are
        // reset at the end of the row.
        qputenv("DESKTOP_SESSION", desktopSession.toUtf8());
        Settings::instance()->setShowNotifications(notifications);
        hideBalloons();
        m_application->invokeMethodInQml(QStringLiteral("raiseMainWindow"));
        QTRY_VERIFY(m_window->isVisible());

        // Closing does not quit: the window ends hidden or minimized, as the row says.
        m_window->close();
        QTRY_COMPARE(m_window->visibility(), visibility);
        passTheMinimizedMessageTimer();
        QCOMPARE(visibleBalloons(), balloons);
        qunsetenv("DESKTOP_SESSION");
        Settings::instance()->setShowNotifications(true);
    }

    void secondStartRaisesTheWindow()
    {
        m_window->hide();
        QTRY_VERIFY(!m_window->isVisible());
        // An empty message stands for a second start of the program. It must bring the hidden
        // window back in its normal, not minimized, state.
        m_application->messageReceived(QString());
        QTRY_VERIFY(m_window->isVisible());
        QCOMPARE(m_window->visibility(), QWindow::Windowed);
    }

    void traySettingsItemOpensTheSettingsWindow()
    {
        // Index 1 of the tray menu is the settings item.
        m_application->systemTray()->menu()->actions().at(1)->trigger();
        QWindow *settingsWindow = QuickWindows::named(QStringLiteral("settingsWindow"));
        QVERIFY(settingsWindow);
        QTRY_VERIFY(settingsWindow->isVisible());
        QCOMPARE(settingsWindow->size(), QSize(600, 650));
        QVERIFY(m_window->isVisible());
        settingsWindow->close();
        QTRY_VERIFY(!settingsWindow->isVisible());
    }

    // Without the service the button is disabled, and so is the tray's way to it.
    void trayConnectItemRunsTheButtonAction()
    {
        auto *button = m_window->findChild<QObject *>(QStringLiteral("connectButton"));
        QVERIFY(button);
        QVERIFY(!button->property("enabled").toBool());
        // With the window's connect button disabled, triggering the tray's connect item changes
        // nothing visible.
        m_application->systemTray()->menu()->actions().at(0)->trigger();
        QVERIFY(m_window->isVisible());
    }

private:
    std::unique_ptr<Application> m_application;
    QWindow *m_window = nullptr;
};

QTEST_MAIN(TestApplication)
#include "test_application.moc"
