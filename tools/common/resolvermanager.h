#pragma once

#include <QByteArray>
#include <QString>

class Resolved;

// Which program manages the machine's DNS, as the resolver configuration
// (/etc/resolv.conf) and the running services tell:
//   - systemd-resolved, when the configuration points at its stub (a link
//     into /run/systemd/resolve/, or only its local addresses) and it
//     answers on the system bus;
//   - resolvconf (Debian's) or openresolv, when the program is installed in
//     a system folder and the configuration is its output;
//   - otherwise the configuration is a plain file of its own.
// A configuration that is a link into a file of another program, a dangling
// link, or resolved's stub while resolved does not answer, are reported as
// such: the DNS tool writes into none of them.
class ResolverManager
{
public:
    enum Kind {
        PlainFile,
        SystemdResolved,
        Openresolv,
        DebianResolvconf,
        ForeignLink,
        DanglingLink,
        ResolvedSilent
    };

    struct Detection
    {
        Kind kind = PlainFile;
        QString linkTarget; // where the configuration links to; empty for a plain file
        QString resolvconfProgram; // for the two resolvconf kinds
        // A clear sentence for the kinds the tool cannot switch.
        QString problem() const;
        // The manager's name in the DNS data file.
        QString managerName() const;
    };

    // Looks at the configuration at the path and asks the resolver at most once.
    static Detection detect(const QString &resolvConfPath, const Resolved &resolved,
                            const QString &resolvconfProgram);

    // The resolvconf program of this machine: /usr/sbin, /sbin, /usr/bin or
    // /bin only; empty when none. VPN_DNS_RESOLVCONF names another one for
    // tests (the service runs the tool with a clean environment, so a caller
    // of the service cannot set it).
    static QString resolvconfProgram();

    // True when the configuration sends every query to resolved's local stub.
    static bool isStubConfiguration(const QByteArray &text);
    // The local addresses of resolved's stub.
    static bool isStubAddress(const QString &address);
};
