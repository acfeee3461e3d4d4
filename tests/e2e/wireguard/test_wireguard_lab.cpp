// The WireGuard client end to end in the lab's client namespace: the account
// from the lab's API, the engine through the real vpn-service, a tunnel to a
// lab server, traffic, stop, a crash of the engine, refused accounts.
#include "labprobe.h"
#include "networkapi.h"
#include "servicecontroller.h"
#include "wireguardclient.h"

#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QtTest>

using namespace LabProbe;

namespace {
// Lab server the tunnel goes to; it is also the public address the API must report while
// connected.
const QString server = QStringLiteral("10.200.2.1");

// True while the vpnwg device exists; every test that starts a client checks it at its end to show
// the tunnel was removed.
bool tunnelLeftovers()
{
    return deviceExists(QStringLiteral("vpnwg"));
}
} // namespace

class TestWireGuardLab : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void connectsCarriesTrafficAndStops();
    void engineCrashReconnects();
    void disabledAccountNeverStarts();
    void unknownKeyNeverConnects();

private:
    // Returns a default-constructed Account when no answer comes within 25 s; otherwise the
    // Account carried as the first argument of the first signal.
    Account fetchAccount(const QString &user, const QString &password);
    // The client uses port 55888; reconnect decides whether it restarts after the engine ends.
    // Each test owns the client in a unique_ptr, so it is deleted at that test's end.
    WireGuardClient *newClient(bool reconnect = true);

    ServiceController *m_controller = nullptr;
    NetworkApi *m_api = nullptr;
    Account m_alice;
    // Resolver configuration before any tunnel; a stopped or failed client must leave exactly
    // this.
    QByteArray m_userResolver;
};

void TestWireGuardLab::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    const quint16 port = quint16(qEnvironmentVariableIntValue("VPN_E2E_SERVICE_PORT"));
    QVERIFY2(port != 0, "run through run.sh");
    m_controller = new ServiceController(true, this, port);
    QTRY_VERIFY_WITH_TIMEOUT(m_controller->isConnected(), 10000);
    m_api = new NetworkApi(this);
    m_alice = fetchAccount(QStringLiteral("alice"), QStringLiteral("alice-pass"));
    QVERIFY(m_alice.isValid());
    // A WireGuard tunnel cannot be set up without the account's private key.
    QVERIFY(!m_alice.wgPrivateKey().isEmpty());
    m_userResolver = resolverConfiguration();
    // A device left by an earlier run would make every later leftover check meaningless.
    QVERIFY(!tunnelLeftovers());
}

Account TestWireGuardLab::fetchAccount(const QString &user, const QString &password)
{
    QSignalSpy accounts(m_api, &NetworkApi::apiRequestAccountFinished);
    m_api->apiRequestWireguardData(user, password);
    if (!accounts.wait(25000))
        return Account();
    return accounts.first().first().value<Account>();
}

WireGuardClient *TestWireGuardLab::newClient(bool reconnect)
{
    auto *client = new WireGuardClient(this);
    client->setConnectionData(ConnectionData(QStringLiteral("alice"), QStringLiteral("alice-pass"), server,
                                             NetworkProtocol::WireGuard, 55888, reconnect, false));
    return client;
}

void TestWireGuardLab::connectsCarriesTrafficAndStops()
{
    // The account is set on VpnClient before the client starts; each test sets the one it needs.
    VpnClient::setAccount(m_alice);
    std::unique_ptr<WireGuardClient> client(newClient());
    // The spy is made before start, so the first count is not missed.
    QSignalSpy bytes(client.get(), &VpnClient::byteCountChanged);
    QVERIFY(client->start());
    QTRY_COMPARE_WITH_TIMEOUT(client->connectionStateId(), ConnectionState::Id::Connected, 30000);

    // Traffic to the VPN's DNS server goes through the tunnel, and the counters rise.
    QTRY_VERIFY_WITH_TIMEOUT(!bytes.isEmpty(), 5000);
    // The latest reported byte count, taken as the base that the ping traffic must raise.
    const quint64 before = bytes.last().at(0).toULongLong();
    int code = -1;
    run(QStringLiteral("ping"),
        {QStringLiteral("-c"), QStringLiteral("3"), QStringLiteral("-W"), QStringLiteral("2"),
         QStringLiteral("172.16.0.1")},
        &code);
    // ping exits with 0 only when at least one reply came back through the tunnel.
    QCOMPARE(code, 0);
    QTRY_VERIFY_WITH_TIMEOUT(bytes.last().at(0).toULongLong() > before, 15000);
    // While connected, the resolver must point at the VPN's DNS server.
    QVERIFY(resolverConfiguration().contains("172.16.0.1"));

    // The API now sees the server's address.
    QSignalSpy geo(m_api, &NetworkApi::requestCurrentIpAddressFinished);
    m_api->requestCurrentIpAddress();
    QVERIFY(geo.wait(25000));
    QCOMPARE(geo.first().at(0).toString(), server);

    QVERIFY(client->stop());
    QTRY_COMPARE_WITH_TIMEOUT(client->connectionStateId(), ConnectionState::Id::Disconnected, 15000);
    QVERIFY(!tunnelLeftovers());
    QCOMPARE(resolverConfiguration(), m_userResolver);
    // The engine's rules (its table 61976 is 0xf218 as a mark) are gone.
    QVERIFY(!run(QStringLiteral("ip"), {QStringLiteral("rule")}).contains(QLatin1String("0xf218")));
}

