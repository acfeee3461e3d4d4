// Connection overhead per protocol in the lab: connectToVpn() to Connected
// through the whole client (VpnCore, the vpn-service, the engines and tools)
// versus the bare engine reaching its connected state with the same
// configuration, driven by bare.py (openvpn with a management script;
// stunnel and openvpn for Stealth; wireguard-go and wg until the first
// handshake). The configurations for the bare runs are written by the
// client's own classes, as for a connection. Runs alternate, client then bare,
// round after round.
//
//   bench_connect BARE_SCRIPT [ROUNDS] [PROTOCOL...]   (udp tcp stealth wireguard)
//
// Run inside the lab's client namespace with a vpn-service of its own on the
// port named by VPN_E2E_SERVICE_PORT (tests/lib/labservice.sh does both).
// One key=value line per protocol.
#include "connectiondata.h"
#include "networkapi.h"
#include "openvpnclient.h"
#include "servicecontroller.h"
#include "settings.h"
#include "stunnel.h"
#include "vpnclient.h"
#include "vpncore.h"
#include "wireguardclient.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

const QString server = QStringLiteral("10.200.3.1");
const QString location = QStringLiteral("NL, Amsterdam");
const QString user = QStringLiteral("alice");
const QString password = QStringLiteral("alice-pass");
constexpr int connectLimitMs = 60000;

struct Protocol
{
    QString name;
    Settings::Protocol setting;
    NetworkProtocol protocol;
    int portIndex; // into the allowed ports of UDP or TCP
    quint16 port;
};

const std::vector<Protocol> protocols = {
    {QStringLiteral("udp"), Settings::Udp, NetworkProtocol::UDP, 0, 53},
    // A fixed port: the automatic choice would add the port probe to the client's side only.
    {QStringLiteral("tcp"), Settings::Tcp, NetworkProtocol::TCP, 5, 80},
    {QStringLiteral("stealth"), Settings::Stealth, NetworkProtocol::Stealth, 0, 443},
    {QStringLiteral("wireguard"), Settings::WireGuardProtocol, NetworkProtocol::WireGuard, 0, 55888},
};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? -1 : values[values.size() / 2];
}

bool copyFile(const QString &from, const QString &to)
{
    QFile::remove(to);
    return !from.isEmpty() && QFile::copy(from, to);
}

// The engine configuration the client writes for a protocol, kept in dir.
bool writeReferenceConfiguration(const Protocol &protocol, const QString &dir)
{
    const ConnectionData data(user, password, server, protocol.protocol, protocol.port, false, true);
    if (protocol.protocol == NetworkProtocol::WireGuard) {
        WireGuardClient client;
        client.setConnectionData(data);
        return client.updateConfigFile()
            && copyFile(client.configFilePath(), dir + QStringLiteral("/wireguard.conf"));
    }
    OpenVpnClient client;
    client.setConnectionData(data);
    if (!client.updateConfigFile()
        || !copyFile(client.configFilePath(), dir + QStringLiteral("/%1.ovpn").arg(protocol.name)))
        return false;
    if (protocol.protocol != NetworkProtocol::Stealth)
        return true;
    Stunnel stunnel;
    return stunnel.writeConfigFile(server)
        && copyFile(stunnel.confFileNamePath(), dir + QStringLiteral("/stunnel.conf"));
}

// connectToVpn() to Connected in ms, or -1; then disconnected again.
double clientRun(VpnCore &core, const Protocol &protocol)
{
    Settings *settings = Settings::instance();
    settings->setNetworkProtocol(protocol.setting);
    settings->setUdpPortIndex(protocol.setting == Settings::Udp ? protocol.portIndex : 0);
    settings->setTcpPortIndex(protocol.setting == Settings::Tcp ? protocol.portIndex : 0);
    QElapsedTimer clock;
    double connectedMs = -1;
    const auto connection
        = QObject::connect(&core, &VpnCore::connectionStateChanged, &core, [&](ConnectionState::Id state) {
              if (state == ConnectionState::Id::Connected && connectedMs < 0)
                  connectedMs = clock.nsecsElapsed() / 1e6;
          });
    // The event loop runs until the state says the attempt is over, so the
    // client reacts to each event at once, as under the application's own
    // loop: QTest::qWaitFor sleeps 10 ms between its passes, and the client
    // would pay that at every step of its dialogue with the engine.
    const auto over = [&] { return connectedMs >= 0 || core.connectionState() == ConnectionState::Id::Error; };
    QEventLoop loop;
    const auto ending = QObject::connect(&core, &VpnCore::connectionStateChanged, &loop, [&] {
        if (over())
            loop.quit();
    });
    QTimer::singleShot(connectLimitMs, &loop, &QEventLoop::quit);
    core.setVpnServerIp(server, location);
    clock.start();
    core.connectToVpn();
    if (!over())
        loop.exec();
    QObject::disconnect(ending);
    QObject::disconnect(connection);
    core.disconnectFromVpn();
    if (!QTest::qWaitFor([&] { return core.vpnDisconnected(); }, 30000))
        std::fprintf(stderr, "%s: the client did not disconnect\n", qPrintable(protocol.name));
    // The engine's files and the firewall are given back before the next run.
    QTest::qWait(500);
    return connectedMs;
}

