/*
 * Tests ServiceProcess in three areas: how it turns a word list into a start command, which frames
 * it sends through a ServiceController, and how it changes state and emits started, error or
 * finished on "started:<id>,<code>,<tag>" and "finished:<id>,<code>,<tag>" reports. Every test
 * that makes a ServiceProcess makes its controller first and never passes it in. Reports come from
 * one of two places. One is emitting processOutput on a controller built with false, which needs
 * no service. The other is a FakeService sending lines to a connected controller, whose frames are
 * then read from service.frames.
 */
#include "fakeservice.h"
#include "servicecontroller.h"
#include "serviceprocess.h"

#include <QSignalSpy>
#include <QtTest>

// QtTest runs these private slots in the order they are declared. Each *_data slot fills the rows
// for the slot of the same name, which then runs once per row.
class TestServiceProcess : public QObject
{
    Q_OBJECT

private slots:
    void startCommand_data();
    void startCommand();
    void startSendsCommandAndStarts();
    void reports_data();
    void reports();
    void reportsReachOnlyTheirTag();
    void lateEndOfAnEarlierProcess();
    void sequentialRunsDoNotOvertake();
    void unreportedStartGoesToTheNextService();
};

// Each row pairs the words with the expected text: "start: " followed by every word in double
// quotes, joined by single blanks. So a blank inside a word stays inside its quotes, and an empty
// word becomes "".
void TestServiceProcess::startCommand_data()
{
    QTest::addColumn<QStringList>("words");
    QTest::addColumn<QString>("command");

    QTest::newRow("program and two arguments") << QStringList {"/opt/vpn/dns", "vpn", "eth0@172.16.0.1,"}
                                               << R"(start: "/opt/vpn/dns" "vpn" "eth0@172.16.0.1,")";
    QTest::newRow("argument with a blank stays one word")
        << QStringList {"/opt/vpn/dns", "user", "a b"} << R"(start: "/opt/vpn/dns" "user" "a b")";
    QTest::newRow("empty argument") << QStringList {"/opt/vpn/killswitch", "enable", "all", "10.0.0.1", ""}
                                    << R"(start: "/opt/vpn/killswitch" "enable" "all" "10.0.0.1" "")";
    // Quotes inside a word are copied as they are, with nothing added before them.
    QTest::newRow("inner quote not escaped")
        << QStringList {"/p", "say \"hi\""} << R"(start: "/p" "say "hi"")";
    // A single word gives the program alone, with no trailing blank.
    QTest::newRow("program alone") << QStringList {"/p"} << R"(start: "/p")";
}

void TestServiceProcess::startCommand()
{
    QFETCH(QStringList, words);
    // QTEST compares the result with the "command" column of the current row.
    QTEST(ServiceProcess::startCommand(words), "command");
}

void TestServiceProcess::startSendsCommandAndStarts()
{
    FakeService service;
    // The controller gets the fake service's port, so frames the process sends show up in
    // service.frames.
    ServiceController controller(true, nullptr, service.port(), 300);
    ServiceProcess process(QStringLiteral("dns"));
    QCOMPARE(process.objectName(), QStringLiteral("dns"));
    QCOMPARE(process.state(), ServiceProcess::NotRunning);

    process.start(QStringList {QStringLiteral("/opt/vpn/dns"), QStringLiteral("reset")});
    // start() moves to Starting at once, before the service has reported anything.
    QCOMPARE(process.state(), ServiceProcess::Starting);
    process.sendCommand(QStringLiteral("raw"));
    process.stop(QStringLiteral("stop: <dns>"));
    // Neither sendCommand nor stop changes the state; only a report does.
    QCOMPARE(process.state(), ServiceProcess::Starting);
    // Sending is asynchronous, so QTRY_COMPARE spins the event loop until the frames match. The
    // test expects "init: connection" first, then the commands in the order they were called.
    QTRY_COMPARE(
        service.frames,
        (QStringList {"init: connection", R"(start: "/opt/vpn/dns" "reset")", "raw", "stop: <dns>"}));
}

