#pragma once

#include "connectionstate.h"
#include "server.h"

#include <QObject>
#include <QPointer>
#include <QString>

class QGuiApplication;
class QProcess;
class QQmlApplicationEngine;
class QWindow;
class ComboBoxListModel;
class DockHandler;
class MultiPing;
class NetworkApi;
class OpenVpnNetworkInterfaces;
class ServerListModel;
class ServiceController;
class SimpleListModel;
class SystemTray;
class Theme;
class Translation;
class Update;
class ThemeListModel;
class ThemeSectionListModel;
class VpnCore;

// The client itself: owns the QML engine and every long-lived object, wires
// their signals, publishes them to QML, loads the main window, and runs the
// quit sequence when it is destroyed.
class Application : public QObject
{
    Q_OBJECT

public:
    explicit Application(QGuiApplication &application);
    ~Application() override;

    // True when a window was loaded and the settings can be written; on
    // failure the application has already been put into error mode.
    bool initialized();

    static bool validInstallation(QString &error);
    Q_INVOKABLE static bool themeEditorMode();

    Q_INVOKABLE QString applicationDirPath() const;
    Q_INVOKABLE bool desktopSessionUbuntu() const;
    Q_INVOKABLE bool runningOnLinux() const;
    Q_INVOKABLE bool runningOnMacOS() const;
    Q_INVOKABLE bool runningOnWindows() const;
    Q_INVOKABLE bool wireGuardIsSupported() const;
    Q_INVOKABLE int windowHeight() const { return 650; }
    Q_INVOKABLE void scheduleMinimizedMessage();
    // Marks or unmarks a favorite in the three server lists and stores it.
    Q_INVOKABLE void setFavorite(const QString &serverId, bool set);

    // Whether the vpn-service runs. The check runs beside the start, so that
    // the window does not wait for it: false until serviceCheckFinished().
    bool serviceIsRunning() const { return m_serviceRunning; }
    bool serviceCheckPending() const { return m_serviceCheck != nullptr; }
    QWindow *mainWindow() const;
    void invokeMethodInQml(const QString &name);
    void setErrorMode(const QString &text);
    // The tray's first menu item and icon for a connection state.
    void updateSystemTrayMenuItem(ConnectionState::Id state);
    void printSystemInfo();
    SystemTray *systemTray() const { return m_systemTray; }
    Theme *theme() const { return m_theme; }
    ThemeListModel *themeListModel() const { return m_themeListModel; }
    ThemeSectionListModel *themeSectionListModel() const { return m_themeSectionListModel; }
    NetworkApi *networkApi() const { return m_networkApi; }
    VpnCore *vpnCore() const { return m_vpnCore; }
    Update *update() const { return m_update; }
    // The usable network interfaces read at start-up.
    OpenVpnNetworkInterfaces *networkInterfaces() const { return m_networkInterfaces; }

public slots:
    void messageReceived(const QString &message);
    // Asks whether to install a newer version; an empty one asks nothing.
    void newVersionIsAvailable(const QString &newVersion);
    // Asks the API for the account's WireGuard data with the stored
    // credentials, when there are any and WireGuard can be used.
    void requestWirequardData();
    // The kill switch held traffic back after a drop: the window comes up with its notice.
    void onKillSwitchEventActivated();

signals:
    // The vpn-service check has its answer (serviceIsRunning()).
    void serviceCheckFinished();

protected slots:
    void onConnectDisconnectActionClicked();
    // The tray's menu item and icon follow every state; a real change also
    // sets the tool tip, notifies, and adds the connected server to the recent list.
    void onConnectionStateChanged(ConnectionState::Id state);
    void onExitActionClicked();
    // Runs once per process, when the service link has reported its first
    // status: starts the first API requests.
    void onInitialConnectionStatusChanged();
    void onLanguageChanged(const QString &language);
    // Builds the recommended list from a pass of latency probes.
    void onLastPingRequestFinished(const QStringList &data);
    // A list goes to the all-servers and recent models and to the latency
    // probes; an empty one is asked for again after NetworkApi::networkInterval().
    void onRequestServerListFinished(const Servers &servers);
    void onSettingsActionClicked();
    void onShowMinimizedMessage();
    // A theme file was loaded in the theme editor: both of its lists take the new values.
    void onThemeDataChanged(bool loaded);
    void onTriggeredClicked();

private:
    // The theme editor's models; filled and wired in theme-editor mode only.
    void initializeThemeditorComponents();
    void initializeWindowState();
    void startServiceCheck();
    void onServiceCheckFinished(bool running);
    void atQuit();

    QGuiApplication &m_application;
    QQmlApplicationEngine *m_engine = nullptr;
    Translation *m_translation = nullptr;
    ServiceController *m_serviceController = nullptr;
    Update *m_update = nullptr;
    DockHandler *m_dockHandler = nullptr;
    SystemTray *m_systemTray = nullptr;
    Theme *m_theme = nullptr;
    ServerListModel *m_recomendedServersModel = nullptr;
    ServerListModel *m_serverListModel = nullptr;
    ServerListModel *m_recentServersModel = nullptr;
    ComboBoxListModel *m_tcpComboBoxListModel = nullptr;
    ThemeListModel *m_themeListModel = nullptr;
    ThemeSectionListModel *m_themeSectionListModel = nullptr;
    SimpleListModel *m_simpleListModel = nullptr;
    MultiPing *m_multiPing = nullptr;
    NetworkApi *m_networkApi = nullptr;
    VpnCore *m_vpnCore = nullptr;
    ConnectionState::Id m_lastConnectionState = ConnectionState::Id::Unknown;
    OpenVpnNetworkInterfaces *m_networkInterfaces = nullptr;
    bool m_serviceRunning = false;
    // The running vpn-service check, and whether the service link reported
    // its first status meanwhile (its handling waits for the check).
    QProcess *m_serviceCheck = nullptr;
    bool m_initialStatusWaiting = false;
    bool m_serviceError = false;
};
