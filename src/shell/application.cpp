/*
 * Builds the client at start: settings, translation, service controller, tray, themes, server
 * models, network API, VPN core, ping and the QML engine, wired together by signals. In parallel,
 * a pgrep run checks whether vpn-service is running. The start-up work in
 * onInitialConnectionStatusChanged (crash repair, first requests, update check) runs once, and
 * only after both the pgrep answer and the controller's initial status have arrived, whichever
 * comes last. On quit, atQuit stops the pgrep run, waits for a live VPN to disconnect and flushes
 * a last command to the service.
 */
#include "application.h"

#include "buildconfig.h"
#include "comboboxlistmodel.h"
#include "dockhandler.h"
#include "logger.h"
#include "multiping.h"
#include "networkapi.h"
#include "openvpnnetworkinterfaces.h"
#include "programtitle.h"
#include "qmltypes.h"
#include "serverlistmodel.h"
#include "servicecontroller.h"
#include "settings.h"
#include "simplelistmodel.h"
#include "sysinfo.h"
#include "systemtray.h"
#include "theme.h"
#include "themelistmodel.h"
#include "themesectionlistmodel.h"
#include "translation.h"
#include "update.h"
#include "utils.h"
#include "vpnclient.h"
#include "vpncore.h"
#include "wireguard.h"

#include <QApplication>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickWindow>
#include <QSslSocket>
#include <QSystemTrayIcon>
#include <QThread>
#include <QTimer>
#include <QtQml>

namespace {
// Set once the start-up work that waits for the service link has run.
bool initialConnectionStatusHandled = false;

void info(const QString &text)
{
    qInfo().noquote() << QStringLiteral("Application: ") + text;
}
} // namespace

