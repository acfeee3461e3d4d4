/*
 * Builds and removes one WireGuard tunnel with the ip and wg tools. It uses a kernel interface
 * when it can, and otherwise runs wireguard-go. setUp() records the command that reverses each
 * lasting step in m_undo, and tearDown() replays those in reverse, restores src_valid_mark and
 * stops wireguard-go. For a full tunnel, policy rules send every packet not marked with the
 * tunnel's fwmark to a separate table. readStatus() reads the first peer's handshake and byte
 * counts from "wg show dump".
 */
#include "tunnel.h"

#include "systemcommand.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QRegularExpression>
#include <QThread>

#include <algorithm>

namespace {
const QString ip = QStringLiteral("ip");
const QString wg = QStringLiteral("wg");
const QString srcValidMark = QStringLiteral("/proc/sys/net/ipv4/conf/all/src_valid_mark");
const QString userspaceSocketFolder = QStringLiteral("/var/run/wireguard");

bool ipv6Enabled()
{
    QFile file(QStringLiteral("/proc/sys/net/ipv6/conf/all/disable_ipv6"));
    // True only when the file reads exactly "0". A missing file, as when IPv6 is absent, counts as
    // disabled.
    return file.open(QIODevice::ReadOnly) && file.readAll().trimmed() == "0";
}

QString readSysctl(const QString &path)
{
    QFile file(path);
    // Returns empty on failure. tearDown treats empty as nothing saved, so a failed read also
    // means no restore.
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()).trimmed() : QString();
}

bool writeSysctl(const QString &path, const QString &value)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(value.toLatin1()) > 0;
}
} // namespace

Tunnel::Tunnel(CommandRunner *runner, LogFunction log, QObject *parent)
    : QObject(parent), m_runner(runner), m_log(std::move(log))
{ }

Tunnel::~Tunnel()
{
    tearDown();
}

QString Tunnel::chooseInterfaceName(const std::function<bool(const QString &)> &taken)
{
    // Names must be unique per machine, not only per namespace: wireguard-go's
    // control sockets live in one folder shared by every namespace.
    for (int i = 0; i < 1000; ++i) {
        const QString name = QStringLiteral("vpnwg%1").arg(i);
        // Takes the first free name from vpnwg0 to vpnwg999, and returns empty when all 1000 are
        // taken.
        if (!taken(name))
            return name;
    }
    return QString();
}

QString Tunnel::dnsToolPath()
{
    // Two folders up from the program's own: an application folder "/a/b/c" gives "/a/dns".
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../../dns"));
}

bool Tunnel::step(const QString &program, const QStringList &arguments, QString &error,
                  const QByteArray &input)
{
    const CommandRunner::Result result = m_runner->run(program, arguments, input);
    m_log(QStringLiteral("%1 %2: %3%4")
              .arg(program, arguments.join(QLatin1Char(' ')),
                   result.ok ? QStringLiteral("ok") : QStringLiteral("failed"),
                   result.output.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(result.output)));
    if (!result.ok)
        error = QStringLiteral("%1 %2 failed").arg(program, arguments.value(0));
    return result.ok;
}

