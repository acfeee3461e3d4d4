/*
 * Drives OpenVpnClient through its management dialog and its start and stop paths without a real
 * OpenVPN. A FakeService stands in for the service: the client's ServiceController sends it start
 * and kill frames, and report() plays the service's started and finished lines back. ScriptedPeer
 * plays OpenVPN on the management socket, either replaying a recorded transcript or sending single
 * lines, and checks the commands the client answers with. Signal spies record states, tunnel
 * addresses, DNS pushes and byte counts, which joined() and states() turn into text for
 * comparison. The service and controller live for the whole case, and init() clears the recorded
 * frames before each test.
 */
#include "enginepeer.h"
#include "fakeservice.h"
#include "logcapture.h"
#include "logger.h"
#include "openvpnclient.h"
#include "servicecontroller.h"
#include "statetexts.h"
#include "stunnel.h"
#include "tcpserver.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include <sys/ioctl.h>
#include <unistd.h>

namespace {
// One line of a recorded management dialog: from OpenVPN (">>") or from the client ("<<").
struct Step
{
    // True for lines OpenVPN sent (">>"), which the test replays; false for the client's lines
    // ("<<"), which it waits for.
    bool fromEngine = false;
    QString text;
};

// Keeps only lines that begin with a number of digits and dots, then the direction marker and the
// text; blank or other lines are dropped. A missing file gives an empty list, which dialog()
// rejects with its size check.
QList<Step> readTranscript(const QString &name)
{
    QList<Step> steps;
    QFile file(QStringLiteral(VPN_TEST_DATA_DIR "/management/%1").arg(name));
    if (!file.open(QIODevice::ReadOnly))
        return steps;
    static const QRegularExpression pattern(QStringLiteral("^\\s*[0-9.]+ (>>|<<) (.*)$"));
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (const QByteArray &line : lines) {
        const QRegularExpressionMatch match = pattern.match(QString::fromUtf8(line));
        if (match.hasMatch())
            steps << Step {match.captured(1) == QLatin1String(">>"), match.captured(2)};
    }
    return steps;
}

// OpenVPN's side of the management connection, played by the test.
class ScriptedPeer : public EnginePeer
{
public:
    // True once the client has sent the line next; repeated "bytecount 1"
    // commands are allowed in between, anything else is recorded as unexpected.
    bool received(const QString &line)
    {
        // lines holds what the client has sent so far. m_next moves past each line it checks, so a
        // line matches only once and the order must hold. Skipped lines other than "bytecount 1"
        // are kept in unexpected.
        while (m_next < lines.size()) {
            const QString sent = lines.at(m_next++);
            if (sent == line)
                return true;
            if (sent != QLatin1String("bytecount 1"))
                unexpected << sent;
        }
        // False when the received lines run out. waitFor then tries again, continuing from the
        // end, so lines already skipped stay recorded.
        return false;
    }

    bool waitFor(const QString &line)
    {
        // Polls for up to 5 s, letting the event loop deliver more of the client's lines between
        // tries.
        return QTest::qWaitFor([&] { return received(line); }, 5000);
    }

    // Lines after the last match; dialog() allows only "bytecount 1" among them.
    QStringList rest() const { return lines.mid(m_next); }

    QStringList unexpected;

private:
    int m_next = 0;
};

// Each emission's arguments as text joined by '|'. For example, a byte count emitted with 2416 and
// 1397 becomes "2416|1397".
QStringList joined(const QSignalSpy &spy)
{
    QStringList texts;
    for (const QList<QVariant> &arguments : spy) {
        QStringList values;
        for (const QVariant &value : arguments)
            values << value.toString();
        texts << values.join(QLatin1Char('|'));
    }
    return texts;
}

// Everything the peer wrote has reached the client and has been handled.
bool drained(const ScriptedPeer &peer, OpenVpnClient *client)
{
    // The client's accepted socket may still be null, and then the result is false.
    const QTcpSocket *socket = client->findChild<TcpServer *>()->socket();
    int inKernel = 0;
    // All three stages must be empty: the peer's unsent bytes, the client socket's buffer, and the
    // kernel's receive queue, read through FIONREAD.
    return peer.socket.bytesToWrite() == 0 && socket && socket->bytesAvailable() == 0
        && ::ioctl(int(socket->socketDescriptor()), FIONREAD, &inKernel) == 0 && inKernel == 0;
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Used in every connection's configuration; the configuration test expects it in the remote line
// for UDP and TCP.
const QString server = QStringLiteral("10.99.0.2");
} // namespace

class TestOpenVpnClient : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void dialog_data();
    void dialog();
    void exitWithoutEndReport();
    void crash_data();
    void crash();
    void startCommandAndStopWhileStarting();
    void refusedStart();
    void startWithoutServer();
    void stopWhenDisconnected();
    void configuration_data();
    void configuration();
    void unknownProtocol();
    void odditiesOfTheEngine();
    void peerThatClosesEarly();
    void foreignPeerGetsNothing();
    void stealthStartFailures_data();
    void stealthStartFailures();
    void stopWhileStunnelStarts();

private:
    // A Stealth client whose stunnel takes a free local port; not started yet.
    OpenVpnClient *stealthClient();
    // A client ready for its management connection, as after startUp().
    OpenVpnClient *startedClient(NetworkProtocol protocol, const QString &userName = QStringLiteral("alice"),
                                 const QString &password = QStringLiteral("s3cret pass"), bool ipv6 = true,
                                 bool reconnect = true);
    // One newline-ended line from the service; the tests use started:pid,status,openvpn and
    // finished:pid,code,openvpn.
    void report(const QString &text) { m_service->send(text + QLatin1Char('\n')); }