// The order of construction matters: the logger comes first so that the system information is
// logged, and onLanguageChanged runs before the models, tray and core exist, which is why it tests
// each pointer before use.
Application::Application(QGuiApplication &application) : m_application(application)
{
    setObjectName(QStringLiteral("Application"));
    Logger::instance();
    printSystemInfo();

    Settings *settings = Settings::instance();
    m_translation = new Translation(this);
    connect(settings, &Settings::languageChanged, this, &Application::onLanguageChanged);
    onLanguageChanged(settings->language());

    m_serviceController = new ServiceController(!themeEditorMode(), this);
    connect(m_serviceController, &ServiceController::initialConnectionStatusChanged, this,
            &Application::onInitialConnectionStatusChanged);

    QmlTypes::registerTypes();

    m_update = new Update(this);
    connect(m_update, &Update::newVersionIsAvailable, this, &Application::newVersionIsAvailable);

    m_dockHandler = new DockHandler(this);
    m_dockHandler->registerHandler();
    connect(m_dockHandler, &DockHandler::clicked, this, &Application::onTriggeredClicked);

    m_systemTray = new SystemTray(this);
    // Puts the tray in the disconnected state before any report; this path does not touch
    // m_vpnCore, which is created later.
    onConnectionStateChanged(ConnectionState::Id::Disconnected);
    connect(m_systemTray, &SystemTray::connectDisconnectActionClicked, this,
            &Application::onConnectDisconnectActionClicked);
    connect(m_systemTray, &SystemTray::exitActionClicked, this, &Application::onExitActionClicked);
    connect(m_systemTray, &SystemTray::settingsActionClicked, this, &Application::onSettingsActionClicked);
    connect(m_systemTray, &SystemTray::triggeredClicked, this, &Application::onTriggeredClicked);

    m_theme = new Theme(this);
    m_recomendedServersModel = new ServerListModel(ServerListModel::Recommended, this);
    m_serverListModel = new ServerListModel(ServerListModel::AllServers, this);
    m_recentServersModel = new ServerListModel(ServerListModel::RecentServers, this);
    // These models must exist before they are published to QML below.
    initializeThemeditorComponents();

    m_networkApi = new NetworkApi(this);
    m_vpnCore = new VpnCore(this);
    m_vpnCore->setAutoConnectionToLastLocation(settings->connectToLastLocation());
    m_vpnCore->setAutoReconnectionOnError(settings->autoReconnectionOnError());
    connect(m_vpnCore, &VpnCore::killSwitchEventActivated, this, &Application::onKillSwitchEventActivated);
    connect(m_vpnCore, &VpnCore::connectionStateChanged, this, &Application::onConnectionStateChanged);
    // The controller takes the server list first: the models announce the
    // saved location as soon as they have the list, and the controller must
    // know the servers by then.
    m_vpnCore->setNetworkApi(m_networkApi);
    // An empty server list is requested again after a delay in onRequestServerListFinished.
    connect(m_networkApi, &NetworkApi::requestServerListFinished, this,
            &Application::onRequestServerListFinished);

    // The recommended list: the fastest server of each of the fastest countries.
    m_multiPing = new MultiPing(this);
    // Its results feed onLastPingRequestFinished.
    connect(m_multiPing, &MultiPing::lastRequestFinished, this, &Application::onLastPingRequestFinished);

    m_engine = new QQmlApplicationEngine(this);
    QQmlContext *context = m_engine->rootContext();
    context->setContextProperty(QStringLiteral("themeSettings"), settings);
    context->setContextProperty(QStringLiteral("themeListModel"), m_themeListModel);
    context->setContextProperty(QStringLiteral("themeSectionListModel"), m_themeSectionListModel);
    context->setContextProperty(QStringLiteral("simpleListModel"), m_simpleListModel);
    context->setContextProperty(QStringLiteral("uiStyle"), m_theme);
    context->setContextProperty(QStringLiteral("vpnCore"), m_vpnCore);
    context->setContextProperty(QStringLiteral("settings"), settings);
    context->setContextProperty(QStringLiteral("logger"), Logger::instance());
    context->setContextProperty(QStringLiteral("qmlApp"), this);
    context->setContextProperty(QStringLiteral("recomendedServersModel"), m_recomendedServersModel);
    context->setContextProperty(QStringLiteral("serverListModel"), m_serverListModel);
    context->setContextProperty(QStringLiteral("recentServersModel"), m_recentServersModel);
    m_tcpComboBoxListModel = new ComboBoxListModel(true, this);
    context->setContextProperty(QStringLiteral("tcpComboBoxListModel"), m_tcpComboBoxListModel);
    // The settings object was built earlier with explicit store names, so these names do not move
    // its store.
    QCoreApplication::setOrganizationName(QStringLiteral("VPNClient"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("VPNClient"));

    // A failed load leaves no root objects, which initialized() reports, and mainWindow() then
    // returns null.
    m_engine->load(QUrl(Settings::qmlPath(QStringLiteral("main.qml"))));

    m_networkInterfaces = new OpenVpnNetworkInterfaces(this);
    // An empty result is reported as an error by initialized().
    m_networkInterfaces->refresh(true);
    if (!m_networkInterfaces->isEmpty()) {
        m_networkInterfaces->print();
        // The settings apply the MTU to these interfaces.
        QVector<int> interfaceIds;
        const QVector<NetworkInterface> interfaces = m_networkInterfaces->list();
        for (const NetworkInterface &networkInterface : interfaces)
            interfaceIds << networkInterface.id();
        settings->setCurrentNetworkInterfacesList(interfaceIds);
    }

    // Returns at once; the answer arrives in onServiceCheckFinished.
    startServiceCheck();

    // Runs after the load, since it needs the window.
    initializeWindowState();
    requestWirequardData();

    // In theme editor mode the start-up call below normally finds pgrep still running, marks the
    // status as waiting and returns; onServiceCheckFinished then runs it.
    if (themeEditorMode()) {
        m_themeListModel->setThemeProperies(m_theme->themeProperties());
        m_themeSectionListModel->setThemeProperies(m_theme->themeSectionProperties());
        connect(m_theme, &Theme::themeDataChanged, this, &Application::onThemeDataChanged);
        connect(m_themeListModel, &ThemeListModel::themePropertyChanged, m_theme,
                &Theme::themePropertyChanged);
        // The theme editor has no service link to wait for.
        onInitialConnectionStatusChanged();
    }
}

void Application::initializeThemeditorComponents()
{
    m_themeListModel = new ThemeListModel(this);
    m_themeSectionListModel = new ThemeSectionListModel(this);
    m_simpleListModel = new SimpleListModel(this);
}

void Application::onThemeDataChanged(bool loaded)
{
    if (!loaded)
        return;
    info(QStringLiteral("Reload theme data"));
    m_themeListModel->updateThemeProperies(m_theme->themeProperties());
    m_themeSectionListModel->updateThemeProperies(m_theme->themeSectionProperties());
}

Application::~Application()
{
    info(QStringLiteral("Request to quit"));
    atQuit();
}

// The only check is for a system tray, which the client needs.
bool Application::validInstallation(QString &error)
{
    if (QSystemTrayIcon::isSystemTrayAvailable())
        return true;
    error = QStringLiteral("Couldn't detect any system tray on this system.");
    return false;
}

bool Application::themeEditorMode()
{
    return ProgramTitle::themeEditorMode();
}

// The checks run in order and stop at the first failure, which is logged and switches the tray to
// its quit mode.
bool Application::initialized()
{
    if (m_engine->rootObjects().isEmpty()) {
        setErrorMode(QStringLiteral("Cannot initialize QML engine!"));
        return false;
    }
    if (m_networkInterfaces->isEmpty()) {
        setErrorMode(QStringLiteral("Cannot find usable network interfaces!"));
        return false;
    }
    if (!Settings::instance()->isWritable()) {
        setErrorMode(
            QStringLiteral("Settings are not writeable! Check '%1'").arg(Settings::instance()->fileName()));
        return false;
    }
    return true;
}

void Application::startServiceCheck()
{
    // pgrep runs while the window comes up; everything that depends on its
    // answer (the service link's first status included) waits for it.
    const QString path = Utils::platformExecutable(QStringLiteral("vpn-service"), true);
    // Merged channels make pgrep's error output part of what is matched.
    m_serviceCheck = new QProcess(this);
    m_serviceCheck->setProcessChannelMode(QProcess::MergedChannels);
    connect(m_serviceCheck, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this,
            [this](int, QProcess::ExitStatus status) {
                onServiceCheckFinished(
                    Utils::processSearchFoundOne(m_serviceCheck->readAll(), status == QProcess::NormalExit));
            });
    // Only a start failure is handled here; a program that fails to start sends no finished
    // signal, so without this the check would never end.
    connect(m_serviceCheck, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            onServiceCheckFinished(false);
    });
    m_serviceCheck->start(QStringLiteral("pgrep"),
                          Utils::processSearchArguments(Utils::programPattern(path), true),
                          QIODevice::ReadOnly);
}

