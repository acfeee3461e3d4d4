/*
 * Decides whether a command the service is asked to run names one of the programs under the
 * service directory, with exactly the arguments that program takes. check() requires an absolute
 * path that cleans to one of these executables. checkArguments() then matches the arguments
 * against a fixed pattern for that program and records the effect and the configuration and log
 * paths in the Decision. The decision's reason is empty only for an allowed command. The static
 * helpers give the control ports, a configuration's canonical text, and the arguments the service
 * passes when it starts OpenVPN or WireGuard itself.
 */
#include "commandpolicy.h"

#include "openvpnconfig.h"
#include "wgconfig.h"

#include <QDir>
#include <QFileInfo>
#include <QHostAddress>
#include <QRegularExpression>

namespace {
using Program = CommandPolicy::Program;

// The programs that check() compares a path against. Program::None is left out, so a match names a
// real program.
const QList<Program> allPrograms = {Program::OpenVpn, Program::WireGuard, Program::KillSwitch, Program::Dns};

// Each path is relative to the service directory. None has no path and gives an empty string.
QString relativePath(Program program)
{
    switch (program) {
    case Program::OpenVpn:
        return QStringLiteral("openvpn/bin/openvpn");
    case Program::WireGuard:
        return QStringLiteral("wireguard/bin/wireguard-service");
    case Program::KillSwitch:
        return QStringLiteral("killswitch");
    case Program::Dns:
        return QStringLiteral("dns");
    case Program::None:
        break;
    }
    return QString();
}

bool hasControlCharacter(const QString &text)
{
    for (const QChar c : text) {
        // Characters below space, and DEL, count, so a newline or an escape in a path is refused.
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return true;
    }
    return false;
}

bool isAbsoluteFilePath(const QString &text)
{
    // Absolute, not naming a directory through a trailing slash, at most 4096 characters long, and
    // free of control characters.
    return text.startsWith(QLatin1Char('/')) && !text.endsWith(QLatin1Char('/')) && text.size() <= 4096
        && !hasControlCharacter(text);
}

// The name a report may carry for a refused program: its file name, reduced
// to characters that cannot break the report's fields.
QString reportName(const QString &path)
{
    // The last path component, cut to 64 characters, with other characters replaced: "/tmp/a b;c"
    // gives "a_b_c".
    QString name = path.section(QLatin1Char('/'), -1).left(64);
    for (QChar &c : name) {
        if (!c.isLetterOrNumber() && c != QLatin1Char('.') && c != QLatin1Char('-') && c != QLatin1Char('_'))
            c = QLatin1Char('_');
    }
    return name;
}

// One "device@address,address,..." entry of the DNS tool.
bool isDnsEntry(const QString &text)
{
    // A device name of 1 to 15 characters from a limited set, then '@' and the address list. \z
    // anchors at the very end, so nothing may follow.
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_.:-]{1,15}@(.*)\\z"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return false;
    const QStringList addresses = match.captured(1).split(QLatin1Char(','));
    if (addresses.size() > 32)
        return false;
    for (const QString &address : addresses) {
        if (!address.isEmpty() && !CommandPolicy::isAddress(address))
            return false;
    }
    return true;
}

} // namespace

// Cleaning the directory once keeps executablePath() comparable with the cleaned path in check().
CommandPolicy::CommandPolicy(const QString &serviceDir) : m_serviceDir(QDir::cleanPath(serviceDir))
{ }

QString CommandPolicy::executablePath(Program program) const
{
    return m_serviceDir + QLatin1Char('/') + relativePath(program);
}

QString CommandPolicy::programName(Program program)
{
    return relativePath(program).section(QLatin1Char('/'), -1);
}

