/*
 * Carries out the netsetup commands. run() picks a command by its first argument and the argument
 * count; each command appends to output and errors and returns the exit code. Service names are
 * checked against NetworkServices before any DNS work. Reading DNS servers goes through the
 * resolver configuration file. When that file only points at the systemd-resolved stub, the answer
 * comes from systemd-resolved's links or global servers, or else from the configuration it last
 * wrote. Setting servers rewrites the configuration file's nameserver lines in place, keeping the
 * rest of its text.
 */
#include "networksetup.h"

#include "resolvconf.h"
#include "resolvermanager.h"
#include "toolargument.h"

#include <QFileInfo>

#include <algorithm>

namespace {
// Exit codes of the commands; 0 means success.
constexpr int exitUsage = 1;
constexpr int exitFailure = 2;
constexpr int exitInvalidParameters = 4;
} // namespace

NetworkSetup::NetworkSetup(const NetworkServices &services, const QString &resolvConfPath,
                           const QString &resolvedConfPath)
    : m_services(services), m_resolvConfPath(resolvConfPath), m_resolvedConfPath(resolvedConfPath)
{ }

QByteArray NetworkSetup::usage()
{
    return "Usage: netsetup -listnetworkserviceorder\n"
           "       netsetup -getdnsservers <networkservice>\n"
           "       netsetup -setdnsservers <networkservice> <dns1> [dns2] [...] | Empty\n"
           "       netsetup -listallhardwareports\n";
}

int NetworkSetup::run(const QStringList &arguments, QByteArray *output, QByteArray *errors) const
{
    const QString command = arguments.value(0);
    // Each command needs an exact argument count, except -setdnsservers, which takes one or more
    // servers. Anything else prints the usage and returns exitUsage.
    if (command == QLatin1String("-listnetworkserviceorder") && arguments.size() == 1)
        return listServiceOrder(output);
    if (command == QLatin1String("-listallhardwareports") && arguments.size() == 1)
        return listHardwarePorts(output);
    if (command == QLatin1String("-getdnsservers") && arguments.size() == 2)
        return getDnsServers(arguments.at(1), output, errors);
    if (command == QLatin1String("-setdnsservers") && arguments.size() >= 3)
        return setDnsServers(arguments.at(1), arguments.mid(2), errors);
    *errors += usage();
    return exitUsage;
}

int NetworkSetup::listServiceOrder(QByteArray *output) const
{
    *output += "An asterisk (*) denotes that a network service is disabled.\n";
    // Only enabled services get numbers, counted among enabled ones. With A enabled, B disabled
    // and C enabled, the lines read (1), (*), (2).
    int order = 0;
    const QVector<NetworkServices::Service> services = m_services.services();
    for (const NetworkServices::Service &service : services) {
        const QByteArray device = service.device.toUtf8();
        const QByteArray number = service.enabled ? QByteArray::number(++order) : QByteArray("*");
        *output += "(" + number + ") " + device + "\n";
        *output += "(Hardware Port: " + service.hardwarePort.toUtf8() + ", Device: " + device + ")\n\n";
    }
    return 0;
}

int NetworkSetup::listHardwarePorts(QByteArray *output) const
{
    const QVector<NetworkServices::Service> services = m_services.services();
    for (const NetworkServices::Service &service : services) {
        // A service without a MAC address shows "N/A".
        const QByteArray address
            = service.macAddress.isEmpty() ? QByteArray("N/A") : service.macAddress.toUtf8();
        *output += "\nHardware Port: " + service.hardwarePort.toUtf8()
            + "\nDevice: " + service.device.toUtf8() + "\nEthernet Address: " + address + "\n";
    }
    *output += "\nVLAN Configurations\n===================\n";
    return 0;
}

bool NetworkSetup::knownService(const QString &serviceName, QByteArray *errors) const
{
    // An unknown name writes both error lines and makes the caller return exitInvalidParameters.
    if (m_services.find(serviceName))
        return true;
    *errors += serviceName.toUtf8() + " is not a recognized network service.\n"
        + "** Error: The parameters were not valid.\n";
    return false;
}