// The null check makes a second report for the same run do nothing. The process is deleted later
// because this is called from within its own signal.
void Application::onServiceCheckFinished(bool running)
{
    if (!m_serviceCheck)
        return;
    m_serviceCheck->disconnect(this);
    m_serviceCheck->deleteLater();
    m_serviceCheck = nullptr;

    m_serviceRunning = running;
    if (!themeEditorMode()) {
        const QString text
            = QStringLiteral("vpn-service is running: %1").arg(Utils::boolString(m_serviceRunning));
        if (m_serviceRunning)
            info(text);
        else
            qCritical().noquote() << objectName() + QStringLiteral(": ") + text;
    }
    // Without the service: the controller is stopped, the error is noted for the window, no
    // automatic connection is made, and start-up goes ahead without waiting for a status that will
    // not come.
    if (!m_serviceRunning) {
        m_serviceController->forceQuit();
        m_serviceError = true;
        m_vpnCore->setAutoConnectionToLastLocation(false);
        m_initialStatusWaiting = true;
    }
    emit serviceCheckFinished();
    if (m_initialStatusWaiting)
        onInitialConnectionStatusChanged();
}

QString Application::applicationDirPath() const
{
    return QCoreApplication::applicationDirPath();
}

bool Application::desktopSessionUbuntu() const
{
    return qEnvironmentVariable("DESKTOP_SESSION") == QLatin1String("ubuntu");
}

