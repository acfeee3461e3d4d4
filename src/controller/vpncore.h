#pragma once

#include "account.h"
#include "connectionstate.h"
#include "networkapi.h"
#include "networkprotocol.h"
#include "portchecker.h"
#include "server.h"
#include "vpnclient.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

class DnsManager;
class KillSwitch;
class MultiPing;
class QTimer;
class ServiceProcess;
class Settings;
class Status;

// The connection controller that the interface drives (QML "vpnCore").
//
// It checks what a connection needs, starts one protocol client per attempt
// (after probing the TCP ports when the port is chosen automatically), and
// follows the states the client reports: on Connected it arms the kill switch
// and switches DNS, on a drop it restores the user's DNS and reconnects after
// an engine crash when the user allows it. It chooses the server (a concrete
// one, or the fastest of a country by latency probing), connects
// automatically at start-up when asked to, and publishes what the main window
// shows: the public address with its flag, the online time and the traffic.
//
// The kill switch is held through a drop that the user did not ask for: the
// firewall still lets the VPN server through, so reconnection works while
// nothing else leaves the machine. It is released when the user disconnects
// or connects anew, dismisses the kill-switch notice (disableKillSwitch), or
// when a reconnection cycle gives up. The protection status file follows every
// step, so the next start repairs what a crash of the client left behind.
//
// Main thread only.
class VpnCore : public QObject
{
    Q_OBJECT
    Q_PROPERTY(ConnectionState::Id connectionState READ connectionState NOTIFY connectionStateChanged)
    Q_PROPERTY(QString currentIp READ currentIp NOTIFY currentIpChanged)
    Q_PROPERTY(QString currentIpInfoText READ currentIpInfoText NOTIFY currentIpInfoTextChanged)
    Q_PROPERTY(QString currentLocationImageSource READ currentLocationImageSource NOTIFY
                   currentLocationImageSourceChanged)
    Q_PROPERTY(QString downloaded READ downloaded NOTIFY downloadedChanged)
    Q_PROPERTY(QString uploaded READ uploaded NOTIFY uploadedChanged)
    Q_PROPERTY(
        QString vpnConnectionErrorText READ vpnConnectionErrorText NOTIFY vpnConnectionErrorTextChanged)
    Q_PROPERTY(QString vpnOnlineTime READ vpnOnlineTime NOTIFY vpnOnlineTimeChanged)
    Q_PROPERTY(bool vpnConnected READ vpnConnected NOTIFY vpnConnectedChanged)

public:
    enum VpnError {
        ServerAddressMissing = 0,
        CredentialsMissing = 1,
        WireGuardNotSupported = 2,
        WireGuardAccountMissing = 3
    };
    Q_ENUM(VpnError)

    // Builds the protocol client of one connection attempt; the controller
    // owns what it returns. The default builds the real clients.
    using ClientFactory = std::function<VpnClient *(NetworkProtocol protocol)>;

    explicit VpnCore(QObject *parent = nullptr);
    ~VpnCore() override;

    void setClientFactory(const ClientFactory &factory) { m_clientFactory = factory; }
    // Stores the API object and follows its geo-IP, server list and account replies.
    void setNetworkApi(NetworkApi *api);

    // Connection cycle.
    Q_INVOKABLE void connectToVpn();
    Q_INVOKABLE void disconnectFromVpn();
    Q_INVOKABLE void disableKillSwitch();
    Q_INVOKABLE void setAutoReconnectionOnError(bool set);
    void setAutoConnectionToLastLocation(bool set);
    // Undoes the DNS and kill switch that an earlier run left switched.
    void startupInitialization();
    bool detectedVpnDnsAtStartup() const { return m_vpnDnsDetectedAtStartup; }
    bool vpnGoingToConnectOrConnected() const;
    bool vpnDisconnected() const { return m_state == ConnectionState::Id::Disconnected; }
    ConnectionState::Id connectionState() const { return m_state; }
    bool vpnConnected() const { return m_vpnConnected; }
    // The current protocol client, if any (one per connection attempt).
    VpnClient *client() const { return m_client; }
    // Whether the kill switch was asked to protect (not the tool's result).
    bool killSwitchActive() const;

    static QString aecFastDown() { return QStringLiteral("FastDown"); }
    static QString aecCantFindPorts() { return QStringLiteral("CantFindPorts"); }
    static QString aecCrashExit() { return QStringLiteral("CrashExit"); }

    // Location choice.
    Q_INVOKABLE void setVpnServerIp(const QString &ip, const QString &locationText,
                                    const QString &country = QString());
    Q_INVOKABLE void setSearchModeForCountry(const QString &contryCode);
    Q_INVOKABLE QString bestStringForCountry(const QString &contryCode) const;
    Q_INVOKABLE void updateFavorite(const QString &serverId, bool set);
    void saveCurrentServerId(const QString &id);
    void startAutoConnection();
    // The chosen server of the list; an empty server when none matches.
    Server vpnServer() const;
    QString vpnServerIp() const { return m_serverIp; }
    // The country code of the last country search.
    QString searchMode() const { return m_searchCountry; }

