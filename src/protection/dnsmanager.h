#pragma once

#include "networkconnection.h"

#include <QObject>
#include <QStringList>
#include <QVector>

// Knows the machine's network services and the DNS servers their user has
// set, and turns them into the entries of the DNS tool's command line.
// Discovery runs the network-setup program (macOS networksetup, our netsetup
// on Linux) and blocks the calling thread for at most 30 seconds per call.
class DnsManager : public QObject
{
    Q_OBJECT

public:
    // One service of the listing: its device and its service name.
    struct Service
    {
        QString deviceName;
        QString serviceName;
    };

    explicit DnsManager(QObject *parent = nullptr);

    // Discovery of the services and their DNS servers, then print().
    void initializeUserDns();
    // One "device@addresses" entry per service with the user's own servers.
    QStringList argsForUserConnection() const;
    // One "device@ipv4,ipv6" entry per service with the VPN's servers.
    QStringList argsForVpnConnection(const QString &ipv4, const QString &ipv6) const;
    // Discovery, then whether any service still lists a predefined VPN DNS
    // address: the sign of an earlier run that did not restore the user's DNS.
    bool dnsEntriesWithVpnAddresses();
    // The DNS tool beside the executable.
    static QString dnsFileNamePath();
    void print();

    QVector<NetworkConnection> networkConnectionList() const { return m_networkConnectionList; }
    // Takes over, for each own service, the user settings of the first given
    // service with the same device.
    void setNetworkConnectionList(const QVector<NetworkConnection> &list);

    static bool vpnDnsEntryExistsInList(const QStringList &list);

    // The network-setup program of this platform, and the one this object runs.
    static QString defaultNetworkSetupProgram();
    QString networkSetupProgram() const { return m_networkSetupProgram; }
    void setNetworkSetupProgram(const QString &program) { m_networkSetupProgram = program; }

    // The enabled services of a "-listnetworkserviceorder" output, in order,
    // without tethering services and services without a device, and at most
    // maxServices of them.
    static QVector<Service> servicesFromListing(const QString &output);
    // The most entries the DNS tool takes in one command. A machine may have
    // more interfaces (a host of many containers); were they all named, the
    // tool would refuse the whole command.
    static constexpr int maxServices = 64;
    // Whether the DNS tool (and the service that runs it) takes the device
    // name in an entry: letters, digits and "_.:-", at most 15 characters.
    // A Linux interface name may hold other characters; such a device is left
    // out of the listing, since one entry the tool refuses would refuse the
    // whole command and leave the machine's own DNS in use beside the tunnel.
    static bool isDnsToolDeviceName(const QString &name);
    // The addresses of a "-getdnsservers" output, by family, each once and at
    // most maxServersPerService of them; other lines are dropped.
    static void dnsServersFromOutput(const QString &output, DnsSettings *ipv4, DnsSettings *ipv6);
    // The most addresses the DNS tool takes in one entry (a resolver uses the first three).
    static constexpr int maxServersPerService = 32;
    // Whether the DNS tool (and the service) takes the address: IPv4 as four
    // decimal numbers, IPv6 without a zone. A resolver configuration may name
    // others ("fe80::1%eth0", or the short forms "10.1" and "192" that the C
    // library reads); they are left out of the user's servers, since one
    // address the tool refuses would refuse the whole command.
    static bool isDnsToolAddress(const QString &text);

private:
    void discover();
    QString networkSetupOutput(const QStringList &arguments) const;

    QString m_networkSetupProgram;
    QVector<NetworkConnection> m_networkConnectionList;
};
