#pragma once

// What the end-to-end tests of the connection controller share beyond the
// probes of labprobe.h: the lab's addresses, the machine's whole network
// state, the account the tests sign in with and the test's own daemon. Every call
// blocks for at most the program's 30 s.

#include "labprobe.h"
#include "settings.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace LabCore {

using LabProbe::killSwitchTable;
using LabProbe::pidsOf;
using LabProbe::pings;
using LabProbe::resolverConfiguration;
using LabProbe::run;

inline const QString userIp = QStringLiteral("192.168.77.2");
inline const QString nlServer = QStringLiteral("10.200.3.1");
inline const QString deServer = QStringLiteral("10.200.2.1");
inline const QString vpnDns = QStringLiteral("172.16.0.1");
// On the user's own network: reachable only outside the tunnel.
inline const QString uplinkResolver = QStringLiteral("192.168.77.1");
inline const QString uplinkIpv6 = QStringLiteral("fd00:77::1");
constexpr int connectTimeout = 40000;

// Everything of the machine's network state that a connection changes and
// must give back: firewall, routes and policy rules of both families, links,
// resolver configuration.
inline QString networkState()
{
    QString state = run(QStringLiteral("nft"), {QStringLiteral("list"), QStringLiteral("ruleset")});
    for (const QStringList &arguments :
         {QStringList {QStringLiteral("-4"), QStringLiteral("route"), QStringLiteral("show"),
                       QStringLiteral("table"), QStringLiteral("all")},
          QStringList {QStringLiteral("-6"), QStringLiteral("route"), QStringLiteral("show"),
                       QStringLiteral("table"), QStringLiteral("all")},
          QStringList {QStringLiteral("-4"), QStringLiteral("rule")},
          QStringList {QStringLiteral("-6"), QStringLiteral("rule")},
          QStringList {QStringLiteral("-o"), QStringLiteral("link")}}) {
        // Neighbour and cache entries come and go with traffic; they are no change of the client's.
        const QStringList lines = run(QStringLiteral("ip"), arguments).split(QLatin1Char('\n'));
        for (const QString &line : lines) {
            if (!line.contains(QLatin1String(" cache")) && !line.startsWith(QLatin1String("local ")))
                state += line + QLatin1Char('\n');
        }
    }
    return state + QString::fromUtf8(resolverConfiguration());
}

inline QString openVpnEngine(const QString &appDir)
{
    return appDir + QStringLiteral("/openvpn/bin/openvpn");
}

inline QString wireGuardEngine(const QString &appDir)
{
    return appDir + QStringLiteral("/wireguard/bin/wireguard-service");
}

inline void useAccount(Settings *settings, int protocol, bool killSwitch)
{
    settings->setUserName(QStringLiteral("alice"));
    settings->setPassword(QStringLiteral("alice-pass"));
    settings->setNetworkProtocol(protocol);
    settings->setUdpPortIndex(0);
    settings->setTcpPortIndex(0);
    settings->setKillswitchEnabled(killSwitch);
    settings->setAllowAccessToLocalDevices(false);
    settings->setIpv6Enabled(true);
}

inline quint16 servicePort()
{
    return quint16(qEnvironmentVariableIntValue("VPN_E2E_SERVICE_PORT"));
}

// The running daemon's process id (tests/lib/labservice.sh restarts it when it ends).
inline qint64 servicePid()
{
    QFile file(qEnvironmentVariable("VPN_E2E_SERVICE_PIDFILE"));
    return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed().toLongLong() : 0;
}

// The daemon listens on its port.
inline bool serviceListening()
{
    return !run(QStringLiteral("ss"),
                {QStringLiteral("-Hltn"), QStringLiteral("sport = :%1").arg(servicePort())})
                .trimmed()
                .isEmpty();
}

// While it lives (or until release()), an ended daemon is not started again.
class ServiceRestartHold
{
public:
    ServiceRestartHold()
    {
        QFile file(qEnvironmentVariable("VPN_E2E_SERVICE_HOLD"));
        m_held = file.open(QIODevice::WriteOnly);
    }
    ~ServiceRestartHold() { release(); }
    bool held() const { return m_held; }
    void release()
    {
        if (m_held)
            QFile::remove(qEnvironmentVariable("VPN_E2E_SERVICE_HOLD"));
        m_held = false;
    }

private:
    bool m_held = false;
};

inline QByteArray serviceLog()
{
    QFile file(qEnvironmentVariable("VPN_E2E_SERVICE_LOG"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Resident memory, open descriptors and threads of a process.
struct Footprint
{
    qint64 residentKiB = 0;
    int descriptors = 0;
    int threads = 0;
};

inline Footprint footprint(qint64 pid)
{
    Footprint result;
    const QString proc = QStringLiteral("/proc/%1").arg(pid);
    QFile status(proc + QStringLiteral("/status"));
    if (status.open(QIODevice::ReadOnly)) {
        const QList<QByteArray> lines = status.readAll().split('\n');
        for (const QByteArray &line : lines) {
            if (line.startsWith("VmRSS:"))
                result.residentKiB = line.mid(6).trimmed().split(' ').value(0).toLongLong();
            else if (line.startsWith("Threads:"))
                result.threads = line.mid(8).trimmed().toInt();
        }
    }
    result.descriptors = int(QDir(proc + QStringLiteral("/fd"))
                                 .entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System)
                                 .size());
    return result;
}

} // namespace LabCore