    // Created in initTestCase and deleted in cleanupTestCase. Its frames list collects what the
    // controller sends, in order.
    FakeService *m_service = nullptr;
    ServiceController *m_controller = nullptr;
};

void TestOpenVpnClient::initTestCase()
{
    // Standard paths point to test locations, so configuration and log files stay out of the
    // user's own folders.
    QStandardPaths::setTestModeEnabled(true);
    // The engine log lies beside the application log: the logger must be ready.
    QVERIFY(Logger::instance()->initialized());
    m_service = new FakeService;
    m_controller = new ServiceController(true, this, m_service->port());
    QTRY_VERIFY(m_controller->isConnected());
    // The controller's first frame is its init. Each test then starts from an empty frame list,
    // which init() provides.
    QTRY_COMPARE(m_service->frames, QStringList({"init: connection"}));
}

void TestOpenVpnClient::init()
{
    m_service->frames.clear();
}

void TestOpenVpnClient::cleanupTestCase()
{
    delete m_controller;
    delete m_service;
}

OpenVpnClient *TestOpenVpnClient::startedClient(NetworkProtocol protocol, const QString &userName,
                                                const QString &password, bool ipv6, bool reconnect)
{
    auto *client = new OpenVpnClient(this);
    // UDP gets port 1194 and every other protocol gets 1443, matching the remote lines expected in
    // configuration_data.
    client->setConnectionData(ConnectionData(userName, password, server, protocol,
                                             protocol == NetworkProtocol::UDP ? 1194 : 1443, reconnect,
                                             ipv6));
    // Port 0 lets the management server take any free port; managementServerPort() returns the one
    // taken.
    client->setManagementPort(0);
    // The management server takes peers of this user id, and the test's ScriptedPeer runs as the
    // same user.
    client->setManagementPeerUid(geteuid());
    client->startUp();
    // As if the service had reported the engine's process (the report itself
    // would also change the process state, which the tests set up on their own).
    client->findChild<TcpServer *>()->setExpectedPeerProcess(EnginePeer::defaultPid);
    return client;
}

// Each row replays one transcript. A chunkSize of 0 sends each run of engine lines at once, while
// a positive size splits it into pieces of that many bytes. exitCode is what the service reports
// at the end. The last four columns are the joined emissions expected from the state, address, DNS
// and byte count signals.
void TestOpenVpnClient::dialog_data()
{
    QTest::addColumn<QString>("transcript");
    QTest::addColumn<NetworkProtocol>("protocol");
    QTest::addColumn<QString>("userName");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("ipv6");
    QTest::addColumn<int>("chunkSize");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("states");
    QTest::addColumn<QStringList>("internalIps");
    QTest::addColumn<QStringList>("dns");
    QTest::addColumn<QStringList>("byteCounts");

    const QString pass = QStringLiteral("s3cret pass");
    // The normal course of a run that ends with the user's stop.
    const QStringList stopped = {"Connecting||", "Connected||", "Disconnecting||", "Disconnected||"};
    // Pushed resolvers as IPv4|IPv6; with IPv6 off the second part is empty, as in the tcp row.
    const QStringList labDns = {"172.16.0.1|fd00:dead:beef:cafe::1"};
    QTest::newRow("udp") << "udp.txt" << NetworkProtocol::UDP << "alice" << pass << true << 0 << 0 << stopped
                         << QStringList {"172.16.0.2"} << labDns << QStringList();
    QTest::newRow("udp in odd chunks")
        << "udp.txt" << NetworkProtocol::UDP << "alice" << pass << true << 7 << 0 << stopped
        << QStringList {"172.16.0.2"} << labDns << QStringList();
    QTest::newRow("tcp, IPv6 off") << "tcp.txt" << NetworkProtocol::TCP << "alice" << pass << false << 0 << 0
                                   << stopped << QStringList {"172.16.1.2"} << QStringList {"172.16.0.1|"}
                                   << QStringList();
    QTest::newRow("stealth") << "stealth.txt" << NetworkProtocol::Stealth << "alice" << pass << true << 0 << 0
                             << stopped << QStringList {"172.16.1.2"} << labDns << QStringList();
    QTest::newRow("escaped password") << "esc.txt" << NetworkProtocol::UDP << "bob"
                                      << "q\"uo\\te $x" << true << 0 << 0 << stopped
                                      << QStringList {"172.16.0.3"} << labDns << QStringList();
    // OpenVPN exits with 1 after the refusal; that end is no crash ("CrashExit"
    // would make the controller try the same credentials again).
    QTest::newRow("wrong password") << "badpw.txt" << NetworkProtocol::UDP << "alice"
                                    << "wrongpass" << true << 0 << 1
                                    << QStringList {"Connecting||",
                                                    "Error|Error: Wrong Username/Password|critical",
                                                    "Disconnected|Error: Wrong Username/Password|"}
                                    << QStringList() << QStringList() << QStringList();
    // OpenVPN reconnects by itself inside one run: credentials again, one tunnel address, one Connected.
    QTest::newRow("reconnection inside OpenVPN")
        << "reconn.txt" << NetworkProtocol::TCP << "alice" << pass << true << 0 << 0 << stopped
        << QStringList {"172.16.1.2"} << (labDns + labDns)
        << QStringList {"2416|1397", "4832|2720", "4832|2720", "4832|2720",
                        "4904|2720", "4904|2720", "4904|2720", "4904|2794"};
}

