/*
 * Tests DnsDataFile, the on-disk record of the DNS settings a switch replaced. save followed by
 * load must give back the same values, and a version-1 file written by hand must still load.
 * Malformed files must load as Corrupt with an error text, and defaultPath follows an environment
 * variable. Each test writes into its own QTemporaryDir, so its files vanish when the test ends. A
 * file's header line is built from BuildConfig::title and a version number, 1 or 2 in these rows.
 */
#include "buildconfig.h"
#include "dnsdatafile.h"

#include <QtTest>

class TestDnsDataFile : public QObject
{
    Q_OBJECT

private slots:
    void roundTrip_data()
    {
        QTest::addColumn<QByteArray>("resolvConf");
        QTest::addColumn<QStringList>("routes");
        QTest::newRow("plain") << QByteArray("nameserver 192.168.1.1\n") << QStringList();
        // The explicit length takes only the first 28 bytes of the literal: 5 for "# x\r\n", 12
        // for "resolv.conf\n" and 11 of the route line. The configuration therefore ends mid-line
        // with no final newline, and it contains lines spelled like the file's own keywords. It
        // must still come back as the same bytes.
        QTest::newRow("routes and odd bytes") << QByteArray("# x\r\nresolv.conf\nroute 1.2.3.4\n\0tail", 28)
                                              << QStringList {"203.0.113.7", "2001:db8::7"};
        // An empty configuration has to round-trip too, not load as missing or corrupt.
        QTest::newRow("empty configuration") << QByteArray() << QStringList();
    }
    void roundTrip()
    {
        QFETCH(QByteArray, resolvConf);
        QFETCH(QStringList, routes);
        QTemporaryDir dir;
        // The sub folder does not exist yet, so save has to create it.
        const QString path = dir.filePath("sub/dns.dat");
        DnsDataFile data;
        data.setResolvConf(resolvConf);
        QList<QHostAddress> addresses;
        for (const QString &route : routes)
            addresses << QHostAddress(route);
        data.setRoutes(addresses);
        QString error;
        QVERIFY2(data.save(path, &error), qPrintable(error));
        // After a successful save, no .tmp file may be left beside the target.
        QVERIFY(!QFile::exists(path + ".tmp"));

        DnsDataFile loaded;
        QCOMPARE(DnsDataFile::load(path, &loaded, &error), DnsDataFile::Loaded);
        QCOMPARE(loaded.resolvConf(), resolvConf);
        // The IPv6 route of the second row must load as an equal QHostAddress.
        QCOMPARE(loaded.routes(), addresses);

        // remove succeeds both while the file exists and again once it is gone. In between, load
        // reports Missing rather than Corrupt.
        QVERIFY(DnsDataFile::remove(path, &error));
        QCOMPARE(DnsDataFile::load(path, &loaded, &error), DnsDataFile::Missing);
        QVERIFY(DnsDataFile::remove(path, &error)); // already gone
    }

    // What each manager's switch records comes back as it was written.
    void managerRecordsRoundTrip()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("dns.dat");
        DnsDataFile data;
        // Sets every record kind a version-2 file holds: two links (one with two domains whose
        // flags differ) and a removed record whose text is empty.
        data.setManager("resolved");
        data.setServers({"172.16.0.1", "fd00:dead:beef:cafe::1"});
        data.setTunnel(7, "tun0");
        data.setChangedLinks(
            {{2, "eth0", {{".", true}, {"lan.example", false}}}, {3, "wlan0", {{".", true}}}});
        data.setTunnelRecord("tun0.vpn");
        data.setRemovedRecords({{"eth0.dhclient", "search lan\nnameserver 192.168.1.1\n"}, {"lo.inet", ""}});
        data.setRoutes({QHostAddress("203.0.113.7")});
        data.setResolvConf("nameserver 127.0.0.53\n");
        QString error;
        QVERIFY2(data.save(path, &error), qPrintable(error));

