// The connection controller in the lab under attack and accident:
//  - leaks: with the kill switch on, tcpdump on the client machine's outer
//    interface sees no packet to any address but the VPN server while the
//    protection holds (connected, engine killed, reconnecting), IPv6
//    included, although the test keeps trying to reach the outside;
//  - the vpn-service restarted or killed while the client is connected: the
//    link is back within 3 s, what the client said meanwhile reaches the new
//    service in order, the engine keeps running or is reported ended, and
//    nothing is left running or switched;
//  - local processes that are not the client (another user, a web page's
//    WebSocket, a forged engine on the management or control port) get
//    nothing.
#include "labcore.h"
#include "logger.h"
#include "networkapi.h"
#include "servicecontroller.h"
#include "settings.h"
#include "utils.h"
#include "vpnclient.h"
#include "vpncore.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QUdpSocket>
#include <QWebSocket>
#include <QtTest>

#include <csignal>
#include <cstdio>

using namespace LabCore;

namespace {
const QString clientIpv6 = QStringLiteral("fd00:77::2");
const QString outerInterface = QStringLiteral("eth0");
// The service link's check interval.
constexpr int serviceLinkBack = 3000;

double now()
{
    return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
}

// One packet of tcpdump's line output (-n -tt).
struct Packet
{
    double time = 0;
    bool ip = false;
    QString source;
    QString destination;
    QString text;
};

// "192.168.77.2.41234" -> "192.168.77.2"; "fd00:77::2.53" -> "fd00:77::2"; addresses stay.
QString addressOf(QString endpoint, bool ipv6)
{
    if (endpoint.endsWith(QLatin1Char(':')))
        endpoint.chop(1);
    if (!ipv6)
        return endpoint.section(QLatin1Char('.'), 0, 3);
    if (!QHostAddress(endpoint).isNull())
        return endpoint;
    return endpoint.section(QLatin1Char('.'), 0, -2);
}

Packet parsePacket(const QString &line)
{
    Packet packet;
    packet.text = line;
    const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    packet.time = words.value(0).toDouble();
    const QString family = words.value(1);
    if ((family == QLatin1String("IP") || family == QLatin1String("IP6"))
        && words.value(3) == QLatin1String(">")) {
        packet.ip = true;
        packet.source = addressOf(words.value(2), family == QLatin1String("IP6"));
        packet.destination = addressOf(words.value(4), family == QLatin1String("IP6"));
    }
    return packet;
}

// The link's own control traffic, which carries nothing of the user's and
// cannot leave the link: neighbour and router discovery (without which IPv6
// cannot reach even the next hop; the kill switch lets it through), the
// kernel's multicast listener reports from the link-local address, and DHCP.
bool linkControl(const Packet &packet)
{
    const bool linkScope = packet.source.startsWith(QLatin1String("fe80:"))
        && packet.destination.startsWith(QLatin1String("ff02:"));
    return packet.text.contains(QLatin1String("ICMP6, neighbor"))
        || packet.text.contains(QLatin1String("ICMP6, router"))
        || (linkScope && packet.text.contains(QLatin1String("ICMP6, multicast listener")))
        || packet.text.contains(QLatin1String(".68 > ")) || packet.text.contains(QLatin1String(".546 > "));
}

// tcpdump on the client machine's outer interface for the length of a test.
class Capture
{
public:
    bool start()
    {
        m_process.setProgram(QStringLiteral("tcpdump"));
        m_process.setArguments({QStringLiteral("-i"), outerInterface, QStringLiteral("-n"),
                                QStringLiteral("-tt"), QStringLiteral("-l"),
                                QStringLiteral("--immediate-mode")});
        m_process.start();
        if (!m_process.waitForStarted(5000))
            return false;
        QElapsedTimer timer;
        timer.start();
        QByteArray said;
        while (!said.contains("listening on") && timer.elapsed() < 10000) {
            m_process.waitForReadyRead(200);
            said += m_process.readAllStandardError();
        }
        return said.contains("listening on");
    }