bool CommandPolicy::isAddress(const QString &text)
{
    static const QRegularExpression ipv4(
        QStringLiteral("^((25[0-5]|2[0-4][0-9]|1[0-9][0-9]|[1-9]?[0-9])\\.){3}"
                       "(25[0-5]|2[0-4][0-9]|1[0-9][0-9]|[1-9]?[0-9])\\z"));
    static const QRegularExpression ipv6Characters(QStringLiteral("^[0-9A-Fa-f:.]{2,45}\\z"));
    if (ipv4.match(text).hasMatch())
        return true;
    QHostAddress address;
    // Anything else must be 2 to 45 hex digits, colons and dots and must parse as IPv6. The
    // character check keeps out a scope suffix such as "%eth0", which QHostAddress would parse.
    return ipv6Characters.match(text).hasMatch() && address.setAddress(text)
        && address.protocol() == QAbstractSocket::IPv6Protocol;
}

CommandPolicy::Decision CommandPolicy::check(const QStringList &words) const
{
    Decision decision;
    const QString path = words.value(0);
    // The name is set before any check, so a refusal still reports which file was asked for, in
    // reduced form.
    decision.name = reportName(path);
    if (!isAbsoluteFilePath(path)) {
        decision.reason = QStringLiteral("program path is not absolute");
        return decision;
    }
    const QString cleanPath = QDir::cleanPath(path);
    // Paths are compared after cleaning, so "/dir/./dns" and "/dir//dns" both match the dns
    // executable.
    for (const Program program : allPrograms) {
        if (cleanPath == executablePath(program))
            decision.program = program;
    }
    if (decision.program == Program::None) {
        decision.reason = QStringLiteral("program is not allowed");
        return decision;
    }
    // Once the program is known, the name and executable come from the policy rather than from the
    // caller's spelling of the path.
    decision.name = programName(decision.program);
    decision.executable = executablePath(decision.program);
    decision.arguments = words.mid(1);
    decision.reason = checkArguments(decision.program, decision.arguments, decision);
    decision.allowed = decision.reason.isEmpty();
    return decision;
}

QString CommandPolicy::checkArguments(Program program, const QStringList &arguments, Decision &decision) const
{
    const QString wrongArguments
        = QStringLiteral("arguments are not allowed for %1").arg(programName(program));
    switch (program) {
    case Program::OpenVpn: {
        // --config F --management 127.0.0.1 PORT --management-query-passwords
        // --management-client --log-append F
        if (arguments.size() != 9 || arguments.at(0) != QLatin1String("--config")
            || arguments.at(2) != QLatin1String("--management")
            || arguments.at(3) != QLatin1String("127.0.0.1")
            || arguments.at(4) != QString::number(openVpnManagementPort)
            || arguments.at(5) != QLatin1String("--management-query-passwords")
            || arguments.at(6) != QLatin1String("--management-client")
            || arguments.at(7) != QLatin1String("--log-append"))
            return wrongArguments;
        if (!isAbsoluteFilePath(arguments.at(1)) || !isAbsoluteFilePath(arguments.at(8)))
            return QStringLiteral("file paths must be absolute");
        decision.configPath = arguments.at(1);
        decision.logPath = arguments.at(8);
        decision.effect = Effect::Tunnel;
        return QString();
    }
    case Program::WireGuard: {
        // --add F --port PORT
        if (arguments.size() != 4 || arguments.at(0) != QLatin1String("--add")
            || arguments.at(2) != QLatin1String("--port")
            || arguments.at(3) != QString::number(wireGuardControlPort))
            return wrongArguments;
        // The configuration's file name is limited to 1 to 64 characters from this set. Its
        // directory only has to pass the absolute-path check.
        static const QRegularExpression fileName(QStringLiteral("^[A-Za-z0-9_.=+-]{1,64}\\z"));
        if (!isAbsoluteFilePath(arguments.at(1))
            || !fileName.match(arguments.at(1).section(QLatin1Char('/'), -1)).hasMatch())
            return QStringLiteral("configuration path is not allowed");
        decision.configPath = arguments.at(1);
        decision.effect = Effect::Tunnel;
        return QString();
    }
    case Program::KillSwitch: {
        // enable all SERVER (local | "")   or   disable all
        if (arguments == QStringList {QStringLiteral("disable"), QStringLiteral("all")}) {
            decision.effect = Effect::DisableKillSwitch;
            return QString();
        }
        if (arguments.size() == 4 && arguments.at(0) == QLatin1String("enable")
            && arguments.at(1) == QLatin1String("all") && isAddress(arguments.at(2))
            && (arguments.at(3).isEmpty() || arguments.at(3) == QLatin1String("local"))) {
            decision.effect = Effect::EnableKillSwitch;
            return QString();
        }
        return wrongArguments;
    }
    case Program::Dns: {
        // reset | user ENTRY... | vpn ENTRY... [stealth:SERVER]
        const QString command = arguments.value(0);
        QStringList entries = arguments.mid(1);
        if (command == QLatin1String("reset")) {
            decision.effect = Effect::RestoreDns;
            // "reset" takes no further words, though the effect is already set when the command is
            // refused.
            return entries.isEmpty() ? QString() : wrongArguments;
        }
        if (command != QLatin1String("user") && command != QLatin1String("vpn"))
            return wrongArguments;
        // "user" also maps to RestoreDns; only "vpn" counts as switching DNS.
        decision.effect = command == QLatin1String("vpn") ? Effect::SwitchDns : Effect::RestoreDns;
        const QString stealth = QStringLiteral("stealth:");
        // Only a "vpn" command may end in one "stealth:ADDRESS" word, and only as the last word.
        // That word is removed before the entries are counted and checked.
        if (command == QLatin1String("vpn") && !entries.isEmpty() && entries.last().startsWith(stealth)) {
            if (!isAddress(entries.last().mid(stealth.size())))
                return wrongArguments;
            entries.removeLast();
        }
        // Zero entries pass, so "user" or "vpn" alone is allowed.
        if (entries.size() > maxDnsEntries)
            return wrongArguments;
        for (const QString &entry : qAsConst(entries)) {
            if (!isDnsEntry(entry))
                return wrongArguments;
        }
        return QString();
    }
    case Program::None:
        break;
    }
    return wrongArguments;
}