        DnsDataFile loaded;
        QCOMPARE(DnsDataFile::load(path, &loaded, &error), DnsDataFile::Loaded);
        QCOMPARE(loaded.manager(), QString("resolved"));
        QCOMPARE(loaded.servers(), data.servers());
        QCOMPARE(loaded.tunnelIndex(), 7);
        QCOMPARE(loaded.tunnelName(), QString("tun0"));
        QCOMPARE(loaded.changedLinks(), data.changedLinks());
        QCOMPARE(loaded.tunnelRecord(), QString("tun0.vpn"));
        QCOMPARE(loaded.removedRecords(), data.removedRecords());
        QCOMPARE(loaded.routes(), data.routes());
        QCOMPARE(loaded.resolvConf(), data.resolvConf());
    }

    // The previous version's file: routes and the plain file's bytes.
    void previousVersion()
    {
        QTemporaryDir dir;
        QFile file(dir.filePath("dns.dat"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Written by hand under the version-1 header: one route line, then the resolv.conf line,
        // after which the rest is the configuration's bytes.
        file.write(QByteArray("# ") + BuildConfig::title
                   + " DNS data 1\nroute 203.0.113.9\nresolv.conf\nnameserver 192.168.1.1\n");
        file.close();
        DnsDataFile data;
        QString error;
        QCOMPARE(DnsDataFile::load(file.fileName(), &data, &error), DnsDataFile::Loaded);
        // A version-1 file has no manager line, and load reports the manager as file.
        QCOMPARE(data.manager(), QString("file"));
        QCOMPARE(data.routes(), QList<QHostAddress> {QHostAddress("203.0.113.9")});
        QCOMPARE(data.resolvConf(), QByteArray("nameserver 192.168.1.1\n"));
    }

    void corrupt_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("foreign file") << QByteArray("nameserver 1.1.1.1\n");
        // Every row but the first has a valid header, so the failure has to come from the body.
        const QByteArray header = QByteArray("# ") + BuildConfig::title + " DNS data 1\n";
        // With no resolv.conf line, a file cut short is corrupt rather than an empty
        // configuration.
        QTest::newRow("cut before the configuration") << header + "route 1.2.3.4\n";
        QTest::newRow("bad route") << header + "route 1.2.3.4; rm\nresolv.conf\n";
        QTest::newRow("unknown line") << header + "restore later\nresolv.conf\n";
        // manager is a version-2 line, so the same text under a version-1 header is rejected.
        QTest::newRow("version 1 with a newer line") << header + "manager resolved\nresolv.conf\n";
        const QByteArray header2 = QByteArray("# ") + BuildConfig::title + " DNS data 2\n";
        QTest::newRow("unknown manager") << header2 + "manager networkd\nresolv.conf\n";
        // Domain lines must follow a link line with the same index; the next row gives index 3
        // after link 2.
        QTest::newRow("domain without its link") << header2 + "domain 2 lan.example 0\nresolv.conf\n";
        QTest::newRow("domain of another link") << header2 + "link 2 eth0\ndomain 3 lan 0\nresolv.conf\n";
        QTest::newRow("bad domain") << header2 + "link 2 eth0\ndomain 2 a;b 0\nresolv.conf\n";
        // Interface names starting with a dash are refused, and so is interface index 0.
        QTest::newRow("bad interface") << header2 + "tunnel 3 -tun0\nresolv.conf\n";
        QTest::newRow("interface index 0") << header2 + "tunnel 0 tun0\nresolv.conf\n";
        QTest::newRow("bad record name") << header2 + "record ../x YQ==\nresolv.conf\n";
        QTest::newRow("bad record text") << header2 + "record eth0.dhcp @@@\nresolv.conf\n";
        QTest::newRow("bad server") << header2 + "server example.com\nresolv.conf\n";
    }
    void corrupt()
    {
        QFETCH(QByteArray, content);
        QTemporaryDir dir;
        QFile file(dir.filePath("dns.dat"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        DnsDataFile data;
        QString error;
        QCOMPARE(DnsDataFile::load(file.fileName(), &data, &error), DnsDataFile::Corrupt);
        // Every Corrupt result here also comes with a non-empty error text.
        QVERIFY(!error.isEmpty());
    }

    void pathOverride()
    {
        // The environment variable overrides the path while it is set. Once it is unset, the path
        // falls back to a folder under /var/log named after BuildConfig::title. Unsetting it also
        // keeps the override out of later tests.
        qputenv("VPN_DNS_DATA_FILE", "/tmp/x/dns.dat");
        QCOMPARE(DnsDataFile::defaultPath(), QStringLiteral("/tmp/x/dns.dat"));
        qunsetenv("VPN_DNS_DATA_FILE");
        QCOMPARE(DnsDataFile::defaultPath(), QStringLiteral("/var/log/%1/dns.dat").arg(BuildConfig::title));
    }
};

QTEST_GUILESS_MAIN(TestDnsDataFile)
#include "test_dnsdatafile.moc"