void TestOpenVpnClient::dialog()
{
    QFETCH(QString, transcript);
    QFETCH(NetworkProtocol, protocol);
    QFETCH(QString, userName);
    QFETCH(QString, password);
    QFETCH(bool, ipv6);
    QFETCH(int, chunkSize);
    QFETCH(int, exitCode);
    QFETCH(QStringList, states);
    QFETCH(QStringList, internalIps);
    QFETCH(QStringList, dns);
    QFETCH(QStringList, byteCounts);

    const QList<Step> steps = readTranscript(transcript);
    QVERIFY(steps.size() > 10);

    OpenVpnClient *client = startedClient(protocol, userName, password, ipv6);
    QSignalSpy stateSpy(client, &VpnClient::connectionStateChanged);
    QSignalSpy ipSpy(client, &VpnClient::assignedInternalIp);
    QSignalSpy dnsSpy(client, &VpnClient::dnsServerAddressesPushed);
    QSignalSpy byteSpy(client, &VpnClient::byteCountChanged);
    QSignalSpy receivedSpy(client->findChild<TcpServer *>(), &TcpServer::readyRead);
    // startUp() reported Connecting already.
    stateSpy.prepend({QVariant::fromValue(ConnectionState::Id::Connecting), QString(), false, QString()});

    ScriptedPeer peer;
    QVERIFY(peer.connectTo(client->managementServerPort()));
    // The peer has answered the client's "pid" before it sends its first
    // piece: OpenVPN writes whole lines, the test writes pieces of lines.
    QTRY_VERIFY(client->findChild<TcpServer *>()->isOpen());

    // Engine lines collect here until the next client line comes up in the transcript, and are
    // sent together just before the test waits for it.
    QByteArray pending;
    auto sendPending = [&] {
        // With chunkSize 0 the piece is the whole buffer, so the loop sends once; an empty buffer
        // gives size 0, and the loop does not run. With 7, a 20-byte run goes as 7, 7 and 6 bytes,
        // each waited for until the client's readyRead fires, so lines really arrive split.
        const int size = chunkSize > 0 ? chunkSize : pending.size();
        for (int i = 0; i < pending.size(); i += size) {
            const int before = receivedSpy.count();
            peer.send(pending.mid(i, size));
            if (chunkSize > 0)
                QTRY_VERIFY(receivedSpy.count() > before);
        }
        pending.clear();
    };
    for (const Step &step : steps) {
        if (step.fromEngine) {
            // The transcript holds lines without their ends; CRLF is added as in the other engine
            // lines in this file.
            pending += step.text.toUtf8() + "\r\n";
            continue;
        }
        sendPending();
        // The client sends this command only in answer to stop(), so the test stops the client
        // where the transcript shows it.
        if (step.text == QLatin1String("signal SIGTERM")) {
            // The user stops after OpenVPN's last report has been handled.
            QTRY_VERIFY(drained(peer, client));
            client->stop();
        }
        // Each client line must arrive, in order, within 5 s; anything unexpected skipped on the
        // way is checked after the replay.
        QVERIFY2(peer.waitFor(step.text), qPrintable("expected: " + step.text));
    }
    sendPending();
    QTRY_VERIFY(peer.socket.bytesToWrite() == 0);
    // The connection closes before the service reports the engine's end with the row's exit code.
    peer.socket.disconnectFromHost();

    report(QStringLiteral("finished:4242,%1,openvpn").arg(exitCode));
    // The scope operator picks the free states() function, which the local QStringList named
    // states would otherwise hide.
    QTRY_COMPARE(::states(stateSpy), states);
    QCOMPARE(peer.unexpected, QStringList());
    for (const QString &line : peer.rest())
        QCOMPARE(line, QStringLiteral("bytecount 1"));
    QCOMPARE(joined(ipSpy), internalIps);
    QCOMPARE(joined(dnsSpy), dns);
    QCOMPARE(joined(byteSpy), byteCounts);
    // The configuration file is removed when the run ends, so its path reads empty.
    QVERIFY(client->configFilePath().isEmpty());
    delete client;
}

