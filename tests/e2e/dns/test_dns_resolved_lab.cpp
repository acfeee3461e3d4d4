#include "dnsmanager.h"
#include "logger.h"
#include "networkapi.h"
#include "servicecontroller.h"
#include "settings.h"
#include "vpncore.h"

#include <QProcess>
#include <QSignalSpy>
#include <QtTest>

#include <csignal>

// An OpenVPN connection of the lab through the whole connection controller
// on a machine whose DNS systemd-resolved manages: the user's DNS as the
// client discovers it, the switch to the VPN's DNS through the real
// vpn-service and dns tool, the way back, and the repair at the next start
// after the client was killed while connected; seen in the answers of the
// lab's two DNS views and in resolved's link settings. run.py starts
// resolved, the service and this program in a mount namespace of the lab's
// client namespace; the program also serves as the killed client ("--hold").

namespace {
const QString labServer = QStringLiteral("10.200.3.1");
const QString uplinkResolver = QStringLiteral("192.168.77.1");
const QString testName = QStringLiteral("whoami.vpnlab.test");
// The answers of the lab's ISP resolver and of the VPN's resolver.
const QString ispAnswer = QStringLiteral("10.53.0.1");
const QString vpnAnswer = QStringLiteral("10.53.0.2");
constexpr int connectTimeout = 30000;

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

quint16 servicePort()
{
    return quint16(qEnvironmentVariableIntValue("VPN_E2E_SERVICE_PORT"));
}

void useAccount()
{
    Settings *settings = Settings::instance();
    settings->setUserName(QStringLiteral("alice"));
    settings->setPassword(QStringLiteral("alice-pass"));
    settings->setNetworkProtocol(Settings::Udp);
    settings->setUdpPortIndex(2);
    settings->setKillswitchEnabled(false);
}

// The client that is killed while connected.
int holdConnection()
{
    ServiceController controller(true, nullptr, servicePort());
    VpnCore core;
    useAccount();
    core.setVpnServerIp(labServer, QStringLiteral("NL, Amsterdam"));
    QObject::connect(&controller, &ServiceController::initialConnectionStatusChanged, &core,
                     [&core]() { core.connectToVpn(); });
    return QCoreApplication::exec();
}
} // namespace

class TestDnsResolvedLab : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void switchesAndRestores();
    void killedClientIsRepairedAtNextStart();

private:
    ServiceController *m_controller = nullptr;
    VpnCore *m_core = nullptr;
    QString m_uplinkDomains;
};

void TestDnsResolvedLab::initTestCase()
{
    if (qgetenv("VPNLAB") != "1" || qEnvironmentVariable("VPN_E2E_RESOLVECTL").isEmpty())
        QSKIP("runs only inside the lab's client namespace with resolved (tests/e2e/dns/run.py)");
    QVERIFY(Logger::instance()->initialized());
    m_controller = new ServiceController(true, this, servicePort());
    QTRY_VERIFY_WITH_TIMEOUT(m_controller->isConnected(), 15000);
    m_core = new VpnCore(this);
    useAccount();
    m_uplinkDomains = resolvectl({QStringLiteral("domain"), QStringLiteral("eth0")});
    QCOMPARE(lookup(), ispAnswer);
}

void TestDnsResolvedLab::switchesAndRestores()
{
    // The user's DNS as the client records it: the uplink's server, not resolved's stub.
    DnsManager dnsManager;
    dnsManager.initializeUserDns();
    const QStringList userArguments = dnsManager.argsForUserConnection();
    QVERIFY2(userArguments.contains(QStringLiteral("eth0@") + uplinkResolver),
             qPrintable(userArguments.join(' ')));
    QVERIFY(!userArguments.join(' ').contains(QLatin1String("127.0.0.53")));
    QVERIFY(!dnsManager.dnsEntriesWithVpnAddresses());

    // Connected: the VPN's DNS through the tunnel link only.
    m_core->setVpnServerIp(labServer, QStringLiteral("NL, Amsterdam"));
    m_core->connectToVpn();
    QTRY_COMPARE_WITH_TIMEOUT(m_core->connectionState(), ConnectionState::Id::Connected, connectTimeout);
    QTRY_COMPARE_WITH_TIMEOUT(lookup(), vpnAnswer, 15000);
    QCOMPARE(resolvectl({QStringLiteral("domain"), QStringLiteral("tun0")}), QStringLiteral("~."));
    QVERIFY(
        resolvectl({QStringLiteral("dns"), QStringLiteral("tun0")}).contains(QLatin1String("172.16.0.1")));
    // What the start-up check would find after a crash now.
    QVERIFY(dnsManager.dnsEntriesWithVpnAddresses());

    // Disconnected: the user's DNS back.
    m_core->disconnectFromVpn();
    QTRY_COMPARE_WITH_TIMEOUT(m_core->connectionState(), ConnectionState::Id::Disconnected, connectTimeout);
    QTRY_COMPARE_WITH_TIMEOUT(lookup(), ispAnswer, 15000);
    QCOMPARE(resolvectl({QStringLiteral("domain"), QStringLiteral("eth0")}), m_uplinkDomains);
    QVERIFY(!dnsManager.dnsEntriesWithVpnAddresses());
}

void TestDnsResolvedLab::killedClientIsRepairedAtNextStart()
{
    QProcess holder;
    holder.setProcessChannelMode(QProcess::ForwardedChannels);
    holder.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--hold")});
    QVERIFY(holder.waitForStarted(10000));
    QTRY_COMPARE_WITH_TIMEOUT(lookup(), vpnAnswer, connectTimeout);
    ::kill(pid_t(holder.processId()), SIGKILL);
    QVERIFY(holder.waitForFinished(10000));
    // The engine ends with its management connection and resolved forgets the
    // tunnel link's servers with the link; what the switch took from the
    // uplink (its routing domain) stays taken until the next start.

    // The next start finds the VPN's DNS and resets it.
    VpnCore next;
    next.startupInitialization();
    QVERIFY(next.detectedVpnDnsAtStartup());
    QTRY_COMPARE_WITH_TIMEOUT(resolvectl({QStringLiteral("domain"), QStringLiteral("eth0")}), m_uplinkDomains,
                              15000);
    QCOMPARE(lookup(), ispAnswer);
    // The killed client's engine goes with the next session's start.
    m_controller->sendInitCommand();
}

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    if (argc > 1 && QByteArray(argv[1]) == "--hold")
        return holdConnection();
    TestDnsResolvedLab test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_dns_resolved_lab.moc"
