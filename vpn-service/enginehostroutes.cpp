/*
 * Turns an OpenVPN engine's output into a list of the host routes it still holds, so they can be
 * deleted after the engine is killed. read buffers the raw bytes in m_partial across calls and
 * passes each whole line to take. take uses parseLine to decide whether the line adds or removes a
 * route and updates m_routes, which is kept in order of addition, without duplicates and capped at
 * maxRoutes. deleteArguments turns a kept route back into the arguments of an `ip route del`
 * command.
 */
#include "enginehostroutes.h"

#include <QRegularExpression>

namespace {
// Lines longer than this are no route report: they are skipped, not kept.
constexpr int maxLine = 1024;
// At most this many routes are remembered per engine.
constexpr int maxRoutes = 256;
} // namespace

void EngineHostRoutes::read(const QByteArray &output)
{
    // Bytes after the last line feed wait here for the next call: output "a\nb" takes "a" now and
    // keeps "b".
    m_partial += output;
    int end;
    while ((end = m_partial.indexOf('\n')) >= 0) {
        // end is the line's length without its line feed, so a 1024-byte line is taken and a
        // 1025-byte one is dropped; either way it leaves the buffer.
        if (end <= maxLine)
            take(QString::fromUtf8(m_partial.left(end)));
        m_partial.remove(0, end + 1);
    }
    // A line without its end that is already too long is no report either.
    if (m_partial.size() > maxLine)
        m_partial.clear();
}

void EngineHostRoutes::take(const QString &line)
{
    Route route;
    switch (parseLine(line, &route)) {
    case Change::Added:
        // A repeated add is not stored twice, and past 256 routes new ones are dropped, so a later
        // removal of such a route finds nothing to remove.
        if (!m_routes.contains(route) && m_routes.size() < maxRoutes)
            m_routes.append(route);
        break;
    case Change::Removed:
        // Equality compares all four fields, so a removal naming another device or table leaves
        // the added route in place.
        m_routes.removeAll(route);
        break;
    case Change::None:
        break;
    }
}

EngineHostRoutes::Change EngineHostRoutes::parseLine(const QString &line, Route *route)
{
    // The engine's own line: its time stamp, then the report, nothing else.
    static const QRegularExpression report(QStringLiteral(
        "^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d net_route_v([46])_(add|del): "
        "([0-9A-Fa-f.:]+)/(\\d{1,3}) via ([0-9A-Fa-f.:]+) dev (\\S+) table (\\d{1,10}) metric -?\\d{1,10}\\r?$"));
    const QRegularExpressionMatch match = report.match(line);
    if (!match.hasMatch())
        return Change::None;
    // The pattern allows only "4" or "6" here, so anything that is not "6" is IPv4.
    const bool ipv6 = match.captured(1) == QLatin1String("6");
    const QHostAddress destination(match.captured(3));
    const QHostAddress gateway(match.captured(5));
    const QAbstractSocket::NetworkLayerProtocol family
        = ipv6 ? QAbstractSocket::IPv6Protocol : QAbstractSocket::IPv4Protocol;
    if (destination.protocol() != family || gateway.protocol() != family || gateway.isNull()
        || match.captured(4).toInt() != (ipv6 ? 128 : 32))
        return Change::None;
    // Only the dotted form the engine writes (no "10.1" for 10.0.0.1).
    if (!ipv6 && (destination.toString() != match.captured(3) || gateway.toString() != match.captured(5)))
        return Change::None;
    const QString device = match.captured(6);
    static const QRegularExpression deviceName(QStringLiteral("^[A-Za-z0-9_][A-Za-z0-9_.:-]{0,14}$"));
    bool tableOk = false;
    // The pattern allows up to 10 digits, so a value such as 9999999999 overflows quint32 and
    // toUInt fails, which rejects the line.
    const quint32 table = match.captured(7).toUInt(&tableOk);
    // "[NULL]" is the only device text outside the name pattern that is accepted; a name must be 1
    // to 15 characters and start with a letter, digit or underscore.
    if (!tableOk || (device != QLatin1String("[NULL]") && !deviceName.match(device).hasMatch()))
        return Change::None;
    route->destination = destination;
    route->gateway = gateway;
    // The device is stored empty so that deleteArguments leaves out "dev".
    route->device = device == QLatin1String("[NULL]") ? QString() : device;
    route->table = table;
    return match.captured(2) == QLatin1String("add") ? Change::Added : Change::Removed;
}

QStringList EngineHostRoutes::deleteArguments(const Route &route)
{
    // parseLine made the gateway's family match the destination's, so the destination alone
    // decides between -4 and -6.
    const bool ipv6 = route.destination.protocol() == QAbstractSocket::IPv6Protocol;
    QStringList arguments {ipv6 ? QStringLiteral("-6") : QStringLiteral("-4"), QStringLiteral("route"),
                           QStringLiteral("del"),
                           route.destination.toString() + (ipv6 ? QStringLiteral("/128") : QStringLiteral("/32")),
                           QStringLiteral("via"), route.gateway.toString()};
    if (!route.device.isEmpty())
        arguments << QStringLiteral("dev") << route.device;
    // Table 0 is left out, so ip uses its own default table.
    if (route.table != 0)
        arguments << QStringLiteral("table") << QString::number(route.table);
    return arguments;
}