// After EXITING, the client waits up to OpenVpnClient::exitTimeout for the service's report. When
// none comes, it checks for the process itself and disconnects; the extra 3 s is margin.
void TestOpenVpnClient::exitWithoutEndReport()
{
    OpenVpnClient *client = startedClient(NetworkProtocol::UDP);
    QSignalSpy stateSpy(client, &VpnClient::connectionStateChanged);
    ScriptedPeer peer;
    QVERIFY(peer.connectTo(client->managementServerPort()));
    peer.send(">STATE:1,CONNECTED,SUCCESS,172.16.0.2,10.99.0.2,1194,,,\r\n");
    QTRY_COMPARE(::states(stateSpy), QStringList({"Connected||"}));

    // OpenVPN announces its exit, but the service never reports the end.
    client->stop();
    QVERIFY(peer.waitFor(QStringLiteral("signal SIGTERM")));
    // Started only after SIGTERM arrives, so the checked log covers the exit handling alone.
    LogCapture log;
    peer.send(">STATE:2,EXITING,SIGTERM,,,,,\r\n");
    QTRY_COMPARE_WITH_TIMEOUT(::states(stateSpy),
                              QStringList({"Connected||", "Disconnecting||", "Disconnected||"}),
                              OpenVpnClient::exitTimeout + 3000);
    QVERIFY(log.contains(
        QStringLiteral("OpenVpnClient: OpenVPN process is exiting, waiting for notification..")));
    QVERIFY(log.contains(
        QStringLiteral("OpenVpnClient: Timeout while waiting for notification from openvpn process..")));
    QVERIFY(log.contains(QStringLiteral("OpenVpnClient: Checking if openvpn process is running: false")));

    // The report that comes after all changes nothing.
    report(QStringLiteral("finished:4242,0,openvpn"));
    QTRY_VERIFY(log.contains(QStringLiteral("OpenVpnClient: Already in disconnected state")));
    // Still three: the late report adds no state.
    QCOMPARE(stateSpy.count(), 3);
    delete client;
}

// With reconnection on, the crash leads to a Reconnecting state marked critical; with it off, the
// client stays disconnected.
void TestOpenVpnClient::crash_data()
{
    QTest::addColumn<bool>("reconnect");
    QTest::addColumn<QStringList>("states");
    QTest::newRow("reconnection on") << true
                                     << QStringList {"Connected||", "Disconnected|CrashExit|",
                                                     "Reconnecting||critical"};
    QTest::newRow("reconnection off") << false << QStringList {"Connected||", "Disconnected|CrashExit|"};
}

void TestOpenVpnClient::crash()
{
    QFETCH(bool, reconnect);
    QFETCH(QStringList, states);
    OpenVpnClient *client
        = startedClient(NetworkProtocol::TCP, QStringLiteral("alice"), QStringLiteral("pw"), true, reconnect);
    QSignalSpy stateSpy(client, &VpnClient::connectionStateChanged);
    ScriptedPeer peer;
    QVERIFY(peer.connectTo(client->managementServerPort()));
    report(QStringLiteral("started:4242,0,openvpn"));
    peer.send(">STATE:1,CONNECTED,SUCCESS,172.16.1.2,10.99.0.2,1443,,,\r\n");
    // Connected must be seen before the end is reported.
    QTRY_COMPARE(stateSpy.count(), 1);

    // Killed: the service reports 128 + the signal number.
    report(QStringLiteral("finished:4242,137,openvpn"));
    QTRY_COMPARE(::states(stateSpy), states);
    QVERIFY(client->configFilePath().isEmpty());
    delete client;
}

void TestOpenVpnClient::startCommandAndStopWhileStarting()
{
    auto *client = new OpenVpnClient(this);
    client->setConnectionData(ConnectionData(QStringLiteral("alice"), QStringLiteral("pw"), server,
                                             NetworkProtocol::UDP, 1194, true, true));
    // Any free port: the client's own 61973 may be in use on this machine.
    client->setManagementPort(0);
    QSignalSpy stateSpy(client, &VpnClient::connectionStateChanged);
    // start() writes the configuration, opens the management server and sends the start frame. The
    // management options travel on the command line built below, not in the file.
    QVERIFY(client->start());
    QVERIFY(QFile::exists(client->configFilePath()));
    QVERIFY(client->managementServerPort() != 0);

    const QStringList words = {client->execPath(),
                               "--config",
                               client->configFilePath(),
                               "--management",
                               "127.0.0.1",
                               QString::number(client->managementServerPort()),
                               "--management-query-passwords",
                               "--management-client",
                               "--log-append",
                               client->logFilePath()};
    QVERIFY(client->execPath().endsWith(QStringLiteral("/openvpn/bin/openvpn")));
    QVERIFY(client->logFilePath().endsWith(QStringLiteral("-vpn.log")));
    QVERIFY(QFile::exists(client->logFilePath()));
    // The frame quotes every word of the command, as in start: "path" "--config" "file" and so on.
    QTRY_COMPARE(m_service->frames, QStringList({"start: \"" + words.join("\" \"") + "\""}));

    // Stopped before the service reported the start: OpenVPN is ended through the service.
    QVERIFY(client->stop());
    QTRY_COMPARE(m_service->frames.size(), 2);
    QCOMPARE(m_service->frames.last(), QStringLiteral("start: <kill openvpn>"));
    // 143 is 128 + 15, the end of a process stopped by SIGTERM.
    report(QStringLiteral("finished:4242,143,openvpn"));
    QTRY_COMPARE(::states(stateSpy), QStringList({"Connecting||", "Disconnecting||", "Disconnected||"}));
    delete client;
}

