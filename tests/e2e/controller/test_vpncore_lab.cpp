// The connection controller end to end in the lab's client namespace: the
// real API, the real vpn-service with its engines and tools, and VpnCore
// driving them as the interface does. Every protocol connects, shows the
// server's address, switches DNS and gives it back byte for byte; the kill
// switch holds traffic back through an engine crash; a country search picks
// the fastest server; a change of server lands there; a client killed while
// connected is repaired by the next start.
//
// The program also serves as that killed client ("--hold") and as the next
// start ("--repair").
#include "labcore.h"
#include "logger.h"
#include "networkapi.h"
#include "servicecontroller.h"
#include "settings.h"
#include "status.h"
#include "vpnclient.h"
#include "vpncore.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QtTest>

#include <csignal>
#include <cstdio>

using namespace LabCore;

namespace {
const QString usServer = QStringLiteral("10.200.1.1");
const QString deFastest = deServer;

QString engineOf(NetworkProtocol protocol)
{
    const QString dir = QCoreApplication::applicationDirPath();
    return protocol == NetworkProtocol::WireGuard ? wireGuardEngine(dir) : openVpnEngine(dir);
}

// The client killed while connected: connects with kill switch and DNS,
// says so, and waits to be killed.
int holdConnection()
{
    ServiceController controller(true, nullptr, servicePort());
    NetworkApi api;
    VpnCore core;
    core.setNetworkApi(&api);
    useAccount(Settings::instance(), Settings::Udp, true);
    core.setVpnServerIp(nlServer, QStringLiteral("NL, Amsterdam"));
    QObject::connect(&controller, &ServiceController::initialConnectionStatusChanged, &core,
                     [&core]() { core.connectToVpn(); });
    QObject::connect(&core, &VpnCore::connectionStateChanged, &core, [](ConnectionState::Id state) {
        if (state == ConnectionState::Id::Connected) {
            // DNS and firewall are switched by then, or soon: the parent looks.
            QFile out;
            out.open(stdout, QIODevice::WriteOnly);
            out.write("CONNECTED\n");
            out.flush();
        }
    });
    return QCoreApplication::exec();
}

// The next start: the repair of what the killed client left.
int repairLeftovers()
{
    ServiceController controller(true, nullptr, servicePort());
    VpnCore core;
    QObject::connect(&controller, &ServiceController::initialConnectionStatusChanged, &core,
                     [&core]() { core.startupInitialization(); });
    // Both tools report their end; then everything is back.
    int ended = 0;
    auto *dns = new QObject(&core);
    QObject::connect(&controller, &ServiceController::processOutput, dns, [&ended](const QString &message) {
        if (message.startsWith(QLatin1String("finished:"))
            && (message.contains(QLatin1String(",dns")) || message.contains(QLatin1String(",killswitch")))
            && ++ended == 2)
            QCoreApplication::quit();
    });
    QTimer::singleShot(30000, []() { QCoreApplication::exit(3); });
    return QCoreApplication::exec();
}
} // namespace

class TestVpnCoreLab : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void connectsEveryProtocol_data();
    void connectsEveryProtocol();
    void killSwitchHoldsThroughCrash();
    void bestInCountryPicksTheFastest();
    void switchingServersWhileConnected();
    void wrongPasswordIsNotRetried();
    void unreachableServerLeavesNothingSwitched();
    void killedClientIsRepairedAtNextStart();

private:
    void connectAndWait(const QString &server, const QString &location);
    void disconnectAndWait();

    ServiceController *m_controller = nullptr;
    NetworkApi *m_api = nullptr;
    VpnCore *m_core = nullptr;
    QByteArray m_userResolver;
};

