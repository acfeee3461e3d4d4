/*
 * Runs the OpenVPN client end to end against a vpn-service that the test starts itself and against
 * the lab's OpenVPN servers, watching the client through signal spies. initTestCase skips outside
 * the lab or when a service already listens, then starts the service and waits for the
 * controller's link. init checks that no earlier engine runs and that the lab server is routed
 * over eth0, and cleanup deletes the client. Each case builds a fresh client with newClient,
 * starts it, waits with reached and compares the whole state sequence through states.
 * cleanupTestCase deletes the controller and ends the service.
 */
#include "logger.h"
#include "openvpnclient.h"
#include "servicecontroller.h"
#include "statetexts.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QtTest>

#include <csignal>
#include <unistd.h>

// The client against the real vpn-service and the real OpenVPN servers of the
// lab. The test runs in the lab's client namespace (the user's machine) and
// starts the service there, as the demo does.

namespace {
const QString labServer = QStringLiteral("10.200.3.1");
const QString labDnsIpv4 = QStringLiteral("172.16.0.1");
const QString labDnsIpv6 = QStringLiteral("fd00:dead:beef:cafe::1");
// Milliseconds a case waits for a start to reach Connected, or to reach Disconnected after the
// refused password.
constexpr int connectTimeout = 30000;

// The service runs only the engines of its own directory, the build's bin/.
class LabOpenVpnClient : public OpenVpnClient
{
public:
    // Points the client at the build's engine; engineGone looks for this same path, so both must
    // change together.
    QString execPath() const override { return QStringLiteral(VPN_APP_DIR "/openvpn/bin/openvpn"); }
};

// The VPN DNS server answers only through a tunnel.
bool pingThroughTunnel()
{
    QProcess ping;
    // Five pings 0.2 s apart, each waiting at most 2 s for its reply; the whole run gets 20 s. It
    // counts only a normal exit with code 0, which ping gives once a reply has come.
    ping.start(QStringLiteral("ping"), {"-c", "5", "-i", "0.2", "-W", "2", labDnsIpv4});
    return ping.waitForFinished(20000) && ping.exitStatus() == QProcess::NormalExit && ping.exitCode() == 0;
}

QList<qint64> enginePids(const QString &execPath)
{
    QProcess pgrep;
    // With -f pgrep matches the whole command line, so a process counts when its arguments contain
    // the path.
    pgrep.start(QStringLiteral("pgrep"), {QStringLiteral("-f"), execPath});
    // The output is read even after a timeout; no match gives empty output and so an empty list.
    pgrep.waitForFinished(10000);
    QList<qint64> pids;
    const QList<QByteArray> lines = pgrep.readAllStandardOutput().split('\n');
    for (const QByteArray &line : lines) {
        // Skips the empty piece that the trailing newline leaves after the split.
        if (!line.trimmed().isEmpty())
            pids << line.trimmed().toLongLong();
    }
    return pids;
}
} // namespace

class TestOpenVpnClientLab : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();
    void connectAndStop_data();
    void connectAndStop();
    void wrongPassword();
    void killedEngineReconnects();

private:
    void newClient(const QString &password, NetworkProtocol protocol, quint16 port);
    bool engineGone() { return enginePids(QStringLiteral(VPN_APP_DIR "/openvpn/bin/openvpn")).isEmpty(); }

    QProcess m_service;
    ServiceController *m_controller = nullptr;
    LabOpenVpnClient *m_client = nullptr;
};

void TestOpenVpnClientLab::initTestCase()
{
    // Any value but "1" skips the whole class, so no service is started.
    if (qgetenv("VPNLAB") != "1")
        QSKIP("runs only inside the lab (tests/lib/inlab.sh)");
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(Logger::instance()->initialized());

    // The lab is shared: a service that already runs there belongs to somebody else.
    QTcpSocket probe;
    // A connection within 1 s means another service holds the default port; the test skips instead
    // of starting a second one beside it.
    probe.connectToHost(QHostAddress::LocalHost, ServiceController::defaultPort);
    if (probe.waitForConnected(1000))
        QSKIP("a vpn-service already runs in the lab (the demo?)");

    // The service's stderr appears in the test's output, and its stdout stays with the process.
    m_service.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_service.start(QStringLiteral(VPN_APP_DIR "/vpn-service"), QStringList());
    QVERIFY2(m_service.waitForStarted(10000), "the vpn-service does not start");
    m_controller = new ServiceController(true, this);
    // The service needs time to listen, so the link is polled for up to 15 s.
    QTRY_VERIFY_WITH_TIMEOUT(m_controller->isConnected(), 15000);
}