// Columns: the state set before the report, the report line, the expected state, the one signal
// expected (empty for none) and the integer that signal carries.
void TestServiceProcess::reports_data()
{
    QTest::addColumn<int>("initialState");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("signal");
    QTest::addColumn<int>("value");

    // States are kept as int to fit the int columns and are cast back in reports().
    const int notRunning = ServiceProcess::NotRunning;
    const int starting = ServiceProcess::Starting;
    const int running = ServiceProcess::Running;
    QTest::newRow("started") << starting << "started:12,0,openvpn" << running << "started" << 0;
    // A report with id 0 is a refused start: the code, here 2, goes out with error and the state
    // drops to NotRunning.
    QTest::newRow("failed to start") << starting << "started:0,2,openvpn" << notRunning << "error" << 2;
    QTest::newRow("finished with code")
        << running << "finished:12,1,openvpn" << notRunning << "finished" << 1;
    // The finished value is passed on unchanged, so 143 arrives as 143.
    QTest::newRow("finished by a signal")
        << running << "finished:12,143,openvpn" << notRunning << "finished" << 143;
    // finished is emitted even when no start was seen.
    QTest::newRow("finished without a start")
        << notRunning << "finished:12,0,openvpn" << notRunning << "finished" << 0;
    QTest::newRow("end of a process never reported started, while starting")
        << starting << "finished:12,0,openvpn" << notRunning << "finished" << 0;
    QTest::newRow("refused start while starting")
        << starting << "started:0,1,openvpn" << notRunning << "error" << 1;
    // A second started report, with id 13, emits started again and keeps Running.
    QTest::newRow("started while running") << running << "started:13,0,openvpn" << running << "started" << 0;
    QTest::newRow("other tag") << starting << "finished:12,1,dns" << starting << "" << 0;
    // Tags are matched with letter case, so a tag that differs only in case is ignored like any
    // other tag.
    QTest::newRow("tag differs in case") << starting << "finished:12,1,OpenVPN" << starting << "" << 0;
    // A report must begin the line; with text in front of it, it is ignored.
    QTest::newRow("not a report") << running << "openvpn: finished:12,1,openvpn" << running << "" << 0;
}

void TestServiceProcess::reports()
{
    QFETCH(int, initialState);
    QFETCH(QString, message);
    QFETCH(QString, signal);
    QFETCH(int, value);

    // Built with false, the controller has no service, and reports are injected by emitting its
    // processOutput signal directly.
    ServiceController controller(false);
    ServiceProcess process(QStringLiteral("openvpn"));
    // setState puts the process in the row's initial state without a start() or a service.
    process.setState(static_cast<ServiceProcess::State>(initialState));
    QSignalSpy started(&process, &ServiceProcess::started);
    QSignalSpy error(&process, &ServiceProcess::error);
    QSignalSpy finished(&process, &ServiceProcess::finished);

    emit controller.processOutput(message);

    QTEST(static_cast<int>(process.state()), "state");
    // The spy of the named signal must count exactly one emission, and the other two none.
    QCOMPARE(started.count(), signal == QLatin1String("started") ? 1 : 0);
    QCOMPARE(error.count(), signal == QLatin1String("error") ? 1 : 0);
    QCOMPARE(finished.count(), signal == QLatin1String("finished") ? 1 : 0);
    // first().first() is the first argument of the first emission.
    if (signal == QLatin1String("error"))
        QCOMPARE(error.first().first().toInt(), value);
    if (signal == QLatin1String("finished"))
        QCOMPARE(finished.first().first().toInt(), value);
}

