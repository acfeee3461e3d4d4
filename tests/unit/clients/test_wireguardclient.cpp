/*
 * Drives WireGuardClient against FakeService and EnginePeer. FakeService is an in-test service
 * that records the frames ServiceController sends and can send reports back, and EnginePeer
 * connects to the client's control port in place of the engine. initTestCase creates an empty
 * engine file beside the test executable and connects one controller for all slots. init clears
 * the recorded frames and installs a valid account. Frames from earlier slots' clients can still
 * arrive, so slots either wait for a specific frame or compare only what lies between two markers.
 */
#include "enginepeer.h"
#include "fakeservice.h"
#include "servicecontroller.h"
#include "statetexts.h"
#include "tcpserver.h"
#include "utils.h"
#include "wireguardclient.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

namespace {
// An address from the IPv4 range reserved for documentation.
const QString server = QStringLiteral("192.0.2.44");

// The account that init installs; configurationFileIsPrivate expects the file content to equal
// this account's configuration for the test server.
Account validAccount()
{
    return Account(42, QStringLiteral("alice"), QStringLiteral("Enabled"), QString(), QString(),
                   QStringLiteral("10.66.66.2"),
                   QStringLiteral("cHJpdmF0ZS1rZXktb2YtdGhlLWNsaWVudC0wMDAwMDA9"), QString());
}

} // namespace

class TestWireGuardClient : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void configurationFileIsPrivate();
    void occupiedConfigurationNames();
    void engineCommandLine();
    void controlDialog();
    void errorWithoutMessageKeepsTheText();
    void crashThenReconnect();
    void engineErrorIsNoCrash();
    void startFailures_data();
    void startFailures();
    void stopAsksTheEngine_data();
    void stopAsksTheEngine();

private:
    // Builds a client, starts it up and returns it; reconnect goes into its connection data.
    // Callers wrap the result in a unique_ptr.
    WireGuardClient *startedClient(bool reconnect = true);
    // Reads the port that the client's TcpServer child actually bound.
    quint16 controlPort(WireGuardClient *client) const;

    // Created in initTestCase and shared by every slot; its frames list is cleared in init.
    FakeService *m_service = nullptr;
    ServiceController *m_controller = nullptr;
};

void TestWireGuardClient::initTestCase()
{
    // Keeps the client's configuration folder in QStandardPaths' test locations.
    QStandardPaths::setTestModeEnabled(true);
    // The client checks that its engine exists beside the executable.
    const QString engine
        = QCoreApplication::applicationDirPath() + QStringLiteral("/wireguard/bin/wireguard-service");
    // Creates the folders, then an empty file if none exists yet; only the file's existence
    // matters to the client.
    QDir().mkpath(QFileInfo(engine).path());
    if (!QFile::exists(engine))
        QVERIFY(QFile(engine).open(QIODevice::WriteOnly));
    m_service = new FakeService;
    // Connects to the in-test service's port.
    m_controller = new ServiceController(true, this, m_service->port());
    // Waits, up to QTRY's default timeout, until the controller's link is up.
    QTRY_VERIFY(m_controller->isConnected());
}

void TestWireGuardClient::init()
{
    m_service->frames.clear();
    VpnClient::setAccount(validAccount());
}

void TestWireGuardClient::cleanupTestCase()
{
    // Deleted in reverse order of creation.
    delete m_controller;
    delete m_service;
}

WireGuardClient *TestWireGuardClient::startedClient(bool reconnect)
{
    // Parented to the test object, so the client is freed with it even when a caller does not
    // delete it.
    auto *client = new WireGuardClient(this);
    client->setConnectionData(ConnectionData(QStringLiteral("alice"), QStringLiteral("pw"), server,
                                             NetworkProtocol::WireGuard, 55888, reconnect, false));
    // Port 0 lets the system choose a free port; controlPort reads the one actually bound.
    client->setControlPort(0);
    // EnginePeer runs inside this process, so the control peer's uid is set to this process's
    // effective uid.
    client->setControlPeerUid(geteuid());
    client->startUp();
    // As if the service had reported the engine's process (the report itself
    // would also change the process state, which the tests set up on their own).
    client->findChild<TcpServer *>()->setExpectedPeerProcess(EnginePeer::defaultPid);
    return client;
}

