// The whole client in the lab, driven as a person drives it: sign in through
// the settings window with the lab's hardest account (a slash in the user
// name, quotes and a backslash in the password), choose the protocol there,
// pick a server and press the button; the VPN comes up through the real
// vpn-service and engine, the public address becomes the server's, and the
// button takes it down again. Pictures of the connected window, in English
// and in French, go to test-artifacts/gui.
#include "application.h"
#include "serverlistmodel.h"
#include "settings.h"
#include "quickwindows.h"
#include "settingsinput.h"
#include "vpncore.h"

#include <QApplication>
#include <QDir>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSystemTrayIcon>
#include <QtTest>

#include <memory>

namespace {
const QString artifacts = QStringLiteral(VPN_ARTIFACTS_DIR);
const QString server = QStringLiteral("10.200.3.1");
const QString userIp = QStringLiteral("192.168.77.2");

bool saveScreenshot(QQuickWindow *window, const QString &name)
{
    return QDir().mkpath(artifacts)
        && window->grabWindow().save(artifacts + QLatin1Char('/') + name + ".png");
}
} // namespace

class TestSignInLab : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(QSystemTrayIcon::isSystemTrayAvailable(), "run through tests/lib/labservice.sh --desktop");
        // A first start: nothing stored, English.
        QVERIFY(!Settings::instance()->vaildCredentials());
        m_application = std::make_unique<Application>(*qApp);
        QVERIFY(m_application->initialized());
        QTRY_VERIFY(!m_application->serviceCheckPending());
        QVERIFY2(m_application->serviceIsRunning(), "the lab's vpn-service runs beside the client");
        m_mainWindow = qobject_cast<QQuickWindow *>(m_application->mainWindow());
        m_settingsWindow = QuickWindows::waitNamed(QStringLiteral("settingsWindow"));
        QVERIFY(m_mainWindow && m_settingsWindow);
        // The lab's server list and the user's own address arrive.
        QTRY_VERIFY_WITH_TIMEOUT(m_application->vpnCore()->property("currentIp").toString() == userIp, 30000);
    }

    void cleanupTestCase()
    {
        if (m_application && !m_application->vpnCore()->vpnDisconnected()) {
            m_application->vpnCore()->disconnectFromVpn();
            QTRY_VERIFY_WITH_TIMEOUT(m_application->vpnCore()->vpnDisconnected(), 20000);
        }
        m_application.reset();
    }

    void signInThroughTheSettingsWindow()
    {
        QMetaObject::invokeMethod(m_mainWindow, "raiseSettingsWindow");
        QTRY_VERIFY(m_settingsWindow->isVisible());
        m_settingsWindow->requestActivate();
        QTRY_VERIFY(m_settingsWindow->isActive());
        QTest::qWait(200);
        type(item("usernameField"), QStringLiteral("dave/ops"));
        type(item("passwordField"), QStringLiteral("dave \"ops\" \\pass"));
        click(item("updateCredentialsButton"));
        QCOMPARE(Settings::instance()->userName(), QString("dave/ops"));
        QCOMPARE(Settings::instance()->password(), QString("dave \"ops\" \\pass"));

        // OpenVPN over UDP: the password travels through the management interface.
        click(item("advancedTab"));
        click(item("udpButton"));
        QVERIFY(item("udpButton")->property("checked").toBool());
        QTest::keyClick(m_settingsWindow, Qt::Key_Escape);
        QTRY_VERIFY(!m_settingsWindow->isVisible());
        QCOMPARE(Settings::instance()->networkProtocol(), 0);
    }

    void connectWithTheButton()
    {
        // The choice a click on the server's row in the "All" list makes.
        auto *allServers = qvariant_cast<ServerListModel *>(
            qmlEngine(m_mainWindow)->rootContext()->contextProperty(QStringLiteral("serverListModel")));
        QVERIFY(allServers);
        QTRY_VERIFY_WITH_TIMEOUT(!allServers->sourceServerList().isEmpty(), 30000);
        allServers->updateCurrentServer(server);
        QTRY_COMPARE(m_application->vpnCore()->vpnServer().ip(), server);

        QQuickItem *button = m_mainWindow->findChild<QQuickItem *>(QStringLiteral("connectButton"));
        QVERIFY(button && button->isEnabled());
        click(button);
        QTRY_COMPARE_WITH_TIMEOUT(int(m_application->vpnCore()->connectionState()),
                                  int(ConnectionState::Id::Connected), 60000);
        // Tunnel traffic leaves through the server: the lab's geo-IP sees its address.
        QTRY_COMPARE_WITH_TIMEOUT(m_application->vpnCore()->property("currentIp").toString(), server, 30000);
        QTest::qWait(1500);
        QVERIFY(saveScreenshot(m_mainWindow, "lab-main-connected"));

        Settings::instance()->setLanguage(QStringLiteral("fr"));
        QTest::qWait(300);
        QCOMPARE(m_application->vpnCore()->property("currentIpInfoText").toString(),
                 QString("Votre adresse IP actuelle"));
        QVERIFY(saveScreenshot(m_mainWindow, "lab-main-connected-fr"));
        Settings::instance()->setLanguage(QStringLiteral("en"));
        QCOMPARE(m_application->vpnCore()->property("currentIpInfoText").toString(),
                 QString("Your current IP"));

        click(button);
        QTRY_VERIFY_WITH_TIMEOUT(m_application->vpnCore()->vpnDisconnected(), 30000);
        QTRY_COMPARE_WITH_TIMEOUT(m_application->vpnCore()->property("currentIp").toString(), userIp, 30000);
    }

private:
    QQuickItem *item(const QString &name)
    {
        auto *found = m_settingsWindow->findChild<QQuickItem *>(name);
        if (!found)
            qWarning() << "no item" << name;
        return found;
    }

    static void click(QQuickItem *target) { SettingsInput::click(target); }
    static void type(QQuickItem *inputField, const QString &text) { SettingsInput::type(inputField, text); }

    std::unique_ptr<Application> m_application;
    QQuickWindow *m_mainWindow = nullptr;
    QQuickWindow *m_settingsWindow = nullptr;
};

QTEST_MAIN(TestSignInLab)
#include "test_signin_lab.moc"