void TestWireGuardLab::engineCrashReconnects()
{
    VpnClient::setAccount(m_alice);
    std::unique_ptr<WireGuardClient> client(newClient());
    QSignalSpy states(client.get(), &VpnClient::connectionStateChanged);
    QVERIFY(client->start());
    QTRY_COMPARE_WITH_TIMEOUT(client->connectionStateId(), ConnectionState::Id::Connected, 30000);

    // pgrep may list more than one process; only the first pid is killed.
    const QString pid = run(QStringLiteral("pgrep"),
                            {QStringLiteral("-f"), QStringLiteral("wireguard/bin/wireguard-service --add")})
                            .section(QLatin1Char('\n'), 0, 0)
                            .trimmed();
    QVERIFY(!pid.isEmpty());
    run(QStringLiteral("kill"), {QStringLiteral("-KILL"), pid});
    // The client was made with reconnect on, so after the engine dies it moves to Reconnecting.
    QTRY_COMPARE_WITH_TIMEOUT(client->connectionStateId(), ConnectionState::Id::Reconnecting, 15000);
    bool crashReported = false;
    // The crash must have been reported as Disconnected with CrashExit as the second argument,
    // somewhere in all the emissions.
    for (const QList<QVariant> &state : qAsConst(states)) {
        if (state.at(0).value<ConnectionState::Id>() == ConnectionState::Id::Disconnected
            && state.at(1).toString() == QLatin1String("CrashExit"))
            crashReported = true;
    }
    QVERIFY(crashReported);
    // The user-space interface ends with its engine.
    QTRY_VERIFY_WITH_TIMEOUT(!tunnelLeftovers(), 5000);
}

void TestWireGuardLab::disabledAccountNeverStarts()
{
    const Account bob = fetchAccount(QStringLiteral("bob"), QStringLiteral("bob-pass"));
    // The lab's API gives bob a disabled account.
    QCOMPARE(bob.status(), QStringLiteral("Disabled"));
    VpnClient::setAccount(bob);
    std::unique_ptr<WireGuardClient> client(newClient());
    QSignalSpy states(client.get(), &VpnClient::connectionStateChanged);
    // The result of start is not checked: with a disabled account only the state that follows
    // matters.
    client->start();
    QTRY_COMPARE(client->connectionStateId(), ConnectionState::Id::Error);
    QCOMPARE(states.last().at(2).toBool(), true);
    // After 2 s the state must still be Error, so no retry has started in the meantime.
    QTest::qWait(2000);
    QCOMPARE(client->connectionStateId(), ConnectionState::Id::Error);
    QVERIFY(!tunnelLeftovers());
}

void TestWireGuardLab::unknownKeyNeverConnects()
{
    // A fresh private key from wg genkey, which the lab server does not know.
    const QString key = run(QStringLiteral("wg"), {QStringLiteral("genkey")}).trimmed();
    // Alice's id, name, status and address are copied, with the fresh key in place of hers.
    VpnClient::setAccount(Account(m_alice.id(), m_alice.userName(), m_alice.status(), QString(), QString(),
                                  m_alice.wgIp(), key, QString()));
    std::unique_ptr<WireGuardClient> client(newClient());
    QSignalSpy states(client.get(), &VpnClient::connectionStateChanged);
    QVERIFY(client->start());
    // The engine gives up after its handshake time and reports why.
    QTRY_COMPARE_WITH_TIMEOUT(client->connectionStateId(), ConnectionState::Id::Disconnected, 60000);
    // Both flags gather over every emission, since the states pass by before the final
    // Disconnected.
    bool connected = false;
    bool error = false;
    for (const QList<QVariant> &state : qAsConst(states)) {
        connected |= state.at(0).value<ConnectionState::Id>() == ConnectionState::Id::Connected;
        error |= state.at(0).value<ConnectionState::Id>() == ConnectionState::Id::Error;
    }
    QVERIFY(!connected);
    QVERIFY(error);
    // Half a second later it must still be Disconnected: no reconnection follows the error.
    QTest::qWait(500);
    QCOMPARE(client->connectionStateId(), ConnectionState::Id::Disconnected);
    QVERIFY(!tunnelLeftovers());
    QCOMPARE(resolverConfiguration(), m_userResolver);
}

// The tests need an event loop but no GUI.
QTEST_GUILESS_MAIN(TestWireGuardLab)
#include "test_wireguard_lab.moc"