quint16 TestWireGuardClient::controlPort(WireGuardClient *client) const
{
    return client->findChild<TcpServer *>()->serverPort();
}

void TestWireGuardClient::configurationFileIsPrivate()
{
    // The client is deleted at the end of the slot.
    std::unique_ptr<WireGuardClient> client(startedClient());
    const QString path = client->configFilePath();
    // The file lies in a "config" folder under a fixed name.
    QVERIFY(path.endsWith(QLatin1String("/config/wg-veltranovpn.conf")));
    // Owner, group and others (the "user" bits say what this process, often root, may do).
    const QFileDevice::Permissions modeBits = QFileDevice::ReadOwner | QFileDevice::WriteOwner
        | QFileDevice::ExeOwner | QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
        | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    // The client creates the file with none of the nine mode bits set.
    QCOMPARE(QFileInfo(path).permissions() & modeBits, QFileDevice::Permissions());
    // Grants owner read only so the test can inspect the content.
    QFile::setPermissions(path, QFileDevice::ReadOwner);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(file.readAll()),
             validAccount().configuration(server, QStringLiteral("172.16.0.1")));
}

void TestWireGuardClient::occupiedConfigurationNames()
{
    QTemporaryDir dir;
    const QString base = dir.filePath(QStringLiteral("wg-test"));
    // A free name is taken as it is; an existing file is replaced.
    QCOMPARE(WireGuardClient::prepareEmptyConfigFile(base), base + QStringLiteral(".conf"));
    QVERIFY(QFile(base + QStringLiteral(".conf")).open(QIODevice::WriteOnly));
    // An existing file is deleted and the same name returned, so no file remains afterwards.
    QCOMPARE(WireGuardClient::prepareEmptyConfigFile(base), base + QStringLiteral(".conf"));
    QVERIFY(!QFile::exists(base + QStringLiteral(".conf")));
    // A name that cannot be removed (here: a folder with content) moves on to numbered names.
    QVERIFY(QDir().mkpath(base + QStringLiteral(".conf/x")));
    QVERIFY(QDir().mkpath(base + QStringLiteral("1.conf/x")));
    const QString next = WireGuardClient::prepareEmptyConfigFile(base);
    QCOMPARE(next, base + QStringLiteral("2.conf"));
}

void TestWireGuardClient::engineCommandLine()
{
    std::unique_ptr<WireGuardClient> client(startedClient());
    // Right after startUp the client is Connecting, and WireGuard clients report no kill-switch
    // support.
    QCOMPARE(client->connectionStateId(), ConnectionState::Id::Connecting);
    QVERIFY(!client->supportsKillSwitch());
    // Frames of earlier tests' clients may still arrive: wait for this client's start.
    const QString expected = QStringLiteral("start: \"%1\" \"--add\" \"%2\" \"--port\" \"%3\"")
                                 .arg(client->execPath(), client->configFilePath())
                                 .arg(controlPort(client.get()));
    // Waits until this client's frame arrives among the frames of earlier clients.
    QTRY_VERIFY(m_service->frames.contains(expected));
    // Matches the file created in initTestCase beside the test executable.
    QVERIFY(client->execPath().endsWith(QLatin1String("/wireguard/bin/wireguard-service")));
}

void TestWireGuardClient::controlDialog()
{
    std::unique_ptr<WireGuardClient> client(startedClient());
    QSignalSpy states(client.get(), &VpnClient::connectionStateChanged);
    QSignalSpy bytes(client.get(), &VpnClient::byteCountChanged);
    EnginePeer engine;
    // Connects as the engine to the client's control port.
    QVERIFY(engine.connectTo(controlPort(client.get())));

    // Lines start with ">" and end with "\r\n"; one send can carry several.
    engine.send(">BYTECOUNT:0 B, 0 B\r\n>STATE:CONNECTED\r\n");
    QTRY_COMPARE(client->connectionStateId(), ConnectionState::Id::Connected);
    // Sizes use a factor of 1024: "1.5 KiB" is 1536 bytes and "3 MiB" is 3145728.
    engine.send(">BYTECOUNT:1.5 KiB, 3 MiB\r\n");
    QTRY_VERIFY(!bytes.isEmpty() && bytes.last().at(0).toULongLong() == 1536);
    QCOMPARE(bytes.last().at(1).toULongLong(), quint64(3145728));

    // A count without ", " ends the batch: the state line behind it waits for the next data.
    const int before = bytes.count();
    // "12 KiB" has no second value; per the comment above, the DISCONNECTED behind it is held
    // back.
    engine.send(">BYTECOUNT:12 KiB\r\n>STATE:DISCONNECTED\r\n");
    // Gives the client time to process the data before asserting that nothing changed.
    QTest::qWait(100);
    QCOMPARE(bytes.count(), before);
    QCOMPARE(client->connectionStateId(), ConnectionState::Id::Connected);
    // The next data lets the held state through; the last signalled count is the new one, 2 KiB =
    // 2048.
    engine.send(">BYTECOUNT:2 KiB, 1 KiB\r\n");
    QTRY_COMPARE(client->connectionStateId(), ConnectionState::Id::Disconnected);
    QCOMPARE(bytes.last().at(0).toULongLong(), quint64(2048));
}