// In started:0,2 the process id is 0 and the status 2. The result is one critical Error naming
// that status, with no Disconnecting, and the configuration is removed.
void TestOpenVpnClient::refusedStart()
{
    OpenVpnClient *client = startedClient(NetworkProtocol::UDP);
    QSignalSpy stateSpy(client, &VpnClient::connectionStateChanged);
    report(QStringLiteral("started:0,2,openvpn"));
    QTRY_COMPARE(::states(stateSpy), QStringList({"Error|OpenVPN could not be started (status 2)|critical"}));
    QVERIFY(client->configFilePath().isEmpty());
    delete client;
}

// An empty server fails inside start() itself. The state is checked without waiting, no Connecting
// comes first, no configuration is written and no frame reaches the service within 200 ms.
void TestOpenVpnClient::startWithoutServer()
{
    OpenVpnClient client;
    client.setConnectionData(ConnectionData(QStringLiteral("alice"), QStringLiteral("pw"), QString(),
                                            NetworkProtocol::UDP, 1194, true, true));
    QSignalSpy stateSpy(&client, &VpnClient::connectionStateChanged);
    QVERIFY(!client.start());
    QCOMPARE(::states(stateSpy), QStringList({"Error|OpenVPN server is empty!|"}));
    QVERIFY(client.configFilePath().isEmpty());
    QVERIFY(!QTest::qWaitFor([this] { return !m_service->frames.isEmpty(); }, 200));
}

// stop() on an idle client returns true and changes nothing.
void TestOpenVpnClient::stopWhenDisconnected()
{
    OpenVpnClient client;
    QSignalSpy stateSpy(&client, &VpnClient::connectionStateChanged);
    QVERIFY(client.stop());
    QCOMPARE(stateSpy.count(), 0);
    QCOMPARE(client.connectionStateId(), ConnectionState::Id::Disconnected);
    QVERIFY(!QTest::qWaitFor([this] { return !m_service->frames.isEmpty(); }, 200));
}

void TestOpenVpnClient::configuration_data()
{
    QTest::addColumn<NetworkProtocol>("protocol");
    QTest::addColumn<bool>("ipv6");
    QTest::addColumn<QByteArray>("remote");
    QTest::addColumn<QByteArray>("options");
    const QByteArray noIpv6 = "pull-filter ignore ifconfig-ipv6\r\npull-filter ignore route-ipv6\r\n"
                              "pull-filter ignore 'redirect-gateway ipv6'\r\n";
    QTest::newRow("udp, IPv6 off") << NetworkProtocol::UDP << false
                                   << QByteArray("remote 10.99.0.2 1194 udp\n")
                                   << "verb 3\r\nmute-replay-warnings\r\nreplay-window 256\r\n" + noIpv6;
    QTest::newRow("udp, IPv6 on") << NetworkProtocol::UDP << true << QByteArray("remote 10.99.0.2 1194 udp\n")
                                  << QByteArray("verb 3\r\nmute-replay-warnings\r\nreplay-window 256\r\n");
    QTest::newRow("tcp, IPv6 off") << NetworkProtocol::TCP << false
                                   << QByteArray("remote 10.99.0.2 1443 tcp\n") << "verb 3\r\n" + noIpv6;
    QTest::newRow("tcp, IPv6 on") << NetworkProtocol::TCP << true << QByteArray("remote 10.99.0.2 1443 tcp\n")
                                  << QByteArray("verb 3\r\n");
    QTest::newRow("stealth keeps its remote")
        << NetworkProtocol::Stealth << false << QByteArray("remote 127.0.0.1 1194 tcp\n")
        << "verb 3\r\n" + noIpv6;
}

void TestOpenVpnClient::configuration()
{
    QFETCH(NetworkProtocol, protocol);
    QFETCH(bool, ipv6);
    QFETCH(QByteArray, remote);
    QFETCH(QByteArray, options);
    OpenVpnClient client;
    client.setConnectionData(ConnectionData(QStringLiteral("alice"), QStringLiteral("pw"), server, protocol,
                                            protocol == NetworkProtocol::UDP ? 1194 : 1443, false, ipv6));
    // Writes the configuration without starting anything, so the file can be read at once.
    QVERIFY(client.updateConfigFile());
    const QByteArray text = readFile(client.configFilePath());

    const QByteArray head = "client\ndev tun\n" + remote
        + "auth-user-pass\nauth-nocache\nnobind\nauth SHA256\ncipher AES-256-GCM\ntls-client\n"
          "tls-cipher TLS-ECDHE-ECDSA-WITH-AES-256-GCM-SHA384\n"
          "remote-cert-eku \"TLS Web Server Authentication\"\npersist-key\npersist-tun\ncompress lz4-v2\n\n";
    QVERIFY2(text.startsWith(head + options + "\n\n<tls-crypt>\n#\n# 2048 bit OpenVPN static key\n#\n"),
             text.constData());
    QVERIFY(text.contains("\n</tls-crypt>\n\n<ca>\n"));
    QVERIFY(text.endsWith("\n\n</ca>\n"));
    // The service refuses management directives in a configuration; the command line carries them.
    QVERIFY(!text.contains("management"));
    // No placeholder may be left unreplaced in the written text.
    QVERIFY(!text.contains('<' + QByteArray("SERVER>")) && !text.contains("<ADDITIONAL_DATA>"));

    // The deployment's certificate authority and key, once the deployment has them.
    const QByteArray ca = readFile(QStringLiteral(VPN_SOURCE_DIR "/deployment/lab/ca.crt")).trimmed();
    // Compared only when the deployment files exist; without them these two checks are skipped
    // without notice.
    if (!ca.isEmpty())
        QVERIFY(text.contains(ca));
    const QByteArray key = readFile(QStringLiteral(VPN_SOURCE_DIR "/deployment/lab/tls-crypt.key"));
    // Only the part from the BEGIN marker on is looked for, so lines before it in the key file do
    // not matter.
    const int begin = key.indexOf("-----BEGIN OpenVPN Static key V1-----");
    if (begin >= 0)
        QVERIFY(text.contains(key.mid(begin).trimmed()));
}

