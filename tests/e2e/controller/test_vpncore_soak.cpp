// The connection controller connected and disconnected again and again in the
// lab, per protocol (100 cycles each, or VPN_SOAK_CYCLES): every cycle
// reaches Connected and ends with no engine left; neither the client nor the
// vpn-service grows in memory (beyond 5 MB), descriptors or threads; and the
// machine's firewall, routes, links and resolver are as they were before.
#include "labcore.h"
#include "logger.h"
#include "networkapi.h"
#include "servicecontroller.h"
#include "settings.h"
#include "vpnclient.h"
#include "vpncore.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QtTest>

#include <algorithm>
#include <cstdio>

using namespace LabCore;

namespace {
// Resident-memory growth allowed per process, in KiB (5 MiB); it is checked on the difference from
// the first measured cycle, so 40000 -> 45120 KiB passes and 40000 -> 45121 KiB fails.
constexpr qint64 allowedGrowthKiB = 5 * 1024;
// Cycles before the first measurement: caches, pools and lazily made objects settle.
constexpr int warmUpCycles = 3;
// Qt's thread pools end idle threads after 30 s; a burst of work may have one more just then.
constexpr int threadSlack = 2;

// An unset, non-numeric, zero or negative VPN_SOAK_CYCLES falls back to 100, since
// qEnvironmentVariableIntValue gives 0 in those cases; VPN_SOAK_CYCLES=10 makes 13 connects per
// protocol with the warm-up.
int soakCycles()
{
    const int cycles = qEnvironmentVariableIntValue("VPN_SOAK_CYCLES");
    return cycles > 0 ? cycles : 100;
}
} // namespace

class TestVpnCoreSoak : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cycles_data();
    void cycles();

private:
    // Succeeds only when Connected is reached within connectTimeout; it writes the elapsed time
    // whenever the loop runs out, so the time is meaningful only when it returns true.
    bool connectOnce(int cycle, qint64 *milliseconds);
    // Succeeds only when the core reports Disconnected and no process of the given engine path
    // remains, polled every 20 ms for up to 20 s.
    bool disconnectOnce(int cycle, const QString &engine);

    ServiceController *m_controller = nullptr;
    NetworkApi *m_api = nullptr;
    VpnCore *m_core = nullptr;
    // Snapshot taken before any connection; every protocol row must bring the machine back to it,
    // so one row's leftover also fails it.
    QString m_networkBefore;
};

void TestVpnCoreSoak::initTestCase()
{
    // A zero port means the environment of the lab script is missing.
    QVERIFY2(servicePort() != 0, "run through tests/lib/labservice.sh");
    QVERIFY(Logger::instance()->initialized());
    m_networkBefore = networkState();
    // The resolver must not already hold the VPN's DNS, or a leftover after the cycles could not
    // be told from the starting state.
    QVERIFY(!resolverConfiguration().contains(vpnDns.toUtf8()));

    m_controller = new ServiceController(true, this, servicePort());
    // The core's commands go through this service connection, so it must be up first.
    QTRY_VERIFY_WITH_TIMEOUT(m_controller->isConnected(), 10000);
    m_api = new NetworkApi(this);
    m_core = new VpnCore(this);
    m_core->setNetworkApi(m_api);
    m_core->setAutoReconnectionOnError(false);
    QSignalSpy servers(m_api, &NetworkApi::requestServerListFinished);
    // Each spy is made before its request, so a quick answer cannot be missed.
    m_api->doRequests();
    QVERIFY(servers.wait(20000));
    QSignalSpy accounts(m_api, &NetworkApi::apiRequestAccountFinished);
    m_api->apiRequestWireguardData(QStringLiteral("alice"), QStringLiteral("alice-pass"));
    QVERIFY(accounts.wait(20000));
    // Every row uses this account, so without a valid one no cycle can connect.
    QVERIFY(VpnClient::account().isValid());
}

bool TestVpnCoreSoak::connectOnce(int cycle, qint64 *milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    m_core->connectToVpn();
    while (m_core->connectionState() != ConnectionState::Id::Connected && timer.elapsed() < connectTimeout) {
        // In the first second the state may still read Disconnected before the attempt has begun;
        // after that, Disconnected means the attempt ended, and the loop fails at once with the
        // core's error text instead of waiting out the timeout.
        if (m_core->connectionState() == ConnectionState::Id::Disconnected && timer.elapsed() > 1000) {
            qWarning("cycle %d: the attempt ended: %s", cycle, qPrintable(m_core->vpnConnectionErrorText()));
            return false;
        }
        QTest::qWait(20);
    }
    *milliseconds = timer.elapsed();
    return m_core->connectionState() == ConnectionState::Id::Connected;
}

bool TestVpnCoreSoak::disconnectOnce(int cycle, const QString &engine)
{
    m_core->disconnectFromVpn();
    QElapsedTimer timer;
    timer.start();
    // Both conditions must hold together: a Disconnected state while the engine process still runs
    // keeps polling.
    while (timer.elapsed() < 20000) {
        if (m_core->connectionState() == ConnectionState::Id::Disconnected && pidsOf(engine).isEmpty())
            return true;
        QTest::qWait(20);
    }
    qWarning("cycle %d: still %s, engines %d", cycle,
             qPrintable(ConnectionState::stateToString(m_core->connectionState())),
             int(pidsOf(engine).size()));
    return false;
}

