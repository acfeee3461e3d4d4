#include "commandpolicy.h"
#include "dnscommand.h"
#include "dnsmanager.h"
#include "fuzzapp.h"
#include "servicecommand.h"

#include <QHostAddress>
#include <QString>

namespace {
// A Linux interface name: what a device of the listing can be on this platform.
bool isInterfaceName(const QString &name)
{
    if (name.isEmpty() || name.toUtf8().size() > 15)
        return false;
    for (const QChar c : name) {
        if (c.isSpace() || c == QLatin1Char('/') || c == QLatin1Char(':') || c.unicode() < 0x20)
            return false;
    }
    return true;
}

// The DNS tool's command as the client sends it through the service: each
// word quoted, read by the service, checked by its policy, read by the tool.
QStringList serversThroughTheService(const QStringList &arguments)
{
    static const CommandPolicy policy(QStringLiteral("/opt/vpn"));
    const QString dns = policy.executablePath(CommandPolicy::Program::Dns);
    QString frame = QStringLiteral("start: \"") + dns + QLatin1Char('"');
    for (const QString &argument : arguments)
        frame += QStringLiteral(" \"") + argument + QLatin1Char('"');
    const ServiceCommand command = ServiceCommand::parse(frame);
    FUZZ_EXPECT(command.kind() == ServiceCommand::Kind::Start);
    FUZZ_EXPECT(command.words() == QStringList {dns} + arguments);
    FUZZ_EXPECT(policy.check(command.words()).allowed);
    DnsCommand parsed;
    QString error;
    FUZZ_EXPECT(DnsCommand::parse(arguments, &parsed, &error));
    return parsed.servers();
}
} // namespace

// The network-setup program's output as the client reads it: the service
// listing, a NUL, then the DNS servers output given for every service. The
// DNS tool's entries the client builds from it pass the service and the tool
// and name exactly the servers that were read, for every device a Linux
// interface can be.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzzApplication();
    const QByteArray input = fuzzBytes(data, size);
    const int nul = input.indexOf('\0');
    const QString listing = QString::fromUtf8(input.left(nul < 0 ? input.size() : nul));
    QByteArray servers = nul < 0 ? QByteArray() : input.mid(nul + 1);
    if (servers.indexOf('\0') >= 0)
        servers.truncate(servers.indexOf('\0'));

    const QVector<DnsManager::Service> services = DnsManager::servicesFromListing(listing);
    DnsSettings ipv4;
    DnsSettings ipv6;
    DnsManager::dnsServersFromOutput(QString::fromUtf8(servers), &ipv4, &ipv6);
    QStringList expected;
    for (const QString &address : ipv4.dnsList() + ipv6.dnsList()) {
        const QString canonical = QHostAddress(address).toString();
        if (!expected.contains(canonical))
            expected << canonical;
    }

    QVector<NetworkConnection> connections;
    for (const DnsManager::Service &service : services) {
        FUZZ_EXPECT(!service.deviceName.isEmpty());
        if (isInterfaceName(service.deviceName))
            connections.append(NetworkConnection(service.deviceName, service.serviceName, ipv4, ipv6));
    }
    if (connections.isEmpty())
        return 0;
    // The entries in the DNS tool's form, DEVICE@ADDRESS,... (DnsManager::argsForUserConnection).
    QStringList user = {QStringLiteral("user")};
    QStringList vpn = {QStringLiteral("vpn")};
    for (const NetworkConnection &connection : qAsConst(connections)) {
        user << QStringLiteral("%1@%2").arg(connection.connectionId(), connection.dnsSettingsToString());
        vpn << QStringLiteral("%1@%2,%3")
                   .arg(connection.connectionId(), QStringLiteral("172.16.0.1"),
                        QStringLiteral("fd00:dead:beef:cafe::1"));
    }
    FUZZ_EXPECT(serversThroughTheService(user) == expected);
    FUZZ_EXPECT(serversThroughTheService(vpn)
                == (QStringList {QStringLiteral("172.16.0.1"), QStringLiteral("fd00:dead:beef:cafe::1")}));
    return 0;
}