void TestOpenVpnClientLab::init()
{
    // Every case starts without an engine of an earlier case, and with the
    // lab's server reached directly, not through a tunnel of somebody else.
    QTRY_VERIFY_WITH_TIMEOUT(engineGone(), 10000);
    QProcess route;
    route.start(QStringLiteral("ip"), {"-o", "route", "get", labServer});
    QVERIFY(route.waitForFinished(10000));
    // simplified() collapses the line's whitespace, so the " dev eth0 " check does not depend on
    // spacing.
    const QString path = QString::fromUtf8(route.readAllStandardOutput()).simplified();
    QVERIFY2(path.contains(QStringLiteral(" dev eth0 ")),
             qPrintable("another tunnel is up in the lab: " + path));
}

void TestOpenVpnClientLab::cleanup()
{
    // A failed case leaves no engine behind for the next one.
    delete m_client;
    // Reset so that newClient's delete and the next cleanup never delete the same client twice.
    m_client = nullptr;
}

void TestOpenVpnClientLab::cleanupTestCase()
{
    // The controller goes before the service, which gets 10 s after terminate before it is killed.
    delete m_controller;
    if (m_service.state() != QProcess::NotRunning) {
        m_service.terminate();
        if (!m_service.waitForFinished(10000))
            m_service.kill();
    }
}

void TestOpenVpnClientLab::newClient(const QString &password, NetworkProtocol protocol, quint16 port)
{
    delete m_client;
    m_client = new LabOpenVpnClient;
    m_client->setConnectionData(
        ConnectionData(QStringLiteral("alice"), password, labServer, protocol, port, true, true));
}

void TestOpenVpnClientLab::connectAndStop_data()
{
    QTest::addColumn<NetworkProtocol>("protocol");
    QTest::addColumn<quint16>("port");
    QTest::newRow("udp") << NetworkProtocol::UDP << quint16(123);
    QTest::newRow("tcp") << NetworkProtocol::TCP << quint16(8080);
    QTest::newRow("stealth") << NetworkProtocol::Stealth << quint16(443);
}

