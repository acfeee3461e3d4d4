// The connection controller with scripted protocol clients, an in-test
// service that records the commands for the DNS and kill-switch tools, and
// settings in a temporary folder.
#include "dnsmanager.h"
#include "fakeservice.h"
#include "killswitch.h"
#include "logcapture.h"
#include "servicecontroller.h"
#include "settings.h"
#include "status.h"
#include "utils.h"
#include "vpnclient.h"
#include "vpncore.h"
#include "wireguard.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// The addresses of the two servers in directory().
const QString serverA = QStringLiteral("10.200.3.1");
const QString serverB = QStringLiteral("10.200.3.2");

// A protocol client whose states the test reports by hand.
class ScriptedClient : public VpnClient
{
public:
    // Stores the protocol the core asked for, so tests can check which kind of client was made.
    explicit ScriptedClient(NetworkProtocol protocol) : m_protocol(protocol) { }

    // Counts starts; the client reports nothing until the test calls report, connectFully or
    // crash.
    bool start() override
    {
        ++starts;
        return true;
    }
    // Like the real clients: the engine is asked to end and reports its end.
    bool stop() override
    {
        ++stops;
        // When a test sets stopEndsAtOnce to false, the core stays in Disconnecting until the test
        // reports the end itself.
        if (stopEndsAtOnce) {
            report(ConnectionState::Id::Disconnecting);
            report(ConnectionState::Id::Disconnected);
        }
        return true;
    }
    QString executableBaseName() const override { return QStringLiteral("scripted"); }
    QString resourceFileName() const override { return QString(); }
    QString execPath() const override { return QStringLiteral("/nonexistent/scripted"); }
    bool sendTermSignal() override { return true; }
    // Reports kill-switch support, so the core may engage the kill switch for these clients.
    bool supportsKillSwitch() const override { return true; }

    // Emits the same string as the state's text and as the fourth argument.
    void report(ConnectionState::Id state, const QString &additionalData = QString(), bool critical = false)
    {
        emit connectionStateChanged(state, additionalData, critical, additionalData);
    }
    // Goes through Connecting, the tunnel's internal address and the pushed DNS servers to
    // Connected; connectedCore depends on it ending in Connected.
    void connectFully(const QString &internalIp = QStringLiteral("10.8.0.6"))
    {
        report(ConnectionState::Id::Connecting);
        emit assignedInternalIp(internalIp);
        emit dnsServerAddressesPushed(QStringLiteral("172.16.0.1"), QStringLiteral("fd00::1"));
        report(ConnectionState::Id::Connected);
    }
    // Disconnected with "CrashExit", then Reconnecting flagged critical, as WireGuardClient
    // reports in crashThenReconnect.
    void crash()
    {
        report(ConnectionState::Id::Disconnected, QStringLiteral("CrashExit"));
        report(ConnectionState::Id::Reconnecting, QString(), true);
    }

    // Public, so tests can read the protocol, counters and flag directly.
    NetworkProtocol m_protocol;
    int starts = 0;
    int stops = 0;
    bool stopEndsAtOnce = true;
};

// A complete account with address and keys, used wherever WireGuard needs one.
Account validAccount()
{
    return Account(7, QStringLiteral("alice"), QStringLiteral("Active"), QString(), QString(),
                   QStringLiteral("10.66.66.2/32"),
                   QStringLiteral("cHJpdmF0ZWtleXByaXZhdGVrZXlwcml2YXRla2V5MDA="),
                   QStringLiteral("cHVibGlja2V5cHVibGlja2V5cHVibGlja2V5cHViMDA="));
}

// Two servers, each the only one in its country, with ids "de-1" and "nl-1".
Servers directory()
{
    return Servers {Server(serverA, QStringLiteral("de"), QStringLiteral("Frankfurt"), QStringLiteral("de-1"),
                           serverA, 100, 0.5f, 1),
                    Server(serverB, QStringLiteral("nl"), QStringLiteral("Amsterdam"), QStringLiteral("nl-1"),
                           serverB, 100, 0.5f, 2)};
}
} // namespace

class TestVpnCore : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void refusesIncompleteConnections_data();
    void refusesIncompleteConnections();
    void connectsAndDisconnects_data();
    void connectsAndDisconnects();
    void wireGuardNeverRunsTheDnsTool();
    void repeatedStateHasNoEffect();
    void errorSettlesDisconnected();
    void automaticTcpPortPreparesFirst();
    void disconnectWhilePreparingStartsNoClient();
    void noPortAnswering();
    void reconnectsThreeTimesThenGivesUp();
    void successfulConnectionResetsAttempts();
    void criticalDropIsNotRetried();
    void disconnectCancelsPendingReconnection();
    void killSwitchHoldsThroughDrop();
    void killSwitchReleasedWhenReconnectionGivesUp();
    void killSwitchReleasedByUser_data();
    void killSwitchReleasedByUser();
    void newServerWhileConnectedReconnectsThere();
    void newServerWhileDisconnectingOnlyArms();
    void countryWithOneServerIsChosenWithoutProbing();
    void autoConnectionWaitsForTheAccount();
    void geoIpCaptions();
    void byteCountsOnlyWhileConnected();
    void elapsedTime_data();
    void elapsedTime();
    void startupRepairsLeftovers();
    void bestStringForCountry();