bool Tunnel::createInterface(QString &error)
{
    m_name = chooseInterfaceName([](const QString &name) {
        // A name counts as taken if either the interface or a leftover wireguard-go socket exists.
        return QFileInfo::exists(QStringLiteral("/sys/class/net/") + name)
            || QFileInfo::exists(userspaceSocketFolder + QLatin1Char('/') + name + QStringLiteral(".sock"));
    });
    if (m_name.isEmpty()) {
        error = QStringLiteral("No free interface name");
        return false;
    }

    const CommandRunner::Result kernel = m_runner->run(ip,
                                                       {QStringLiteral("link"), QStringLiteral("add"), m_name,
                                                        QStringLiteral("type"), QStringLiteral("wireguard")});
    if (kernel.ok) {
        m_log(QStringLiteral("Created kernel WireGuard interface %1").arg(m_name));
        // Only the kernel interface gets an undo entry. The user-space one goes when tearDown ends
        // wireguard-go, or by the final link delete there.
        m_undo.append({ip, {QStringLiteral("link"), QStringLiteral("delete"), m_name}});
        return true;
    }

    m_log(QStringLiteral("Kernel WireGuard not available (%1), starting wireguard-go").arg(kernel.output));
    m_userspace = new QProcess(this);
    m_userspace->setProcessChannelMode(QProcess::MergedChannels);
    connect(m_userspace, &QProcess::readyRead, this, [this]() {
        const QStringList lines
            = QString::fromLocal8Bit(m_userspace->readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (const QString &line : lines)
            m_log(QStringLiteral("wireguard-go: ") + line.trimmed());
    });
    connect(m_userspace, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), this, [this](int code) {
        // An exit during tearDown is expected; any other exit ends the run through engineLost.
        if (!m_tearingDown)
            emit engineLost(QStringLiteral("wireguard-go ended with code %1").arg(code));
    });
    // The parent-death signal ends wireguard-go, and with it the interface,
    // even when this engine is killed without a chance to tear down.
    m_userspace->start(QStringLiteral("setpriv"),
                       {QStringLiteral("--pdeathsig"), QStringLiteral("TERM"), QStringLiteral("wireguard-go"),
                        QStringLiteral("-f"), m_name});
    if (!m_userspace->waitForStarted(5000)) {
        error = QStringLiteral("Cannot start wireguard-go");
        return false;
    }
    // Ready when the interface and its control socket exist.
    QElapsedTimer timer;
    timer.start();
    const QString socket = userspaceSocketFolder + QLatin1Char('/') + m_name + QStringLiteral(".sock");
    // Polls every 2 ms for up to 5 s, and gives up early if wireguard-go exits.
    while (!(QFileInfo::exists(QStringLiteral("/sys/class/net/") + m_name) && QFileInfo::exists(socket))) {
        if (m_userspace->state() != QProcess::Running || timer.elapsed() > 5000) {
            error = QStringLiteral("wireguard-go did not create the interface");
            return false;
        }
        // wireguard-go makes both within some tens of milliseconds; a short
        // step keeps the wait close to that.
        QThread::msleep(2);
    }
    m_log(QStringLiteral("Created user-space WireGuard interface %1").arg(m_name));
    return true;
}

QString Tunnel::defaultDevice() const
{
    const CommandRunner::Result routes = m_runner->run(
        ip,
        {QStringLiteral("-4"), QStringLiteral("route"), QStringLiteral("show"), QStringLiteral("default")});
    static const QRegularExpression dev(QStringLiteral("\\bdev (\\S+)"));
    const QRegularExpressionMatch match = dev.match(routes.output);
    // Takes the first "dev" in the IPv4 default routes, or "default" when there is none.
    return match.hasMatch() ? match.captured(1) : QStringLiteral("default");
}