    // Published connection information.
    QString currentIp() const { return m_currentIp; }
    QString currentIpInfoText() const { return m_currentIpInfoText; }
    QString currentLocationImageSource() const;
    QString downloaded() const;
    QString uploaded() const;
    QString vpnConnectionErrorText() const { return m_errorText; }
    QString vpnOnlineTime() const { return m_onlineTime; }
    void retranslateUi();
    // The country of a geo-IP address while connected, from the server list.
    QString geoIpFix(const QString &ip) const;
    // "HH:MM:SS"; hours beyond 99 take as many digits as they need.
    static QString updateElapsedTimeToHMS(qint64 seconds);

    // Intervals: the reconnection delay, and the port probe's limit in seconds.
    void setReconnectDelay(int milliseconds) { m_reconnectDelay = milliseconds; }
    void setPortCheckerTimeout(int seconds) { m_portCheckerTimeout = seconds; }

public slots:
    void onVpnConnectionStateChanged(ConnectionState::Id connectionStateId, const QString &additionalData,
                                     bool critical, const QString &errorDescription = QString());
    void onPortIsAvailable(quint16 port);
    void onPortCheckerTimeout();
    void onKillSwitchFinished(bool ok);
    void onDnsProcessFinished(int state);
    void onAssignedInternalIp(const QString &ip);
    void onDnsServerAddressesPushed(const QString &dnsServerIpv4Address, const QString &dnsServerIpv6Address);

    void onRequestServerListFinished(const Servers &servers);
    void onLastPingRequestFinished(const QStringList &data);

    void onRequestCurrentIpAddressFinished(const QString &ip, const QString &countryCode);
    void onRequestCurrentIpAddressTimerEvent();
    void onOnlineActivityTimerEvent();
    void onByteCountChanged(quint64 receive, quint64 send);
    void onApiRequestAccountFinished(const Account &account);
    void requestCurrentIpAddress(int timeoutMSec = 1000);

signals:
    void connectionStateChanged(ConnectionState::Id state);
    void vpnConnectedChanged(bool connected);
    void vpnConnectionErrorChanged(VpnCore::VpnError error);
    void vpnConnectionErrorTextChanged(const QString &text);
    void killSwitchEventActivated();
    void currentIpChanged(const QString &ip);
    void currentIpInfoTextChanged(const QString &text);
    void currentLocationImageSourceChanged(const QString &imageSource);
    void downloadedChanged(const QString &downloaded);
    void uploadedChanged(const QString &uploaded);
    void vpnOnlineTimeChanged(const QString &time);

private:
    // The start of a connection attempt; a reconnection keeps the kill switch
    // that holds traffic back since the drop.
    void beginConnection(bool reconnection);
    void reportConnectionError(VpnError error, const QString &text);
    void startVpnClient(quint16 port);
    VpnClient *createClient(NetworkProtocol protocol) const;
    void vpnConnectionIsUp();
    void vpnConnectionIsDown(const QString &additionalData, bool critical);
    // Whether a drop leads to a reconnection; counts the attempts.
    bool reconnectionAllowed(const QString &additionalData, bool criticalFailure);
    void scheduleConnection();
    void activateKillSwitch();
    void releaseKillSwitch();
    void emitKillSwitchNotification();
    bool usesKillSwitch() const;

    void resetDnsSettings();
    void switchToUserDns();
    void switchToVpnDns();
    void runDnsTool(const QStringList &arguments);

    void restoreUserIpInformation();
    void resetCurrentLocation();
    void resetToDefaultValues();
    void setInformationText(const QString &text);
    void setErrorText(const QString &text);
    void info(const QString &text) const;
    void warning(const QString &text) const;
    void critical(const QString &text) const;

    Settings *m_settings;
    Status *m_status;
    DnsManager *m_dnsManager;
    KillSwitch *m_killSwitch;
    ServiceProcess *m_dnsProcess;
    QTimer *m_onlineTimer;
    QTimer *m_ipRequestTimer;
    // The pending connection after a drop or a change of server.
    QTimer *m_connectionTimer;
    QPointer<NetworkApi> m_networkApi;
    QPointer<PortChecker> m_portChecker;
    QPointer<VpnClient> m_client;
    ClientFactory m_clientFactory;

    ConnectionState::Id m_state = ConnectionState::Id::Disconnected;
    // Counts the reports handled, so a report can tell whether a nested one came in between.
    quint64 m_stateReports = 0;
    int m_reconnectDelay = 1000;
    int m_portCheckerTimeout = 20;
    int m_reconnectionAttempts = 0;

    QString m_serverIp;
    QString m_searchCountry;
    Servers m_servers;
    NetworkProtocol m_protocol = NetworkProtocol::UDP;
    QStringList m_userDnsArguments;
    QString m_vpnDnsIpv4;
    QString m_vpnDnsIpv6;
    QString m_internalIp;

    bool m_autoConnection = false;
    bool m_reconnectAfterServerChange = false;
    bool m_autoReconnection = false;
    bool m_vpnDnsDetectedAtStartup = false;
    bool m_dnsThroughTool = true;
    bool m_vpnConnected = false;
    // The user asked for the end of the current connection.
    bool m_disconnectRequested = false;
    // The kill switch holds traffic back after a drop nobody asked for.
    bool m_killSwitchHeld = false;

    QString m_userIp;
    QString m_userCountry;
    QString m_currentIp;
    QString m_currentCountry;
    QString m_currentIpInfoText;
    QString m_onlineTime;
    QString m_errorText;
    QDateTime m_connectionStart;
    quint64 m_received = 0;
    quint64 m_sent = 0;
};