private:
    // Null before the core has made any client.
    ScriptedClient *lastClient() const { return m_clients.isEmpty() ? nullptr : m_clients.last(); }
    // The argument lists of the tool's runs, oldest first.
    QList<QStringList> toolRuns(const QString &tool) const;
    // The first argument of the tool's last run; empty before any run.
    QString lastVerb(const QString &tool) const
    {
        // Returns an empty string when there are no runs or the last run had no arguments.
        const QList<QStringList> runs = toolRuns(tool);
        return runs.isEmpty() || runs.last().isEmpty() ? QString() : runs.last().first();
    }
    // Leaves the core Connected to serverA with auto reconnection on, and the kill switch setting
    // as given.
    void connectedCore(bool killSwitch = false);

    // XDG_CONFIG_HOME points here, so settings and status files live in this folder.
    QTemporaryDir m_config;
    FakeService *m_service = nullptr;
    ServiceController *m_controller = nullptr;
    VpnCore *m_core = nullptr;
    // Filled by the client factory in creation order. The clients are children of the core, so
    // deleting the core frees them; init clears the list.
    QList<ScriptedClient *> m_clients;
};

void TestVpnCore::initTestCase()
{
    QVERIFY(m_config.isValid());
    // Before the first store is opened, so settings and status live in the temporary folder.
    qputenv("XDG_CONFIG_HOME", m_config.path().toLocal8Bit());
    // Set together with the environment variable, before any store is opened.
    QStandardPaths::setTestModeEnabled(true);
}

void TestVpnCore::init()
{
    // Baseline for every slot. UDP at port index 0 connects on 53, and TCP index 1 is a fixed
    // port; index 0 triggers the automatic port search used in the TCP tests.
    Settings *settings = Settings::instance();
    settings->setUserName(QStringLiteral("alice"));
    settings->setPassword(QStringLiteral("alice-pass"));
    settings->setNetworkProtocol(Settings::Udp);
    settings->setUdpPortIndex(0);
    settings->setTcpPortIndex(1);
    settings->setKillswitchEnabled(false);
    settings->setAllowAccessToLocalDevices(false);
    WireGuard::setSupported(true);
    // No account until a slot installs one.
    VpnClient::setAccount(Account());
    // Clears the stored DNS and kill-switch flags left by the previous slot.
    Status().reset();

    // A new service, controller and core for every slot, so no state or frames carry over.
    m_service = new FakeService;
    m_service->finishEveryStart = true;
    m_controller = new ServiceController(true, nullptr, m_service->port(), 100);
    QTRY_VERIFY(m_controller->isConnected());

    m_clients.clear();
    m_core = new VpnCore;
    // A short delay keeps reconnection tests fast; QTRY waits cover it.
    m_core->setReconnectDelay(20);
    // Every client the core creates is a ScriptedClient recorded in m_clients.
    m_core->setClientFactory([this](NetworkProtocol protocol) {
        auto *client = new ScriptedClient(protocol);
        m_clients << client;
        return client;
    });
    // Supplies the server list directly instead of through a request.
    m_core->onRequestServerListFinished(directory());
}

void TestVpnCore::cleanup()
{
    // The core goes first, taking its clients with it, then the controller and the service.
    delete m_core;
    m_core = nullptr;
    delete m_controller;
    m_controller = nullptr;
    delete m_service;
    m_service = nullptr;
}

QList<QStringList> TestVpnCore::toolRuns(const QString &tool) const
{
    // The tool's platform path in the quoted form the start frames use.
    const QString path = Utils::quotedString(Utils::platformExecutable(tool, true));
    QList<QStringList> runs;
    for (const QString &frame : qAsConst(m_service->frames)) {
        if (!frame.startsWith(QStringLiteral("start: ") + path))
            continue;
        QStringList words = frame.mid(7 + path.size()).split(QLatin1Char('"'), Qt::SkipEmptyParts);
        words.removeAll(QStringLiteral(" "));
        runs << words;
    }
    return runs;
}

void TestVpnCore::connectedCore(bool killSwitch)
{
    Settings::instance()->setKillswitchEnabled(killSwitch);
    m_core->setAutoReconnectionOnError(true);
    m_core->setVpnServerIp(serverA, QStringLiteral("DE, Frankfurt"));
    m_core->connectToVpn();
    QVERIFY(lastClient());
    // The core only becomes Connected once the client reports it.
    lastClient()->connectFully();
    QCOMPARE(m_core->connectionState(), ConnectionState::Id::Connected);
}

