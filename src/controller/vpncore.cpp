/*
 * Runs the VPN connection cycle and the location and address captions shown with it.
 * beginConnection checks the settings, then either starts a VpnClient on the configured port or
 * first scans TCP ports with a PortChecker. Every state the client reports goes through
 * onVpnConnectionStateChanged, which hands it to vpnConnectionIsUp or vpnConnectionIsDown. Those
 * switch DNS through the "dns" service process, arm, hold or release the kill switch, and plan
 * reconnections on a single-shot timer. Country searches ping the servers and pick one, and geo-IP
 * answers from NetworkApi set the current address, country and caption. The flags m_state,
 * m_disconnectRequested, m_killSwitchHeld and m_reconnectAfterServerChange tie these paths
 * together.
 */
#include "vpncore.h"

#include "countries.h"
#include "dnsmanager.h"
#include "killswitch.h"
#include "logger.h"
#include "multiping.h"
#include "networkapi.h"
#include "openvpnclient.h"
#include "portchecker.h"
#include "serviceprocess.h"
#include "settings.h"
#include "status.h"
#include "utils.h"
#include "vpnclient.h"
#include "wireguard.h"
#include "wireguardclient.h"

#include <QDebug>
#include <QFileInfo>
#include <QTimer>

namespace {
// The last geo-IP answer, kept so that captions can be rebuilt in another language.
QString lastGeoIpAddress;
QString lastGeoIpCountry;
// Account re-requests made on the way to an automatic WireGuard connection, in the process's life.
int accountRequests = 0;
// Caps the apiRequestWireguardData calls that setVpnServerIp may make; the counter is never reset,
// so at most three are sent per process.
constexpr int maxAccountRequests = 3;
// Crash-exit drops tolerated in a row: attempts 1 to 3 reconnect, and the fourth gives up and
// resets the count.
constexpr int maxReconnectionAttempts = 3;
// The online time is rebuilt every 500 ms from the start time, so the seconds shown never lag by
// more than half a second.
constexpr int onlineTimerInterval = 500;

QString yesNo(bool value)
{
    return Utils::boolString(value);
}
} // namespace

// Status, DNS manager, kill switch, the "dns" process and the three timers are Qt children of the
// controller and are destroyed with it.
VpnCore::VpnCore(QObject *parent)
    : QObject(parent),
      m_settings(Settings::instance()),
      m_status(new Status(this)),
      m_dnsManager(new DnsManager(this)),
      m_killSwitch(new KillSwitch(this)),
      m_dnsProcess(new ServiceProcess(QStringLiteral("dns"), this)),
      m_onlineTimer(new QTimer(this)),
      m_ipRequestTimer(new QTimer(this)),
      m_connectionTimer(new QTimer(this))
{
    setObjectName(QStringLiteral("VpnCore"));
    // Registered by name so these enums can travel through queued signal connections and QVariant.
    qRegisterMetaType<ConnectionState::Id>("ConnectionState::Id");
    qRegisterMetaType<VpnCore::VpnError>("VpnCore::VpnError");
    // startVpnClient creates every client through this factory and treats a null result as a
    // critical error.
    m_clientFactory = [this](NetworkProtocol protocol) { return createClient(protocol); };

    m_onlineTimer->setInterval(onlineTimerInterval);
    QObject::connect(m_onlineTimer, &QTimer::timeout, this, &VpnCore::onOnlineActivityTimerEvent);
    m_ipRequestTimer->setSingleShot(true);
    QObject::connect(m_ipRequestTimer, &QTimer::timeout, this, &VpnCore::onRequestCurrentIpAddressTimerEvent);
    m_connectionTimer->setSingleShot(true);
    // The connection timer always starts a reconnection, which lets a held kill switch stay up
    // until the new tunnel is running.
    QObject::connect(m_connectionTimer, &QTimer::timeout, this, [this]() { beginConnection(true); });

    // "vpn" and the "user" of a quick drop must reach the resolver in that order.
    m_dnsProcess->setSequential(true);
    QObject::connect(m_dnsProcess, &ServiceProcess::finished, this, &VpnCore::onDnsProcessFinished);
    QObject::connect(m_killSwitch, &KillSwitch::killSwitchFinished, this, &VpnCore::onKillSwitchFinished);

    // Reads the recorded DNS and kill switch flags; startupInitialization reads them again before
    // repairing anything.
    m_status->read();
    m_currentIpInfoText = tr("Updating...");
    resetToDefaultValues();
}

VpnCore::~VpnCore()
{
    // Stops a running tunnel and drops the protection, so neither survives the controller.
    if (!vpnDisconnected())
        disconnectFromVpn();
    if (killSwitchActive())
        releaseKillSwitch();
    // The client's last reports must not reach a controller that is half gone.
    if (m_client)
        m_client->disconnect(this);
}