void TestVpnCoreLab::initTestCase()
{
    QVERIFY2(servicePort() != 0, "run through tests/lib/labservice.sh");
    QVERIFY(Logger::instance()->initialized());
    m_userResolver = resolverConfiguration();
    QVERIFY(!m_userResolver.contains(vpnDns.toUtf8()));
    QVERIFY2(pings(uplinkResolver), "the lab's uplink must answer before anything is switched");

    m_controller = new ServiceController(true, this, servicePort());
    QTRY_VERIFY_WITH_TIMEOUT(m_controller->isConnected(), 10000);
    m_api = new NetworkApi(this);
    m_core = new VpnCore(this);
    m_core->setNetworkApi(m_api);
    QSignalSpy servers(m_api, &NetworkApi::requestServerListFinished);
    m_api->doRequests();
    QVERIFY(servers.wait(20000));
    QVERIFY(!servers.first().first().value<Servers>().isEmpty());
    QSignalSpy accounts(m_api, &NetworkApi::apiRequestAccountFinished);
    m_api->apiRequestWireguardData(QStringLiteral("alice"), QStringLiteral("alice-pass"));
    QVERIFY(accounts.wait(20000));
    QVERIFY(VpnClient::account().isValid());
    // The user's own address, as the geo-IP service sees it before any tunnel.
    QTRY_COMPARE_WITH_TIMEOUT(m_core->currentIp(), userIp, 20000);
}

void TestVpnCoreLab::init()
{
    useAccount(Settings::instance(), Settings::Udp, false);
    m_core->setAutoReconnectionOnError(true);
    m_core->setReconnectDelay(1000);
    QCOMPARE(m_core->connectionState(), ConnectionState::Id::Disconnected);
    QVERIFY(!killSwitchTable());
}