// A run ends only with its own process: not with the late end of an earlier
// run (reported started before this start), nor, once its own process is
// known, with the end of another.
void TestServiceProcess::lateEndOfAnEarlierProcess()
{
    {
        // The connected half lives in its own block, so its service and controller are gone before
        // the second half builds an unconnected controller.
        FakeService service;
        ServiceController controller(true, nullptr, service.port(), 300);
        // The controller must be connected before the first start is sent.
        QTRY_VERIFY(controller.isConnected());
        ServiceProcess earlier(QStringLiteral("wireguard-service"));
        earlier.start(QStringList {QStringLiteral("/opt/vpn/wireguard-service")});
        // Id 12 is reported for the first run, so earlier is Running when next starts.
        service.send(QStringLiteral("started:12,0,wireguard-service\n"));
        QTRY_COMPARE(earlier.state(), ServiceProcess::Running);
        ServiceProcess next(QStringLiteral("wireguard-service"));
        QSignalSpy nextFinished(&next, &ServiceProcess::finished);
        next.start(QStringList {QStringLiteral("/opt/vpn/wireguard-service")});
        // This end belongs to id 12, which was reported before next's start. So it ends earlier
        // and leaves next in Starting with no finished.
        service.send(QStringLiteral("finished:12,0,wireguard-service\n"));
        QTRY_COMPARE(earlier.state(), ServiceProcess::NotRunning);
        QCOMPARE(next.state(), ServiceProcess::Starting);
        QCOMPARE(nextFinished.count(), 0);
        // The test expects the controller no longer to count id 12 of this tag as running.
        QVERIFY(!controller.programRunning(QStringLiteral("wireguard-service"), 12));
    }

    ServiceController controller(false);
    ServiceProcess process(QStringLiteral("wireguard-service"));
    QSignalSpy finished(&process, &ServiceProcess::finished);
    process.setState(ServiceProcess::Starting);
    emit controller.processOutput(QStringLiteral("started:13,0,wireguard-service"));
    // The started report gives the process its id, 13.
    QCOMPARE(process.processId(), 13);
    emit controller.processOutput(QStringLiteral("finished:12,0,wireguard-service"));
    // Once its own id is known, the end of id 12 is ignored.
    QCOMPARE(process.state(), ServiceProcess::Running);
    QCOMPARE(finished.count(), 0);
    emit controller.processOutput(QStringLiteral("finished:13,143,wireguard-service"));
    QCOMPARE(process.state(), ServiceProcess::NotRunning);
    // Its own end resets processId to 0 and passes 143 on with finished.
    QCOMPARE(process.processId(), 0);
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.first().first().toInt(), 143);
}

void TestServiceProcess::reportsReachOnlyTheirTag()
{
    ServiceController controller(false);
    ServiceProcess dns(QStringLiteral("dns"));
    ServiceProcess secondDns(QStringLiteral("dns"));
    ServiceProcess killSwitch(QStringLiteral("killswitch"));
    QSignalSpy dnsFinished(&dns, &ServiceProcess::finished);
    QSignalSpy secondDnsFinished(&secondDns, &ServiceProcess::finished);
    QSignalSpy killSwitchFinished(&killSwitch, &ServiceProcess::finished);

    // Both processes with the report's tag get finished, though neither was started; the process
    // with the other tag gets nothing.
    emit controller.processOutput(QStringLiteral("finished:5,0,dns"));
    QCOMPARE(dnsFinished.count(), 1);
    QCOMPARE(secondDnsFinished.count(), 1);
    QCOMPARE(killSwitchFinished.count(), 0);
}

