/*
 * Tests DnsManager's parsing and its discovery of network services. servicesFromListing turns the
 * network-setup program's service-order listing into device and service pairs.
 * dnsServersFromOutput splits one service's DNS output into IPv4 and IPv6 lists; both are checked
 * on canned text. discoveryAndArguments and missingProgram point the manager at a shell script
 * written into the temporary folder. The script answers -listnetworkserviceorder from a file named
 * listing and -getdnsservers from dns- plus the service name, so a test sets the program's output
 * by writing those files. All files share one QTemporaryDir member that lives as long as the test
 * object.
 */
#include "dnsmanager.h"

#include <QtTest>

namespace {
// Renders each service as device|service, so whole lists compare with QCOMPARE and print readably
// on failure.
QStringList servicesText(const QVector<DnsManager::Service> &services)
{
    QStringList texts;
    for (const DnsManager::Service &service : services)
        texts << service.deviceName + QLatin1Char('|') + service.serviceName;
    return texts;
}

// The first line of a real listing. Rows without it show that the parser does not rely on it.
const char *const listingHeader = "An asterisk (*) denotes that a network service is disabled.\n";
} // namespace

// The parsers on canned outputs, and discovery through a scripted stand-in
// for the network-setup program.
class TestDnsManager : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    // A network-setup stand-in answering from files of the temporary folder.
    QString writeFakeProgram()
    {
        // The script lives in the shared temporary folder and finds its answer files through
        // dirname of its own path.
        const QString path = m_dir.filePath(QStringLiteral("fake-netsetup"));
        QFile script(path);
        // Returns an empty path if the script file cannot be opened.
        if (!script.open(QIODevice::WriteOnly))
            return QString();
        // For -getdnsservers the second argument is the service name, so Wi-Fi reads dns-Wi-Fi. A
        // missing file prints the same none-set sentence the parser stops at.
        script.write("#!/bin/sh\n"
                     "dir=$(dirname \"$0\")\n"
                     "case \"$1\" in\n"
                     "-listnetworkserviceorder) cat \"$dir/listing\" ;;\n"
                     "-getdnsservers) cat \"$dir/dns-$2\" 2>/dev/null"
                     " || echo \"There aren't any DNS Servers set on $2.\" ;;\n"
                     "esac\n");
        // Without the owner execute bit, the script could not be run as a program.
        script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
        return path;
    }
    void writeFile(const QString &name, const QByteArray &content)
    {
        QFile file(m_dir.filePath(name));
        // Truncate makes a rewritten file hold only the new bytes.
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
    }