bool Application::runningOnLinux() const
{
    return true;
}

bool Application::runningOnMacOS() const
{
    return false;
}

bool Application::runningOnWindows() const
{
    return false;
}

bool Application::wireGuardIsSupported() const
{
    return WireGuard::isSupported();
}

void Application::scheduleMinimizedMessage()
{
    // Delayed by 500 ms.
    QTimer::singleShot(500, this, &Application::onShowMinimizedMessage);
}

// Null when nothing loaded or the first root object is not a window.
QWindow *Application::mainWindow() const
{
    const QList<QObject *> roots = m_engine->rootObjects();
    return roots.isEmpty() ? nullptr : qobject_cast<QWindow *>(roots.first());
}

// The method is called by name with no arguments; a missing window or method is only logged.
void Application::invokeMethodInQml(const QString &name)
{
    QWindow *window = mainWindow();
    if (!window) {
        qCritical().noquote() << objectName() + QStringLiteral(": Cannot get parent window");
        return;
    }
    if (!QMetaObject::invokeMethod(window, name.toUtf8().constData(), Qt::AutoConnection))
        qCritical().noquote() << objectName() + QStringLiteral(": Cannot invoke method '%1'").arg(name);
}

void Application::setErrorMode(const QString &text)
{
    qCritical().noquote() << objectName() + ": " + text;
    m_systemTray->setQuitMode();
}

void Application::updateSystemTrayMenuItem(ConnectionState::Id state)
{
    m_systemTray->showConnectionState(state, !themeEditorMode());
}

void Application::printSystemInfo()
{
    const QString version = Update::currentVersion();
    if (!version.isEmpty())
        info(QStringLiteral("%1 version '%2', date: '%3', revision: '%4'")
                 .arg(Settings::titleName(), version, QString::fromUtf8(BuildConfig::buildDate),
                      QString::fromUtf8(BuildConfig::revision)));
    info(QStringLiteral("Started on %1, %2")
             .arg(SysInfo::prettyProductName(), SysInfo::currentCpuArchitecture()));
    info(QStringLiteral("OpenSSL for Qt: %1").arg(QSslSocket::sslLibraryBuildVersionString()));
    if (!WireGuard::isSupported())
        qWarning().noquote() << objectName()
                + QStringLiteral(": WireGuard is not supported: %1").arg(WireGuard::errorMessage());
}

// 2 shows minimized, 1 keeps the window hidden (tray only), any other value shows it normally.
void Application::initializeWindowState()
{
    QWindow *window = mainWindow();
    if (!window)
        return;
    switch (Settings::instance()->startMinimized()) {
    case 2:
        window->showMinimized();
        break;
    case 1:
        window->hide();
        break;
    default:
        window->show();
        break;
    }
}

// Every model and the core are told, so each list shows the same favorite state.
void Application::setFavorite(const QString &serverId, bool set)
{
    m_recomendedServersModel->setFavorite(serverId, set);
    m_serverListModel->setFavorite(serverId, set);
    m_recentServersModel->setFavorite(serverId, set);
    m_vpnCore->updateFavorite(serverId, set);
}