void TestWireGuardClient::errorWithoutMessageKeepsTheText()
{
    std::unique_ptr<WireGuardClient> client(startedClient());
    QSignalSpy states(client.get(), &VpnClient::connectionStateChanged);
    EnginePeer engine;
    QVERIFY(engine.connectTo(controlPort(client.get())));
    // The text after "ERROR:" becomes the state's text, flagged critical.
    engine.send(">STATE:ERROR:No handshake with the server\r\n");
    QTRY_COMPARE(client->connectionStateId(), ConnectionState::Id::Error);
    QCOMPARE(states.last().at(1).toString(), QStringLiteral("No handshake with the server"));
    QCOMPARE(states.last().at(2).toBool(), true);
    // A message-less error keeps the text; the end of the engine then carries it.
    engine.send(">STATE:ERROR\r\n");
    // The service reports that the engine process has finished with exit code 1.
    m_service->send(QStringLiteral("finished:4242,1,wireguard-service\n"));
    QTRY_COMPARE(client->connectionStateId(), ConnectionState::Id::Disconnected);
    // The Disconnected state carries the text of the earlier error.
    QCOMPARE(states.last().at(1).toString(), QStringLiteral("No handshake with the server"));
}

void TestWireGuardClient::crashThenReconnect()
{
    std::unique_ptr<WireGuardClient> client(startedClient());
    QSignalSpy states(client.get(), &VpnClient::connectionStateChanged);
    // The service reports the engine started and then finished with code 137.
    m_service->send(QStringLiteral("started:4242,0,wireguard-service\n"));
    m_service->send(QStringLiteral("finished:4242,137,wireguard-service\n"));
    // With reconnect on, the client reports Disconnected with "CrashExit" and then Reconnecting,
    // flagged critical.
    QTRY_COMPARE(client->connectionStateId(), ConnectionState::Id::Reconnecting);
    QCOMPARE(states.at(states.count() - 2).at(0).value<ConnectionState::Id>(),
             ConnectionState::Id::Disconnected);
    QCOMPARE(states.at(states.count() - 2).at(1).toString(), QStringLiteral("CrashExit"));
    QCOMPARE(states.last().at(2).toBool(), true);
}

void TestWireGuardClient::engineErrorIsNoCrash()
{
    std::unique_ptr<WireGuardClient> client(startedClient());
    QSignalSpy stateSpy(client.get(), &VpnClient::connectionStateChanged);
    EnginePeer engine;
    QVERIFY(engine.connectTo(controlPort(client.get())));
    // The started report comes before the engine's error line.
    m_service->send(QStringLiteral("started:4242,0,wireguard-service\n"));
    engine.send(">STATE:ERROR:Missing or invalid PrivateKey\r\n");
    QTRY_COMPARE(client->connectionStateId(), ConnectionState::Id::Error);
    // The engine exits with 1 after its own error: the end keeps the error's
    // text, is no "CrashExit", and no reconnection follows.
    m_service->send(QStringLiteral("finished:4242,1,wireguard-service\n"));
    QTRY_COMPARE(client->connectionStateId(), ConnectionState::Id::Disconnected);
    // Exactly two signals, Error then Disconnected, both with the engine's text; only the Error is
    // flagged critical, and no Reconnecting follows.
    QCOMPARE(states(stateSpy),
             QStringList({"Error|Missing or invalid PrivateKey|critical",
                          "Disconnected|Missing or invalid PrivateKey|"}));
}