void TestOpenVpnClient::unknownProtocol()
{
    // WireGuard is no OpenVPN protocol: startUp() only logs, emits no state and sends nothing to
    // the service.
    OpenVpnClient client;
    client.setConnectionData(ConnectionData(QStringLiteral("alice"), QStringLiteral("pw"), server,
                                            NetworkProtocol::WireGuard, 55888, true, true));
    QSignalSpy stateSpy(&client, &VpnClient::connectionStateChanged);
    LogCapture log;
    client.startUp();
    QVERIFY(log.contains(QStringLiteral("OpenVpnClient: Unknown protocol")));
    QCOMPARE(stateSpy.count(), 0);
    QVERIFY(!QTest::qWaitFor([this] { return !m_service->frames.isEmpty(); }, 200));
}

void TestOpenVpnClient::odditiesOfTheEngine()
{
    OpenVpnClient *client
        = startedClient(NetworkProtocol::UDP, QStringLiteral("al\nice"), QStringLiteral("p\r\nw"));
    QSignalSpy ipSpy(client, &VpnClient::assignedInternalIp);
    QSignalSpy byteSpy(client, &VpnClient::byteCountChanged);
    QSignalSpy dnsSpy(client, &VpnClient::dnsServerAddressesPushed);
    ScriptedPeer peer;
    QVERIFY(peer.connectTo(client->managementServerPort()));
    LogCapture log;

    // Out of order: the password prompt before the greeting. Credentials
    // never carry a line break into the protocol.
    peer.send(">PASSWORD:Need 'Auth' username/password\r\nSUCCESS: 'Auth' username entered, but not yet "
              "verified\r\n");
    // For example, the user name with a newline arrives as alice, and "p\r\nw" is sent as the
    // quoted "pw".
    QVERIFY(peer.waitFor(QStringLiteral("username 'Auth' alice")));
    QVERIFY(peer.waitFor(QStringLiteral("password 'Auth' \"pw\"")));

    // Tunnel addresses: unusable ones are skipped, only the first usable one counts.
    peer.send(">STATE:1,ASSIGN_IP,,,,,,,\r\n"
              ">STATE:1,ASSIGN_IP,,not-an-address,,,,,\r\n"
              ">STATE:1,ASSIGN_IP\r\n"
              ">LOG:1,,MANAGEMENT: >STATE:1,ASSIGN_IP,,10.0.0.9,,,,,\r\n"
              ">STATE:1,ASSIGN_IP,,172.16.0.2,,,,,fd00::2\r\n"
              ">STATE:2,ASSIGN_IP,,172.16.0.3,,,,,\r\n");
    // Counters: malformed ones read as 0; blank lines in between change nothing.
    peer.send(">BYTECOUNT:1024,2048\r\n\r\n   \r\n>BYTECOUNT:abc\r\n>BYTECOUNT:5\r\n");
    // A push reply without DNS servers, and a truncated one.
    peer.send(">LOG:1,,PUSH: Received control message: 'PUSH_REPLY,ping 10'\r\n"
              ">LOG:1,,PUSH: Received control message: 'PUSH_REPLY,dhcp-option DNS 10.1.0.1,dhcp-opt\r\n");
    // An overlong line, then a line cut off by the end of the connection.
    peer.send(QByteArray(TcpServer::maxLineLength + 10, 'x') + "\r\n>BYTECOUNT:7,7\r\n>STATE:3,CONNEC");
    // Four counts prove that everything up to the last complete line was handled before the
    // connection closes.
    QTRY_COMPARE(byteSpy.count(), 4);
    peer.socket.disconnectFromHost();

    QCOMPARE(joined(ipSpy), QStringList({"172.16.0.2"}));
    QCOMPARE(joined(byteSpy), QStringList({"1024|2048", "0|0", "5|0", "7|7"}));
    // The truncated push still yields its complete DNS entry, and the push without DNS emits
    // nothing.
    QCOMPARE(joined(dnsSpy), QStringList({"10.1.0.1|"}));
    QCOMPARE(client->internalIp(), QStringLiteral("172.16.0.2"));
    QCOMPARE(client->connectionStateId(), ConnectionState::Id::Connecting);
    // Byte count lines are kept out of the log, and so is the quoted password.
    QVERIFY(!log.contains(QStringLiteral(">BYTECOUNT")));
    QVERIFY(log.contains(QStringLiteral("OpenVpnClient: Cannot parse ASSIGN_IP line")));
    QVERIFY(!log.contains(QStringLiteral("\"pw\"")));
    QCOMPARE(peer.unexpected, QStringList());
    delete client;
}

