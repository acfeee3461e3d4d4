#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QStringList>
#include <QVector>

// The host routes an OpenVPN engine says it adds and removes, read from its
// output ("net_route_v4_add: 10.0.0.1/32 via 192.168.1.1 dev eth0 table 0
// metric -1" and the same with "_del" and "v6"). An engine that exits takes
// back what it added; one that is killed cannot, and the host routes it was
// given for the VPN servers (via the user's gateway) would stay, so that the
// next engine, finding them there, would not count them as its own either.
// The service removes them for it. Only host routes (/32, /128) through a
// gateway are kept: those are what a VPN server's addresses get; the
// tunnel's own routes go with its device.
class EngineHostRoutes
{
public:
    struct Route
    {
        QHostAddress destination;
        QHostAddress gateway;
        QString device; // empty when the engine named none
        quint32 table = 0;

        bool operator==(const Route &other) const
        {
            return destination == other.destination && gateway == other.gateway && device == other.device
                && table == other.table;
        }
    };

    // Reads the next piece of the engine's output.
    void read(const QByteArray &output);
    // The host routes added and not yet removed, oldest first.
    QVector<Route> routes() const { return m_routes; }

    // One line of output: whether it tells of a host route added or removed.
    enum class Change { None, Added, Removed };
    static Change parseLine(const QString &line, Route *route);
    // The arguments of `ip` that delete the route.
    static QStringList deleteArguments(const Route &route);

private:
    void take(const QString &line);

    QByteArray m_partial;
    QVector<Route> m_routes;
};
