#pragma once

#include "dnscommand.h"
#include "dnsdatafile.h"
#include "hostroutes.h"
#include "resolved.h"
#include "resolvermanager.h"
#include "runlock.h"

#include <QByteArray>
#include <QString>

// Switches the machine's DNS between the user's configuration and the VPN's,
// through the program that manages it (see ResolverManager):
//   - systemd-resolved: the tunnel link gets the VPN's servers, the routing
//     domain "~." and the default route for DNS, so every query goes into
//     the tunnel; other links that had "~." lose it while connected;
//   - openresolv: an exclusive record for the tunnel;
//   - Debian's resolvconf: a record for the tunnel, the other records taken
//     out while connected;
//   - a plain file: written in place, with a marker line; only a file with
//     that marker is ever overwritten by a restore, so a configuration the
//     system wrote in the meantime (a new network, DHCP) wins.
// What is changed is recorded in the DNS data file before anything changes;
// "user" and "reset" undo exactly that, with the manager that was used, also
// after a crash and when the machine's manager changed in between. Every
// step is idempotent.
class DnsSwitch
{
public:
    enum ExitCode { Success = 0, BadArguments = 1, Failure = 2, RouteFailure = 3 };

    DnsSwitch(const QString &resolvConfPath, const QString &dataFilePath);

    // Runs one command; returns the exit code, messages go to the error text.
    int run(const DnsCommand &command, QString *error);

    // Where systemd-resolved keeps its stub configuration (exists while it runs).
    void setResolvedStubPath(const QString &path) { m_resolvedStubPath = path; }
    // The resolvconf program to use when one manages the configuration.
    void setResolvconfProgram(const QString &program) { m_resolvconfProgram = program; }
    void setResolved(const Resolved &resolved) { m_resolved = resolved; }
    // How long a run waits for an earlier one (the lock beside the data file).
    void setLockTimeout(int milliseconds) { m_lockTimeout = milliseconds; }

    // The first line of every configuration the tool writes.
    static QByteArray marker();
    static bool isOwnConfiguration(const QByteArray &text);
    // The suffix of the tool's resolvconf records ("tun0.vpn").
    static QString recordSuffix() { return QStringLiteral(".vpn"); }

private:
    // What a run starts from: the manager, the current configuration and the data file.
    struct State
    {
        ResolverManager::Detection detection;
        QByteArray current;
        bool currentRead = false;
        DnsDataFile data;
        DnsDataFile::LoadResult loaded = DnsDataFile::Missing;
    };

    int switchToVpn(const DnsCommand &command, State &state, QString *error);
    int restore(const DnsCommand &command, const State &state, QString *error);

    // Fills in what the manager's switch will change; false when it cannot switch.
    bool prepare(const DnsCommand &command, const State &state, DnsDataFile *data, QString *error) const;
    bool apply(const DnsCommand &command, const State &state, const DnsDataFile &data, QString *error) const;
    // Undoes what the data file records for its manager.
    bool undo(const DnsCommand &command, const State &state, const DnsDataFile &data, QString *error) const;
    // Without a data file: undoes what can only be the tool's (tunnel links, own records).
    bool undoWithoutRecord(const DnsCommand &command, const State &state, QString *error) const;
    bool removeRoutes(const QList<QHostAddress> &routes, QList<QHostAddress> *kept, QString *error) const;

    bool findTunnel(const QStringList &servers, int *index, QString *name, QString *error) const;
    bool writeConfiguration(const QByteArray &text, QString *error) const;
    // A configuration to fall back on when the user's is lost.
    QByteArray defaultConfiguration() const;
    QByteArray vpnConfiguration(const QStringList &servers) const;

    QString m_resolvConfPath;
    QString m_dataFilePath;
    QString m_resolvedStubPath = QStringLiteral("/run/systemd/resolve/stub-resolv.conf");
    QString m_resolvconfProgram;
    int m_lockTimeout = RunLock::defaultTimeout;
    Resolved m_resolved;
    HostRoutes m_routes;
};