void TestVpnCore::refusesIncompleteConnections_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("server");
    QTest::addColumn<int>("protocol");
    QTest::addColumn<bool>("wireGuardSupported");
    QTest::addColumn<bool>("account");
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("text");

    // The WireGuard rows use protocol 3 and the other rows 0 or 1.
    QTest::newRow("no credentials") << "" << serverA << 0 << true << false << int(VpnCore::CredentialsMissing)
                                    << "Username or password is empty!";
    QTest::newRow("no server") << "alice"
                               << "" << 0 << true << false << int(VpnCore::ServerAddressMissing)
                               << "VPN server IP is empty!";
    // With both credentials and server missing, the credentials error comes first.
    QTest::newRow("no credentials before no server")
        << ""
        << "" << 1 << true << false << int(VpnCore::CredentialsMissing) << "Username or password is empty!";
    QTest::newRow("WireGuard unsupported") << "alice" << serverA << 3 << false << true
                                           << int(VpnCore::WireGuardNotSupported) << "no module here";
    QTest::newRow("WireGuard without account")
        << "alice" << serverA << 3 << true << false << int(VpnCore::WireGuardAccountMissing)
        << "Auth data is empty";
}

void TestVpnCore::refusesIncompleteConnections()
{
    QFETCH(QString, user);
    QFETCH(QString, server);
    QFETCH(int, protocol);
    QFETCH(bool, wireGuardSupported);
    QFETCH(bool, account);
    QFETCH(int, error);
    QFETCH(QString, text);

    Settings::instance()->setUserName(user);
    Settings::instance()->setNetworkProtocol(protocol);
    // The second argument is the reason text, which becomes the error text when WireGuard is
    // unsupported.
    WireGuard::setSupported(wireGuardSupported, QStringLiteral("no module here"));
    if (account)
        VpnClient::setAccount(validAccount());
    if (!server.isEmpty())
        m_core->setVpnServerIp(server, QStringLiteral("DE, Frankfurt"));

    QSignalSpy errors(m_core, &VpnCore::vpnConnectionErrorChanged);
    m_core->connectToVpn();
    // Exactly one error signal, no client created, and the state stays Disconnected.
    QCOMPARE(errors.count(), 1);
    QCOMPARE(int(errors.first().first().value<VpnCore::VpnError>()), error);
    QCOMPARE(m_core->vpnConnectionErrorText(), text);
    QVERIFY(m_clients.isEmpty());
    QCOMPARE(m_core->connectionState(), ConnectionState::Id::Disconnected);
}

void TestVpnCore::connectsAndDisconnects_data()
{
    QTest::addColumn<int>("protocol");
    QTest::addColumn<QStringList>("vpnArguments");

    QTest::newRow("UDP") << 0 << QStringList {QStringLiteral("vpn")};
    // For Stealth, the DNS tool's last argument names the server.
    QTest::newRow("Stealth") << 2
                             << QStringList {QStringLiteral("vpn"), QStringLiteral("stealth:") + serverA};
}

void TestVpnCore::connectsAndDisconnects()
{
    QFETCH(int, protocol);
    QFETCH(QStringList, vpnArguments);
    Settings::instance()->setNetworkProtocol(protocol);
    m_core->setAutoReconnectionOnError(true);
    m_core->setVpnServerIp(serverA, QStringLiteral("DE, Frankfurt"));

    QSignalSpy states(m_core, &VpnCore::connectionStateChanged);
    QSignalSpy connected(m_core, &VpnCore::vpnConnectedChanged);
    m_core->connectToVpn();
    QCOMPARE(m_clients.size(), 1);
    ScriptedClient *client = lastClient();
    QCOMPARE(client->starts, 1);
    QCOMPARE(client->parent(), m_core);
    const ConnectionData data = client->connectionData();
    QCOMPARE(data.server(), serverA);
    QCOMPARE(data.userName(), QStringLiteral("alice"));
    QCOMPARE(int(data.networkProtocol()), protocol);
    // Stealth uses 443; UDP at port index 0 uses 53.
    QCOMPARE(data.port(), protocol == 2 ? quint16(443) : quint16(53));
    QVERIFY(data.reconnectOnError());
    // The flag follows the states reported so far; before the client reports anything it is still
    // false.
    QVERIFY(m_core->vpnGoingToConnectOrConnected() == false);

    client->connectFully();
    QCOMPARE(m_core->connectionState(), ConnectionState::Id::Connected);
    QVERIFY(m_core->vpnConnected());
    QCOMPARE(connected.last().first().toBool(), true);
    // The online time starts at zero on connection.
    QCOMPARE(m_core->vpnOnlineTime(), QStringLiteral("00:00:00"));
    // The DNS tool runs once with "vpn" after the connection, and the stored status records DNS as
    // active.
    QTRY_COMPARE(toolRuns(QStringLiteral("dns")).size(), 1);
    const QStringList vpnRun = toolRuns(QStringLiteral("dns")).first();
    QCOMPARE(vpnRun.first(), QStringLiteral("vpn"));
    if (vpnArguments.size() > 1)
        QCOMPARE(vpnRun.last(), vpnArguments.last());
    QVERIFY(toolRuns(QStringLiteral("killswitch")).isEmpty());
    {
        Status status;
        status.read();
        QVERIFY(status.dnsActivated());
    }

    m_core->disconnectFromVpn();
    // ScriptedClient's stop reports Disconnecting and Disconnected at once, so the core is
    // Disconnected when the call returns.
    QCOMPARE(client->stops, 1);
    QCOMPARE(m_core->connectionState(), ConnectionState::Id::Disconnected);
    QVERIFY(!m_core->vpnConnected());
    // Disconnecting runs the DNS tool a second time with "user" and clears the stored DNS flag.
    QTRY_COMPARE(toolRuns(QStringLiteral("dns")).size(), 2);
    QCOMPARE(lastVerb(QStringLiteral("dns")), QStringLiteral("user"));
    {
        Status status;
        status.read();
        QVERIFY(!status.dnsActivated());
    }

    // The core emitted exactly these four states, in this order.
    QList<ConnectionState::Id> seen;
    for (const QList<QVariant> &signal : qAsConst(states))
        seen << signal.first().value<ConnectionState::Id>();
    QCOMPARE(
        seen,
        (QList<ConnectionState::Id> {ConnectionState::Id::Connecting, ConnectionState::Id::Connected,
                                     ConnectionState::Id::Disconnecting, ConnectionState::Id::Disconnected}));
    // A user's disconnection is final.
    QTest::qWait(60);
    QCOMPARE(m_clients.size(), 1);
}

