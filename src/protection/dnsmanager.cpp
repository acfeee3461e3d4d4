/*
 * Runs the platform's network-setup program to list the machine's network services, then runs it
 * again once per kept service to read that service's DNS servers, and stores one NetworkConnection
 * per service. The listing parser keeps only enabled, non-tethering services whose device name the
 * DNS tool takes, and the address parser sorts each address by family under a shared cap. The
 * argument builders turn the stored list into DNS tool entries. Discovery clears the list first,
 * so the entries always reflect the latest discovery, together with any user settings taken over
 * since.
 */
#include "dnsmanager.h"

#include "utils.h"

#include <QDebug>
#include <QProcess>
#include <QRegularExpression>

#include <algorithm>

DnsManager::DnsManager(QObject *parent) : QObject(parent), m_networkSetupProgram(defaultNetworkSetupProgram())
{
    setObjectName(QStringLiteral("DnsManager"));
}

QString DnsManager::defaultNetworkSetupProgram()
{
#ifdef Q_OS_MACOS
    return QStringLiteral("networksetup");
#else
    return Utils::platformExecutable(QStringLiteral("netsetup"), true);
#endif
}

QString DnsManager::dnsFileNamePath()
{
    return Utils::platformExecutable(QStringLiteral("dns"), true);
}

void DnsManager::initializeUserDns()
{
    // Discovery must come first: print() only reports what discover() has just stored.
    discover();
    print();
}

QStringList DnsManager::argsForUserConnection() const
{
    QStringList args;
    for (const NetworkConnection &connection : m_networkConnectionList)
        args << QStringLiteral("%1@%2").arg(connection.connectionId(), connection.dnsSettingsToString());
    return args;
}

QStringList DnsManager::argsForVpnConnection(const QString &ipv4, const QString &ipv6) const
{
    QStringList args;
    for (const NetworkConnection &connection : m_networkConnectionList)
        args << QStringLiteral("%1@%2,%3").arg(connection.connectionId(), ipv4, ipv6);
    return args;
}

bool DnsManager::dnsEntriesWithVpnAddresses()
{
    // Every call rediscovers, which replaces any settings taken over earlier through
    // setNetworkConnectionList().
    initializeUserDns();
    for (const NetworkConnection &connection : qAsConst(m_networkConnectionList)) {
        // Connections flagged as VPN are not checked; only the others decide the result.
        if (connection.vpnConnection())
            continue;
        if (vpnDnsEntryExistsInList(connection.userIpv4Settings().dnsList())
            || vpnDnsEntryExistsInList(connection.userIpv6Settings().dnsList()))
            return true;
    }
    return false;
}

void DnsManager::print()
{
    const auto listText = [](const DnsSettings &settings) {
        return QStringLiteral("(%1)").arg(settings.dnsList().join(QStringLiteral(", ")));
    };
    for (const NetworkConnection &connection : qAsConst(m_networkConnectionList)) {
        qInfo().noquote() << objectName() + QStringLiteral(": ")
                + QStringLiteral("ID: %1, name: '%2', VPN connection: '%3', IPv4 DNS: ")
                      .arg(connection.connectionId(), connection.connectionName(),
                           Utils::boolString(connection.vpnConnection()))
                + listText(connection.userIpv4Settings()) + QStringLiteral(", IPv6 DNS: ")
                + listText(connection.userIpv6Settings());
    }
}

void DnsManager::setNetworkConnectionList(const QVector<NetworkConnection> &list)
{
    // Own entries with no match keep their settings, and given entries with an unknown id are
    // ignored. The break means only the first given entry with a matching id counts.
    for (NetworkConnection &own : m_networkConnectionList) {
        for (const NetworkConnection &given : list) {
            if (given.connectionId() == own.connectionId()) {
                own.setUserIpv4Settings(given.userIpv4Settings());
                own.setUserIpv6Settings(given.userIpv6Settings());
                break;
            }
        }
    }
}

bool DnsManager::vpnDnsEntryExistsInList(const QStringList &list)
{
    return DnsSettings::vpnDnsEntryExistsInList(list);
}