bool Tunnel::setUp(const WgConfig &config, QString &error)
{
    // Read before the tunnel exists, so it names the device that carried traffic until now.
    const QString userDevice = defaultDevice();
    // After any failure below, m_undo holds the steps done so far. Engine::fail calls tearDown,
    // which reverses them.
    if (!createInterface(error))
        return false;

    // Keys, peer and endpoint in one transaction; the key never appears on a command line.
    QByteArray wgConfig = "[Interface]\nPrivateKey = " + config.privateKey.toLatin1() + "\nFwMark = "
        + QByteArray::number(routingTable) + "\n\n[Peer]\nPublicKey = " + config.peerPublicKey.toLatin1()
        + "\nAllowedIPs = " + config.allowedIps.join(QStringLiteral(", ")).toLatin1()
        + "\nEndpoint = " + config.endpoint().toLatin1() + "\n";
    if (!config.presharedKey.isEmpty())
        wgConfig += "PresharedKey = " + config.presharedKey.toLatin1() + "\n";
    if (config.persistentKeepalive > 0)
        wgConfig += "PersistentKeepalive = " + QByteArray::number(config.persistentKeepalive) + "\n";
    if (!step(wg, {QStringLiteral("setconf"), m_name, QStringLiteral("/dev/stdin")}, error, wgConfig))
        return false;

    const bool v6Address = config.address.contains(QLatin1Char(':'));
    if (!step(ip,
              {v6Address ? QStringLiteral("-6") : QStringLiteral("-4"), QStringLiteral("address"),
               QStringLiteral("add"), config.address, QStringLiteral("dev"), m_name},
              error))
        return false;
    if (!step(ip,
              {QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("mtu"), QStringLiteral("1420"),
               QStringLiteral("up"), QStringLiteral("dev"), m_name},
              error))
        return false;

    const QString table = QString::number(routingTable);
    const bool v6 = ipv6Enabled();
    // Runs before the rules are added, so a killed earlier run cannot leave duplicates ahead of
    // this run's rules.
    removeStaleRules();
    for (const QString &prefix : config.allowedIps) {
        const bool isV6 = prefix.contains(QLatin1Char(':'));
        const QString family = isV6 ? QStringLiteral("-6") : QStringLiteral("-4");
        if (isV6 && !v6) {
            m_log(QStringLiteral("IPv6 is disabled here; %1 needs no route").arg(prefix));
            continue;
        }
        const bool everything = prefix == QLatin1String("0.0.0.0/0") || prefix == QLatin1String("::/0");
        if (!everything) {
            if (!step(ip,
                      {family, QStringLiteral("route"), QStringLiteral("add"), prefix, QStringLiteral("dev"),
                       m_name},
                      error))
                return false;
            // Addresses and routes on the interface need no undo entry: deleting the link removes
            // them.
            continue;
        }
        // Everything through the tunnel except the tunnel's own packets (fwmark),
        // which keep the main table and so reach the endpoint directly.
        if (!step(ip,
                  {family, QStringLiteral("route"), QStringLiteral("add"), prefix, QStringLiteral("dev"),
                   m_name, QStringLiteral("table"), table},
                  error))
            return false;
        // markRule sends unmarked packets to the tunnel's table. suppressRule looks in main but
        // ignores its default route (prefix length 0), so more specific main routes still win.
        for (const QStringList &rule : {markRule(), suppressRule()}) {
            if (!step(ip, QStringList {family, QStringLiteral("rule"), QStringLiteral("add")} + rule, error))
                return false;
            // Each undo entry is added only after its rule was added, so teardown never deletes a
            // rule this run did not make.
            m_undo.append(
                {ip, QStringList {family, QStringLiteral("rule"), QStringLiteral("delete")} + rule});
        }
        // Saved once, at the first IPv4 catch-all, so a repeated prefix cannot overwrite the saved
        // value with the "1" written here.
        if (!isV6 && m_savedSrcValidMark.isEmpty()) {
            m_savedSrcValidMark = readSysctl(srcValidMark);
            writeSysctl(srcValidMark, QStringLiteral("1"));
        }
    }

    if (!config.dns.isEmpty()) {
        const QString tool = dnsToolPath();
        if (!QFileInfo(tool).isExecutable()) {
            m_log(QStringLiteral("DNS tool '%1' not found, DNS servers left unchanged").arg(tool));
        } else {
            QStringList v4;
            QStringList v6list;
            for (const QString &server : config.dns)
                (server.contains(QLatin1Char(':')) ? v6list : v4) << server;
            // The entry has the form "device@v4list,v6list". A v4 server V and a v6 server W on
            // eth0 give "eth0@V,W"; with no v6 server the entry ends in a comma.
            const QString entry
                = QStringLiteral("%1@%2,%3")
                      .arg(userDevice, v4.join(QLatin1Char(',')), v6list.join(QLatin1Char(',')));
            // Queued before the call, so even a partly failed "vpn" run is reset at teardown.
            m_undo.append({tool, {QStringLiteral("reset")}});
            if (!step(tool, {QStringLiteral("vpn"), entry}, error))
                return false;
        }
    }
    return true;
}

QStringList Tunnel::markRule()
{
    const QString table = QString::number(routingTable);
    return {QStringLiteral("priority"),
            QString::number(markRulePriority),
            QStringLiteral("not"),
            QStringLiteral("fwmark"),
            table,
            QStringLiteral("table"),
            table};
}

QStringList Tunnel::suppressRule()
{
    return {QStringLiteral("priority"), QString::number(suppressRulePriority),   QStringLiteral("table"),
            QStringLiteral("main"),     QStringLiteral("suppress_prefixlength"), QStringLiteral("0")};
}