void TestVpnCore::wireGuardNeverRunsTheDnsTool()
{
    Settings::instance()->setNetworkProtocol(Settings::WireGuardProtocol);
    VpnClient::setAccount(validAccount());
    connectedCore();
    QCOMPARE(lastClient()->m_protocol, NetworkProtocol::WireGuard);
    // WireGuard connects on port 55888 regardless of the UDP and TCP port indexes.
    QCOMPARE(lastClient()->connectionData().port(), quint16(55888));
    m_core->disconnectFromVpn();
    QCOMPARE(m_core->connectionState(), ConnectionState::Id::Disconnected);
    // Whatever is still on its way through the link has arrived.
    m_controller->sendCommand(QStringLiteral("marker"));
    QTRY_VERIFY(m_service->frames.contains(QStringLiteral("marker")));
    QVERIFY(toolRuns(QStringLiteral("dns")).isEmpty());
}

void TestVpnCore::repeatedStateHasNoEffect()
{
    connectedCore();
    QSignalSpy states(m_core, &VpnCore::connectionStateChanged);
    QSignalSpy time(m_core, &VpnCore::vpnOnlineTimeChanged);
    // A Connected state that repeats emits no state change and no online-time change.
    lastClient()->report(ConnectionState::Id::Connected);
    QCOMPARE(states.count(), 0);
    QCOMPARE(time.count(), 0);
    // The DNS tool still runs only once.
    QTRY_COMPARE(toolRuns(QStringLiteral("dns")).size(), 1);
}

void TestVpnCore::errorSettlesDisconnected()
{
    m_core->setVpnServerIp(serverA, QStringLiteral("DE, Frankfurt"));
    m_core->connectToVpn();
    lastClient()->report(ConnectionState::Id::Connecting);
    QSignalSpy states(m_core, &VpnCore::connectionStateChanged);
    // Emitted directly, so the fourth argument can differ from the text; the core takes its error
    // text from the fourth.
    lastClient()->emit connectionStateChanged(ConnectionState::Id::Error, QStringLiteral("AuthFailed"), true,
                                              QStringLiteral("Wrong user name or password"));
    QCOMPARE(m_core->vpnConnectionErrorText(), QStringLiteral("Wrong user name or password"));
    // The core emits Error and then settles to Disconnected.
    QCOMPARE(states.count(), 2);
    QCOMPARE(states.at(0).first().value<ConnectionState::Id>(), ConnectionState::Id::Error);
    QCOMPARE(states.at(1).first().value<ConnectionState::Id>(), ConnectionState::Id::Disconnected);
    // The engine's end that follows is no news.
    lastClient()->report(ConnectionState::Id::Disconnected);
    QCOMPARE(states.count(), 2);
    QTest::qWait(60);
    // No further client is created.
    QCOMPARE(m_clients.size(), 1);
}

void TestVpnCore::automaticTcpPortPreparesFirst()
{
    Settings::instance()->setNetworkProtocol(Settings::Tcp);
    // TCP at port index 0 makes the core look for a port before creating a client.
    Settings::instance()->setTcpPortIndex(0);
    m_core->setVpnServerIp(QStringLiteral("127.0.0.1"), QStringLiteral("Loopback"));
    m_core->connectToVpn();
    // While Preparing, the flag is already true but no client exists.
    QCOMPARE(m_core->connectionState(), ConnectionState::Id::Preparing);
    QVERIFY(m_core->vpnGoingToConnectOrConnected());
    QVERIFY(m_clients.isEmpty());
    // The checker found a port: the client starts on it.
    m_core->onPortIsAvailable(8080);
    QCOMPARE(m_clients.size(), 1);
    // The client starts on the port the checker reported.
    QCOMPARE(lastClient()->connectionData().port(), quint16(8080));
    QCOMPARE(lastClient()->starts, 1);
}