void TestWireGuardClient::startFailures_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<bool>("validAccount");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("critical");
    // An empty server is refused without the critical flag; a disabled account is refused with it.
    QTest::newRow("empty server") << QString() << true << "Server name is empty!" << false;
    QTest::newRow("disabled account") << server << false << "No valid WireGuard account" << true;
}

void TestWireGuardClient::startFailures()
{
    QFETCH(QString, host);
    QFETCH(bool, validAccount);
    QFETCH(QString, text);
    QFETCH(bool, critical);
    // Replaces the account for this row only; init installs the valid one again before the next
    // slot.
    if (!validAccount)
        VpnClient::setAccount(
            Account(42, QStringLiteral("bob"), QStringLiteral("Disabled"), {}, {}, {}, {}, {}));
    // Not started up; only start() runs.
    WireGuardClient client;
    client.setConnectionData(ConnectionData(QStringLiteral("u"), QStringLiteral("p"), host,
                                            NetworkProtocol::WireGuard, 55888, true, false));
    client.setControlPort(0);
    QSignalSpy states(&client, &VpnClient::connectionStateChanged);
    client.start();
    // Waits until the refusal's state signal arrives.
    QTRY_VERIFY(!states.isEmpty());
    QCOMPARE(client.connectionStateId(), ConnectionState::Id::Error);
    QCOMPARE(states.last().at(1).toString(), text);
    QCOMPARE(states.last().at(2).toBool(), critical);
    // After a short pause, no start command has reached the service.
    QTest::qWait(50);
    QVERIFY(m_service->frames.filter(QStringLiteral("start:")).isEmpty());
}

void TestWireGuardClient::stopAsksTheEngine_data()
{
    QTest::addColumn<bool>("controlConnection");
    QTest::addColumn<QByteArray>("toEngine");
    QTest::addColumn<QStringList>("toService");
    // With a control connection, stop writes a SIGTERM request to the engine and sends nothing to
    // the service. Without one, it asks the service to kill the engine by name.
    QTest::newRow("over the control connection") << true << QByteArray("signal SIGTERM\r\n") << QStringList();
    QTest::newRow("without one, through the service")
        << false << QByteArray() << QStringList {"start: <kill wireguard-service>"};
}

void TestWireGuardClient::stopAsksTheEngine()
{
    QFETCH(bool, controlConnection);
    QFETCH(QByteArray, toEngine);
    QFETCH(QStringList, toService);
    // The engine is starting: the service has not reported it yet.
    std::unique_ptr<WireGuardClient> client(startedClient());
    EnginePeer engine;
    if (controlConnection) {
        // Connects as the engine, then waits until the client's server reports the connection
        // open.
        QVERIFY(engine.connectTo(controlPort(client.get())));
        QTRY_VERIFY(client->findChild<TcpServer *>()->isOpen());
    }
    // Only what stop() sends lies between two markers (earlier clients' frames may still arrive).
    m_controller->sendCommand(QStringLiteral("marker 1"));
    QTRY_VERIFY(m_service->frames.contains(QStringLiteral("marker 1")));
    m_service->frames.clear();

    // stop returns at once, with the client in Disconnecting.
    QVERIFY(client->stop());
    QCOMPARE(client->connectionStateId(), ConnectionState::Id::Disconnecting);
    m_controller->sendCommand(QStringLiteral("marker 2"));
    QTRY_VERIFY(m_service->frames.contains(QStringLiteral("marker 2")));
    // The service received only the expected frames, followed by "marker 2".
    QCOMPARE(m_service->frames, toService + QStringList {QStringLiteral("marker 2")});
    // Bytes written to the engine arrive on its socket asynchronously, so the comparison retries.
    QTRY_COMPARE(engine.bytes, toEngine);

    // Only the service's finished report completes the stop.
    m_service->send(QStringLiteral("finished:4242,0,wireguard-service\n"));
    QTRY_COMPARE(client->connectionStateId(), ConnectionState::Id::Disconnected);
}

// Runs the slots under a QCoreApplication.
QTEST_GUILESS_MAIN(TestWireGuardClient)
#include "test_wireguardclient.moc"
