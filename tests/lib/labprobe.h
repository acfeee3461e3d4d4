#pragma once

// What the end-to-end tests look at on the lab's client machine: programs
// run to completion, the resolver configuration, the kill switch's table,
// the tunnel devices, reachability, the engines' processes.

#include <QFile>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace LabProbe {

// Runs a program to its end (at most 30 s); its merged output.
inline QString run(const QString &program, const QStringList &arguments, int *exitCode = nullptr)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    process.waitForFinished(30000);
    if (exitCode)
        *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return QString::fromLocal8Bit(process.readAll());
}

inline QByteArray resolverConfiguration()
{
    QFile file(QStringLiteral("/etc/resolv.conf"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The kill switch's firewall table exists.
inline bool killSwitchTable()
{
    int code = -1;
    run(QStringLiteral("nft"),
        {QStringLiteral("list"), QStringLiteral("table"), QStringLiteral("inet"),
         QStringLiteral("veltranovpn_killswitch")},
        &code);
    return code == 0;
}

// A network device whose name holds the text exists.
inline bool deviceExists(const QString &namePart)
{
    return run(QStringLiteral("ip"), {QStringLiteral("-o"), QStringLiteral("link")}).contains(namePart);
}

// One echo within a second.
inline bool pings(const QString &address)
{
    int code = -1;
    run(QStringLiteral("ping"),
        {QStringLiteral("-c"), QStringLiteral("1"), QStringLiteral("-W"), QStringLiteral("1"), address},
        &code);
    return code == 0;
}

// The processes whose command line holds the text.
inline QList<qint64> pidsOf(const QString &pattern)
{
    QList<qint64> pids;
    const QStringList lines = run(QStringLiteral("pgrep"), {QStringLiteral("-f"), pattern})
                                  .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString &line : lines)
        pids << line.trimmed().toLongLong();
    return pids;
}

} // namespace LabProbe