// The configuration is parsed with the program's own parser, and its canonical text is returned.
// Programs other than OpenVPN and WireGuard get an error.
bool CommandPolicy::canonicalConfig(Program program, const QByteArray &text, QByteArray *canonical,
                                    QString *error)
{
    if (program == Program::OpenVpn) {
        OpenVpnConfig config;
        if (!OpenVpnConfig::parse(text, &config, error))
            return false;
        *canonical = config.canonicalText();
        return true;
    }
    if (program == Program::WireGuard) {
        WgConfig config;
        if (!WgConfig::parse(text, config, *error))
            return false;
        *canonical = config.canonicalText();
        return true;
    }
    *error = QStringLiteral("the program takes no configuration");
    return false;
}

quint16 CommandPolicy::clientPort(Program program)
{
    // Only the tunnel programs have a local control port; the others give 0.
    switch (program) {
    case Program::OpenVpn:
        return openVpnManagementPort;
    case Program::WireGuard:
        return wireGuardControlPort;
    case Program::KillSwitch:
    case Program::Dns:
    case Program::None:
        break;
    }
    return 0;
}

QStringList CommandPolicy::openVpnArguments(const QString &configCopy)
{
    // These are the arguments the service uses when it starts OpenVPN itself on a configuration
    // copy. They add "--script-security 1" and carry no log path.
    return {QStringLiteral("--config"),
            configCopy,
            QStringLiteral("--management"),
            QStringLiteral("127.0.0.1"),
            QString::number(openVpnManagementPort),
            QStringLiteral("--management-query-passwords"),
            QStringLiteral("--management-client"),
            QStringLiteral("--script-security"),
            QStringLiteral("1")};
}

QStringList CommandPolicy::wireGuardArguments(const QString &configCopy, uint uid)
{
    // WireGuard started by the service also gets the given user id after "--uid".
    return {QStringLiteral("--add"),  configCopy,
            QStringLiteral("--port"), QString::number(wireGuardControlPort),
            QStringLiteral("--uid"),  QString::number(uid)};
}