void TestVpnCore::disconnectWhilePreparingStartsNoClient()
{
    Settings::instance()->setNetworkProtocol(Settings::Tcp);
    Settings::instance()->setTcpPortIndex(0);
    m_core->setVpnServerIp(QStringLiteral("127.0.0.1"), QStringLiteral("Loopback"));
    m_core->connectToVpn();
    QCOMPARE(m_core->connectionState(), ConnectionState::Id::Preparing);
    // Disconnecting during Preparing ends at once.
    m_core->disconnectFromVpn();
    QCOMPARE(m_core->connectionState(), ConnectionState::Id::Disconnected);
    QTest::qWait(60);
    // No client is created later either.
    QVERIFY(m_clients.isEmpty());
}

void TestVpnCore::noPortAnswering()
{
    Settings::instance()->setNetworkProtocol(Settings::Tcp);
    Settings::instance()->setTcpPortIndex(0);
    // Makes each port probe give up quickly.
    m_core->setPortCheckerTimeout(1);
    // Nothing of this machine listens on the scanned ports of an unused loopback address.
    m_core->setVpnServerIp(QStringLiteral("127.45.67.89"), QStringLiteral("Loopback"));
    QSignalSpy states(m_core, &VpnCore::connectionStateChanged);
    m_core->connectToVpn();
    // Allows up to 5 s for the whole port search to fail.
    QTRY_COMPARE_WITH_TIMEOUT(m_core->connectionState(), ConnectionState::Id::Disconnected, 5000);
    QCOMPARE(m_core->vpnConnectionErrorText(), QStringLiteral("There are no ports for this connection"));
    // The search starts in Preparing and ends in Disconnected with the "no ports" error.
    QCOMPARE(states.first().first().value<ConnectionState::Id>(), ConnectionState::Id::Preparing);
    QCOMPARE(states.last().first().value<ConnectionState::Id>(), ConnectionState::Id::Disconnected);
    QVERIFY(m_clients.isEmpty());
}

void TestVpnCore::reconnectsThreeTimesThenGivesUp()
{
    connectedCore();
    // Records log messages from here on, so the attempt numbers can be checked.
    LogCapture log;
    lastClient()->crash();
    // Three attempts, each a new client, each crashing on its way up.
    for (int attempt = 1; attempt <= 3; ++attempt) {
        // Each reconnection makes a new client and starts it once, logging its attempt number.
        QTRY_COMPARE(m_clients.size(), attempt + 1);
        QCOMPARE(lastClient()->starts, 1);
        QVERIFY(log.contains(QStringLiteral("Going to reconnection...%1").arg(attempt)));
        lastClient()->report(ConnectionState::Id::Connecting);
        lastClient()->crash();
    }
    // After the third failed attempt the core gives up: four clients in all, the first plus three
    // attempts.
    QVERIFY(log.contains(QStringLiteral("Can't reconnect after 3 attempts...")));
    QTest::qWait(100);
    QCOMPARE(m_clients.size(), 4);
    // The client's own announcement of a reconnection does not hold the state.
    QCOMPARE(m_core->connectionState(), ConnectionState::Id::Disconnected);

    // The counter starts again: the next crash reconnects.
    m_core->connectToVpn();
    lastClient()->connectFully();
    lastClient()->crash();
    QTRY_COMPARE(m_clients.size(), 6);
}

void TestVpnCore::successfulConnectionResetsAttempts()
{
    connectedCore();
    // Each full connection resets the counter, so five crashes in a row never reach the limit of
    // three.
    for (int round = 0; round < 5; ++round) {
        lastClient()->crash();
        QTRY_COMPARE(m_clients.size(), round + 2);
        lastClient()->connectFully();
    }
    QCOMPARE(m_core->connectionState(), ConnectionState::Id::Connected);
}

void TestVpnCore::criticalDropIsNotRetried()
{
    connectedCore();
    LogCapture log;
    // A Disconnected flagged critical is logged and not retried: no second client appears.
    lastClient()->report(ConnectionState::Id::Disconnected, QStringLiteral("CrashExit"), true);
    QVERIFY(log.contains(QStringLiteral("Critical error, reconnection is not allowed now!")));
    QTest::qWait(100);
    QCOMPARE(m_clients.size(), 1);
}

void TestVpnCore::disconnectCancelsPendingReconnection()
{
    connectedCore();
    // A longer delay keeps the reconnection pending while the user disconnects.
    m_core->setReconnectDelay(200);
    lastClient()->crash();
    QCOMPARE(m_core->connectionState(), ConnectionState::Id::Reconnecting);
    m_core->disconnectFromVpn();
    QCOMPARE(m_core->connectionState(), ConnectionState::Id::Disconnected);
    // Waits twice the delay: the cancelled reconnection never creates a client.
    QTest::qWait(400);
    QCOMPARE(m_clients.size(), 1);
}