// The recommended list is derived from the whole server list and the ping results.
void Application::onLastPingRequestFinished(const QStringList &data)
{
    const Servers recommended
        = ServerListModel::fastestPerCountry(m_serverListModel->sourceServerList(), data);
    Server::printData(recommended, QStringLiteral("Recommended servers"));
    m_recomendedServersModel->setServerList(recommended);
}

void Application::messageReceived(const QString &)
{
    info(QStringLiteral("Message to show app on top"));
    onTriggeredClicked();
}

void Application::onTriggeredClicked()
{
    invokeMethodInQml(QStringLiteral("raiseMainWindow"));
}

void Application::onKillSwitchEventActivated()
{
    invokeMethodInQml(QStringLiteral("raiseMainWindow"));
}

// The tray item is updated on every call, while the tooltip, the recent list and the notification
// change only when the state does. The notification is skipped when coming from Unknown.
void Application::onConnectionStateChanged(ConnectionState::Id state)
{
    updateSystemTrayMenuItem(state);
    if (state == m_lastConnectionState)
        return;
    const ConnectionState::Id previous = m_lastConnectionState;
    m_lastConnectionState = state;

    QString location;
    // Only a connection to a valid server is added to the recent list and named in the text.
    if (state == ConnectionState::Id::Connected) {
        const Server server = m_vpnCore->vpnServer();
        if (server.isValid()) {
            location = server.countryAndCity();
            m_recentServersModel->appendRecentServer(server);
        }
    }
    const QString text = SystemTray::stateMessage(state, location);
    m_systemTray->setToolTip(text);
    if (Settings::instance()->showNotifications() && previous != ConnectionState::Id::Unknown)
        m_systemTray->showMessage(QString(), text);
}

void Application::onConnectDisconnectActionClicked()
{
    invokeMethodInQml(QStringLiteral("triggerVpnState"));
}

void Application::onSettingsActionClicked()
{
    invokeMethodInQml(QStringLiteral("raiseSettingsWindow"));
}

void Application::onExitActionClicked()
{
    m_systemTray->setEnabled(false);
    QCoreApplication::quit();
}

// No message when notifications are off or in an "ubuntu" desktop session.
void Application::onShowMinimizedMessage()
{
    if (!Settings::instance()->showNotifications() || desktopSessionUbuntu())
        return;
    m_systemTray->showMessage(Settings::titleName(),
                              Settings::titleName() + QLatin1Char(' ')
                                  + tr("will be keep running in background"));
}

// The translator is switched first so every retranslate below reads the new language. Each step
// tests its object, because the constructor calls this before they exist.
void Application::onLanguageChanged(const QString &language)
{
    m_translation->setLanguage(language);
    // Texts the models make in C++ first, so the windows read them anew.
    for (ServerListModel *model : {m_recomendedServersModel, m_serverListModel, m_recentServersModel}) {
        if (model)
            model->retranslateUi();
    }
    if (m_tcpComboBoxListModel)
        m_tcpComboBoxListModel->retranslateUi();
    if (m_engine)
        m_engine->retranslate();
    // The tooltip is rebuilt from the stored state, since the state itself has not changed.
    if (m_systemTray && m_vpnCore) {
        m_systemTray->retranslateUi();
        updateSystemTrayMenuItem(m_lastConnectionState);
        QString location;
        if (m_lastConnectionState == ConnectionState::Id::Connected && m_vpnCore->vpnServer().isValid())
            location = m_vpnCore->vpnServer().countryAndCity();
        m_systemTray->setToolTip(SystemTray::stateMessage(m_lastConnectionState, location));
        m_vpnCore->retranslateUi();
    }
}

// An empty version is ignored. The box is modal, and only the Update button starts the installer
// and quits; Skip or closing the box does nothing.
void Application::newVersionIsAvailable(const QString &newVersion)
{
    if (newVersion.isEmpty())
        return;
    QMessageBox box(QMessageBox::Information, Settings::titleName(),
                    tr("New version found.\nDo you want to update to version %1?").arg(newVersion));
    box.setObjectName(QStringLiteral("updateQuestion"));
    QPushButton *update = box.addButton(tr("Update"), QMessageBox::YesRole);
    box.addButton(tr("Skip"), QMessageBox::NoRole);
    box.setDefaultButton(update);
    box.exec();
    if (box.clickedButton() != update)
        return;
    info(QStringLiteral("Close app and start installer"));
    m_update->updateApp();
    QCoreApplication::quit();
}

