/*
 * Tests ServiceController, the client side of the local TCP link to the service, using FakeService
 * to listen and record frames and LogCapture to read the log. A controller is built with an active
 * flag, a parent, a port and the reconnect interval. It sends "init: connection" and buffers
 * commands sent while the link is down, sending them once it comes up. It reopens a lost link on a
 * check timer and emits initialConnectionStatusChanged once. Everything happens in the event loop,
 * so the tests wait with QTRY_ macros and QSignalSpy::wait.
 */
#include "fakeservice.h"
#include "logcapture.h"
#include "servicecontroller.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTimer>
#include <QtTest>

namespace {
// Short enough to keep the tests quick, long enough to see order.
constexpr int interval = 300;
// The frame the controller sends ahead of any buffered command.
const QString init = QStringLiteral("init: connection");
} // namespace

class TestServiceController : public QObject
{
    Q_OBJECT

private slots:
    void bufferedCommandsFollowInit();
    void reconnectionSendsNoSecondInit();
    void checkTimerRunsOnlyWhileLinkIsDown();
    void initialStatusOnceAfterConnection();
    void initialStatusOnceWithoutService();
    void initialStatusByTimerWhenNobodyAnswers();
    void receivedMessagesLoseTheirTerminator();
    void startCommandLoggedWithFileNames_data();
    void startCommandLoggedWithFileNames();
    void emptyCommandIsNotSent();
    void inactiveControllerDoesNothing();
    void forceQuitStopsEverything();
    void instanceIsTheNewestController();
};

// Commands sent before the link is up are held and sent after init, in order; later ones go
// straight out.
void TestServiceController::bufferedCommandsFollowInit()
{
    FakeService service;
    ServiceController controller(true, nullptr, service.port(), interval);
    controller.sendCommand(QStringLiteral("first"));
    controller.sendCommand(QStringLiteral("second"));
    QTRY_COMPARE(service.frames, (QStringList {init, QStringLiteral("first"), QStringLiteral("second")}));
    QVERIFY(controller.isConnected());

    controller.sendCommand(QStringLiteral("third"));
    QTRY_COMPARE(service.frames.size(), 4);
    QCOMPARE(service.frames.last(), QStringLiteral("third"));
}

void TestServiceController::reconnectionSendsNoSecondInit()
{
    FakeService service;
    ServiceController controller(true, nullptr, service.port(), interval);
    QSignalSpy lost(&controller, &ServiceController::disconnected);
    QSignalSpy connected(&controller, &ServiceController::connected);
    // The first connection delivers only the init frame.
    QTRY_COMPARE(service.frames, QStringList {init});

    service.hangUp();
    QVERIFY(lost.wait());
    QVERIFY(!controller.isConnected());
    // Sent while the link is down, so it is buffered until the reopen.
    controller.sendCommand(QStringLiteral("while down"));

    QTRY_COMPARE(service.connections, 2);
    // After the second connection the frames hold init only once, followed by the buffered
    // command.
    QTRY_COMPARE(service.frames, (QStringList {init, QStringLiteral("while down")}));
    QCOMPARE(connected.count(), 2);
    QCOMPARE(lost.count(), 1);

    // Messages still arrive on the reopened link.
    QSignalSpy output(&controller, &ServiceController::processOutput);
    // processOutput carries the message without its "\n".
    service.send(QStringLiteral("finished:1,0,dns\n"));
    QVERIFY(output.wait());
    QCOMPARE(output.first().first().toString(), QStringLiteral("finished:1,0,dns"));
}

void TestServiceController::checkTimerRunsOnlyWhileLinkIsDown()
{
    FakeService service;
    ServiceController controller(true, nullptr, service.port(), interval);
    // The first QTimer child found is taken as the controller's check timer.
    auto *checkTimer = controller.findChild<QTimer *>();
    QVERIFY(checkTimer);
    // The timer runs from construction, before any connection.
    QVERIFY(checkTimer->isActive());
    QTRY_VERIFY(controller.isConnected());
    // An idle client with a working link is woken by nothing of the link's own.
    QVERIFY(!checkTimer->isActive());
    QVERIFY(!controller.isForceQuit());

    QSignalSpy lost(&controller, &ServiceController::disconnected);
    service.hangUp();
    QVERIFY(lost.wait());
    // Losing the link restarts the timer.
    QVERIFY(checkTimer->isActive());
    QTRY_COMPARE(service.connections, 2);
    QTRY_VERIFY(controller.isConnected());
    QVERIFY(!checkTimer->isActive());

    controller.forceQuit();
    // forceQuit stops the timer for good.
    QVERIFY(!checkTimer->isActive());
    QVERIFY(controller.isForceQuit());
}