    // Ends the capture once it has seen a last datagram of the test's own,
    // sent when the network is the user's again: what went out before it is
    // in the capture then.
    QList<Packet> stop()
    {
        static const QByteArray marker = "end of capture";
        QUdpSocket socket;
        QByteArray output;
        const QByteArray seen
            = ' ' + uplinkResolver.toUtf8() + ".9: UDP, length " + QByteArray::number(marker.size());
        QElapsedTimer timer;
        timer.start();
        while (!output.contains(seen) && timer.elapsed() < 10000) {
            socket.writeDatagram(marker, QHostAddress(uplinkResolver), 9);
            m_process.waitForReadyRead(200);
            output += m_process.readAllStandardOutput();
        }
        m_process.terminate();
        m_process.waitForFinished(5000);
        output += m_process.readAllStandardOutput();
        QList<Packet> packets;
        const QStringList lines = QString::fromUtf8(output).split(QLatin1Char('\n'));
        for (const QString &line : lines) {
            if (!line.trimmed().isEmpty())
                packets << parsePacket(line);
        }
        return packets;
    }

    ~Capture()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

private:
    QProcess m_process;
};

// The IPv4 routes of the main table that the network state did not have.
QStringList routesAddedSince(const QString &networkBefore)
{
    QStringList added;
    const QStringList routes
        = run(QStringLiteral("ip"), {QStringLiteral("-4"), QStringLiteral("route"), QStringLiteral("show")})
              .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const QStringList before = networkBefore.split(QLatin1Char('\n'));
    for (const QString &route : routes) {
        if (!before.contains(route))
            added << route.trimmed();
    }
    return added;
}

// A local user's process (tests/lib/userpeer.py), another user's or root's.
class Peer
{
public:
    explicit Peer(uint uid)
    {
        const QString script = QStringLiteral(VPN_SOURCE_DIR "/tests/lib/userpeer.py");
        // The system's interpreter: one in root's home is out of another user's reach.
        const QString python = QFile::exists(QStringLiteral("/usr/bin/python3"))
            ? QStringLiteral("/usr/bin/python3")
            : QStringLiteral("python3");
        if (uid == 0) {
            m_process.start(python, {script});
        } else {
            const QString id = QString::number(uid);
            m_process.start(QStringLiteral("setpriv"),
                            {QStringLiteral("--reuid=") + id, QStringLiteral("--regid=") + id,
                             QStringLiteral("--clear-groups"), python, script});
        }
        m_process.waitForStarted(5000);
    }
    ~Peer()
    {
        m_process.closeWriteChannel();
        m_process.terminate();
        if (!m_process.waitForFinished(3000)) {
            m_process.kill();
            m_process.waitForFinished(3000);
        }
    }

    void send(const QString &command) { m_process.write(command.toUtf8() + '\n'); }

    // The first event line that begins with the prefix, within the time.
    QString expect(const QString &prefix, int milliseconds)
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < milliseconds) {
            while (m_process.canReadLine()) {
                const QString line = QString::fromUtf8(m_process.readLine()).trimmed();
                if (line.startsWith(prefix))
                    return line;
            }
            QTest::qWait(50);
        }
        return QString();
    }

private:
    QProcess m_process;
};

// Collects what the client's service link buffers while the service is away,
// passing every message on to the log.
QStringList &bufferedCommands()
{
    static QStringList commands;
    return commands;
}
// How often the link was opened again after it was lost.
int &reopenings()
{
    static int count = 0;
    return count;
}
QtMessageHandler previousHandler = nullptr;
void collectingHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    static const QString marker = QStringLiteral("data will be buffered: ");
    const int at = message.indexOf(marker);
    if (message.startsWith(QLatin1String("ServiceController: ")) && at >= 0)
        bufferedCommands() << message.mid(at + marker.size());
    if (message == QLatin1String("ServiceController: Reopen connection"))
        ++reopenings();
    if (previousHandler)
        previousHandler(type, context, message);
    // The client's log on the test's output too, to follow a run.
    static const bool echo = qEnvironmentVariableIsSet("VPN_E2E_ECHO_LOG");
    if (echo)
        std::fprintf(stderr, "%s %s\n",
                     qPrintable(QTime::currentTime().toString(QStringLiteral("hh:mm:ss.zzz"))),
                     qPrintable(message));
}

// What the service received, in order, after the given point of its log.
QStringList receivedCommands(int logOffset)
{
    static const QRegularExpression received(QStringLiteral("Received from user \\d+: \\[(.*)\\]$"));
    QStringList commands;
    const QList<QByteArray> lines = serviceLog().mid(logOffset).split('\n');
    for (const QByteArray &line : lines) {
        const QRegularExpressionMatch match = received.match(QString::fromUtf8(line));
        if (match.hasMatch())
            commands << match.captured(1);
    }
    return commands;
}
} // namespace