// Must be called before geo-IP, server list or account answers are expected; until then the IP
// request timer and the account request do nothing.
void VpnCore::setNetworkApi(NetworkApi *api)
{
    m_networkApi = api;
    QObject::connect(api, &NetworkApi::requestCurrentIpAddressFinished, this,
                     &VpnCore::onRequestCurrentIpAddressFinished);
    QObject::connect(api, &NetworkApi::requestServerListFinished, this,
                     &VpnCore::onRequestServerListFinished);
    QObject::connect(api, &NetworkApi::apiRequestAccountFinished, this,
                     &VpnCore::onApiRequestAccountFinished);
}

// ---------------------------------------------------------------------------
// Connection cycle
// ---------------------------------------------------------------------------

void VpnCore::setAutoReconnectionOnError(bool set)
{
    m_autoReconnection = set;
}

void VpnCore::setAutoConnectionToLastLocation(bool set)
{
    m_autoConnection = set;
}

// True in every state where a tunnel is being prepared, built, up or rebuilt; Disconnecting,
// Disconnected, Error and Unknown give false.
bool VpnCore::vpnGoingToConnectOrConnected() const
{
    switch (m_state) {
    case ConnectionState::Id::Preparing:
    case ConnectionState::Id::Connecting:
    case ConnectionState::Id::Connected:
    case ConnectionState::Id::Reconnecting:
        return true;
    default:
        return false;
    }
}

bool VpnCore::killSwitchActive() const
{
    return m_killSwitch->activatedProtection();
}

// Repairs what an earlier run left behind: DNS recorded as active, or VPN addresses still in the
// system resolver, lead to a DNS reset through the tool, and a recorded kill switch is disabled.
// The status is then reset.
void VpnCore::startupInitialization()
{
    m_status->read();
    if (m_status->dnsActivated() || m_dnsManager->dnsEntriesWithVpnAddresses()) {
        warning(QStringLiteral("Detected wrong DNS status"));
        m_vpnDnsDetectedAtStartup = true;
        if (QFileInfo::exists(Utils::dnsDataFileNamePath()))
            warning(QStringLiteral("Switching to user DNS settings"));
        else
            warning(QStringLiteral("DNS data file doesn't exist, resetting to default values"));
        resetDnsSettings();
    }
    if (m_status->killswitchActivated()) {
        warning(QStringLiteral("Detected wrong killswitch status"));
        m_status->setKillswitchActivated(false);
        m_killSwitch->disableProtection();
    }
    m_status->reset();
}

void VpnCore::connectToVpn()
{
    beginConnection(false);
}

// The checks run in a fixed order: WireGuard support and account (WireGuard only), credentials,
// server address. The first one that fails reports its error and returns before any state changes.
void VpnCore::beginConnection(bool reconnection)
{
    m_connectionTimer->stop();
    m_disconnectRequested = false;
    // A connection the user asks for starts without the protection of the
    // previous one; a reconnection keeps holding traffic back until it is up.
    if (!(reconnection && m_killSwitchHeld) && killSwitchActive())
        releaseKillSwitch();

    // Clears the previous attempt's text, so a stale message does not stay next to a new attempt.
    setErrorText(QString());

    const NetworkProtocol protocol = m_settings->networkProtocol2();
    if (protocol == NetworkProtocol::WireGuard) {
        if (!WireGuard::isSupported()) {
            reportConnectionError(WireGuardNotSupported, WireGuard::errorMessage());
            return;
        }
        if (!VpnClient::account().isValid()) {
            reportConnectionError(WireGuardAccountMissing, tr("Auth data is empty"));
            return;
        }
    }
    if (!m_settings->vaildCredentials()) {
        reportConnectionError(CredentialsMissing, tr("Username or password is empty!"));
        return;
    }
    if (m_serverIp.isEmpty()) {
        reportConnectionError(ServerAddressMissing, tr("VPN server IP is empty!"));
        return;
    }

    // The protocol is stored only after every check passes; startVpnClient and switchToVpnDns read
    // it later.
    m_protocol = protocol;
    info(QStringLiteral("Connect to VPN, server '%1:%2 - %3', reconnection on error: '%4', protection: '%5'")
             .arg(m_serverIp, m_settings->portNameForNetworkProtocol(), networkProtocolToString(protocol),
                  yesNo(m_autoReconnection), yesNo(usesKillSwitch())));

    // The user's own DNS arguments are captured now, before the tunnel changes the resolver;
    // switchToUserDns replays them after a drop.
    m_dnsManager->initializeUserDns();
    m_userDnsArguments = m_dnsManager->argsForUserConnection();
    info(QStringLiteral("User DNS: ") + m_userDnsArguments.join(QLatin1Char(' ')));

    // Destroys any scan left from an earlier attempt before a new one may start.
    delete m_portChecker;

    // With a fixed port the client starts at once, without a Preparing state.
    if (!m_settings->autoPortSelection()) {
        startVpnClient(m_settings->portForNetworkProtocol());
        return;
    }
    if (protocol != NetworkProtocol::TCP)
        return;

    // Scans the allowed TCP ports within m_portCheckerTimeout; the first available port starts the
    // client, and a timeout ends in an error.
    m_portChecker
        = new PortChecker(m_serverIp, Settings::allowedTcpPortsForScan(), m_portCheckerTimeout, this);
    QObject::connect(m_portChecker, &PortChecker::portIsAvailable, this, &VpnCore::onPortIsAvailable);
    QObject::connect(m_portChecker, &PortChecker::timeout, this, &VpnCore::onPortCheckerTimeout);
    m_portChecker->start(true);
    // Reporting Preparing lets disconnectFromVpn know that only a scan is running and can be
    // cancelled.
    onVpnConnectionStateChanged(ConnectionState::Id::Preparing, QString(), false);
}