void TestOpenVpnClientLab::connectAndStop()
{
    QFETCH(NetworkProtocol, protocol);
    QFETCH(quint16, port);
    newClient(QStringLiteral("alice-pass"), protocol, port);
    // The spies exist before start(), so no early signal is missed.
    QSignalSpy stateSpy(m_client, &VpnClient::connectionStateChanged);
    QSignalSpy ipSpy(m_client, &VpnClient::assignedInternalIp);
    QSignalSpy dnsSpy(m_client, &VpnClient::dnsServerAddressesPushed);
    QSignalSpy byteSpy(m_client, &VpnClient::byteCountChanged);

    QVERIFY(m_client->start());
    QTRY_VERIFY_WITH_TIMEOUT(reached(stateSpy, ConnectionState::Id::Connected), connectTimeout);
    // Exactly two states up to Connected: no Error or Reconnecting in between.
    QCOMPARE(states(stateSpy), QStringList({"Connecting||", "Connected||"}));

    // The address comes once, must be IPv4 and must match what internalIp() reports.
    QCOMPARE(ipSpy.count(), 1);
    const QString internalIp = ipSpy.at(0).at(0).toString();
    QVERIFY2(QHostAddress(internalIp).protocol() == QAbstractSocket::IPv4Protocol, qPrintable(internalIp));
    QCOMPARE(m_client->internalIp(), internalIp);
    // DNS servers may be pushed more than once; only the last push is checked.
    QVERIFY(dnsSpy.count() >= 1);
    QCOMPARE(dnsSpy.last().at(0).toString(), labDnsIpv4);
    QCOMPARE(dnsSpy.last().at(1).toString(), labDnsIpv6);

    // Traffic through the tunnel shows in the counters, which OpenVPN reports
    // each second while the tunnel carries something.
    QVERIFY(pingThroughTunnel());
    QTRY_VERIFY_WITH_TIMEOUT(byteSpy.count() > 0, 15000);
    // The first argument is the received count and the second the sent count.
    const quint64 receivedBefore = byteSpy.last().at(0).toULongLong();
    const quint64 sentBefore = byteSpy.last().at(1).toULongLong();
    QVERIFY(receivedBefore > 0 && sentBefore > 0);
    // A second ping must raise both counters strictly above the first readings.
    QVERIFY(pingThroughTunnel());
    QTRY_VERIFY_WITH_TIMEOUT(byteSpy.last().at(0).toULongLong() > receivedBefore
                                 && byteSpy.last().at(1).toULongLong() > sentBefore,
                             15000);

    // Taken while connected, because after stop the client reports an empty path.
    const QString configPath = m_client->configFilePath();
    QVERIFY(QFile::exists(configPath));
    QVERIFY(m_client->vpnProcessIsRunning());

    QVERIFY(m_client->stop());
    QTRY_VERIFY_WITH_TIMEOUT(reached(stateSpy, ConnectionState::Id::Disconnected), 15000);
    QCOMPARE(states(stateSpy),
             QStringList({"Connecting||", "Connected||", "Disconnecting||", "Disconnected||"}));
    QVERIFY(!QFile::exists(configPath));
    QVERIFY(m_client->configFilePath().isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(engineGone(), 10000);
}

void TestOpenVpnClientLab::wrongPassword()
{
    newClient(QStringLiteral("not-alice-pass"), NetworkProtocol::UDP, 53);
    QSignalSpy stateSpy(m_client, &VpnClient::connectionStateChanged);
    QVERIFY(m_client->start());
    QTRY_VERIFY_WITH_TIMEOUT(reached(stateSpy, ConnectionState::Id::Disconnected), connectTimeout);
    // The refusal is critical, and OpenVPN's exit after it is no crash: a
    // "CrashExit" would make the controller try the same password again.
    QCOMPARE(states(stateSpy),
             QStringList({"Connecting||", "Error|Error: Wrong Username/Password|critical",
                          "Disconnected|Error: Wrong Username/Password|"}));
    // qWaitFor returns false when 3 s pass without Reconnecting; the count then shows that no
    // fourth state came either.
    QVERIFY(!QTest::qWaitFor([&] { return reached(stateSpy, ConnectionState::Id::Reconnecting); }, 3000));
    QCOMPARE(stateSpy.count(), 3);
    QVERIFY(engineGone());
}

void TestOpenVpnClientLab::killedEngineReconnects()
{
    newClient(QStringLiteral("alice-pass"), NetworkProtocol::UDP, 88);
    QSignalSpy stateSpy(m_client, &VpnClient::connectionStateChanged);
    QVERIFY(m_client->start());
    QTRY_VERIFY_WITH_TIMEOUT(reached(stateSpy, ConnectionState::Id::Connected), connectTimeout);

    const QList<qint64> pids = enginePids(m_client->execPath());
    // Exactly one engine must run, so the kill hits this client's engine and no other.
    QCOMPARE(pids.size(), 1);
    // SIGKILL cannot be caught, so the engine exits abnormally; the expected sequence reads this
    // as CrashExit and then Reconnecting.
    QCOMPARE(::kill(pid_t(pids.first()), SIGKILL), 0);

    QTRY_VERIFY_WITH_TIMEOUT(reached(stateSpy, ConnectionState::Id::Reconnecting), 15000);
    QCOMPARE(
        states(stateSpy),
        QStringList({"Connecting||", "Connected||", "Disconnected|CrashExit|", "Reconnecting||critical"}));
    // The config file is gone even though the engine died without a stop.
    QVERIFY(m_client->configFilePath().isEmpty());
}

QTEST_GUILESS_MAIN(TestOpenVpnClientLab)
#include "test_openvpnclient.moc"