void TestOpenVpnClient::peerThatClosesEarly()
{
    OpenVpnClient *client = startedClient(NetworkProtocol::UDP);
    QSignalSpy stateSpy(client, &VpnClient::connectionStateChanged);
    {
        // The peer is destroyed at the end of the block, which closes the connection right after
        // the client's "log on".
        ScriptedPeer peer;
        QVERIFY(peer.connectTo(client->managementServerPort()));
        peer.send(">INFO:OpenVPN Management Interface Version 5 -- type 'help' for more info\r\n");
        QVERIFY(peer.waitFor(QStringLiteral("log on")));
    }
    // The engine is gone; only the service's report ends the attempt.
    QVERIFY(!QTest::qWaitFor([&] { return stateSpy.count() > 0; }, 200));
    report(QStringLiteral("finished:4242,1,openvpn"));
    QTRY_COMPARE(::states(stateSpy), QStringList({"Disconnected|CrashExit|", "Reconnecting||critical"}));
    delete client;
}

void TestOpenVpnClient::foreignPeerGetsNothing()
{
    // setpriv needs root to switch to the user nobody.
    if (geteuid() != 0)
        QSKIP("a peer of another user needs root to switch to the user nobody");
    auto *client = new OpenVpnClient(this);
    client->setConnectionData(ConnectionData(QStringLiteral("alice"), QStringLiteral("s3cret pass"), server,
                                             NetworkProtocol::UDP, 1194, true, true));
    client->setManagementPort(0);
    client->startUp();

    // Another local user plays OpenVPN and asks for the credentials.
    QProcess stranger;
    // bash opens a TCP connection on descriptor 3 and exits with 3 if it cannot. It then writes a
    // greeting and a password prompt, and copies whatever the client sends to its standard output.
    const QString script
        = QStringLiteral("exec 3<>/dev/tcp/127.0.0.1/%1 || exit 3; "
                         "printf '>INFO:OpenVPN Management Interface Version 5\\r\\n"
                         ">PASSWORD:Need '\\''Auth'\\'' username/password\\r\\n' >&3; cat <&3")
              .arg(client->managementServerPort());
    stranger.start(QStringLiteral("setpriv"),
                   {"--reuid=nobody", "--regid=nogroup", "--clear-groups", "bash", "-c", script});
    QTRY_COMPARE_WITH_TIMEOUT(stranger.state(), QProcess::NotRunning, 10000);
    QVERIFY2(stranger.exitCode() != 3, "the stranger could not connect");
    // Empty output: the client sent nothing to another user's peer.
    QCOMPARE(stranger.readAllStandardOutput(), QByteArray());

    // Another user's engine is root as well, but not the process the service
    // reported to this client: it gets the question and nothing else.
    report(QStringLiteral("started:%1,0,openvpn").arg(EnginePeer::defaultPid));
    ScriptedPeer otherEngine;
    // Same user as the test, but pid 999 is not the reported process, so the connection is closed
    // with no line sent to it.
    otherEngine.pid = 999;
    QVERIFY(otherEngine.connectTo(client->managementServerPort()));
    otherEngine.send(">PASSWORD:Need 'Auth' username/password\r\n");
    QTRY_COMPARE(otherEngine.socket.state(), QAbstractSocket::UnconnectedState);
    QCOMPARE(otherEngine.lines, QStringList());

    // OpenVPN itself, the reported process, is still served.
    ScriptedPeer engine;
    QVERIFY(engine.connectTo(client->managementServerPort()));
    engine.send(">PASSWORD:Need 'Auth' username/password\r\n");
    QVERIFY(engine.waitFor(QStringLiteral("username 'Auth' alice")));
    delete client;
}

OpenVpnClient *TestOpenVpnClient::stealthClient()
{
    auto *client = new OpenVpnClient(this);
    client->setConnectionData(ConnectionData(QStringLiteral("alice"), QStringLiteral("pw"),
                                             QStringLiteral("127.0.0.1"), NetworkProtocol::Stealth, 443, true,
                                             true));
    client->setManagementPort(0);
    // The probe only learns a free local port and closes on return, leaving the port for stunnel.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    client->findChild<Stunnel *>()->setLocalPort(probe.serverPort());
    return client;
}

// reason is the text after "Stealth mode could not be started: ", and an empty reason stands for
// the OpenVPN configuration error. openVpnStarted tells whether the service was asked to start
// OpenVPN before the failure showed.
void TestOpenVpnClient::stealthStartFailures_data()
{
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<bool>("openVpnStarted");
    QTest::newRow("stunnel missing") << "missing"
                                     << "stunnel could not be started" << false;
    QTest::newRow("stunnel configuration not writable")
        << "stunnel configuration"
        << "the stunnel configuration could not be written" << false;
    // With the port taken, stunnel runs and then exits with 1, after OpenVPN has already been
    // asked for.
    QTest::newRow("local port taken") << "port taken"
                                      << "stunnel ended with exit code 1" << true;
    QTest::newRow("OpenVPN configuration not writable") << "openvpn configuration" << QString() << false;
}