// Every error emits its code and sets the text; only missing credentials are also logged as a
// warning.
void VpnCore::reportConnectionError(VpnError error, const QString &text)
{
    if (error == CredentialsMissing)
        warning(text);
    emit vpnConnectionErrorChanged(error);
    setErrorText(text);
}

void VpnCore::onPortIsAvailable(quint16 port)
{
    // The checker is still inside its notification: it goes after it returns.
    if (m_portChecker) {
        m_portChecker->disconnect(this);
        m_portChecker->deleteLater();
        m_portChecker = nullptr;
    }
    // The client starts on the port the scan found.
    startVpnClient(port);
}

void VpnCore::onPortCheckerTimeout()
{
    if (m_portChecker) {
        m_portChecker->disconnect(this);
        m_portChecker->deleteLater();
        m_portChecker = nullptr;
    }
    // vpnConnectionIsDown turns this critical "can't find ports" error into a fast-down
    // Disconnected, so nothing reconnects and the user's address comes back; the description is
    // then set as the error text.
    onVpnConnectionStateChanged(ConnectionState::Id::Error, aecCantFindPorts(), true,
                                tr("There are no ports for this connection"));
}

// WireGuard gets its own client, and every other protocol runs through the OpenVPN client.
VpnClient *VpnCore::createClient(NetworkProtocol protocol) const
{
    if (protocol == NetworkProtocol::WireGuard)
        return new WireGuardClient;
    return new OpenVpnClient;
}

void VpnCore::startVpnClient(quint16 port)
{
    // Only WireGuard's engine sets DNS itself; every other protocol switches DNS through the DNS
    // tool.
    m_dnsThroughTool = m_protocol != NetworkProtocol::WireGuard;

    // The previous attempt's client goes first: it holds the local control
    // port that the new one listens on, and its last words are no longer news.
    if (m_client) {
        m_client->disconnect(this);
        delete m_client;
    }
    // A null client ends as a critical Error with no additional data, and reconnectionAllowed
    // never retries that.
    VpnClient *client = m_clientFactory(m_protocol);
    if (!client) {
        onVpnConnectionStateChanged(ConnectionState::Id::Error, QString(), true,
                                    tr("The VPN engine cannot be started"));
        return;
    }
    // Parented to the controller so it is destroyed with it.
    client->setParent(this);
    m_client = client;
    QObject::connect(client, &VpnClient::connectionStateChanged, this, &VpnCore::onVpnConnectionStateChanged);
    QObject::connect(client, &VpnClient::byteCountChanged, this, &VpnCore::onByteCountChanged);
    QObject::connect(client, &VpnClient::assignedInternalIp, this, &VpnCore::onAssignedInternalIp);
    QObject::connect(client, &VpnClient::dnsServerAddressesPushed, this,
                     &VpnCore::onDnsServerAddressesPushed);

    // The auto-reconnection flag lets the client announce Reconnecting itself;
    // onVpnConnectionStateChanged accepts that only while the controller's own timer is running.
    client->setConnectionData(ConnectionData(m_settings->userName(), m_settings->password(), m_serverIp,
                                             m_protocol, port, m_autoReconnection,
                                             m_settings->ipv6Enabled()));
    client->start();
}