void TestVpnCoreLab::cleanup()
{
    if (!m_core->vpnDisconnected())
        disconnectAndWait();
    m_core->disableKillSwitch();
    QTRY_VERIFY_WITH_TIMEOUT(!killSwitchTable(), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(resolverConfiguration(), m_userResolver, 10000);
}

void TestVpnCoreLab::connectAndWait(const QString &server, const QString &location)
{
    m_core->setVpnServerIp(server, location);
    m_core->connectToVpn();
    QTRY_COMPARE_WITH_TIMEOUT(m_core->connectionState(), ConnectionState::Id::Connected, connectTimeout);
}

void TestVpnCoreLab::disconnectAndWait()
{
    m_core->disconnectFromVpn();
    QTRY_COMPARE_WITH_TIMEOUT(m_core->connectionState(), ConnectionState::Id::Disconnected, 20000);
}

void TestVpnCoreLab::connectsEveryProtocol_data()
{
    QTest::addColumn<int>("protocol");
    QTest::newRow("UDP") << int(Settings::Udp);
    QTest::newRow("TCP, automatic port") << int(Settings::Tcp);
    QTest::newRow("Stealth") << int(Settings::Stealth);
    QTest::newRow("WireGuard") << int(Settings::WireGuardProtocol);
}

void TestVpnCoreLab::connectsEveryProtocol()
{
    QFETCH(int, protocol);
    Settings::instance()->setNetworkProtocol(protocol);
    QSignalSpy states(m_core, &VpnCore::connectionStateChanged);

    QElapsedTimer timer;
    timer.start();
    m_core->setVpnServerIp(nlServer, QStringLiteral("NL, Amsterdam"));
    m_core->connectToVpn();
    QTRY_COMPARE_WITH_TIMEOUT(m_core->connectionState(), ConnectionState::Id::Connected, connectTimeout);
    // The log goes to the client's log file; the figure goes to the test's output.
    std::printf("MEASURED connectToVpn() to Connected, %s: %lld ms\n", QTest::currentDataTag(),
                static_cast<long long>(timer.elapsed()));
    std::fflush(stdout);

    if (protocol == Settings::Tcp) {
        QCOMPARE(states.first().first().value<ConnectionState::Id>(), ConnectionState::Id::Preparing);
        // The lab's TCP servers answer on 80, 110 and 8080 only.
        const quint16 port = m_core->client()->connectionData().port();
        QVERIFY2(port == 80 || port == 110 || port == 8080, qPrintable(QString::number(port)));
    }

    // The public address and flag are the server's.
    QTRY_COMPARE_WITH_TIMEOUT(m_core->currentIp(), nlServer, 20000);
    QVERIFY(m_core->currentLocationImageSource().endsWith(QLatin1String("/nl.png")));
    QCOMPARE(m_core->currentIpInfoText(), QStringLiteral("Your current IP"));

    // The VPN's resolver is in place.
    QTRY_VERIFY_WITH_TIMEOUT(resolverConfiguration().contains(vpnDns.toUtf8()), 10000);
    QVERIFY(run(QStringLiteral("dig"),
                {QStringLiteral("+short"), QStringLiteral("+time=2"), QStringLiteral("whoami.vpnlab.test"),
                 QStringLiteral("TXT")})
                .contains(QLatin1String("resolver=vpn")));

    // Traffic through the tunnel is counted.
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("10.200.0.10"), 443);
    QVERIFY(socket.waitForConnected(5000));
    socket.abort();
    QTRY_VERIFY_WITH_TIMEOUT(m_core->downloaded() != QLatin1String("0"), 10000);
    QVERIFY(m_core->uploaded() != QLatin1String("0"));
    QVERIFY(m_core->vpnOnlineTime().startsWith(QLatin1String("00:00:")));

    disconnectAndWait();
    QTRY_COMPARE_WITH_TIMEOUT(resolverConfiguration(), m_userResolver, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(m_core->currentIp(), userIp, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(pidsOf(engineOf(NetworkProtocol(protocol))).isEmpty(), 10000);
}

void TestVpnCoreLab::killSwitchHoldsThroughCrash()
{
    useAccount(Settings::instance(), Settings::Udp, true);
    // A wider gap before the reconnection, for looking at the network in it.
    m_core->setReconnectDelay(3000);
    QSignalSpy events(m_core, &VpnCore::killSwitchEventActivated);
    connectAndWait(nlServer, QStringLiteral("NL, Amsterdam"));
    QTRY_VERIFY_WITH_TIMEOUT(killSwitchTable(), 10000);
    QVERIFY(!pings(uplinkResolver));
    QVERIFY(pings(deFastest)); // through the tunnel

    const QList<qint64> engines = pidsOf(engineOf(NetworkProtocol::UDP));
    QCOMPARE(engines.size(), 1);
    ::kill(pid_t(engines.first()), SIGKILL);
    QTRY_VERIFY_WITH_TIMEOUT(m_core->connectionState() != ConnectionState::Id::Connected, 10000);
    QCOMPARE(events.count(), 1);
    // No tunnel, and nothing gets out around it.
    QVERIFY(killSwitchTable());
    QVERIFY(!pings(deFastest));
    QVERIFY(!pings(uplinkResolver));
    QVERIFY(m_core->connectionState() != ConnectionState::Id::Connected);

    // The reconnection comes up under the same protection.
    QTRY_COMPARE_WITH_TIMEOUT(m_core->connectionState(), ConnectionState::Id::Connected, connectTimeout);
    QVERIFY(killSwitchTable());
    QVERIFY(!pings(uplinkResolver));
    QVERIFY(pings(deFastest));

    // The user's disconnection gives the network back.
    disconnectAndWait();
    QTRY_VERIFY_WITH_TIMEOUT(!killSwitchTable(), 10000);
    QVERIFY(pings(uplinkResolver));
}

void TestVpnCoreLab::bestInCountryPicksTheFastest()
{
    m_core->setSearchModeForCountry(QStringLiteral("de"));
    QTRY_COMPARE_WITH_TIMEOUT(m_core->vpnServerIp(), deFastest, 15000);
    // A country search is remembered by the country's code.
    QCOMPARE(Settings::instance()->currentServerId().toLower(), QStringLiteral("de"));
}

void TestVpnCoreLab::switchingServersWhileConnected()
{
    connectAndWait(nlServer, QStringLiteral("NL, Amsterdam"));
    QTRY_COMPARE_WITH_TIMEOUT(m_core->currentIp(), nlServer, 20000);
    m_core->setVpnServerIp(usServer, QStringLiteral("US, US New York"));
    QTRY_COMPARE_WITH_TIMEOUT(m_core->currentIp(), usServer, connectTimeout);
    QCOMPARE(m_core->connectionState(), ConnectionState::Id::Connected);
    QCOMPARE(m_core->client()->connectionData().server(), usServer);
    QVERIFY(m_core->currentLocationImageSource().endsWith(QLatin1String("/us.png")));
}

void TestVpnCoreLab::wrongPasswordIsNotRetried()
{
    Settings::instance()->setPassword(QStringLiteral("wrong"));
    m_core->setVpnServerIp(nlServer, QStringLiteral("NL, Amsterdam"));
    QSignalSpy states(m_core, &VpnCore::connectionStateChanged);
    m_core->connectToVpn();
    QTRY_VERIFY_WITH_TIMEOUT(!m_core->vpnConnectionErrorText().isEmpty(), connectTimeout);
    QTRY_COMPARE_WITH_TIMEOUT(m_core->connectionState(), ConnectionState::Id::Disconnected, 10000);
    const VpnClient *client = m_core->client();
    QTest::qWait(3000);
    // No second attempt: still the same client, never connected.
    QCOMPARE(m_core->client(), client);
    for (const QList<QVariant> &state : qAsConst(states))
        QVERIFY(state.first().value<ConnectionState::Id>() != ConnectionState::Id::Connected);
    QVERIFY(resolverConfiguration() == m_userResolver);
}

void TestVpnCoreLab::unreachableServerLeavesNothingSwitched()
{
    useAccount(Settings::instance(), Settings::Tcp, true);
    m_core->setPortCheckerTimeout(3);
    m_core->setVpnServerIp(QStringLiteral("10.200.9.9"), QStringLiteral("Nowhere"));
    m_core->connectToVpn();
    QCOMPARE(m_core->connectionState(), ConnectionState::Id::Preparing);
    QTRY_COMPARE_WITH_TIMEOUT(m_core->connectionState(), ConnectionState::Id::Disconnected, 10000);
    QCOMPARE(m_core->vpnConnectionErrorText(), QStringLiteral("There are no ports for this connection"));
    QVERIFY(!killSwitchTable());
    QCOMPARE(resolverConfiguration(), m_userResolver);

    // The next attempt works as if nothing had happened.
    m_core->setPortCheckerTimeout(20);
    connectAndWait(nlServer, QStringLiteral("NL, Amsterdam"));
    QVERIFY(m_core->vpnConnectionErrorText().isEmpty());
}

void TestVpnCoreLab::killedClientIsRepairedAtNextStart()
{
    QProcess holder;
    holder.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    holder.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--hold")});
    QVERIFY(holder.waitForStarted(10000));
    QByteArray said;
    QTRY_VERIFY_WITH_TIMEOUT((said += holder.readAllStandardOutput()).contains("CONNECTED"), connectTimeout);
    QTRY_VERIFY_WITH_TIMEOUT(killSwitchTable(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(resolverConfiguration().contains(vpnDns.toUtf8()), 10000);
    Status status;
    status.read();
    QVERIFY(status.killswitchActivated());
    QVERIFY(status.dnsActivated());

    ::kill(pid_t(holder.processId()), SIGKILL);
    QVERIFY(holder.waitForFinished(10000));
    // What the killed client switched stays switched.
    QVERIFY(killSwitchTable());
    QVERIFY(resolverConfiguration().contains(vpnDns.toUtf8()));

    QProcess next;
    next.setProcessChannelMode(QProcess::ForwardedChannels);
    next.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--repair")});
    QVERIFY(next.waitForFinished(40000));
    QCOMPARE(next.exitCode(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(!killSwitchTable(), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(resolverConfiguration(), m_userResolver, 10000);
    // The new session ended the engine the killed one left running.
    QTRY_VERIFY_WITH_TIMEOUT(pidsOf(engineOf(NetworkProtocol::UDP)).isEmpty(), 10000);
    QVERIFY(pings(uplinkResolver));
}

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (mode == QLatin1String("--hold"))
        return holdConnection();
    if (mode == QLatin1String("--repair"))
        return repairLeftovers();
    TestVpnCoreLab test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_vpncore_lab.moc"