void TestVpnCore::killSwitchHoldsThroughDrop()
{
    connectedCore(true);
    // Connecting with the kill switch on runs the tool once with enable, all and the server.
    QTRY_COMPARE(toolRuns(QStringLiteral("killswitch")).size(), 1);
    QCOMPARE(toolRuns(QStringLiteral("killswitch")).first(),
             (QStringList {QStringLiteral("enable"), QStringLiteral("all"), serverA}));

    QSignalSpy event(m_core, &VpnCore::killSwitchEventActivated);
    lastClient()->crash();
    // The drop raises the kill-switch event once and stores the flag.
    QCOMPARE(event.count(), 1);
    QVERIFY(m_core->killSwitchActive());
    {
        Status status;
        status.read();
        QVERIFY(status.killswitchActivated());
    }
    // The reconnection comes up under the same protection, armed again for the new tunnel.
    QTRY_COMPARE(m_clients.size(), 2);
    lastClient()->report(ConnectionState::Id::Connecting);
    // A reconnection attempt that crashes before connecting raises no new event.
    lastClient()->crash();
    QTRY_COMPARE(m_clients.size(), 3);
    lastClient()->connectFully(QStringLiteral("10.8.0.10"));
    QCOMPARE(event.count(), 1);
    // The new tunnel with its new address runs the tool again with "enable", so two runs in all.
    QTRY_COMPARE(toolRuns(QStringLiteral("killswitch")).size(), 2);
    for (const QStringList &run : toolRuns(QStringLiteral("killswitch")))
        QCOMPARE(run.first(), QStringLiteral("enable"));
    // The notice dismissed late leaves the live tunnel protected.
    m_core->disableKillSwitch();
    // Dismissing the notice while connected keeps the kill switch on.
    QVERIFY(m_core->killSwitchActive());

    // The user's disconnection ends it.
    m_core->disconnectFromVpn();
    // The user's disconnection runs the tool with "disable" and clears the stored flag.
    QTRY_COMPARE(toolRuns(QStringLiteral("killswitch")).size(), 3);
    QCOMPARE(lastVerb(QStringLiteral("killswitch")), QStringLiteral("disable"));
    QVERIFY(!m_core->killSwitchActive());
    Status status;
    status.read();
    QVERIFY(!status.killswitchActivated());
}

void TestVpnCore::killSwitchReleasedWhenReconnectionGivesUp()
{
    connectedCore(true);
    lastClient()->crash();
    for (int attempt = 1; attempt <= 3; ++attempt) {
        QTRY_COMPARE(m_clients.size(), attempt + 1);
        // The kill switch stays active through every pending attempt.
        QVERIFY(m_core->killSwitchActive());
        lastClient()->report(ConnectionState::Id::Connecting);
        lastClient()->crash();
    }
    // Giving up after three attempts releases it and runs "disable".
    QVERIFY(!m_core->killSwitchActive());
    QTRY_COMPARE(lastVerb(QStringLiteral("killswitch")), QStringLiteral("disable"));
}

void TestVpnCore::killSwitchReleasedByUser_data()
{
    QTest::addColumn<bool>("autoReconnection");
    QTest::addColumn<QString>("action");
    // Each row takes a user action after a drop, with and without auto reconnection.
    QTest::newRow("dismissed notice, no reconnection") << false << "dismiss";
    QTest::newRow("new connection, no reconnection") << false << "connect";
    QTest::newRow("dismissed notice while reconnecting") << true << "dismiss";
    QTest::newRow("disconnect while reconnecting") << true << "disconnect";
}

void TestVpnCore::killSwitchReleasedByUser()
{
    QFETCH(bool, autoReconnection);
    QFETCH(QString, action);
    connectedCore(true);
    m_core->setAutoReconnectionOnError(autoReconnection);
    // With a 300 ms delay and a 50 ms wait, the reconnection is still pending when the action
    // runs.
    m_core->setReconnectDelay(300);
    QSignalSpy event(m_core, &VpnCore::killSwitchEventActivated);
    lastClient()->crash();
    QCOMPARE(event.count(), 1);
    // Without reconnection the protection stays until the user acts.
    QTest::qWait(50);
    QVERIFY(m_core->killSwitchActive());

    if (action == QLatin1String("dismiss"))
        m_core->disableKillSwitch();
    else if (action == QLatin1String("connect"))
        m_core->connectToVpn();
    else
        m_core->disconnectFromVpn();
    // Every action releases the kill switch, runs "disable" and clears the stored flag.
    QVERIFY(!m_core->killSwitchActive());
    QTRY_COMPARE(lastVerb(QStringLiteral("killswitch")), QStringLiteral("disable"));
    Status status;
    status.read();
    QVERIFY(!status.killswitchActivated());
}