// Sets m_disconnectRequested first, so the coming down report neither reconnects nor holds the
// kill switch. While Preparing there is no client yet: the scan is dropped and a fast-down
// Disconnected is reported directly.
void VpnCore::disconnectFromVpn()
{
    m_disconnectRequested = true;
    if (m_state == ConnectionState::Id::Preparing) {
        delete m_portChecker;
        onVpnConnectionStateChanged(ConnectionState::Id::Disconnected, aecFastDown(), true);
    }
    info(QStringLiteral("Disconnect from VPN"));
    // Between a drop and the reconnection nothing runs that a stop could reach.
    if (m_connectionTimer->isActive()) {
        m_connectionTimer->stop();
        onVpnConnectionStateChanged(ConnectionState::Id::Disconnected, QString(), false);
    }
    if (m_client)
        m_client->stop();
    // A protection held since a drop is released by the user's disconnection,
    // whether or not a connection was still running.
    if (m_killSwitchHeld && killSwitchActive())
        releaseKillSwitch();
}

void VpnCore::disableKillSwitch()
{
    // The notice of a drop may be dismissed after the reconnection is up:
    // the protection then guards the live tunnel, as the user's setting asks.
    if (m_state == ConnectionState::Id::Connected && !m_killSwitchHeld)
        return;
    if (killSwitchActive())
        releaseKillSwitch();
}

// Single entry for every state change, whether the client, the scan or the controller reports it.
void VpnCore::onVpnConnectionStateChanged(ConnectionState::Id connectionStateId,
                                          const QString &additionalData, bool critical,
                                          const QString &errorDescription)
{
    // A repeated state is ignored, so each state's handling runs once per change.
    if (connectionStateId == m_state)
        return;
    // The client may announce a reconnection that the controller has not
    // decided on (too many attempts): the controller's decision holds.
    if (connectionStateId == ConnectionState::Id::Reconnecting && !m_connectionTimer->isActive()) {
        info(QStringLiteral("No reconnection is planned, the state stays ")
             + ConnectionState::stateToString(m_state));
        return;
    }
    // Nested reports, such as the Disconnected that vpnConnectionIsDown reports for a missing
    // port, bump this counter. The outer call then sees a newer report and emits nothing, so
    // listeners only get the latest state.
    const quint64 report = ++m_stateReports;
    m_state = connectionStateId;
    QString text = QStringLiteral("State set to ") + ConnectionState::stateToString(connectionStateId);
    if (!errorDescription.isEmpty())
        text += QStringLiteral(", error text: '") + additionalData + QLatin1Char('\'');
    info(text);
    // The caption shows the translated state until a geo-IP answer replaces it.
    setInformationText(ConnectionState::stateToTrString(connectionStateId));

    switch (connectionStateId) {
    case ConnectionState::Id::Disconnected:
        vpnConnectionIsDown(additionalData, critical);
        break;
    case ConnectionState::Id::Connecting:
    case ConnectionState::Id::Disconnecting:
        // The address is about to change, so the location shown is cleared.
        resetCurrentLocation();
        break;
    case ConnectionState::Id::Connected:
        vpnConnectionIsUp();
        break;
    case ConnectionState::Id::Error:
        vpnConnectionIsDown(additionalData, critical);
        // The description is set after the down handling, so it is the last error text listeners
        // see.
        setErrorText(errorDescription);
        break;
    case ConnectionState::Id::Unknown:
        vpnConnectionIsDown(QString(), false);
        break;
    case ConnectionState::Id::Preparing:
    case ConnectionState::Id::Reconnecting:
        break;
    }

    if (report != m_stateReports)
        return;
    emit connectionStateChanged(connectionStateId);
    // An error leaves the controller disconnected: say so, or the interface
    // would wait for a report that the controller has already taken.
    if (connectionStateId != m_state)
        emit connectionStateChanged(m_state);
}

// Resets the attempt count, so a later drop gets three reconnections again.
void VpnCore::vpnConnectionIsUp()
{
    m_reconnectionAttempts = 0;
    m_vpnConnected = true;
    resetCurrentLocation();
    emit currentIpChanged(m_currentIp);
    emit vpnConnectedChanged(true);

    // Elapsed time comes from this UTC start and the current time, not from counting timer ticks.
    m_connectionStart = QDateTime::currentDateTimeUtc();
    m_onlineTime = updateElapsedTimeToHMS(0);
    emit vpnOnlineTimeChanged(m_onlineTime);
    m_onlineTimer->start();

    // Any protection held since a drop ends here; when the setting asks for it, a new one is built
    // with the internal address the client reported.
    m_killSwitchHeld = false;
    if (usesKillSwitch())
        activateKillSwitch();
    switchToVpnDns();
    // Asks the geo-IP service after 1000 ms for the address the tunnel shows to the outside.
    requestCurrentIpAddress(1000);
}