void TestVpnCoreSoak::cycles_data()
{
    QTest::addColumn<int>("protocol");
    QTest::newRow("UDP") << int(Settings::Udp);
    QTest::newRow("TCP") << int(Settings::Tcp);
    QTest::newRow("Stealth") << int(Settings::Stealth);
    QTest::newRow("WireGuard") << int(Settings::WireGuardProtocol);
}

void TestVpnCoreSoak::cycles()
{
    QFETCH(int, protocol);
    // The kill switch is part of every OpenVPN cycle; WireGuard keeps its traffic by routing.
    useAccount(Settings::instance(), protocol, true);
    m_core->setVpnServerIp(nlServer, QStringLiteral("NL, Amsterdam"));
    const QString appDir = QCoreApplication::applicationDirPath();
    // The engine path is what pidsOf looks for after each disconnect, so it must match the
    // protocol of the row.
    const QString engine
        = protocol == Settings::WireGuardProtocol ? wireGuardEngine(appDir) : openVpnEngine(appDir);
    // Comparing this pid at the end shows the service never restarted; a restart would also reset
    // its footprint and hide growth.
    const qint64 service = servicePid();
    QVERIFY(service > 0);

    const int total = soakCycles();
    Footprint clientBefore;
    Footprint serviceBefore;
    QList<qint64> connectTimes;
    // Cycles are numbered from 1; with 3 warm-up cycles and 100 measured ones it runs 103 connect
    // and disconnect pairs.
    for (int cycle = 1; cycle <= warmUpCycles + total; ++cycle) {
        // The baseline is taken before cycle 4 connects, after three full cycles.
        if (cycle == warmUpCycles + 1) {
            clientBefore = footprint(QCoreApplication::applicationPid());
            serviceBefore = footprint(service);
        }
        qint64 milliseconds = 0;
        QVERIFY2(connectOnce(cycle, &milliseconds),
                 qPrintable(QStringLiteral("cycle %1 connects").arg(cycle)));
        // Only measured cycles are timed, so connectTimes holds exactly total entries.
        if (cycle > warmUpCycles)
            connectTimes << milliseconds;
        QVERIFY2(disconnectOnce(cycle, engine),
                 qPrintable(QStringLiteral("cycle %1 disconnects").arg(cycle)));
    }
    // The last tool commands finish, and nothing is left switched.
    QTRY_VERIFY_WITH_TIMEOUT(!killSwitchTable(), 10000);
    // QTRY re-reads the state for up to 10 s, since the last commands may still be finishing.
    QTRY_COMPARE_WITH_TIMEOUT(networkState(), m_networkBefore, 10000);
    QCOMPARE(servicePid(), service);

    const Footprint clientAfter = footprint(QCoreApplication::applicationPid());
    const Footprint serviceAfter = footprint(service);
    // Sorted, index size/2 is the median and last() the maximum; with 100 entries the median is
    // element 50, the upper of the two middle ones.
    std::sort(connectTimes.begin(), connectTimes.end());
    std::printf(
        "SOAK %s: %d cycles, connectToVpn() to Connected median %lld ms, max %lld ms; "
        "client RSS %lld -> %lld KiB, descriptors %d -> %d, threads %d -> %d; "
        "vpn-service RSS %lld -> %lld KiB, descriptors %d -> %d, threads %d -> %d\n",
        QTest::currentDataTag(), total, static_cast<long long>(connectTimes.at(connectTimes.size() / 2)),
        static_cast<long long>(connectTimes.last()), static_cast<long long>(clientBefore.residentKiB),
        static_cast<long long>(clientAfter.residentKiB), clientBefore.descriptors, clientAfter.descriptors,
        clientBefore.threads, clientAfter.threads, static_cast<long long>(serviceBefore.residentKiB),
        static_cast<long long>(serviceAfter.residentKiB), serviceBefore.descriptors, serviceAfter.descriptors,
        serviceBefore.threads, serviceAfter.threads);
    // The summary is flushed before the checks below, so it reaches the log even when one of them
    // fails.
    std::fflush(stdout);

    QVERIFY(clientAfter.residentKiB - clientBefore.residentKiB <= allowedGrowthKiB);
    QVERIFY(serviceAfter.residentKiB - serviceBefore.residentKiB <= allowedGrowthKiB);
    // Descriptors get no slack in either process: any growth fails.
    QVERIFY(clientAfter.descriptors <= clientBefore.descriptors);
    QVERIFY(serviceAfter.descriptors <= serviceBefore.descriptors);
    // Only the client may end with up to two extra threads; the service's count may not grow at
    // all.
    QVERIFY(clientAfter.threads <= clientBefore.threads + threadSlack);
    QVERIFY(serviceAfter.threads <= serviceBefore.threads);
}

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    // Test mode keeps the settings away from the user's real locations.
    QStandardPaths::setTestModeEnabled(true);
    TestVpnCoreSoak test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_vpncore_soak.moc"