void TestServiceController::initialStatusOnceAfterConnection()
{
    FakeService service;
    ServiceController controller(true, nullptr, service.port(), interval);
    QSignalSpy status(&controller, &ServiceController::initialConnectionStatusChanged);
    QVERIFY(status.wait());
    QVERIFY(controller.isConnected());
    // Neither the start-up timer nor a reconnection signals it again.
    service.hangUp();
    QTRY_COMPARE(service.connections, 2);
    // Waits two intervals for a second signal that must not come.
    QVERIFY(!status.wait(2 * interval));
    QCOMPARE(status.count(), 1);
}

void TestServiceController::initialStatusOnceWithoutService()
{
    LogCapture log;
    ServiceController controller(true, nullptr, unusedPort(), interval);
    QSignalSpy status(&controller, &ServiceController::initialConnectionStatusChanged);
    // The refused connection signals it, not the start-up timer: the error is
    // logged by the time the status comes, however slowly the machine runs.
    bool errorFirst = false;
    // The lambda runs at the moment of emission and records whether the socket error line was
    // already in the log.
    connect(&controller, &ServiceController::initialConnectionStatusChanged, this,
            [&]() { errorFirst = log.contains(QStringLiteral("ServiceController: Socket error: '")); });
    QVERIFY(status.wait());
    QVERIFY(errorFirst);
    // Reopening fails again and again; the status stays signalled once.
    QTRY_VERIFY(log.contains(QStringLiteral("ServiceController: Reopen connection")));
    QVERIFY(!status.wait(2 * interval));
    QCOMPARE(status.count(), 1);

    // With the link down, sendCommand logs the socket state, then a line ending with the buffered
    // command.
    controller.sendCommand(QStringLiteral("later"));
    QVERIFY(log.contains(QStringLiteral("ServiceController: Socket status: 'false', last error: '")));
    QVERIFY(log.lines().last().endsWith(QStringLiteral("data will be buffered: later")));
}

void TestServiceController::initialStatusByTimerWhenNobodyAnswers()
{
    // A listener that never completes the handshake: no connection, no error.
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
    ServiceController controller(true, nullptr, silent.serverPort(), interval);
    QSignalSpy status(&controller, &ServiceController::initialConnectionStatusChanged);
    QElapsedTimer elapsed;
    elapsed.start();
    QVERIFY(status.wait());
    // The status comes from the start-up timer after about one interval; 50 ms of slack allows for
    // timer precision.
    QVERIFY(elapsed.elapsed() >= interval - 50);
    QVERIFY(!controller.isConnected());
    QCOMPARE(status.count(), 1);
}

void TestServiceController::receivedMessagesLoseTheirTerminator()
{
    FakeService service;
    ServiceController controller(true, nullptr, service.port(), interval);
    QSignalSpy output(&controller, &ServiceController::processOutput);
    QTRY_VERIFY(controller.isConnected());

    LogCapture log;
    // A bare line end logs an empty message but emits no processOutput, so three sends give two
    // signals.
    service.send(QStringLiteral("\n"));
    service.send(QStringLiteral("dns:  two   blanks\n"));
    service.send(QStringLiteral("started:7,0,openvpn\n"));
    QTRY_COMPARE(output.count(), 2);
    QCOMPARE(output.at(0).first().toString(), QStringLiteral("dns:  two   blanks"));
    QCOMPARE(output.at(1).first().toString(), QStringLiteral("started:7,0,openvpn"));
    QVERIFY(log.contains(QStringLiteral("ServiceController: Received data: []")));
    // The log collapses runs of blanks, while the signal above keeps the message as received.
    QVERIFY(log.contains(QStringLiteral("ServiceController: Received data: [dns: two blanks]")));
}

void TestServiceController::startCommandLoggedWithFileNames_data()
{
    QTest::addColumn<bool>("buffered");
    QTest::addColumn<QStringList>("lines");
    // The logged form keeps only the last path segment of each word and drops the quotes.
    const QString shown = QStringLiteral("start: openvpn --config a.ovpn");
    QTest::newRow("sent at once") << false << QStringList {"ServiceController: Send data: [" + shown + "]"};
    // A buffered command logs three lines: buffered, saved, then sent.
    QTest::newRow("buffered first") << true
                                    << QStringList {"data will be buffered: " + shown,
                                                    "ServiceController: Save data in buffer: " + shown,
                                                    "ServiceController: Send data: [" + shown + "]"};
}