void VpnCore::vpnConnectionIsDown(const QString &additionalData, bool critical)
{
    // A critical "can't find ports" error becomes a fast-down Disconnected, handled by the branch
    // below through a nested report.
    if (critical && additionalData == aecCantFindPorts()) {
        onVpnConnectionStateChanged(ConnectionState::Id::Disconnected, aecFastDown(), true);
        return;
    }

    // Read before resetToDefaultValues clears m_vpnConnected; only a tunnel that was up can hold
    // the protection.
    const bool wasConnected = m_vpnConnected;
    m_onlineTimer->stop();
    resetToDefaultValues();
    resetCurrentLocation();
    emit vpnConnectedChanged(false);
    emit downloadedChanged(downloaded());
    emit uploadedChanged(uploaded());
    emit vpnOnlineTimeChanged(m_onlineTime);
    // Forced even for Error and Unknown, which makes onVpnConnectionStateChanged emit Disconnected
    // after the reported state.
    m_state = ConnectionState::Id::Disconnected;

    // A fast down never had a tunnel, so DNS and the kill switch stay as they are: only the user's
    // address returns, and a pending server change is connected after the delay.
    if (critical && additionalData == aecFastDown()) {
        restoreUserIpInformation();
        if (m_reconnectAfterServerChange) {
            m_reconnectAfterServerChange = false;
            scheduleConnection();
        }
        return;
    }

    // Decided before the kill switch branch, because a held protection is released only when no
    // reconnection follows; the call also counts the attempt.
    const bool reconnect = reconnectionAllowed(additionalData, critical);
    if (killSwitchActive()) {
        if (m_disconnectRequested) {
            releaseKillSwitch();
        } else if (wasConnected) {
            // The drop came unasked: traffic stays held back.
            m_killSwitchHeld = true;
            emitKillSwitchNotification();
        } else if (m_killSwitchHeld && !reconnect) {
            // The reconnection gives up: the network is the user's again.
            releaseKillSwitch();
        }
    }

    info(QStringLiteral("VPN connection is OFF"));
    // Only the DNS tool path recorded the flag, so only that path clears it.
    if (m_dnsThroughTool)
        m_status->setDnsActivated(false);
    switchToUserDns();
    restoreUserIpInformation();

    // A pending server change wins over an error reconnection; the new server is connected after
    // m_reconnectDelay.
    if (m_reconnectAfterServerChange) {
        m_reconnectAfterServerChange = false;
        scheduleConnection();
        return;
    }
    if (!reconnect) {
        // No reconnection: the geo-IP service is asked again after one second for the user's own
        // address.
        requestCurrentIpAddress(1000);
        return;
    }
    scheduleConnection();
}

// Only a crash exit may lead to a reconnection, and only when the user did not ask to disconnect,
// the failure is not critical and auto reconnection is on. Example: drops one, two and three
// return true; drop four logs, resets the count to 0 and returns false.
bool VpnCore::reconnectionAllowed(const QString &additionalData, bool criticalFailure)
{
    if (m_disconnectRequested || additionalData != aecCrashExit())
        return false;
    if (criticalFailure) {
        if (m_autoReconnection)
            critical(QStringLiteral("Critical error, reconnection is not allowed now!"));
        return false;
    }
    if (!m_autoReconnection)
        return false;
    ++m_reconnectionAttempts;
    if (m_reconnectionAttempts > maxReconnectionAttempts) {
        critical(QStringLiteral("Can't reconnect after 3 attempts..."));
        m_reconnectionAttempts = 0;
        return false;
    }
    info(QStringLiteral("Going to reconnection...%1").arg(m_reconnectionAttempts));
    // Shown as it comes, not kept: the next connection attempt clears it.
    emit vpnConnectionErrorTextChanged(tr("Auto reconnection"));
    return true;
}

// While this single-shot timer runs, the client's Reconnecting report is accepted and
// disconnectFromVpn can cancel the coming connection.
void VpnCore::scheduleConnection()
{
    m_connectionTimer->start(m_reconnectDelay);
}

// Before any client exists only the setting counts; afterwards the client must also support the
// kill switch.
bool VpnCore::usesKillSwitch() const
{
    return m_settings->killswitchEnabled() && (!m_client || m_client->supportsKillSwitch());
}

// The recorded flag lets a later startupInitialization find and disable a protection the program
// did not release itself.
void VpnCore::activateKillSwitch()
{
    m_status->setKillswitchActivated(true);
    m_killSwitch->activateProtection(m_internalIp, m_serverIp, m_settings->allowAccessToLocalDevices());
}

// Clears the held flag, the recorded status and the protection together, so none of them outlives
// the others.
void VpnCore::releaseKillSwitch()
{
    m_killSwitchHeld = false;
    m_status->setKillswitchActivated(false);
    m_killSwitch->disableProtection();
}