void TestVpnCore::newServerWhileConnectedReconnectsThere()
{
    connectedCore();
    // Choosing another server while connected stops the client at once and then connects to the
    // new server.
    m_core->setVpnServerIp(serverB, QStringLiteral("NL, Amsterdam"));
    QCOMPARE(m_clients.first()->stops, 1);
    QCOMPARE(m_core->connectionState(), ConnectionState::Id::Disconnected);
    QTRY_COMPARE(m_clients.size(), 2);
    QCOMPARE(lastClient()->connectionData().server(), serverB);
    // The stored server id becomes the new server's id, "nl-1".
    QCOMPARE(Settings::instance()->currentServerId(), QStringLiteral("nl-1"));
}

void TestVpnCore::newServerWhileDisconnectingOnlyArms()
{
    connectedCore();
    // The test reports this client's end itself, so the core waits in Disconnecting.
    lastClient()->stopEndsAtOnce = false;
    m_core->disconnectFromVpn();
    lastClient()->report(ConnectionState::Id::Disconnecting);
    // A new server chosen during Disconnecting does not stop the client again.
    m_core->setVpnServerIp(serverB, QStringLiteral("NL, Amsterdam"));
    QCOMPARE(lastClient()->stops, 1);
    lastClient()->report(ConnectionState::Id::Disconnected);
    // Once the client reports Disconnected, a client for the new server starts.
    QTRY_COMPARE(m_clients.size(), 2);
    QCOMPARE(lastClient()->connectionData().server(), serverB);
}

void TestVpnCore::countryWithOneServerIsChosenWithoutProbing()
{
    m_core->setSearchModeForCountry(QStringLiteral("nl"));
    // The only server of "nl" is picked directly, and no search mode remains.
    QCOMPARE(m_core->vpnServerIp(), serverB);
    QCOMPARE(m_core->searchMode(), QString());
    // A country search is remembered by its code.
    QCOMPARE(Settings::instance()->currentServerId(), QStringLiteral("nl"));

    // A ping result picks the first known server.
    m_core->onLastPingRequestFinished({QStringLiteral("192.0.2.9:3"), serverA + QStringLiteral(":12")});
    QCOMPARE(m_core->vpnServerIp(), serverA);
}

void TestVpnCore::autoConnectionWaitsForTheAccount()
{
    Settings::instance()->setNetworkProtocol(Settings::WireGuardProtocol);
    m_core->setAutoConnectionToLastLocation(true);
    m_core->setVpnServerIp(serverA, QStringLiteral("DE, Frankfurt"));
    // With WireGuard and no account, the automatic connection does not start yet.
    QVERIFY(m_clients.isEmpty());
    m_core->onApiRequestAccountFinished(Account());
    // An empty account is not enough; a valid one starts a WireGuard client.
    QVERIFY(m_clients.isEmpty());
    m_core->onApiRequestAccountFinished(validAccount());
    QCOMPARE(m_clients.size(), 1);
    QCOMPARE(lastClient()->m_protocol, NetworkProtocol::WireGuard);
    // Automatic connection acts once.
    lastClient()->connectFully();
    m_core->disconnectFromVpn();
    // A later account answer after a disconnection starts no second client.
    m_core->onApiRequestAccountFinished(validAccount());
    QCOMPARE(m_clients.size(), 1);
}

void TestVpnCore::geoIpCaptions()
{
    QSignalSpy ips(m_core, &VpnCore::currentIpChanged);
    m_core->onRequestCurrentIpAddressFinished(QStringLiteral("198.51.100.7"), QStringLiteral("FR"));
    QCOMPARE(m_core->currentIp(), QStringLiteral("198.51.100.7"));
    QCOMPARE(m_core->currentIpInfoText(), QStringLiteral("Your current IP"));
    // The flag image uses the country code in lower case.
    QCOMPARE(m_core->currentLocationImageSource(), QStringLiteral("qrc:/resources/icons/flags/fr.png"));

    m_core->setVpnServerIp(serverA, QStringLiteral("DE, Frankfurt"));
    m_core->connectToVpn();
    lastClient()->report(ConnectionState::Id::Connecting);
    ips.clear();
    // While Connecting, answers are ignored: no signal, and the address stays empty.
    m_core->onRequestCurrentIpAddressFinished(QStringLiteral("203.0.113.1"), QStringLiteral("US"));
    QCOMPARE(ips.count(), 0);
    QCOMPARE(m_core->currentIp(), QString());

    // While connected the list's country wins over the geo-IP service's.
    lastClient()->report(ConnectionState::Id::Connected);
    // Connected: the flag comes from the country of the chosen server in the list, here "de",
    // whatever country the answer names.
    m_core->onRequestCurrentIpAddressFinished(serverA, QStringLiteral("US"));
    QCOMPARE(m_core->currentIp(), serverA);
    const QString germanFlag = QStringLiteral("qrc:/resources/icons/flags/de.png");
    QCOMPARE(m_core->currentLocationImageSource(), germanFlag);
    m_core->onRequestCurrentIpAddressFinished(QStringLiteral("203.0.113.1"), QStringLiteral("US"));
    QCOMPARE(m_core->currentLocationImageSource(), germanFlag);

    // Not an IPv4 address: shown with the caption "Error".
    m_core->onRequestCurrentIpAddressFinished(QStringLiteral("2001:db8::1"), QStringLiteral("US"));
    QCOMPARE(m_core->currentIpInfoText(), QStringLiteral("Error"));

    // The disconnection shows the user's own address again at once.
    m_core->disconnectFromVpn();
    // Disconnecting restores the address of the last answer received before connecting.
    QCOMPARE(m_core->currentIp(), QStringLiteral("198.51.100.7"));
    QCOMPARE(m_core->currentIpInfoText(), QStringLiteral("Your current IP"));

    // A change of language rebuilds the caption from the last answer, without a request.
    QSignalSpy captions(m_core, &VpnCore::currentIpInfoTextChanged);
    m_core->retranslateUi();
    // The caption signal fires once, and the address is unchanged.
    QCOMPARE(captions.count(), 1);
    QCOMPARE(m_core->currentIp(), QStringLiteral("198.51.100.7"));

    // "0.0.0.0" asks again later and changes nothing.
    ips.clear();
    m_core->onRequestCurrentIpAddressFinished(QStringLiteral("0.0.0.0"), QString());
    QCOMPARE(ips.count(), 0);
}

