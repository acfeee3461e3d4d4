/*
 * Tests EngineHostRoutes, which reads the route lines an OpenVPN engine prints and keeps the host
 * routes it has added. lines_data checks parseLine on single lines: the Change it returns, and the
 * "ip" arguments deleteArguments builds for the parsed Route. followsTheOutput and
 * overlongLineIsSkipped feed raw bytes through read() and check routes(), covering lines split
 * across reads, removals and lines too long to keep.
 */
#include "enginehostroutes.h"

#include <QtTest>

// The host routes an OpenVPN engine reports, read from its output as the
// service receives it.
class TestEngineHostRoutes : public QObject
{
    Q_OBJECT

private slots:
    // The change column is an int, so both sides of the comparison are cast from the Change enum,
    // which needs no metatype.
    void lines_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("change");
        QTest::addColumn<QStringList>("deleteArguments");
        const int none = int(EngineHostRoutes::Change::None);
        const int added = int(EngineHostRoutes::Change::Added);
        const int removed = int(EngineHostRoutes::Change::Removed);
        // Lines are expected to start with such a time stamp; the "no time stamp" row is ignored.
        const QString stamp = QStringLiteral("2026-12-13 16:31:09 ");
        // "[NULL]" for the device leaves "dev" out of the delete arguments, and table 0 is left
        // out too; the next row keeps table 7.
        QTest::newRow("a pushed server route, no device")
            << stamp + "net_route_v4_add: 10.200.1.1/32 via 192.168.77.1 dev [NULL] table 0 metric -1" << added
            << QStringList {"-4", "route", "del", "10.200.1.1/32", "via", "192.168.77.1"};
        QTest::newRow("with a device and a table")
            << stamp + "net_route_v4_add: 10.200.1.1/32 via 192.168.77.1 dev eth0 table 7 metric 0" << added
            << QStringList {"-4", "route", "del", "10.200.1.1/32", "via", "192.168.77.1", "dev", "eth0",
                            "table", "7"};
        // v6 lines give "-6" where v4 lines give "-4".
        QTest::newRow("IPv6") << stamp + "net_route_v6_add: fd00::1/128 via fe80::1 dev eth0 table 0 metric 0"
                              << added
                              << QStringList {"-6", "route", "del", "fd00::1/128", "via", "fe80::1", "dev", "eth0"};
        // A _del line reports Removed and builds the same delete arguments as the matching add.
        QTest::newRow("removed") << stamp + "net_route_v4_del: 10.200.1.1/32 via 192.168.77.1 dev [NULL] table 0 metric -1"
                                 << removed << QStringList {"-4", "route", "del", "10.200.1.1/32", "via", "192.168.77.1"};
        // A /1 prefix is not a host route, so nothing is kept; the same holds for 2000::/3 below.
        QTest::newRow("the tunnel's half of the Internet: no host route")
            << stamp + "net_route_v4_add: 0.0.0.0/1 via 10.8.0.1 dev [NULL] table 0 metric -1" << none << QStringList();
        QTest::newRow("IPv6 network") << stamp + "net_route_v6_add: 2000::/3 via :: dev tun0 table 0 metric -1"
                                      << none << QStringList();
        // A route with no gateway is not kept.
        QTest::newRow("no gateway") << stamp + "net_route_v4_add: 10.200.1.1/32 via [NULL] dev tun0 table 0 metric -1"
                                    << none << QStringList();
        // The route text must follow the stamp directly; the same text quoted inside another
        // message is ignored.
        QTest::newRow("inside another message")
            << stamp + "PUSH: Received control message: 'net_route_v4_add: 1.2.3.4/32 via 5.6.7.8 dev eth0 table 0 metric 0'"
            << none << QStringList();
        QTest::newRow("no time stamp") << "net_route_v4_add: 1.2.3.4/32 via 5.6.7.8 dev eth0 table 0 metric 0"
                                       << none << QStringList();
        // The short IPv4 form "10.1" is refused.
        QTest::newRow("short address form")
            << stamp + "net_route_v4_add: 10.1/32 via 192.168.77.1 dev eth0 table 0 metric 0" << none << QStringList();
        // The address family must match the v4 or v6 in the tag.
        QTest::newRow("mixed families")
            << stamp + "net_route_v4_add: fd00::1/32 via 192.168.77.1 dev eth0 table 0 metric 0" << none
            << QStringList();
        // A device name starting with '-' is refused.
        QTest::newRow("a device that reads as an option")
            << stamp + "net_route_v4_add: 1.2.3.4/32 via 5.6.7.8 dev -force table 0 metric 0" << none << QStringList();
        // Any text after the metric makes the line unmatched.
        QTest::newRow("trailing text") << stamp + "net_route_v4_add: 1.2.3.4/32 via 5.6.7.8 dev eth0 table 0 metric 0 x"
                                       << none << QStringList();
    }

    void lines()
    {
        QFETCH(QString, line);
        QFETCH(int, change);
        QFETCH(QStringList, deleteArguments);
        EngineHostRoutes::Route route;
        QCOMPARE(int(EngineHostRoutes::parseLine(line, &route)), change);
        if (change != int(EngineHostRoutes::Change::None))
            QCOMPARE(EngineHostRoutes::deleteArguments(route), deleteArguments);
    }

    // Output arrives in pieces; a route the engine removed itself is no longer kept.
    void followsTheOutput()
    {
        // The output holds an add for .1, a CRLF-ended add for .2, a second add for .1, one delete
        // for .1, and an unterminated add for .3.
        EngineHostRoutes routes;
        const QByteArray output = "2026-12-13 16:31:09 net_route_v4_add: 10.200.1.1/32 via 192.168.77.1 dev [NULL] "
                                  "table 0 metric -1\n"
                                  "2026-12-13 16:31:09 net_route_v4_add: 10.200.2.1/32 via 192.168.77.1 dev [NULL] "
                                  "table 0 metric -1\r\n"
                                  "2026-12-13 16:31:09 net_route_v4_add: 10.200.1.1/32 via 192.168.77.1 dev [NULL] "
                                  "table 0 metric -1\n"
                                  "2026-12-13 16:31:10 net_route_v4_del: 10.200.1.1/32 via 192.168.77.1 dev [NULL] "
                                  "table 0 metric -1\n"
                                  "2026-12-13 16:31:10 net_route_v4_add: 10.200.3.1/32 via 192.168.77.1 dev [NULL] "
                                  "table 0 metric -1";
        // 7-byte pieces split nearly every line across read() calls, so only text up to a line end
        // may be parsed.
        for (int at = 0; at < output.size(); at += 7)
            routes.read(output.mid(at, 7));
        // The last line has no end yet.
        QCOMPARE(routes.routes().size(), 1);
        QCOMPARE(routes.routes().first().destination, QHostAddress("10.200.2.1"));
        routes.read("\n");
        QCOMPARE(routes.routes().size(), 2);
        // The .3 route counts once its line is ended, and it is added after .2.
        QCOMPARE(routes.routes().last().destination, QHostAddress("10.200.3.1"));
    }

    // An endless line is dropped, and what follows it still counts.
    void overlongLineIsSkipped()
    {
        EngineHostRoutes routes;
        // 5000 bytes with no line end exceed what is kept for one line.
        routes.read(QByteArray(5000, 'x'));
        // This text ends the overlong line, so it is thrown away with it.
        routes.read(" net_route_v4_add: 10.200.1.1/32 via 192.168.77.1 dev [NULL] table 0 metric -1\n");
        QVERIFY(routes.routes().isEmpty());
        // The next complete line is parsed normally.
        routes.read("2026-12-13 16:31:09 net_route_v4_add: 10.200.1.1/32 via 192.168.77.1 dev [NULL] table 0 metric -1\n");
        QCOMPARE(routes.routes().size(), 1);
    }
};

// QTEST_APPLESS_MAIN creates no application object; these checks need no event loop.
QTEST_APPLESS_MAIN(TestEngineHostRoutes)
#include "test_enginehostroutes.moc"