// Every way Stealth can fail to come up ends the attempt with a critical
// Error that tells why, instead of leaving it silent.
void TestOpenVpnClient::stealthStartFailures()
{
    QFETCH(QString, failure);
    QFETCH(QString, reason);
    QFETCH(bool, openVpnStarted);
    std::unique_ptr<OpenVpnClient> client(stealthClient());
    auto *stunnel = client->findChild<Stunnel *>();
    // Holds a port, so stunnel cannot bind it in the port-taken row.
    QTcpServer taken;
    QVERIFY(taken.listen(QHostAddress::LocalHost));
    const QByteArray tmpdir = qgetenv("TMPDIR");
    // Restores TMPDIR and removes the blocking folder even when a check fails and the slot returns
    // early.
    const auto restore = qScopeGuard([&] {
        if (failure == QLatin1String("stunnel configuration"))
            QDir(stunnel->confFileNamePath()).removeRecursively();
        qputenv("TMPDIR", tmpdir);
    });
    if (failure == QLatin1String("missing"))
        stunnel->setProgramPath(QStringLiteral("/nonexistent/stunnel"));
    else if (failure == QLatin1String("stunnel configuration"))
        QVERIFY(QDir().mkpath(stunnel->confFileNamePath() + QStringLiteral("/x")));
    else if (failure == QLatin1String("port taken"))
        stunnel->setLocalPort(taken.serverPort());
    else
        qputenv("TMPDIR", "/proc"); // where nobody, not even root, can create a file
    QSignalSpy stateSpy(client.get(), &VpnClient::connectionStateChanged);

    QVERIFY(client->start());
    // The folder in the way goes at once: other stunnel tests use the same path.
    if (failure == QLatin1String("stunnel configuration"))
        QDir(stunnel->confFileNamePath()).removeRecursively();
    // Waits for exactly two emissions, Connecting and the Error, allowing up to 15 s for stunnel
    // to start and end.
    QTRY_COMPARE_WITH_TIMEOUT(stateSpy.count(), 2, 15000);
    const QString text = reason.isEmpty() ? QStringLiteral("The OpenVPN configuration could not be written")
                                          : QStringLiteral("Stealth mode could not be started: ") + reason;
    const QStringList seen = states(stateSpy);
    QCOMPARE(seen.at(0), QStringLiteral("Connecting||"));
    QVERIFY2(seen.at(1).startsWith(QStringLiteral("Error|") + text)
                 && seen.at(1).endsWith(QLatin1String("|critical")),
             qPrintable(seen.at(1)));
    QCOMPARE(stunnel->state(), QProcess::NotRunning);

    if (!openVpnStarted) {
        QVERIFY(!QTest::qWaitFor([this] { return !m_service->frames.isEmpty(); }, 200));
        return;
    }
    // OpenVPN was started through the tunnel that died: it is ended, and no reconnection follows.
    QTRY_COMPARE(m_service->frames.size(), 2);
    QVERIFY(m_service->frames.first().startsWith(QLatin1String("start: \"")));
    QCOMPARE(m_service->frames.last(), QStringLiteral("start: <kill openvpn>"));
    report(QStringLiteral("started:4343,0,openvpn"));
    report(QStringLiteral("finished:4343,143,openvpn"));
    QTRY_COMPARE(stateSpy.count(), 3);
    // The final Disconnected carries the Error's own text, the second argument of the second
    // emission.
    QCOMPARE(states(stateSpy).last(), "Disconnected|" + stateSpy.at(1).at(1).toString() + "|");
}

void TestOpenVpnClient::stopWhileStunnelStarts()
{
    std::unique_ptr<OpenVpnClient> client(stealthClient());
    auto *stunnel = client->findChild<Stunnel *>();
    // A stunnel that never reports: the stop comes during the wait.
    QTemporaryDir dir;
    const QString silent = dir.filePath(QStringLiteral("stunnel"));
    QFile script(silent);
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\nexec sleep 600\n");
    script.close();
    QVERIFY(script.setPermissions(script.permissions() | QFileDevice::ExeOwner));
    stunnel->setProgramPath(silent);
    // A 300 ms start timeout, shorter than the 1 s wait below, so a timeout that outlived the stop
    // would show as a fourth state.
    stunnel->setStartTimeout(300);
    QSignalSpy stateSpy(client.get(), &VpnClient::connectionStateChanged);

    QVERIFY(client->start());
    QTRY_COMPARE(stunnel->state(), QProcess::Running);
    QVERIFY(client->stop());
    // Checked without waiting: stop() emits both states and ends stunnel before it returns.
    QCOMPARE(states(stateSpy), QStringList({"Connecting||", "Disconnecting||", "Disconnected||"}));
    QCOMPARE(stunnel->state(), QProcess::NotRunning);
    // The ended wait reports nothing afterwards, and OpenVPN was never asked for.
    QVERIFY(!QTest::qWaitFor([&] { return stateSpy.count() > 3; }, 1000));
    // No frame at all reached the service, so no start of OpenVPN was ever sent.
    QVERIFY(m_service->frames.isEmpty());
}

QTEST_GUILESS_MAIN(TestOpenVpnClient)
#include "test_openvpnclient.moc"