QVector<DnsManager::Service> DnsManager::servicesFromListing(const QString &output)
{
    // Tethering services never carry the user's own DNS.
    static const QStringList skipWords
        = {QStringLiteral("Bluetooth"), QStringLiteral("iPhone"), QStringLiteral("USB")};
    static const QString devicePrefix = QStringLiteral("Device: ");

    QVector<Service> services;
    QString serviceName;
    // Set by a "(*)" line so that the next non-empty line, which belongs to the disabled service,
    // is dropped as well.
    bool skipNextLine = false;
    const QStringList lines = output.split(QLatin1Char('\n'));
    for (const QString &rawLine : lines) {
        const QString line = rawLine.simplified();
        if (line.isEmpty() || line.startsWith(QLatin1String("An asterisk (*)")))
            continue;
        if (line.startsWith(QLatin1String("(*)"))) {
            // A disabled service: neither its name nor its hardware-port line is taken.
            skipNextLine = true;
            continue;
        }
        if (skipNextLine) {
            skipNextLine = false;
            continue;
        }
        if (line.startsWith(QLatin1String("(Hardware Port"))) {
            // A skip word matches anywhere in the hardware-port line, including inside the port or
            // device text.
            const bool tethering = std::any_of(skipWords.cbegin(), skipWords.cend(),
                                               [&line](const QString &word) { return line.contains(word); });
            if (tethering)
                continue;
            // Example: "(Hardware Port: Ethernet, Device: en0)" loses its ")", and the text after
            // the last "Device: " gives "en0". Without that prefix the name stays empty, fails the
            // name check and draws no warning.
            QString portLine = line;
            if (portLine.endsWith(QLatin1Char(')')))
                portLine.chop(1);
            const int device = portLine.lastIndexOf(devicePrefix);
            const QString deviceName = device < 0 ? QString() : portLine.mid(device + devicePrefix.size());
            if (isDnsToolDeviceName(deviceName)) {
                // The cap is checked before appending, so the list holds at most maxServices
                // entries. The break then drops every later service, not just this one.
                if (services.size() == maxServices) {
                    qWarning().noquote()
                        << QStringLiteral("DnsManager: More than %1 network services, the rest left out")
                               .arg(maxServices);
                    break;
                }
                // The pair takes the name from the most recent service line seen before this port
                // line.
                services.append({deviceName, serviceName});
            } else if (!deviceName.isEmpty()) {
                qWarning().noquote()
                    << QStringLiteral("DnsManager: Device '%1' left out: the DNS tool takes no such name")
                           .arg(deviceName);
            }
            continue;
        }
        // A service line: its order number in parentheses, a blank and the name.
        const int blank = line.indexOf(QLatin1Char(' '));
        // Lines are already simplified, so "(2) USB 10/100 LAN" yields "USB 10/100 LAN", and a
        // name containing blanks is kept whole.
        serviceName = blank < 0 ? QString() : line.mid(blank + 1);
    }
    return services;
}

bool DnsManager::isDnsToolDeviceName(const QString &name)
{
    // \z anchors the very end of the text, so a name followed by a newline still fails.
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_.:-]{1,15}\\z"));
    return pattern.match(name).hasMatch();
}

bool DnsManager::isDnsToolAddress(const QString &text)
{
    static const QRegularExpression ipv4(
        QStringLiteral("^((25[0-5]|2[0-4][0-9]|1[0-9][0-9]|[1-9]?[0-9])\\.){3}"
                       "(25[0-5]|2[0-4][0-9]|1[0-9][0-9]|[1-9]?[0-9])\\z"));
    // This character check turns away a zone such as "%eth0" before the full IPv6 check is tried.
    static const QRegularExpression ipv6Characters(QStringLiteral("^[0-9A-Fa-f:.]{2,45}\\z"));
    return ipv4.match(text).hasMatch()
        || (ipv6Characters.match(text).hasMatch() && Utils::isValidIPv6Address(text));
}

void DnsManager::dnsServersFromOutput(const QString &output, DnsSettings *ipv4, DnsSettings *ipv6)
{
    const QStringList lines = output.split(QLatin1Char('\n'));
    for (const QString &rawLine : lines) {
        const QString line = rawLine.simplified();
        if (line.isEmpty())
            continue;
        if (line.contains(QLatin1String("There aren't any DNS Servers set")))
            break;
        if (!isDnsToolAddress(line)) {
            // Only addresses that are valid but refused by the tool are reported; any other text
            // is dropped without a warning.
            if (Utils::isValidIPv4Address(line) || Utils::isValidIPv6Address(line))
                qWarning().noquote()
                    << QStringLiteral(
                           "DnsManager: DNS server '%1' left out: the DNS tool takes no such address")
                           .arg(line);
            continue;
        }
        // Anything that is not valid IPv4 has already passed the tool check as IPv6.
        DnsSettings *family = Utils::isValidIPv4Address(line) ? ipv4 : ipv6;
        // Duplicates are skipped before the cap is tested, so repeating an address never uses up
        // the limit.
        if (family->dnsList().contains(line))
            continue;
        // Both families share one cap. With 20 IPv4 and 12 IPv6 addresses stored, the next new
        // address draws the warning and ends parsing.
        if (ipv4->dnsList().size() + ipv6->dnsList().size() >= maxServersPerService) {
            qWarning().noquote() << QStringLiteral("DnsManager: More than %1 DNS servers, the rest left out")
                                        .arg(maxServersPerService);
            break;
        }
        family->append(line);
    }
}

void DnsManager::discover()
{
    // Clearing first means that if the program cannot run, the list ends up empty rather than
    // stale.
    m_networkConnectionList.clear();
    const QVector<Service> services
        = servicesFromListing(networkSetupOutput({QStringLiteral("-listnetworkserviceorder")}));
    for (const Service &service : services) {
        DnsSettings ipv4;
        DnsSettings ipv6;
        // One blocking run of the program per service, each bounded by the program timeout.
        dnsServersFromOutput(networkSetupOutput({QStringLiteral("-getdnsservers"), service.serviceName}),
                             &ipv4, &ipv6);
        m_networkConnectionList.append(
            NetworkConnection(service.deviceName, service.serviceName, ipv4, ipv6));
    }
}

QString DnsManager::networkSetupOutput(const QStringList &arguments) const
{
    // Exit codes are not examined: a program that cannot run gives no lines.
    QProcess process;
    process.start(m_networkSetupProgram, arguments, QIODevice::ReadWrite);
    // If the wait times out, the output read below is whatever the program had written by then.
    process.waitForFinished(Utils::programTimeout);
    QByteArray output = process.readAllStandardOutput();
    const int nul = output.indexOf('\0');
    if (nul >= 0)
        output.truncate(nul);
    return QString::fromUtf8(output);
}
