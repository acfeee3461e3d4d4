/*
 * Unit tests for PortChecker, which probes a list of TCP ports on a host and either reports each
 * reachable one through portIsAvailable or gives up with timeout. Each test builds real loopback
 * listeners and refused ports, calls start with the stop-on-first flag set or cleared, and watches
 * the signals with QSignalSpy while the event loop runs. The last test checks that the owner may
 * delete the checker from inside its success handler. In that test the probing sockets, found as
 * the checker's children, are released only after the handler returns.
 */
#include "portchecker.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <algorithm>

namespace {
const QString loopback = QStringLiteral("127.0.0.1");

// A loopback port on which nothing listens: refused at once.
quint16 closedPort()
{
    // The server is destroyed on return, which closes its port, so a later connect to the returned
    // number finds nothing listening.
    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    return server.serverPort();
}
} // namespace

class TestPortChecker : public QObject
{
    Q_OBJECT

private slots:
    void networkPortsToString_data();
    void networkPortsToString();
    void firstSuccessOnly();
    void everySuccessWithoutStopOnFirst();
    void timeoutWhenNothingAnswers();
    void ownerMayDeleteOnSuccess();
};

void TestPortChecker::networkPortsToString_data()
{
    // Each row pairs a port list with the text networkPortsToString must give: the numbers joined
    // by a comma and a space in input order, and an empty string for an empty list.
    QTest::addColumn<QList<quint16>>("ports");
    QTest::addColumn<QString>("text");
    QTest::newRow("two") << QList<quint16> {443, 80} << "443, 80";
    QTest::newRow("one") << QList<quint16> {1194} << "1194";
    QTest::newRow("none") << QList<quint16> {} << "";
}

void TestPortChecker::networkPortsToString()
{
    QFETCH(QList<quint16>, ports);
    QFETCH(QString, text);
    QCOMPARE(::networkPortsToString(ports), text);
}

void TestPortChecker::firstSuccessOnly()
{
    QTcpServer first;
    QTcpServer second;
    QVERIFY(first.listen(QHostAddress::LocalHost));
    QVERIFY(second.listen(QHostAddress::LocalHost));
    // The refused port comes first, so the report must come from one of the two listeners; which
    // one wins depends on connect order and is not fixed.
    const QList<quint16> ports = {closedPort(), first.serverPort(), second.serverPort()};

    PortChecker checker(loopback, ports, 1);
    QSignalSpy available(&checker, &PortChecker::portIsAvailable);
    QSignalSpy timeout(&checker, &PortChecker::timeout);
    // start logs the port list in this form at info level, and declaring the message keeps it out
    // of the test log.
    QTest::ignoreMessage(QtInfoMsg, qPrintable("PortChecker: Checking: " + ::networkPortsToString(ports)));
    checker.start(true);
    // Waits up to 5000 ms for the first report while the event loop runs the probes.
    QVERIFY(available.wait(5000));
    QCOMPARE(available.count(), 1);
    const quint16 port = available.at(0).at(0).value<quint16>();
    QVERIFY(port == first.serverPort() || port == second.serverPort());

    // Every probe was aborted, the winner's too: both listeners see their peer go away.
    for (QTcpServer *server : {&first, &second}) {
        // Polls until the listener has accepted its probe, since the incoming connection may still
        // be queued.
        QTRY_VERIFY(server->hasPendingConnections());
        QTcpSocket *peer = server->nextPendingConnection();
        // The peer turns unconnected once the checker has closed its probe on that port.
        QTRY_COMPARE(peer->state(), QAbstractSocket::UnconnectedState);
    }

    // No second report, and the success stopped the timer.
    QVERIFY(!timeout.wait(1500));
    QCOMPARE(available.count(), 1);
}

void TestPortChecker::everySuccessWithoutStopOnFirst()
{
    QTcpServer first;
    QTcpServer second;
    QVERIFY(first.listen(QHostAddress::LocalHost));
    QVERIFY(second.listen(QHostAddress::LocalHost));

    PortChecker checker(loopback, {first.serverPort(), closedPort(), second.serverPort()}, 5);
    QSignalSpy available(&checker, &PortChecker::portIsAvailable);
    QSignalSpy timeout(&checker, &PortChecker::timeout);
    checker.start(false);
    // With stop-on-first off, probing goes on after the first success, so both listeners must be
    // reported, and the refused port adds nothing.
    QTRY_COMPARE(available.count(), 2);
    QList<quint16> reported
        = {available.at(0).at(0).value<quint16>(), available.at(1).at(0).value<quint16>()};
    // Reports arrive in connect order, not list order, so both lists are sorted before they are
    // compared.
    std::sort(reported.begin(), reported.end());
    QList<quint16> expected = {first.serverPort(), second.serverPort()};
    std::sort(expected.begin(), expected.end());
    QCOMPARE(reported, expected);
    QCOMPARE(timeout.count(), 0);
}

void TestPortChecker::timeoutWhenNothingAnswers()
{
    // Both ports refuse, so only the timeout can end the check, with exactly one timeout and no
    // report.
    PortChecker checker(loopback, {closedPort(), closedPort()}, 1);
    QSignalSpy available(&checker, &PortChecker::portIsAvailable);
    QSignalSpy timeout(&checker, &PortChecker::timeout);
    checker.start(true);
    QVERIFY(timeout.wait(5000));
    QCOMPARE(timeout.count(), 1);
    QCOMPARE(available.count(), 0);
}

void TestPortChecker::ownerMayDeleteOnSuccess()
{
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    auto *checker = new PortChecker(loopback, {closedPort(), server.serverPort()}, 1);
    QPointer<PortChecker> guard(checker);
    QList<QPointer<QTcpSocket>> probes;
    // The probing sockets exist as children right after construction, one per port, which makes
    // two here; QPointer lets the test see when each one is deleted.
    const QList<QTcpSocket *> sockets = checker->findChildren<QTcpSocket *>();
    for (QTcpSocket *socket : sockets)
        probes << socket;
    QCOMPARE(probes.size(), 2);

    // The controller deletes the checker from its handler, while the socket
    // that connected is still inside its own signal: it must outlive that.
    quint16 reported = 0;
    bool reporterSurvived = false;
    connect(checker, &PortChecker::portIsAvailable, this, [&](quint16 port) {
        reported = port;
        QPointer<QTcpSocket> reporter;
        for (const QPointer<QTcpSocket> &probe : qAsConst(probes)) {
            if (probe && probe->state() == QAbstractSocket::ConnectedState)
                reporter = probe;
        }
        // Deleting the checker here, inside its own signal, must not delete the connected socket
        // at once; reporterSurvived records whether that socket is still alive right after.
        delete checker;
        reporterSurvived = !reporter.isNull();
    });
    checker->start(true);
    // Polls until the checker is gone, which happens inside the handler above.
    QTRY_VERIFY(!guard);
    QCOMPARE(reported, server.serverPort());
    QVERIFY(reporterSurvived);
    // Released once the notification has returned.
    QTRY_VERIFY(std::all_of(probes.cbegin(), probes.cend(),
                            [](const QPointer<QTcpSocket> &probe) { return probe.isNull(); }));
}

// Runs the tests under a QCoreApplication, which is enough for sockets and timers.
QTEST_GUILESS_MAIN(TestPortChecker)
#include "test_portchecker.moc"