void TestVpnCore::byteCountsOnlyWhileConnected()
{
    m_core->setVpnServerIp(serverA, QStringLiteral("DE, Frankfurt"));
    m_core->connectToVpn();
    lastClient()->report(ConnectionState::Id::Connecting);
    QSignalSpy downloaded(m_core, &VpnCore::downloadedChanged);
    // Counts arriving while Connecting are ignored.
    emit lastClient()->byteCountChanged(5000, 700);
    QCOMPARE(downloaded.count(), 0);
    QCOMPARE(m_core->downloaded(), QStringLiteral("0"));
    lastClient()->report(ConnectionState::Id::Connected);
    emit lastClient()->byteCountChanged(5000, 700);
    // Once Connected, counts appear in bytesToHumanView form.
    QCOMPARE(m_core->downloaded(), VpnClient::bytesToHumanView(5000));
    QCOMPARE(m_core->uploaded(), VpnClient::bytesToHumanView(700));
    m_core->disconnectFromVpn();
    // Disconnecting resets the shown count to "0".
    QCOMPARE(m_core->downloaded(), QStringLiteral("0"));
}

void TestVpnCore::elapsedTime_data()
{
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << qint64(0) << "00:00:00";
    // 3661 = 3600 + 60 + 1 gives one of each unit.
    QTest::newRow("one of each") << qint64(3661) << "01:01:01";
    // Hours do not wrap at 24: 90000 s = 25 h.
    QTest::newRow("a day and an hour") << qint64(90000) << "25:00:00";
    // 360000 s = 100 h, so the hours field grows past two digits.
    QTest::newRow("beyond 99 hours") << qint64(360000) << "100:00:00";
    QTest::newRow("59 seconds") << qint64(59) << "00:00:59";
}

void TestVpnCore::elapsedTime()
{
    QFETCH(qint64, seconds);
    QFETCH(QString, text);
    QCOMPARE(VpnCore::updateElapsedTimeToHMS(seconds), text);
}

void TestVpnCore::startupRepairsLeftovers()
{
    {
        // Flags as left by a run that ended with DNS and kill switch engaged.
        Status status;
        status.setDnsActivated(true);
        status.setKillswitchActivated(true);
    }
    LogCapture log;
    // Startup detects both flags, logs them, runs the DNS tool with "reset" and the kill switch
    // with "disable all", then clears the stored flags.
    m_core->startupInitialization();
    QVERIFY(m_core->detectedVpnDnsAtStartup());
    QVERIFY(log.contains(QStringLiteral("Detected wrong DNS status")));
    QVERIFY(log.contains(QStringLiteral("Detected wrong killswitch status")));
    QTRY_COMPARE(toolRuns(QStringLiteral("dns")).size(), 1);
    QCOMPARE(toolRuns(QStringLiteral("dns")).first(), QStringList {QStringLiteral("reset")});
    QTRY_COMPARE(toolRuns(QStringLiteral("killswitch")).size(), 1);
    QCOMPARE(toolRuns(QStringLiteral("killswitch")).first(),
             (QStringList {QStringLiteral("disable"), QStringLiteral("all")}));
    Status status;
    status.read();
    QVERIFY(!status.dnsActivated());
    QVERIFY(!status.killswitchActivated());
}

void TestVpnCore::bestStringForCountry()
{
    // The country code appears in upper case; an empty code gives an empty string.
    QCOMPARE(m_core->bestStringForCountry(QStringLiteral("de")), QStringLiteral("Best in DE"));
    QCOMPARE(m_core->bestStringForCountry(QString()), QString());
}

// Runs the slots under a QCoreApplication.
QTEST_GUILESS_MAIN(TestVpnCore)
#include "test_vpncore.moc"