// The event is raised only when a protection really is active.
void VpnCore::emitKillSwitchNotification()
{
    if (!killSwitchActive())
        return;
    Logger::richMessage(objectName(), QStringLiteral("Kill switch event!"));
    emit killSwitchEventActivated();
}

void VpnCore::onKillSwitchFinished(bool)
{ }

void VpnCore::onDnsProcessFinished(int)
{ }

// The address activateKillSwitch later passes to the protection.
void VpnCore::onAssignedInternalIp(const QString &ip)
{
    m_internalIp = ip;
}

// Kept for switchToVpnDns, which passes them to the DNS manager.
void VpnCore::onDnsServerAddressesPushed(const QString &dnsServerIpv4Address,
                                         const QString &dnsServerIpv6Address)
{
    m_vpnDnsIpv4 = dnsServerIpv4Address;
    m_vpnDnsIpv6 = dnsServerIpv6Address;
}

// ---------------------------------------------------------------------------
// DNS through the DNS tool (OpenVPN and Stealth; the WireGuard engine sets its own)
// ---------------------------------------------------------------------------

void VpnCore::runDnsTool(const QStringList &arguments)
{
    // The tool's path goes first, followed by the mode and its arguments; the sequential process
    // keeps each run in the order it was requested.
    m_dnsProcess->start(QStringList {DnsManager::dnsFileNamePath()} + arguments);
}

// Used at startup to undo VPN DNS left by an earlier run.
void VpnCore::resetDnsSettings()
{
    m_status->setDnsActivated(false);
    runDnsTool({QStringLiteral("reset")});
}

void VpnCore::switchToUserDns()
{
    if (!m_dnsThroughTool)
        return;
    runDnsTool(QStringList {QStringLiteral("user")} + m_userDnsArguments);
}

void VpnCore::switchToVpnDns()
{
    if (!m_dnsThroughTool)
        return;
    // Example: "vpn", then the DNS manager's arguments for the pushed addresses, and for Stealth
    // also "stealth:" followed by the server address.
    QStringList arguments {QStringLiteral("vpn")};
    arguments += m_dnsManager->argsForVpnConnection(m_vpnDnsIpv4, m_vpnDnsIpv6);
    if (m_protocol == NetworkProtocol::Stealth)
        arguments << QStringLiteral("stealth:%1").arg(m_serverIp);
    // Recorded before the tool runs, so startupInitialization sees VPN DNS even if the program
    // ends before the tool finishes.
    m_status->setDnsActivated(true);
    runDnsTool(arguments);
}

// ---------------------------------------------------------------------------
// Location choice
// ---------------------------------------------------------------------------

void VpnCore::onRequestServerListFinished(const Servers &servers)
{
    // Replaces the list that vpnServer, geoIpFix, the country search and the storage IDs all read.
    m_servers = servers;
}

// Linear search by address; an empty Server means the chosen address is not in the current list.
Server VpnCore::vpnServer() const
{
    for (const Server &server : m_servers) {
        if (server.ip() == m_serverIp)
            return server;
    }
    return Server();
}

// Example: "de" gives "Best in DE"; an empty code gives an empty string.
QString VpnCore::bestStringForCountry(const QString &contryCode) const
{
    if (contryCode.isEmpty())
        return QString();
    return tr("Best in") + QLatin1Char(' ') + contryCode.toUpper();
}

// Clears the server address first, so connecting before a server is picked fails with
// ServerAddressMissing. A single server is taken directly; otherwise all of the country's servers
// are pinged and onLastPingRequestFinished picks one.
void VpnCore::setSearchModeForCountry(const QString &contryCode)
{
    if (contryCode.isEmpty())
        return;
    m_serverIp.clear();
    m_searchCountry = contryCode;
    info(QStringLiteral("Set search mode for country: '%1'")
             .arg(Countries::countryNameByCountryCode(contryCode)));

    const Servers countryServers = Server::allCountryServers(m_servers, contryCode);
    if (countryServers.size() == 1) {
        const Server server = countryServers.first();
        info(QStringLiteral("Only one server available, %1")
                 .arg(Server::locationText(server.ip(), server.countryAndCity(), true)));
        m_searchCountry.clear();
        setVpnServerIp(server.ip(), server.countryAndCity(), server.countryCode());
        return;
    }

    const QStringList addresses = Server::serverList(countryServers);
    if (addresses.isEmpty()) {
        warning(QStringLiteral("Something wrong.."));
        return;
    }
    auto *multiPing = new MultiPing(this);
    QObject::connect(multiPing, &MultiPing::lastRequestFinished, this, &VpnCore::onLastPingRequestFinished);
    multiPing->sendRequest(addresses);
}