double bareRun(const QString &script, const QString &dir, const Protocol &protocol)
{
    QProcess bare;
    bare.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    bare.start(QStringLiteral("python3"), {script, protocol.name, dir, server});
    if (!bare.waitForFinished(connectLimitMs + 30000)) {
        bare.kill();
        bare.waitForFinished(5000);
        return -1;
    }
    bool ok = false;
    const double ms = QString::fromUtf8(bare.readAllStandardOutput()).trimmed().toDouble(&ok);
    return ok && bare.exitCode() == 0 ? ms : -1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() < 2) {
        std::fprintf(stderr, "usage: bench_connect BARE_SCRIPT [ROUNDS] [PROTOCOL...]\n");
        return 2;
    }
    const QString script = arguments.at(1);
    const int rounds = arguments.size() > 2 ? arguments.at(2).toInt() : 5;
    const QStringList chosen = arguments.mid(3);
    const quint16 port = quint16(qEnvironmentVariableIntValue("VPN_E2E_SERVICE_PORT"));
    if (port == 0 || rounds <= 0) {
        std::fprintf(stderr, "run through tests/lib/labservice.sh, with ROUNDS > 0\n");
        return 2;
    }

    Settings *settings = Settings::instance();
    settings->setUserName(user);
    settings->setPassword(password);
    settings->setKillswitchEnabled(false);
    settings->setIpv6Enabled(true);

    ServiceController controller(true, nullptr, port);
    NetworkApi api;
    VpnCore core;
    core.setNetworkApi(&api);
    core.setAutoReconnectionOnError(false);
    if (!QTest::qWaitFor([&] { return controller.isConnected(); }, 10000)) {
        std::fprintf(stderr, "no vpn-service on port %u\n", unsigned(port));
        return 1;
    }
    bool haveServers = false;
    bool haveAccount = false;
    QObject::connect(&api, &NetworkApi::requestServerListFinished, &app,
                     [&](const Servers &servers) { haveServers = !servers.isEmpty(); });
    QObject::connect(&api, &NetworkApi::apiRequestAccountFinished, &app, [&] { haveAccount = true; });
    api.doRequests();
    api.apiRequestWireguardData(user, password);
    if (!QTest::qWaitFor([&] { return haveServers && haveAccount && VpnClient::account().isValid(); },
                         30000)) {
        std::fprintf(stderr, "the lab's API gave no servers or no account\n");
        return 1;
    }

    QTemporaryDir dir;
    int status = 0;
    for (const Protocol &protocol : protocols) {
        if (!chosen.isEmpty() && !chosen.contains(protocol.name))
            continue;
        if (!writeReferenceConfiguration(protocol, dir.path())) {
            std::fprintf(stderr, "%s: cannot write the reference configuration\n", qPrintable(protocol.name));
            status = 1;
            continue;
        }
        std::vector<double> clientMs, bareMs, ratios;
        int failed = 0;
        for (int round = 0; round < rounds; ++round) {
            const double a = clientRun(core, protocol);
            const double b = bareRun(script, dir.path(), protocol);
            if (a < 0 || b <= 0) {
                ++failed;
                continue;
            }
            clientMs.push_back(a);
            bareMs.push_back(b);
            ratios.push_back(a / b);
        }
        std::printf(
            "name=connect_%s runs=%zu failed=%d client_ms=%.0f bare_ms=%.0f ratio=%.2f ratio_min=%.2f "
            "ratio_max=%.2f\n",
            qPrintable(protocol.name), ratios.size(), failed, median(clientMs), median(bareMs),
            median(ratios), ratios.empty() ? -1 : *std::min_element(ratios.begin(), ratios.end()),
            ratios.empty() ? -1 : *std::max_element(ratios.begin(), ratios.end()));
        std::fflush(stdout);
        if (ratios.empty())
            status = 1;
    }
    return status;
}
