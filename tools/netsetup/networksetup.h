#pragma once

#include "networkservices.h"
#include "resolved.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// The commands of the network-setup tool, answered in the output format of
// macOS networksetup:
//   -listnetworkserviceorder
//   -getdnsservers SERVICE
//   -setdnsservers SERVICE ADDRESS... | Empty
//   -listallhardwareports
// The DNS servers of a service are those the user's queries go to. With a
// plain resolver configuration that is the configuration's servers, for
// every service alike. When the configuration only points at the local
// systemd-resolved stub, they are the servers of the links that claim every
// name (routing domain "~."), when any does; otherwise those systemd-resolved
// holds for the service's link (or, when the link has none, its global ones);
// when systemd-resolved does not answer, the servers of the configuration it
// last wrote.
class NetworkSetup
{
public:
    NetworkSetup(const NetworkServices &services, const QString &resolvConfPath,
                 const QString &resolvedConfPath = QStringLiteral("/run/systemd/resolve/resolv.conf"));

    // Runs one command; returns the exit code and fills standard output and error.
    int run(const QStringList &arguments, QByteArray *output, QByteArray *errors) const;

    static QByteArray usage();

    // The systemd-resolved to ask (the system bus's by default).
    void setResolved(const Resolved &resolved) { m_resolved = resolved; }

private:
    int listServiceOrder(QByteArray *output) const;
    int listHardwarePorts(QByteArray *output) const;
    int getDnsServers(const QString &serviceName, QByteArray *output, QByteArray *errors) const;
    int setDnsServers(const QString &serviceName, const QStringList &servers, QByteArray *errors) const;
    bool knownService(const QString &serviceName, QByteArray *errors) const;
    // The servers systemd-resolved uses for the service's link; false when it does not answer.
    bool resolvedServers(const QString &serviceName, QList<QHostAddress> *servers) const;

    NetworkServices m_services;
    QString m_resolvConfPath;
    QString m_resolvedConfPath;
    Resolved m_resolved;
};
