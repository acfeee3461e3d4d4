#include "dnsmanager.h"
#include "openvpnclient.h"
#include "servicecontroller.h"
#include "serviceprocess.h"

#include <QProcess>
#include <QSignalSpy>
#include <QtTest>

// An OpenVPN connection of the lab on a machine whose DNS systemd-resolved
// manages: the user's DNS as the client discovers it, the switch to the VPN's
// DNS through the real vpn-service and dns tool, and the way back, seen in
// the answers of the lab's two DNS views and in resolved's link settings.
// run.py starts resolved, the service and this program in a mount namespace
// of the lab's client namespace.

namespace {
const QString labServer = QStringLiteral("10.200.3.1");
const QString uplinkResolver = QStringLiteral("192.168.77.1");
const QString testName = QStringLiteral("whoami.vpnlab.test");
// The answers of the lab's ISP resolver and of the VPN's resolver.
const QString ispAnswer = QStringLiteral("10.53.0.1");
const QString vpnAnswer = QStringLiteral("10.53.0.2");
constexpr int connectTimeout = 30000;

class LabOpenVpnClient : public OpenVpnClient
{
public:
    QString execPath() const override { return QStringLiteral(VPN_APP_DIR "/openvpn/bin/openvpn"); }
};

QString run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(20000))
        return QString();
    return QString::fromUtf8(process.readAllStandardOutput()).simplified();
}

// The address the machine's own resolver (glibc, through resolved's stub) gets.
QString lookup()
{
    return run(QStringLiteral("getent"), {QStringLiteral("ahostsv4"), testName})
        .section(QLatin1Char(' '), 0, 0);
}

QString resolvectl(const QStringList &arguments)
{
    return run(qEnvironmentVariable("VPN_E2E_RESOLVECTL"), arguments).section(QStringLiteral(": "), 1);
}
} // namespace

class TestDnsResolvedLab : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void switchesAndRestores();

private:
    // Runs the dns tool through the service, as the connection controller does.
    void dns(const QStringList &arguments);
    void connectClient();

    ServiceController *m_controller = nullptr;
    ServiceProcess *m_dnsProcess = nullptr;
    LabOpenVpnClient *m_client = nullptr;
    DnsManager m_dnsManager;
    QString m_vpnIpv4;
    QString m_vpnIpv6;
};

void TestDnsResolvedLab::initTestCase()
{
    if (qgetenv("VPNLAB") != "1" || qEnvironmentVariable("VPN_E2E_RESOLVECTL").isEmpty())
        QSKIP("runs only inside the lab's client namespace with resolved (tests/e2e/dns/run.py)");
    QStandardPaths::setTestModeEnabled(true);
    const quint16 port = quint16(qEnvironmentVariableIntValue("VPN_E2E_SERVICE_PORT"));
    m_controller = new ServiceController(true, this, port);
    QTRY_VERIFY_WITH_TIMEOUT(m_controller->isConnected(), 15000);
    m_dnsProcess = new ServiceProcess(QStringLiteral("dns"), this);
    m_dnsManager.setNetworkSetupProgram(QStringLiteral(VPN_APP_DIR "/netsetup"));
}

void TestDnsResolvedLab::cleanup()
{
    delete m_client;
    m_client = nullptr;
}

void TestDnsResolvedLab::dns(const QStringList &arguments)
{
    QSignalSpy finished(m_dnsProcess, &ServiceProcess::finished);
    m_dnsProcess->start(QStringList {QStringLiteral(VPN_APP_DIR "/dns")} + arguments);
    QVERIFY2(finished.wait(20000), qPrintable(arguments.join(' ')));
    QCOMPARE(finished.first().at(0).toInt(), 0);
}

void TestDnsResolvedLab::connectClient()
{
    m_client = new LabOpenVpnClient;
    m_client->setConnectionData(ConnectionData(QStringLiteral("alice"), QStringLiteral("alice-pass"),
                                               labServer, NetworkProtocol::UDP, 123, false, true));
    QSignalSpy pushed(m_client, &VpnClient::dnsServerAddressesPushed);
    QSignalSpy states(m_client, &VpnClient::connectionStateChanged);
    QVERIFY(m_client->start());
    QTRY_VERIFY_WITH_TIMEOUT(!states.isEmpty()
                                 && states.last().at(0).value<ConnectionState::Id>()
                                     == ConnectionState::Id::Connected,
                             connectTimeout);
    QVERIFY(!pushed.isEmpty());
    m_vpnIpv4 = pushed.last().at(0).toString();
    m_vpnIpv6 = pushed.last().at(1).toString();
}

void TestDnsResolvedLab::switchesAndRestores()
{
    // The user's DNS as the client records it: the uplink's server, not resolved's stub.
    m_dnsManager.initializeUserDns();
    const QStringList userArguments = m_dnsManager.argsForUserConnection();
    QVERIFY2(userArguments.contains(QStringLiteral("eth0@") + uplinkResolver),
             qPrintable(userArguments.join(' ')));
    QVERIFY(!userArguments.join(' ').contains(QLatin1String("127.0.0.53")));
    QVERIFY(!m_dnsManager.dnsEntriesWithVpnAddresses());
    const QString uplinkDomains = resolvectl({QStringLiteral("domain"), QStringLiteral("eth0")});
    QCOMPARE(lookup(), ispAnswer);

    // Connected: the VPN's DNS through the tunnel link only.
    connectClient();
    dns(QStringList {QStringLiteral("vpn")} + m_dnsManager.argsForVpnConnection(m_vpnIpv4, m_vpnIpv6));
    QCOMPARE(lookup(), vpnAnswer);
    QVERIFY(resolvectl({QStringLiteral("dns"), QStringLiteral("tun0")}).contains(m_vpnIpv4));
    QCOMPARE(resolvectl({QStringLiteral("domain"), QStringLiteral("tun0")}), QStringLiteral("~."));
    // What the start-up check would find after a crash now.
    QVERIFY(m_dnsManager.dnsEntriesWithVpnAddresses());

    // Disconnected: the user's DNS back.
    QVERIFY(m_client->stop());
    QTRY_VERIFY_WITH_TIMEOUT(m_client->connectionStateId() == ConnectionState::Id::Disconnected,
                             connectTimeout);
    dns(QStringList {QStringLiteral("user")} + userArguments);
    QCOMPARE(lookup(), ispAnswer);
    QCOMPARE(resolvectl({QStringLiteral("domain"), QStringLiteral("eth0")}), uplinkDomains);
    QVERIFY(!m_dnsManager.dnsEntriesWithVpnAddresses());

    // The client dies while connected; the next start resets.
    connectClient();
    dns(QStringList {QStringLiteral("vpn")} + m_dnsManager.argsForVpnConnection(m_vpnIpv4, m_vpnIpv6));
    QCOMPARE(lookup(), vpnAnswer);
    delete m_client;
    m_client = nullptr;
    dns({QStringLiteral("reset")});
    QCOMPARE(lookup(), ispAnswer);
    QCOMPARE(resolvectl({QStringLiteral("domain"), QStringLiteral("eth0")}), uplinkDomains);
}

QTEST_GUILESS_MAIN(TestDnsResolvedLab)
#include "test_dns_resolved_lab.moc"
