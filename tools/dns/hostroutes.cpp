/*
 * Adds and removes single-host routes for a server by running the system's ip program, so the
 * server stays reachable outside the tunnel. defaultRoute reads the JSON output of "ip -j route
 * show default" and picks the first default route whose device is not a tunnel device. add sends
 * the host prefix through that route's gateway and device, tagged with routeProtocol. remove
 * deletes only a route with that same protocol number. routeDevice and defaultGateway query the
 * same program; no state is kept between calls.
 */
#include "hostroutes.h"

#include "systemcommand.h"
#include "toolargument.h"
#include "tunneldevice.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {
// Empty when the program is not found; the callers check that before running it.
QString ipProgram()
{
    return SystemCommand::findSystemProgram(QStringLiteral("ip"));
}

QStringList familyArguments(bool ipv6)
{
    // Limits each ip call to one address family.
    return {ipv6 ? QStringLiteral("-6") : QStringLiteral("-4")};
}
} // namespace

QString HostRoutes::prefixOf(const QHostAddress &server)
{
    const bool ipv6 = server.protocol() == QAbstractSocket::IPv6Protocol;
    // An IPv4 server becomes a /32 prefix and an IPv6 server a /128, so the route covers that one
    // host only.
    return server.toString() + (ipv6 ? QStringLiteral("/128") : QStringLiteral("/32"));
}

bool HostRoutes::defaultRoute(bool ipv6, DefaultRoute *route) const
{
    const QString ip = ipProgram();
    if (ip.isEmpty())
        return false;
    const SystemCommand::Result result
        = SystemCommand::run(ip,
                             familyArguments(ipv6)
                                 + QStringList {QStringLiteral("-j"), QStringLiteral("route"),
                                                QStringLiteral("show"), QStringLiteral("default")});
    if (!result.succeeded())
        return false;
    // Output that is not a JSON array gives an empty list, and then false.
    const QJsonArray routes = QJsonDocument::fromJson(result.output).array();
    for (const QJsonValue &value : routes) {
        const QJsonObject object = value.toObject();
        const QString device = object.value(QStringLiteral("dev")).toString();
        // Default routes through a tunnel device are skipped, so the host route never points into
        // the tunnel.
        if (device.isEmpty() || TunnelDevice::matches(device))
            continue;
        // An empty gateway is an on-link default route; add then leaves out "via".
        const QString gateway = object.value(QStringLiteral("gateway")).toString();
        // Names and addresses go into a command line: only well-formed ones.
        if (!gateway.isEmpty() && ToolArgument::ipAddress(gateway).isNull())
            continue;
        // A device name with a space or a leading '-' is skipped rather than passed to the
        // command.
        if (device.contains(QLatin1Char(' ')) || device.startsWith(QLatin1Char('-')))
            continue;
        route->gateway = gateway;
        route->device = device;
        return true;
    }
    return false;
}

QString HostRoutes::routeDevice(const QHostAddress &address) const
{
    const QString ip = ipProgram();
    if (ip.isEmpty())
        return QString();
    const bool ipv6 = address.protocol() == QAbstractSocket::IPv6Protocol;
    const SystemCommand::Result result
        = SystemCommand::run(ip,
                             familyArguments(ipv6)
                                 + QStringList {QStringLiteral("-j"), QStringLiteral("route"),
                                                QStringLiteral("get"), address.toString()});
    if (!result.succeeded())
        return QString();
    const QJsonArray routes = QJsonDocument::fromJson(result.output).array();
    // Takes the device of the first route that ip reports for the address.
    return routes.isEmpty() ? QString() : routes.first().toObject().value(QStringLiteral("dev")).toString();
}

QHostAddress HostRoutes::defaultGateway() const
{
    DefaultRoute route;
    // IPv4 only; the gateway text is handed to ToolArgument::ipAddress.
    if (!defaultRoute(false, &route))
        return QHostAddress();
    return ToolArgument::ipAddress(route.gateway);
}

HostRoutes::AddResult HostRoutes::add(const QHostAddress &server, QString *error) const
{
    const bool ipv6 = server.protocol() == QAbstractSocket::IPv6Protocol;
    DefaultRoute route;
    // No usable default route in the server's family means no route is added.
    if (!defaultRoute(ipv6, &route)) {
        *error = QStringLiteral("no default route outside the tunnel for %1").arg(server.toString());
        return NoDefaultRoute;
    }
    QStringList arguments = familyArguments(ipv6);
    arguments << QStringLiteral("route") << QStringLiteral("add") << prefixOf(server);
    if (!route.gateway.isEmpty())
        arguments << QStringLiteral("via") << route.gateway;
    arguments << QStringLiteral("dev") << route.device << QStringLiteral("proto")
              << QString::number(routeProtocol);
    const SystemCommand::Result result = SystemCommand::run(ipProgram(), arguments);
    if (result.succeeded())
        return Added;
    // ip reports "File exists" when a route for this prefix is already present; this is returned
    // as AlreadyRouted instead of an error.
    if (result.message().contains(QLatin1String("File exists")))
        return AlreadyRouted;
    *error = QStringLiteral("cannot add the route for %1: %2").arg(server.toString(), result.message());
    return Failed;
}

bool HostRoutes::remove(const QHostAddress &server, QString *error) const
{
    const QString ip = ipProgram();
    if (ip.isEmpty()) {
        *error = QStringLiteral("the ip program is missing");
        return false;
    }
    const bool ipv6 = server.protocol() == QAbstractSocket::IPv6Protocol;
    const SystemCommand::Result result = SystemCommand::run(
        ip,
        familyArguments(ipv6)
            + QStringList {QStringLiteral("route"), QStringLiteral("del"), prefixOf(server),
                           QStringLiteral("proto"), QString::number(routeProtocol)});
    // The "proto" filter restricts the delete to this tool's routes. "No such process" means no
    // such route is left, so removing twice succeeds.
    if (result.succeeded() || result.message().contains(QLatin1String("No such process")))
        return true;
    *error = QStringLiteral("cannot remove the route for %1: %2").arg(server.toString(), result.message());
    return false;
}