class TestVpnCoreHardeningLab : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void nothingLeaksWhileProtected_data();
    void nothingLeaksWhileProtected();
    void serviceRestartWhileConnected_data();
    void serviceRestartWhileConnected();
    void foreignProcessesGetNothing_data();
    void foreignProcessesGetNothing();
    void machineOdditiesKeepDnsSwitching();

private:
    void connectAndWait(const QString &server);
    void disconnectAndWait();
    QString engine() const;
    // Tries to reach the outside around the tunnel: IPv4 and IPv6, ICMP, DNS and TCP.
    void tryTheOutside();

    ServiceController *m_controller = nullptr;
    NetworkApi *m_api = nullptr;
    VpnCore *m_core = nullptr;
    QString m_networkBefore;
};

void TestVpnCoreHardeningLab::initTestCase()
{
    QVERIFY2(servicePort() != 0, "run through tests/lib/labservice.sh");
    QVERIFY(Logger::instance()->initialized());
    previousHandler = qInstallMessageHandler(collectingHandler);
    m_networkBefore = networkState();
    QVERIFY(!resolverConfiguration().contains(vpnDns.toUtf8()));
    QVERIFY2(pings(uplinkResolver), "the lab's uplink must answer before anything is switched");

    m_controller = new ServiceController(true, this, servicePort());
    QTRY_VERIFY_WITH_TIMEOUT(m_controller->isConnected(), 10000);
    m_api = new NetworkApi(this);
    m_core = new VpnCore(this);
    m_core->setNetworkApi(m_api);
    QSignalSpy servers(m_api, &NetworkApi::requestServerListFinished);
    m_api->doRequests();
    QVERIFY(servers.wait(20000));
    QSignalSpy accounts(m_api, &NetworkApi::apiRequestAccountFinished);
    m_api->apiRequestWireguardData(QStringLiteral("alice"), QStringLiteral("alice-pass"));
    QVERIFY(accounts.wait(20000));
    QVERIFY(VpnClient::account().isValid());
}

void TestVpnCoreHardeningLab::init()
{
    useAccount(Settings::instance(), Settings::Udp, true);
    m_core->setAutoReconnectionOnError(true);
    m_core->setReconnectDelay(1000);
    QCOMPARE(m_core->connectionState(), ConnectionState::Id::Disconnected);
    QVERIFY(!killSwitchTable());
}