void TestServiceProcess::sequentialRunsDoNotOvertake()
{
    FakeService service;
    ServiceController controller(true, nullptr, service.port(), 300);
    QTRY_VERIFY(controller.isConnected());
    ServiceProcess process(QStringLiteral("dns"));
    // In sequential mode each start waits until the run before it has ended, either by a finished
    // report or by a refused start.
    process.setSequential(true);
    const QString vpn = R"(start: "/opt/vpn/dns" "vpn")";
    const QString user = R"(start: "/opt/vpn/dns" "user")";
    const QString reset = R"(start: "/opt/vpn/dns" "reset")";

    process.start(QStringList {QStringLiteral("/opt/vpn/dns"), QStringLiteral("vpn")});
    process.start(QStringList {QStringLiteral("/opt/vpn/dns"), QStringLiteral("user")});
    process.start(QStringList {QStringLiteral("/opt/vpn/dns"), QStringLiteral("reset")});
    // Three starts were made, but only the first command has gone out.
    QTRY_COMPARE(service.frames, (QStringList {"init: connection", vpn}));

    // A start is not the end: the next command still waits.
    service.send(QStringLiteral("started:21,0,dns\n"));
    // A plain wait gives a wrongly sent frame time to arrive; QTRY_COMPARE would pass at once
    // here.
    QTest::qWait(50);
    QCOMPARE(service.frames.size(), 2);
    service.send(QStringLiteral("finished:21,0,dns\n"));
    QTRY_COMPARE(service.frames, (QStringList {"init: connection", vpn, user}));
    // A refused start ends the run too.
    service.send(QStringLiteral("started:0,2,dns\n"));
    // The refused user run lets the queued reset go out.
    QTRY_COMPARE(service.frames, (QStringList {"init: connection", vpn, user, reset}));
    service.send(QStringLiteral("started:22,0,dns\n"));
    service.send(QStringLiteral("finished:22,0,dns\n"));
    // With nothing queued, the end of id 22 leaves the process NotRunning.
    QTRY_COMPARE(process.state(), ServiceProcess::NotRunning);
    process.start(QStringList {QStringLiteral("/opt/vpn/dns"), QStringLiteral("user")});
    // A start made while idle goes out at once: init, vpn, user, reset and user make five frames.
    QTRY_COMPARE(service.frames.size(), 5);
}

void TestServiceProcess::unreportedStartGoesToTheNextService()
{
    FakeService service;
    ServiceController controller(true, nullptr, service.port(), 300);
    QTRY_VERIFY(controller.isConnected());
    ServiceProcess process(QStringLiteral("dns"));
    // Sequential again, so vpn waits behind user.
    process.setSequential(true);
    const QString init = QStringLiteral("init: connection");
    const QString user = R"(start: "/opt/vpn/dns" "user")";
    const QString vpn = R"(start: "/opt/vpn/dns" "vpn")";
    process.start(QStringList {QStringLiteral("/opt/vpn/dns"), QStringLiteral("user")});
    process.start(QStringList {QStringLiteral("/opt/vpn/dns"), QStringLiteral("vpn")});
    QTRY_COMPARE(service.frames, (QStringList {init, user}));

    // The service goes before it reports the start (a service that is going
    // acts on nothing more): the next service gets the command, in its place.
    service.hangUp();
    // connections counts the connections the fake service accepted; 2 shows the controller
    // connected again after the hang-up.
    QTRY_COMPARE(service.connections, 2);
    QTRY_COMPARE(service.frames, (QStringList {init, user, user}));
    // The repeated user start now gets its reports, and its end releases vpn.
    service.send(QStringLiteral("started:31,0,dns\n"));
    service.send(QStringLiteral("finished:31,0,dns\n"));
    QTRY_COMPARE(service.frames, (QStringList {init, user, user, vpn}));

    // A start the service reported is not repeated: that run ends or runs out of time.
    service.send(QStringLiteral("started:32,0,dns\n"));
    QTRY_COMPARE(process.state(), ServiceProcess::Running);
    service.hangUp();
    QTRY_COMPARE(service.connections, 3);
    // The frames are checked only once the controller is connected again, and they must not hold a
    // second vpn.
    QTRY_VERIFY(controller.isConnected());
    QCOMPARE(service.frames, (QStringList {init, user, user, vpn}));
}

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication. The .moc include is needed because
// the Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestServiceProcess)
#include "test_serviceprocess.moc"