private slots:
    void servicesFromListing_data()
    {
        QTest::addColumn<QString>("listing");
        QTest::addColumn<QStringList>("services");
        QTest::newRow("empty output") << QString() << QStringList();
        // A service marked (*) is disabled and left out, even though its port line names a device.
        QTest::newRow("one enabled, one disabled") << QString(listingHeader)
                + "(1) Wi-Fi\n(Hardware Port: Wi-Fi, Device: en0)\n\n"
                  "(*) Ethernet\n(Hardware Port: Ethernet, Device: en1)\n\n"
                                                   << QStringList {"en0|Wi-Fi"};
        // A blank line between a disabled service and its port line does not end the skip, so en1
        // is still left out.
        QTest::newRow("disabled service's port line after a blank line") << QString(listingHeader)
                + "(*) Ethernet\n\n(Hardware Port: Ethernet, Device: en1)\n"
                  "(2) Wi-Fi\n(Hardware Port: Wi-Fi, Device: en0)\n" << QStringList {"en0|Wi-Fi"};
        // The bare (2) line replaces the pending name Wi-Fi with an empty one, so the next port
        // line gives en1 with no service name.
        QTest::newRow("service line without blank clears the name")
            << QString(listingHeader) + "(1) Wi-Fi\n(2)\n(Hardware Port: Ethernet, Device: en1)\n"
            << QStringList {"en1|"};
        // Bluetooth PAN, iPhone USB and USB 10/100 LAN are all skipped; only Ethernet is kept.
        QTest::newRow("tethering services") << QString(listingHeader)
                + "(1) Bluetooth PAN\n(Hardware Port: Bluetooth PAN, Device: en6)\n"
                  "(2) iPhone USB\n(Hardware Port: iPhone USB, Device: en7)\n"
                  "(3) USB 10/100 LAN\n(Hardware Port: USB 10/100 LAN, Device: en8)\n"
                  "(4) Ethernet\n(Hardware Port: Ethernet, Device: en1)\n"
                                            << QStringList {"en1|Ethernet"};
        // Lower-case usb0 is kept, because the skip words match case-sensitively.
        QTest::newRow("skip words are case-sensitive")
            << "(1) usb0\n(Hardware Port: Ethernet, Device: usb0)\n"
            << QStringList {"usb0|usb0"};
        // A port line with no Device part, or an empty one, yields no service.
        QTest::newRow("port line without device")
            << "(1) VPN\n(Hardware Port: PPTP)\n(2) Thunderbolt Bridge\n"
               "(Hardware Port: Thunderbolt Bridge, Device: )\n"
            << QStringList();
        // Runs of blanks collapse to one, leading tabs and blanks are dropped, and a missing
        // closing parenthesis still gives the device.
        QTest::newRow("white space simplified, missing closing parenthesis")
            << "  (1)   Home   Wi-Fi  \n\t(Hardware Port: Wi-Fi,  Device: en0\n"
            << QStringList {"en0|Home Wi-Fi"};
        QTest::newRow("service names with blanks and parentheses")
            << "(1) My (Work) LAN\n(Hardware Port: Ethernet, Device: en0)\n"
            << QStringList {"en0|My (Work) LAN"};
        // Linux allows these interface names; the DNS tool would refuse the whole command.
        QTest::newRow("device names the DNS tool refuses")
            << "(1) br+lan\n(Hardware Port: Bridge, Device: br+lan)\n"
               "(2) vm(1)\n(Hardware Port: Ethernet, Device: vm(1))\n"
               "(3) wlan@home\n(Hardware Port: Wi-Fi, Device: wlan@home)\n"
               "(4) \u00e9th0\n(Hardware Port: Ethernet, Device: \u00e9th0)\n"
               "(5) eth0\n(Hardware Port: Ethernet, Device: eth0)\n"
               "(6) enp0s31f6.100\n(Hardware Port: VLAN, Device: enp0s31f6.100)\n"
               "(7) sixteen-chars-xx\n(Hardware Port: Ethernet, Device: sixteen-chars-xx)\n"
            << QStringList {"eth0|eth0", "enp0s31f6.100|enp0s31f6.100"};
        // Lists 70 container services but expects only the first 64, the number of entries the DNS
        // tool takes.
        QString containers(listingHeader);
        QStringList taken;
        for (int i = 0; i < 70; ++i) {
            const QString name = QString("veth%1").arg(i);
            containers += QString("(%1) %2\n(Hardware Port: Ethernet, Device: %2)\n\n").arg(i + 1).arg(name);
            if (taken.size() < 64)
                taken << name + '|' + name;
        }
        QTest::newRow("as many services as the DNS tool takes entries") << containers << taken;
    }
    void servicesFromListing()
    {
        QFETCH(QString, listing);
        QFETCH(QStringList, services);
        QCOMPARE(servicesText(DnsManager::servicesFromListing(listing)), services);
    }

    void dnsServersFromOutput_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<QStringList>("ipv4");
        QTest::addColumn<QStringList>("ipv6");
        QTest::newRow("none set") << "There aren't any DNS Servers set on Wi-Fi.\n"
                                  << QStringList() << QStringList();
        QTest::newRow("addresses and a host name")
            << "192.168.1.1\nresolver.example.com\n2001:db8::53\n\n"
            << QStringList {"192.168.1.1"} << QStringList {"2001:db8::53"};
        QTest::newRow("reading stops at the none-set line")
            << "8.8.8.8\nThere aren't any DNS Servers set on X.\n9.9.9.9\n"
            << QStringList {"8.8.8.8"} << QStringList();
        QTest::newRow("white space around") << "  1.1.1.1 \r\n" << QStringList {"1.1.1.1"} << QStringList();
        // Error text from the tool yields no servers rather than a failure.
        QTest::newRow("error text") << "** Error: The parameters were not valid.\n"
                                    << QStringList() << QStringList();
        // The C library reads these too, but the DNS tool would refuse the whole command.
        QTest::newRow("zones and short forms left out")
            << "fe80::1%wlp2s0\n192\n10.1\n010.0.0.1\n192.168.1.1\nfe80::1\nFD00::53\n"
            << QStringList {"192.168.1.1"} << QStringList {"fe80::1", "FD00::53"};
        // Each of 40 addresses appears twice. The expected list holds each address once and stops
        // at maxServersPerService.
        QString many;
        QStringList first;
        for (int i = 1; i <= 40; ++i) {
            const QString address = QString("10.0.0.%1").arg(i);
            many += address + '\n' + address + '\n';
            if (first.size() < DnsManager::maxServersPerService)
                first << address;
        }
        QTest::newRow("each once, as many as the DNS tool takes") << many << first << QStringList();
    }
    void dnsServersFromOutput()
    {
        QFETCH(QString, output);
        QFETCH(QStringList, ipv4);
        QFETCH(QStringList, ipv6);
        DnsSettings v4;
        DnsSettings v6;
        // The results go into the two DnsSettings objects passed by pointer, one per family.
        DnsManager::dnsServersFromOutput(output, &v4, &v6);
        QCOMPARE(v4.dnsList(), ipv4);
        QCOMPARE(v6.dnsList(), ipv6);
    }

    void discoveryAndArguments()
    {
        QVERIFY(m_dir.isValid());
        // Three services are listed. Ethernet has no dns- file yet, so the script prints the
        // none-set sentence for it.
        writeFile("listing",
                  QByteArray(listingHeader)
                      + "(1) Wi-Fi\n(Hardware Port: Wi-Fi, Device: en0)\n\n"
                        "(2) Ethernet\n(Hardware Port: Ethernet, Device: en1)\n\n"
                        "(3) tun0\n(Hardware Port: TUN, Device: tun0)\n");
        // router.lan is a host name and must not reach the servers logged for Wi-Fi below.
        writeFile("dns-Wi-Fi", "192.168.1.1\nrouter.lan\n2001:db8::53\n");
        writeFile("dns-tun0", "172.16.0.1\n");
        DnsManager manager;
        manager.setNetworkSetupProgram(writeFakeProgram());

        // Discovery logs one info line per service, and ignoreMessage requires each one. tun0 is
        // the only service logged as the VPN connection.
        QTest::ignoreMessage(QtInfoMsg,
                             "DnsManager: ID: en0, name: 'Wi-Fi', VPN connection: 'false', "
                             "IPv4 DNS: (192.168.1.1), IPv6 DNS: (2001:db8::53)");
        QTest::ignoreMessage(
            QtInfoMsg,
            "DnsManager: ID: en1, name: 'Ethernet', VPN connection: 'false', IPv4 DNS: (), IPv6 DNS: ()");
        QTest::ignoreMessage(QtInfoMsg,
                             "DnsManager: ID: tun0, name: 'tun0', VPN connection: 'true', "
                             "IPv4 DNS: (172.16.0.1), IPv6 DNS: ()");
        // Runs the script for the listing and each service's servers. The argument getters below
        // read what this stored.
        manager.initializeUserDns();
        // Each argument is device@ followed by comma-joined servers, and a service without servers
        // gives only device@. For the VPN, each service gets the VPN's IPv4 address, a comma, then
        // the IPv6 address or nothing.
        QCOMPARE(manager.argsForUserConnection(),
                 (QStringList {"en0@192.168.1.1,2001:db8::53", "en1@", "tun0@172.16.0.1"}));
        QCOMPARE(manager.argsForVpnConnection("172.16.0.1", QString()),
                 (QStringList {"en0@172.16.0.1,", "en1@172.16.0.1,", "tun0@172.16.0.1,"}));
        QCOMPARE(manager.argsForVpnConnection("172.16.0.1", "fd00:dead:beef:cafe::1").first(),
                 QStringLiteral("en0@172.16.0.1,fd00:dead:beef:cafe::1"));

        // Only the tunnel's own adapter lists the VPN's server: nothing left behind.
        QVERIFY(!manager.dnsEntriesWithVpnAddresses());
        // Writing dns-Ethernet after discovery changes the answer, so dnsEntriesWithVpnAddresses
        // queries the program again rather than reusing discovery's results.
        writeFile("dns-Ethernet", "fd00:dead:beef:cafe::1\n");
        QVERIFY(manager.dnsEntriesWithVpnAddresses());

        // The setter takes over the user servers of matching devices only.
        manager.setNetworkConnectionList(
            {NetworkConnection("en1", "x", DnsSettings(QStringLiteral("9.9.9.9")), DnsSettings()),
             NetworkConnection("en9", "y", DnsSettings(QStringLiteral("1.1.1.1")), DnsSettings())});
        // en1's user servers become 9.9.9.9. en9 matches no discovered device and is not added, so
        // the list stays at three.
        QCOMPARE(manager.argsForUserConnection().at(1), QStringLiteral("en1@9.9.9.9"));
        QCOMPARE(manager.networkConnectionList().size(), 3);
    }

    void missingProgram()
    {
        DnsManager manager;
        // With a program that does not exist, each query comes back false or empty rather than
        // failing.
        manager.setNetworkSetupProgram(m_dir.filePath(QStringLiteral("no-such-program")));
        QVERIFY(!manager.dnsEntriesWithVpnAddresses());
        QVERIFY(manager.argsForUserConnection().isEmpty());
        QVERIFY(manager.argsForVpnConnection("172.16.0.1", QString()).isEmpty());
    }

    void programPaths()
    {
        // Both default paths sit beside the running executable.
        QCOMPARE(DnsManager::defaultNetworkSetupProgram(),
                 QCoreApplication::applicationDirPath() + "/netsetup");
        QCOMPARE(DnsManager::dnsFileNamePath(), QCoreApplication::applicationDirPath() + "/dns");
    }
};

QTEST_GUILESS_MAIN(TestDnsManager)
#include "test_dnsmanager.moc"