void Application::requestWirequardData()
{
    Settings *settings = Settings::instance();
    // No request without credentials, on a system without WireGuard, or in the theme editor.
    if (!settings->vaildCredentials() || !WireGuard::isSupported() || themeEditorMode())
        return;
    // The account of the previous credentials must never serve the next connection.
    VpnClient::setAccount(Account());
    m_networkApi->apiRequestWireguardData(settings->userName(), settings->password());
}

void Application::onRequestServerListFinished(const Servers &servers)
{
    // An empty list is asked for again after NetworkApi::networkInterval(), on the network API's
    // own slot.
    if (servers.isEmpty()) {
        QTimer::singleShot(NetworkApi::networkInterval(), m_networkApi, &NetworkApi::requestServerList);
        return;
    }
    m_serverListModel->createServerList(servers, true);
    m_recentServersModel->createRecentServerList(servers);
    m_multiPing->sendRequest(Server::serverList(servers));
}

// Runs once per process, guarded by the flag. While pgrep is still running it only marks the call
// as waiting, and onServiceCheckFinished calls it again.
void Application::onInitialConnectionStatusChanged()
{
    if (initialConnectionStatusHandled)
        return;
    if (m_serviceCheck) {
        m_initialStatusWaiting = true;
        return;
    }
    initialConnectionStatusHandled = true;
    // The repair of a crashed client's DNS and kill switch belongs to the
    // client: the theme editor has no service link to run the tools through,
    // and clearing the shared protection record without them would leave the
    // client nothing to repair at its next start.
    if (!themeEditorMode())
        m_vpnCore->startupInitialization();
    m_networkApi->doRequests();
    // A client that had to repair the DNS of a crashed run leaves updating for later.
    if (Settings::instance()->autoUpdateEnabled() && !m_vpnCore->detectedVpnDnsAtStartup())
        m_update->check();
    // The window shows the service error only after start-up has run.
    if (m_serviceError && !themeEditorMode())
        invokeMethodInQml(QStringLiteral("setCriticalServiceError"));
}

// Called from the destructor, after the event loop has ended.
void Application::atQuit()
{
    if (m_serviceCheck) {
        // Quitting before pgrep answered: its answer no longer matters.
        m_serviceCheck->disconnect(this);
        m_serviceCheck->kill();
        m_serviceCheck->waitForFinished(1000);
    }
    // The update object is disconnected and deleted before anything else, so no update signal can
    // arrive while quitting.
    m_update->disconnect();
    delete m_update;
    m_update = nullptr;
    // No new requests start while quitting.
    m_networkApi->disableNewRequests();
    if (m_vpnCore->vpnGoingToConnectOrConnected()) {
        info(QStringLiteral("Waiting for a disconnection.."));
        if (QWindow *window = mainWindow())
            window->hide();
        m_vpnCore->disconnectFromVpn();
        // The disconnection's reports still have to arrive: pump the events
        // by hand, without the user's input, for at most about 5 seconds.
        for (int round = 0; round < 50 && !m_vpnCore->vpnDisconnected(); ++round) {
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            if (m_vpnCore->vpnDisconnected())
                break;
            QThread::msleep(100);
        }
    }
    // The window saves its pending data before the service is told to reset.
    invokeMethodInQml(QStringLiteral("saveUnsavedData"));
    m_serviceController->sendInitCommand();
    // The event loop has ended: write the command out now, or it never leaves.
    m_serviceController->flush();
    info(QStringLiteral("Stopped"));
}