void TestServiceController::startCommandLoggedWithFileNames()
{
    QFETCH(bool, buffered);
    QFETCH(QStringList, lines);
    FakeService service;
    LogCapture log;
    ServiceController controller(true, nullptr, service.port(), interval);
    // In the unbuffered row the link must be up first, so the command is sent at once.
    if (!buffered)
        QTRY_VERIFY(controller.isConnected());

    const QString command = QStringLiteral(
        "start: \"/opt/vpn/openvpn/bin/openvpn\" \"--config\" \"/home/u/.local/share/vpn/config/a.ovpn\"");
    controller.sendCommand(command);
    // The list is compared whole: the service may not even have the first command yet.
    QTRY_COMPARE(service.frames, (QStringList {init, command}));
    for (const QString &line : qAsConst(lines))
        QVERIFY2(log.contains(line), qPrintable(line));
    // No full directory from the command reaches the log in either row.
    QVERIFY(!log.contains(QStringLiteral("/opt/vpn")));
    QVERIFY(!log.contains(QStringLiteral("/home/u")));
}

void TestServiceController::emptyCommandIsNotSent()
{
    FakeService service;
    ServiceController controller(true, nullptr, unusedPort(), interval);
    // The capture starts after construction, so only what sendCommand logs is seen.
    LogCapture log;
    controller.sendCommand(QString());
    QCOMPARE(log.lines(), QStringList {QStringLiteral("ServiceController: Invalid command")});
}

void TestServiceController::inactiveControllerDoesNothing()
{
    FakeService service;
    LogCapture log;
    ServiceController controller(false, nullptr, service.port(), interval);
    QSignalSpy status(&controller, &ServiceController::initialConnectionStatusChanged);
    controller.sendCommand(QStringLiteral("anything"));
    controller.sendInitCommand();
    controller.flush();
    QVERIFY(!status.wait(2 * interval));
    // An inactive controller never connects, logs nothing and emits no status, even when init and
    // flush are asked for.
    QCOMPARE(service.connections, 0);
    QVERIFY(log.lines().isEmpty());
    QVERIFY(!controller.isConnected());
}

void TestServiceController::forceQuitStopsEverything()
{
    FakeService service;
    ServiceController controller(true, nullptr, service.port(), interval);
    QSignalSpy status(&controller, &ServiceController::initialConnectionStatusChanged);
    QSignalSpy lost(&controller, &ServiceController::disconnected);
    QTRY_VERIFY(controller.isConnected());
    QCOMPARE(status.count(), 1);
    // The service has the first session's command before the link is cut.
    QTRY_COMPARE(service.frames, QStringList {init});

    controller.forceQuit();
    QVERIFY(controller.isForceQuit());
    QVERIFY(!controller.isConnected());
    controller.sendCommand(QStringLiteral("never delivered"));
    service.hangUp();
    // After forceQuit the hang-up emits no disconnected signal, and no reopen follows, so there is
    // still one connection.
    QVERIFY(!lost.wait(3 * interval));
    QCOMPARE(service.connections, 1);
    // The command sent after forceQuit never reaches the service.
    QCOMPARE(service.frames, QStringList {init});

    // Forced out before it ever connected: the status is never signalled.
    ServiceController early(true, nullptr, unusedPort(), interval);
    QSignalSpy earlyStatus(&early, &ServiceController::initialConnectionStatusChanged);
    early.forceQuit();
    QVERIFY(!earlyStatus.wait(2 * interval));
}

void TestServiceController::instanceIsTheNewestController()
{
    ServiceController first(false);
    // instance() returns the controller constructed most recently.
    QCOMPARE(ServiceController::instance(), &first);
    {
        ServiceController second(false);
        QCOMPARE(ServiceController::instance(), &second);
    }
    // Once the newest controller is destroyed, instance() is null even though the first one still
    // exists.
    QCOMPARE(ServiceController::instance(), nullptr);
}

// QTEST_GUILESS_MAIN provides the QCoreApplication whose event loop drives the sockets and timers.
QTEST_GUILESS_MAIN(TestServiceController)
#include "test_servicecontroller.moc"