void VpnCore::onLastPingRequestFinished(const QStringList &data)
{
    for (const QString &entry : data) {
        const QString ip = entry.section(QLatin1Char(':'), 0, 0);
        const Server server = Server::findServerByIp(m_servers, ip);
        if (!server.isValid())
            continue;
        info(QStringLiteral("From ping, selected %1")
                 .arg(Server::locationText(server.ip(), server.countryAndCity(), true)));
        setVpnServerIp(server.ip(), server.countryAndCity(), server.countryCode());
        break;
    }
    if (auto *multiPing = qobject_cast<MultiPing *>(sender()))
        multiPing->deleteLater();
}

// Stores the country code as the current server ID, or the address when there is none. Without
// auto connection a running tunnel is torn down and the new server is connected from
// vpnConnectionIsDown. With auto connection the connection starts now, unless WireGuard is
// supported and chosen but has no account; then the account is requested, and
// onApiRequestAccountFinished starts it.
void VpnCore::setVpnServerIp(const QString &ip, const QString &locationText, const QString &country)
{
    info(QStringLiteral("Set %1").arg(Server::locationText(ip, locationText, true)));
    m_serverIp = ip;
    saveCurrentServerId(country.isEmpty() ? ip : country);

    if (!m_autoConnection) {
        if (m_state != ConnectionState::Id::Disconnected) {
            m_reconnectAfterServerChange = true;
            if (m_state != ConnectionState::Id::Disconnecting)
                disconnectFromVpn();
        }
        return;
    }

    const bool wireGuard = m_settings->networkProtocol2() == NetworkProtocol::WireGuard;
    if (!WireGuard::isSupported() || !wireGuard || VpnClient::account().isValid()) {
        startAutoConnection();
        return;
    }
    info(QStringLiteral("Auto connection enabled, but account data is not ready yet"));
    if (accountRequests < maxAccountRequests && m_networkApi) {
        ++accountRequests;
        m_networkApi->apiRequestWireguardData(m_settings->userName(), m_settings->password());
    }
}

void VpnCore::saveCurrentServerId(const QString &id)
{
    m_settings->saveCurrentServerId(Server::serverIdToStorageId(m_servers, id));
}

// Auto connection happens once: the flag is cleared before connecting.
void VpnCore::startAutoConnection()
{
    info(QStringLiteral("Start auto connection"));
    m_autoConnection = false;
    connectToVpn();
}

void VpnCore::updateFavorite(const QString &serverId, bool set)
{
    m_settings->saveFavorite(Server::serverIdToStorageId(m_servers, serverId), set);
}

// ---------------------------------------------------------------------------
// Connection information
// ---------------------------------------------------------------------------

QString VpnCore::currentLocationImageSource() const
{
    // Empty while no country is known, so no flag is shown.
    if (m_currentCountry.isEmpty())
        return QString();
    return Utils::countryFlagSource(m_currentCountry);
}

QString VpnCore::downloaded() const
{
    return VpnClient::bytesToHumanView(m_received);
}

QString VpnCore::uploaded() const
{
    return VpnClient::bytesToHumanView(m_sent);
}

// Single-shot: a new request restarts the delay, and only one lookup goes out per burst.
void VpnCore::requestCurrentIpAddress(int timeoutMSec)
{
    m_ipRequestTimer->start(timeoutMSec);
}

void VpnCore::onRequestCurrentIpAddressTimerEvent()
{
    if (m_networkApi)
        m_networkApi->requestCurrentIpAddress();
}

// Handles both real geo-IP answers and the replays that retranslateUi and restoreUserIpInformation
// make.
void VpnCore::onRequestCurrentIpAddressFinished(const QString &ip, const QString &countryCode)
{
    // The keyword replays the last real answer, so the caption is rebuilt in the new language.
    if (ip == Utils::retranslateUiKeyWord()) {
        if (lastGeoIpAddress.isEmpty())
            return;
        onRequestCurrentIpAddressFinished(lastGeoIpAddress, lastGeoIpCountry);
        return;
    }
    if (ip == Utils::emptyIpAddress()) {
        info(QStringLiteral("Requesting new ip address"));
        requestCurrentIpAddress(NetworkApi::networkInterval());
        return;
    }
    lastGeoIpAddress = ip;
    lastGeoIpCountry = countryCode;

    // While connected, the country of a listed VPN server is preferred over the service's country
    // code.
    QString country;
    if (m_state == ConnectionState::Id::Connected)
        country = geoIpFix(ip);
    if (country.isEmpty())
        country = countryCode;
    if (ip.isEmpty() || country.isEmpty())
        return;

    // Answers that arrive while a tunnel is being built or torn down are stale and dropped; a
    // Disconnected answer is the user's own address and is kept for restoreUserIpInformation.
    switch (m_state) {
    case ConnectionState::Id::Connecting:
    case ConnectionState::Id::Disconnecting:
        info(QStringLiteral("Request current IP address finished, skipping"));
        return;
    case ConnectionState::Id::Disconnected:
        m_userIp = ip;
        m_userCountry = country;
        break;
    default:
        break;
    }

    m_currentIp = ip;
    m_currentCountry = country;
    emit currentIpChanged(m_currentIp);
    emit currentLocationImageSourceChanged(currentLocationImageSource());
    // Only a valid IPv4 address gets "Your current IP"; any other address gets "Error".
    setInformationText(Utils::isValidIPv4Address(ip) ? tr("Your current IP") : tr("Error"));
}