int NetworkSetup::getDnsServers(const QString &serviceName, QByteArray *output, QByteArray *errors) const
{
    if (!knownService(serviceName, errors))
        return exitInvalidParameters;
    QByteArray text;
    QString error;
    if (!ResolvConf::read(m_resolvConfPath, &text, &error)) {
        *errors += error.toUtf8() + '\n';
        return exitFailure;
    }
    // The file's own nameserver lines are the answer unless the file is a stub configuration.
    QStringList servers = ResolvConf::nameservers(text);
    if (ResolverManager::isStubConfiguration(text)) {
        QList<QHostAddress> linkServers;
        // systemd-resolved's answer wins when it gives one. Otherwise the servers come from the
        // configuration systemd-resolved last wrote, if that file exists and reads. Failing that,
        // the stub file's own servers stay.
        if (resolvedServers(serviceName, &linkServers)) {
            servers.clear();
            for (const QHostAddress &server : qAsConst(linkServers))
                servers << server.toString();
        } else {
            QByteArray resolvedText;
            if (QFileInfo::exists(m_resolvedConfPath)
                && ResolvConf::read(m_resolvedConfPath, &resolvedText, &error))
                servers = ResolvConf::nameservers(resolvedText);
        }
    }
    // No servers still exits with 0, after printing the sentence.
    if (servers.isEmpty()) {
        *output += "There aren't any DNS Servers set on " + serviceName.toUtf8() + ".\n";
        return 0;
    }
    for (const QString &server : qAsConst(servers))
        *output += server.toUtf8() + '\n';
    return 0;
}

bool NetworkSetup::resolvedServers(const QString &serviceName, QList<QHostAddress> *servers) const
{
    const NetworkServices::Service *service = m_services.find(serviceName);
    // False for an unknown service or a systemd-resolved that is not running, so getDnsServers
    // falls back to the files.
    if (!service || !m_resolved.isRunning())
        return false;
    // Links with the routing domain "~." take every name that no link claims
    // more narrowly: while one does (a VPN's tunnel, say), the queries of
    // every link go to its servers.
    QList<QHostAddress> everyName;
    Resolved::Link own;
    const Resolved::Domain everyDomain {QStringLiteral("."), true};
    const QVector<NetworkServices::Service> all = m_services.services();
    for (const NetworkServices::Service &candidate : all) {
        Resolved::Link link;
        QString error;
        // A failure to read the service's own link gives up the whole answer. A failure on any
        // other link only leaves that link out of the every-name set.
        if (!m_resolved.link(candidate.index, &link, &error)) {
            if (candidate.index == service->index)
                return false;
            continue;
        }
        if (candidate.index == service->index)
            own = link;
        // Each "~." link's servers are added once, in service order, so two links that share a
        // server list it only once.
        if (link.domains.contains(everyDomain)) {
            for (const QHostAddress &server : qAsConst(link.servers)) {
                if (!everyName.contains(server))
                    everyName << server;
            }
        }
    }
    // Order of precedence: the every-name servers, then the link's own servers, then
    // systemd-resolved's global servers. In the last case, globalServers' result decides the
    // return value.
    if (!everyName.isEmpty()) {
        *servers = everyName;
        return true;
    }
    if (!own.servers.isEmpty()) {
        *servers = own.servers;
        return true;
    }
    QString error;
    return m_resolved.globalServers(servers, &error);
}

int NetworkSetup::setDnsServers(const QString &serviceName, const QStringList &servers,
                                QByteArray *errors) const
{
    if (!knownService(serviceName, errors))
        return exitInvalidParameters;
    QStringList addresses;
    // "Empty" clears only as the sole argument. Among addresses it fails the address check like
    // any other word.
    const bool clear = servers == QStringList {QStringLiteral("Empty")};
    for (const QString &server : servers) {
        const QHostAddress address = clear ? QHostAddress() : ToolArgument::ipAddress(server);
        if (!clear && address.isNull()) {
            *errors += server.toUtf8()
                + " is not a valid IP address.\n** Error: The parameters were not valid.\n";
            return exitInvalidParameters;
        }
        if (!clear)
            addresses << address.toString();
    }
    QByteArray text;
    QString error;
    // A missing configuration file is no error: text stays empty, so withNameservers starts from
    // nothing.
    if (QFileInfo::exists(m_resolvConfPath) && !ResolvConf::read(m_resolvConfPath, &text, &error)) {
        *errors += error.toUtf8() + '\n';
        return exitFailure;
    }
    // The file is read fully before it is rewritten, so every address is validated before anything
    // changes.
    if (!ResolvConf::writeInPlace(m_resolvConfPath, ResolvConf::withNameservers(text, addresses), &error)) {
        *errors += error.toUtf8() + '\n';
        return exitFailure;
    }
    return 0;
}