void Tunnel::removeStaleRules()
{
    // An engine that was killed leaves its two rules behind; one engine runs per
    // network namespace, so rules at its priorities are always an earlier run's.
    // Naming the priority keeps a delete from taking any other rule of that form.
    // One listing per family finds whether there is anything to delete, so
    // the usual start (nothing left) runs no delete that is bound to fail.
    const QStringList priorities {QString::number(markRulePriority) + QLatin1Char(':'),
                                  QString::number(suppressRulePriority) + QLatin1Char(':')};
    for (const QString &family : {QStringLiteral("-4"), QStringLiteral("-6")}) {
        const CommandRunner::Result listing
            = m_runner->run(ip, {family, QStringLiteral("rule"), QStringLiteral("show")});
        // If the listing fails, the deletes are tried anyway instead of being skipped.
        if (listing.ok) {
            const QStringList lines = listing.output.split(QLatin1Char('\n'));
            const bool ours = std::any_of(lines.cbegin(), lines.cend(), [&priorities](const QString &line) {
                const QString trimmed = line.trimmed();
                return trimmed.startsWith(priorities.at(0)) || trimmed.startsWith(priorities.at(1));
            });
            if (!ours)
                continue;
        }
        for (const QStringList &rule : {markRule(), suppressRule()}) {
            // Deletes repeatedly until a delete fails, up to 16 times, so copies left by several
            // killed runs all go.
            for (int i = 0; i < 16; ++i) {
                if (!m_runner
                         ->run(ip,
                               QStringList {family, QStringLiteral("rule"), QStringLiteral("delete")} + rule)
                         .ok)
                    break;
                m_log(QStringLiteral("Removed a rule left by an earlier run: %1")
                          .arg(rule.join(QLatin1Char(' '))));
            }
        }
    }
}

void Tunnel::tearDown()
{
    // The flag blocks re-entry and silences engineLost while wireguard-go is terminated. It is
    // cleared at the end, so a later call runs again.
    if (m_tearingDown)
        return;
    m_tearingDown = true;
    QString ignored;
    // Undo runs newest first and ignores failures, so one failed delete does not stop the rest.
    while (!m_undo.isEmpty()) {
        const QPair<QString, QStringList> undo = m_undo.takeLast();
        step(undo.first, undo.second, ignored);
    }
    if (!m_savedSrcValidMark.isEmpty()) {
        writeSysctl(srcValidMark, m_savedSrcValidMark);
        m_savedSrcValidMark.clear();
    }
    if (m_userspace && m_userspace->state() != QProcess::NotRunning) {
        // wireguard-go removes its interface and socket when it ends.
        m_userspace->terminate();
        // Gives wireguard-go 3 s to exit after TERM, then kills it and waits another second.
        if (!m_userspace->waitForFinished(3000)) {
            m_userspace->kill();
            m_userspace->waitForFinished(1000);
        }
        m_log(QStringLiteral("wireguard-go stopped"));
    }
    // After a kernel run the undo list has already deleted the link, so this exists check fails.
    // It acts only on an interface that is still there.
    if (!m_name.isEmpty() && QFileInfo::exists(QStringLiteral("/sys/class/net/") + m_name))
        step(ip, {QStringLiteral("link"), QStringLiteral("delete"), m_name}, ignored);
    m_tearingDown = false;
}

bool Tunnel::readStatus(qint64 &latestHandshake, quint64 &received, quint64 &sent)
{
    if (m_name.isEmpty())
        return false;
    const CommandRunner::Result dump
        = m_runner->run(wg, {QStringLiteral("show"), m_name, QStringLiteral("dump")});
    if (!dump.ok)
        return false;
    // First line: the interface; then one line per peer:
    // public-key preshared-key endpoint allowed-ips latest-handshake rx tx keepalive
    const QStringList lines = dump.output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (lines.size() < 2)
        return false;
    // Only the first peer is read. A configuration here has exactly one.
    const QStringList fields = lines.at(1).split(QLatin1Char('\t'));
    if (fields.size() < 7)
        return false;
    // A field that does not parse gives 0, which Engine reads as no handshake yet.
    latestHandshake = fields.at(4).toLongLong();
    received = fields.at(5).toULongLong();
    sent = fields.at(6).toULongLong();
    return true;
}