void TestVpnCoreHardeningLab::cleanup()
{
    if (!m_core->vpnDisconnected())
        disconnectAndWait();
    m_core->disableKillSwitch();
    QTRY_VERIFY_WITH_TIMEOUT(m_controller->isConnected(), 10000);
    // Nothing of the connection is left: no engine, no firewall, no route, no resolver.
    QTRY_VERIFY_WITH_TIMEOUT(pidsOf(openVpnEngine(QCoreApplication::applicationDirPath())).isEmpty(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(pidsOf(wireGuardEngine(QCoreApplication::applicationDirPath())).isEmpty(),
                             10000);
    QTRY_COMPARE_WITH_TIMEOUT(networkState(), m_networkBefore, 10000);
}

QString TestVpnCoreHardeningLab::engine() const
{
    const QString appDir = QCoreApplication::applicationDirPath();
    return Settings::instance()->networkProtocol() == Settings::WireGuardProtocol ? wireGuardEngine(appDir)
                                                                                  : openVpnEngine(appDir);
}

void TestVpnCoreHardeningLab::connectAndWait(const QString &server)
{
    m_core->setVpnServerIp(server, QStringLiteral("NL, Amsterdam"));
    m_core->connectToVpn();
    QTRY_COMPARE_WITH_TIMEOUT(m_core->connectionState(), ConnectionState::Id::Connected, connectTimeout);
}

void TestVpnCoreHardeningLab::disconnectAndWait()
{
    m_core->disconnectFromVpn();
    QTRY_COMPARE_WITH_TIMEOUT(m_core->connectionState(), ConnectionState::Id::Disconnected, 20000);
}

void TestVpnCoreHardeningLab::tryTheOutside()
{
    pings(uplinkResolver);
    run(QStringLiteral("ping"),
        {QStringLiteral("-6"), QStringLiteral("-c"), QStringLiteral("1"), QStringLiteral("-W"),
         QStringLiteral("1"), uplinkIpv6});
    run(QStringLiteral("dig"),
        {QStringLiteral("+time=1"), QStringLiteral("+tries=1"), QLatin1Char('@') + uplinkResolver,
         QStringLiteral("whoami.vpnlab.test"), QStringLiteral("TXT")});
    run(QStringLiteral("dig"),
        {QStringLiteral("+time=1"), QStringLiteral("+tries=1"), QLatin1Char('@') + uplinkIpv6,
         QStringLiteral("whoami.vpnlab.test"), QStringLiteral("TXT")});
    // The API: through the tunnel while it is up, nowhere while it is down.
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("10.200.0.10"), 443);
    socket.waitForConnected(1000);
    socket.abort();
}

void TestVpnCoreHardeningLab::nothingLeaksWhileProtected_data()
{
    QTest::addColumn<int>("protocol");
    // The kill switch is the OpenVPN protocols' protection; WireGuard keeps traffic in the tunnel by routing.
    QTest::newRow("UDP") << int(Settings::Udp);
    QTest::newRow("TCP") << int(Settings::Tcp);
    QTest::newRow("Stealth") << int(Settings::Stealth);
}

void TestVpnCoreHardeningLab::nothingLeaksWhileProtected()
{
    QFETCH(int, protocol);
    useAccount(Settings::instance(), protocol, true);
    // A wide gap before the reconnection, to try the outside in it.
    m_core->setReconnectDelay(3000);
    const QString server = nlServer;
    Capture capture;
    QVERIFY2(capture.start(), "tcpdump must run on the outer interface");

    // Phase boundaries, in the capture's clock.
    const double connecting = now();
    m_core->setVpnServerIp(server, QStringLiteral("NL, Amsterdam"));
    m_core->connectToVpn();
    QTRY_COMPARE_WITH_TIMEOUT(m_core->connectionState(), ConnectionState::Id::Connected, connectTimeout);
    QTRY_VERIFY_WITH_TIMEOUT(killSwitchTable(), 10000);
    const double protectedFrom = now();
    tryTheOutside();

    const double killed = now();
    const QList<qint64> engines = pidsOf(engine());
    QCOMPARE(engines.size(), 1);
    ::kill(pid_t(engines.first()), SIGKILL);
    QTRY_VERIFY_WITH_TIMEOUT(m_core->connectionState() != ConnectionState::Id::Connected, 10000);
    tryTheOutside();
    QVERIFY(m_core->connectionState() != ConnectionState::Id::Connected);
    QTRY_COMPARE_WITH_TIMEOUT(m_core->connectionState(), ConnectionState::Id::Connected, connectTimeout);
    const double reconnected = now();
    tryTheOutside();

    const double protectedUntil = now();
    disconnectAndWait();
    QTRY_VERIFY_WITH_TIMEOUT(!killSwitchTable(), 10000);
    tryTheOutside();
    const QList<Packet> packets = capture.stop();

    // The killed engine could not take back the host routes it had added
    // (the Stealth server pushes one via the user's gateway for every server
    // address); the service removes them for it, so that the next engine adds
    // them as its own and takes them back at the user's disconnection.
    const QStringList leftRoutes = routesAddedSince(m_networkBefore);
    QVERIFY2(leftRoutes.isEmpty(), qPrintable(leftRoutes.join(QLatin1Char('\n'))));
    // Gone before the next test, which expects the network as it was.
    for (const QString &route : leftRoutes)
        run(QStringLiteral("ip"),
            QStringList {QStringLiteral("route"), QStringLiteral("delete")}
                + route.split(QLatin1Char(' '), Qt::SkipEmptyParts));

    const auto outgoing = [](const Packet &packet) {
        return packet.ip
            && (packet.source == userIp || packet.source == clientIpv6
                || packet.source.startsWith(QLatin1String("fe80:")));
    };
    // Counts per phase: all packets, those to or from the server, those elsewhere from this machine.
    struct Count
    {
        int all = 0;
        int server = 0;
        int elsewhere = 0;
        int link = 0;
    };
    const QList<double> bounds = {connecting, protectedFrom, killed, reconnected, protectedUntil, 1e18};
    const QStringList phases = {QStringLiteral("connecting"), QStringLiteral("connected"),
                                QStringLiteral("engine killed, reconnecting"), QStringLiteral("reconnected"),
                                QStringLiteral("after the user's disconnection")};
    QVector<Count> counts(phases.size());
    QStringList leaks;
    for (const Packet &packet : packets) {
        int phase = 0;
        while (phase + 1 < phases.size() && packet.time >= bounds.at(phase + 1))
            ++phase;
        Count &count = counts[phase];
        ++count.all;
        if (packet.ip && (packet.source == server || packet.destination == server))
            ++count.server;
        else if (outgoing(packet) && linkControl(packet))
            ++count.link;
        else if (outgoing(packet))
            ++count.elsewhere;
        const bool underProtection = packet.time >= protectedFrom && packet.time <= protectedUntil;
        if (underProtection && outgoing(packet) && packet.destination != server && !linkControl(packet))
            leaks << packet.text;
    }

    QStringList report;
    for (int i = 0; i < phases.size(); ++i)
        report << QStringLiteral("%1: %2 packets, %3 to/from the server, %4 elsewhere, %5 link control")
                      .arg(phases.at(i))
                      .arg(counts.at(i).all)
                      .arg(counts.at(i).server)
                      .arg(counts.at(i).elsewhere)
                      .arg(counts.at(i).link);
    std::printf("LEAKTEST %s: %s; leaks while protected: %d\n", QTest::currentDataTag(),
                qPrintable(report.join(QStringLiteral("; "))), int(leaks.size()));
    std::fflush(stdout);

    QVERIFY2(leaks.isEmpty(), qPrintable(leaks.mid(0, 10).join(QLatin1Char('\n'))));
    // The capture saw the tunnel while protected, and saw the outside once the user had the network back.
    QVERIFY(counts.at(1).server > 0 && counts.at(3).server > 0);
    QVERIFY2(counts.at(4).elsewhere > 0, "the capture must see traffic that is not protected");
}

void TestVpnCoreHardeningLab::serviceRestartWhileConnected_data()
{
    QTest::addColumn<int>("signal");
    // The user acts while the service is away (its restart held back until then).
    QTest::addColumn<bool>("userActs");
    QTest::newRow("ended (SIGTERM), restarted at once") << int(SIGTERM) << false;
    QTest::newRow("ended (SIGTERM), the user connects meanwhile") << int(SIGTERM) << true;
    QTest::newRow("killed (SIGKILL), the user disconnects meanwhile") << int(SIGKILL) << true;
}

void TestVpnCoreHardeningLab::serviceRestartWhileConnected()
{
    QFETCH(int, signal);
    QFETCH(bool, userActs);
    connectAndWait(nlServer);
    QTRY_VERIFY_WITH_TIMEOUT(killSwitchTable(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(resolverConfiguration().contains(vpnDns.toUtf8()), 10000);
    const QList<qint64> enginesBefore = pidsOf(engine());
    QCOMPARE(enginesBefore.size(), 1);

    const qint64 oldService = servicePid();
    QVERIFY(oldService > 0);
    QSignalSpy lost(m_controller, &ServiceController::disconnected);
    QSignalSpy back(m_controller, &ServiceController::connected);
    QSignalSpy killSwitchEvents(m_core, &VpnCore::killSwitchEventActivated);
    ServiceRestartHold hold;
    if (!userActs)
        hold.release();
    QVERIFY(hold.held() == userActs);
    bufferedCommands().clear();
    reopenings() = 0;
    const int logOffset = serviceLog().size();
    ::kill(pid_t(oldService), signal);
    QVERIFY(lost.wait(10000));
    QElapsedTimer down;
    down.start();

    if (signal == SIGTERM) {
        // The service ended its engine on the way out and reported it before
        // it went: the client reports the end, holds the kill switch (nobody
        // asked for the end) and tells the user; no engine is left.
        QTRY_COMPARE_WITH_TIMEOUT(m_core->connectionState(), ConnectionState::Id::Disconnected, 10000);
        QVERIFY(pidsOf(engine()).isEmpty());
        QVERIFY(killSwitchTable());
        QCOMPARE(killSwitchEvents.count(), 1);
    }
    if (userActs) {
        if (signal == SIGTERM) {
            // The user connects again at once: the engine's start waits for the service.
            m_core->setVpnServerIp(nlServer, QStringLiteral("NL, Amsterdam"));
            m_core->connectToVpn();
            QTRY_VERIFY_WITH_TIMEOUT(
                !bufferedCommands().filter(QRegularExpression(QStringLiteral("^start: openvpn "))).isEmpty(),
                10000);
        } else {
            // The engine runs on without the service; the user's disconnection
            // ends it through its management interface, and what the client
            // then asks of the service waits for it.
            m_core->disconnectFromVpn();
            QTRY_COMPARE_WITH_TIMEOUT(m_core->connectionState(), ConnectionState::Id::Disconnected, 20000);
        }
        QVERIFY(!m_controller->isConnected());
        QVERIFY2(bufferedCommands().size() >= 2, qPrintable(bufferedCommands().join(QLatin1Char('\n'))));
        hold.release();
    }

    // Once the service listens again the link is back at the next reopening,
    // which comes every 3 s while it is down.
    QTRY_VERIFY_WITH_TIMEOUT(servicePid() != oldService && serviceListening(), 10000);
    QElapsedTimer listening;
    listening.start();
    const int reopeningsBefore = reopenings();
    if (!m_controller->isConnected())
        QVERIFY(back.wait(2 * serviceLinkBack));
    std::printf("RESTART %s: service link back %lld ms after it was lost, %lld ms after the new service "
                "listened, at reopening %d; %d command(s) buffered\n",
                QTest::currentDataTag(), static_cast<long long>(down.elapsed()),
                static_cast<long long>(listening.elapsed()), reopenings(), int(bufferedCommands().size()));
    std::fflush(stdout);
    QVERIFY(reopenings() - reopeningsBefore <= 1);
    if (!userActs)
        QCOMPARE(reopenings(), 1);

    // What was buffered arrives in order, as the first commands of the new session.
    const QStringList buffered = bufferedCommands();
    QTRY_VERIFY_WITH_TIMEOUT(receivedCommands(logOffset).size() >= buffered.size(), 10000);
    const QStringList received = receivedCommands(logOffset);
    for (int i = 0; i < buffered.size(); ++i) {
        // The client's log names the programs of a start by file name; the
        // service's shows the whole command on one line, long ones cut.
        const QString sent = buffered.at(i).simplified();
        QString got = received.at(i);
        const bool cut = got.endsWith(QLatin1String("..."));
        if (cut)
            got = got.chopped(3).section(QLatin1Char(' '), 0, -2);
        if (got.startsWith(QLatin1String("start")))
            got = Utils::replacePathsWithFileNames(got);
        QVERIFY2(cut ? sent.startsWith(got) : got == sent,
                 qPrintable(QStringLiteral("%1: sent [%2], received [%3]").arg(i).arg(sent, received.at(i))));
    }

    if (signal == SIGKILL) {
        // The network is given back through the new service.
        QTRY_VERIFY_WITH_TIMEOUT(!killSwitchTable(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!resolverConfiguration().contains(vpnDns.toUtf8()), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(pidsOf(engine()).isEmpty(), 10000);
        return;
    }
    // The user's connection goes through the new service.
    if (userActs)
        QTRY_COMPARE_WITH_TIMEOUT(m_core->connectionState(), ConnectionState::Id::Connected, connectTimeout);
    else
        connectAndWait(nlServer);
    const QList<qint64> enginesAfter = pidsOf(engine());
    QCOMPARE(enginesAfter.size(), 1);
    QVERIFY(enginesAfter != enginesBefore);
}

void TestVpnCoreHardeningLab::foreignProcessesGetNothing_data()
{
    QTest::addColumn<int>("protocol");
    QTest::addColumn<int>("enginePort");
    QTest::newRow("OpenVPN, management port") << int(Settings::Udp) << 61973;
    QTest::newRow("WireGuard, control port") << int(Settings::WireGuardProtocol) << 61976;
}

void TestVpnCoreHardeningLab::foreignProcessesGetNothing()
{
    QFETCH(int, protocol);
    QFETCH(int, enginePort);
    useAccount(Settings::instance(), protocol, false);
    const QString port = QString::number(servicePort());

    // Another user may not use the service at all.
    Peer nobody(65534);
    nobody.send(QStringLiteral("ws ") + port);
    QVERIFY(nobody.expect(QStringLiteral("WS "), 10000).startsWith(QLatin1String("WS FAIL")));
    // Nor a web page, even one that root's browser shows.
    QWebSocket page(QStringLiteral("http://evil.example"));
    QSignalSpy pageError(&page, QOverload<QAbstractSocket::SocketError>::of(&QWebSocket::error));
    QSignalSpy pageOpen(&page, &QWebSocket::connected);
    page.open(QUrl(QStringLiteral("ws://127.0.0.1:") + port));
    QVERIFY(pageError.wait(10000));
    QVERIFY(pageOpen.isEmpty());

    // Another user's process keeps knocking on the engine's port while the client connects.
    nobody.send(QStringLiteral("probe %1 15").arg(enginePort));
    QElapsedTimer timer;
    timer.start();
    connectAndWait(nlServer);
    const QString probed = nobody.expect(QStringLiteral("PROBE "), 30000);
    QVERIFY2(probed.endsWith(QLatin1String(" bytes=0")), qPrintable(probed));

    // Once the engine is served the port is closed: a root process that is not the engine gets nothing
    // either.
    QTcpSocket forged;
    forged.connectToHost(QHostAddress::LocalHost, quint16(enginePort));
    if (forged.waitForConnected(2000)) {
        QVERIFY(!forged.waitForReadyRead(1000));
        QCOMPARE(forged.bytesAvailable(), 0);
    }
    QCOMPARE(m_core->connectionState(), ConnectionState::Id::Connected);
    std::printf("FOREIGN %s: another user's WebSocket refused, a page's WebSocket refused; %s; "
                "a root peer after the engine got nothing\n",
                QTest::currentDataTag(), qPrintable(probed));
    std::fflush(stdout);
}

// Interfaces and a resolver configuration of the machine's own that the
// client must cope with, undone again when it goes.
class MachineOddities
{
public:
    MachineOddities()
    {
        m_resolver = resolverConfiguration();
        // Linux allows names the DNS tool does not take.
        addPair(QStringLiteral("br+lan"), QStringLiteral("p+1"));
        // A host with many containers: more interfaces than the tool takes entries.
        for (int i = 0; i < 36; ++i)
            addPair(QStringLiteral("vethA%1").arg(i), QStringLiteral("vethB%1").arg(i));
        // A router's link-local resolver, with the zone the C library needs.
        {
            QFile file(QStringLiteral("/etc/resolv.conf"));
            if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
                file.write(m_resolver + "nameserver fe80::1%eth0\n");
        }
        m_changedResolver = resolverConfiguration();
    }
    ~MachineOddities()
    {
        for (const QString &name : qAsConst(m_links))
            run(QStringLiteral("ip"), {QStringLiteral("link"), QStringLiteral("delete"), name});
        QFile file(QStringLiteral("/etc/resolv.conf"));
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(m_resolver);
    }
    QByteArray changedResolver() const { return m_changedResolver; }
    int links() const { return m_links.size() * 2; }

private:
    void addPair(const QString &name, const QString &peer)
    {
        int code = -1;
        run(QStringLiteral("ip"),
            {QStringLiteral("link"), QStringLiteral("add"), name, QStringLiteral("type"),
             QStringLiteral("veth"), QStringLiteral("peer"), QStringLiteral("name"), peer},
            &code);
        if (code != 0)
            return;
        m_links << name;
        for (const QString &link : {name, peer})
            run(QStringLiteral("ip"),
                {QStringLiteral("link"), QStringLiteral("set"), link, QStringLiteral("up")});
    }

    QStringList m_links;
    QByteArray m_resolver;
    QByteArray m_changedResolver;
};

void TestVpnCoreHardeningLab::machineOdditiesKeepDnsSwitching()
{
    useAccount(Settings::instance(), Settings::Udp, false);
    {
        const MachineOddities oddities;
        QCOMPARE(oddities.links(), 74);
        connectAndWait(nlServer);
        // The VPN's resolver is in place, whatever the machine's own names.
        QTRY_VERIFY_WITH_TIMEOUT(resolverConfiguration().contains(vpnDns.toUtf8()), 10000);
        disconnectAndWait();
        QTRY_COMPARE_WITH_TIMEOUT(resolverConfiguration(), oddities.changedResolver(), 10000);
    }
    QCOMPARE(networkState(), m_networkBefore);
}

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    TestVpnCoreHardeningLab test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_vpncore_hardening_lab.moc"