// Falls back to the chosen server's country when the address is not in the list, and to an empty
// string when neither is known.
QString VpnCore::geoIpFix(const QString &ip) const
{
    for (const Server &server : m_servers) {
        if (server.ip() == ip)
            return server.countryCode();
    }
    const Server server = vpnServer();
    return server.isValid() ? server.countryCode() : QString();
}

void VpnCore::restoreUserIpInformation()
{
    onRequestCurrentIpAddressFinished(m_userIp, m_userCountry);
}

void VpnCore::resetCurrentLocation()
{
    m_currentIp.clear();
    m_currentCountry.clear();
    emit currentIpChanged(m_currentIp);
    emit currentLocationImageSourceChanged(currentLocationImageSource());
}

// Clears the per-connection values; vpnConnectionIsDown emits the cleared counters and time
// afterwards.
void VpnCore::resetToDefaultValues()
{
    m_vpnDnsIpv4.clear();
    m_internalIp.clear();
    m_vpnConnected = false;
    m_received = 0;
    m_sent = 0;
    m_onlineTime = updateElapsedTimeToHMS(0);
}

void VpnCore::onOnlineActivityTimerEvent()
{
    m_onlineTime = updateElapsedTimeToHMS(m_connectionStart.secsTo(QDateTime::currentDateTimeUtc()));
    emit vpnOnlineTimeChanged(m_onlineTime);
}

// Example: 3725 seconds give 01:02:05. Zero or negative gives 00:00:00, and hours above 99 simply
// take more digits.
QString VpnCore::updateElapsedTimeToHMS(qint64 seconds)
{
    if (seconds <= 0)
        return QStringLiteral("00:00:00");
    const qint64 hours = seconds / 3600;
    const qint64 minutes = (seconds % 3600) / 60;
    const qint64 rest = seconds % 60;
    const QLatin1Char zero('0');
    return QStringLiteral("%1:%2:%3")
        .arg(QString::number(hours).rightJustified(2, zero), QString::number(minutes).rightJustified(2, zero),
             QString::number(rest).rightJustified(2, zero));
}

// Counts are ignored outside Connected, so a late report after a drop cannot bring the zeroed
// counters back.
void VpnCore::onByteCountChanged(quint64 receive, quint64 send)
{
    if (m_state != ConnectionState::Id::Connected)
        return;
    m_received = receive;
    m_sent = send;
    emit downloadedChanged(downloaded());
    emit uploadedChanged(uploaded());
}

// An invalid account is only logged. A valid one is stored for all clients, and a pending auto
// connection starts once a server is chosen.
void VpnCore::onApiRequestAccountFinished(const Account &account)
{
    if (!account.isValid()) {
        warning(QStringLiteral("Account is not valid"));
        return;
    }
    VpnClient::setAccount(account);
    info(QStringLiteral("Account data: OK"));
    if (m_autoConnection && !m_serverIp.isEmpty())
        startAutoConnection();
}

// Replays the last answer through the keyword, so the caption is rebuilt in the new language.
void VpnCore::retranslateUi()
{
    // Before the first answer of the geo-IP service the caption says that it is on its way.
    if (lastGeoIpAddress.isEmpty()) {
        setInformationText(tr("Updating..."));
        return;
    }
    onRequestCurrentIpAddressFinished(Utils::retranslateUiKeyWord(), Utils::retranslateUiKeyWord());
}

void VpnCore::setInformationText(const QString &text)
{
    m_currentIpInfoText = text;
    emit currentIpInfoTextChanged(text);
}

void VpnCore::setErrorText(const QString &text)
{
    m_errorText = text;
    emit vpnConnectionErrorTextChanged(text);
}

// Every log line starts with the object name, so the controller's messages stand out in the shared
// log.
void VpnCore::info(const QString &text) const
{
    qInfo().noquote() << objectName() + QStringLiteral(": ") + text;
}

void VpnCore::warning(const QString &text) const
{
    qWarning().noquote() << objectName() + QStringLiteral(": ") + text;
}

void VpnCore::critical(const QString &text) const
{
    qCritical().noquote() << objectName() + QStringLiteral(": ") + text;
}
