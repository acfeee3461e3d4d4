/*
 * Parses a tunnel configuration in the [Interface]/[Peer] key-value format into a WgConfig, and
 * writes a parsed one back out in a fixed form. parse first reads every line, collecting values
 * per section while refusing unknown keys and lines outside a section. Only after the whole text
 * is read does it check the section counts, keys, address, endpoint, list sizes, AllowedIPs and
 * DNS entries. The helpers in the anonymous namespace back the Address and AllowedIPs checks.
 * canonicalText emits the fields in one order, using endpoint() to join host and port.
 */
#include "wgconfig.h"

#include <QHostAddress>
#include <QRegularExpression>

namespace {
// Upper bound on the raw text, checked before any line is split or decoded.
constexpr int maxConfigSize = 64 * 1024;
// Cap on the AllowedIPs and DNS lists, checked only after all lines are read.
constexpr int maxListEntries = 64;

bool overlaps(const QPair<QHostAddress, int> &a, const QPair<QHostAddress, int> &b)
{
    return a.first.protocol() == b.first.protocol()
        && (a.first.isInSubnet(b.first, b.second) || b.first.isInSubnet(a.first, a.second));
}

// Prefixes whose traffic belongs to this machine or its link, never to a tunnel.
bool reachesLocalSpace(const QString &prefix)
{
    if (prefix == QLatin1String("0.0.0.0/0") || prefix == QLatin1String("::/0"))
        return false;
    const QPair<QHostAddress, int> subnet = QHostAddress::parseSubnet(prefix);
    // IPv4 loopback and link-local, IPv6 loopback and link-local, and the IPv4-mapped IPv6 range.
    for (const char *local : {"127.0.0.0/8", "169.254.0.0/16", "::1/128", "fe80::/10", "::ffff:0:0/96"}) {
        if (overlaps(subnet, QHostAddress::parseSubnet(QString::fromLatin1(local))))
            return true;
    }
    return false;
}

bool isPlainUnicast(const QString &prefix)
{
    const QHostAddress address = QHostAddress::parseSubnet(prefix).first;
    return !address.isLoopback() && !address.isLinkLocal() && !address.isMulticast() && !address.isBroadcast()
        && address != QHostAddress::AnyIPv4 && address != QHostAddress::AnyIPv6
        && !reachesLocalSpace(address.toString()
                              + (address.protocol() == QAbstractSocket::IPv6Protocol
                                     ? QStringLiteral("/128")
                                     : QStringLiteral("/32")));
}
} // namespace

bool WgConfig::isKey(const QString &text)
{
    // \z anchors at the true end of the text, so a trailing newline does not match the way it
    // could with $. 43 characters plus one '=' is the base64 length of 32 bytes.
    static const QRegularExpression base64(QStringLiteral("^[A-Za-z0-9+/]{43}=\\z"));
    return base64.match(text).hasMatch() && QByteArray::fromBase64(text.toLatin1()).size() == 32;
}

// The '/' test makes the prefix length explicit: a text without one is refused whatever
// parseSubnet makes of it.
bool WgConfig::isPrefix(const QString &text)
{
    const QPair<QHostAddress, int> subnet = QHostAddress::parseSubnet(text);
    return !subnet.first.isNull() && text.contains(QLatin1Char('/'));
}

QString WgConfig::endpoint() const
{
    // Only an IPv6 host contains ':', so it is bracketed as [host]:port. That keeps the last colon
    // as the port separator, which is how parse splits Endpoint.
    if (endpointHost.contains(QLatin1Char(':')))
        return QStringLiteral("[%1]:%2").arg(endpointHost, QString::number(endpointPort));
    return QStringLiteral("%1:%2").arg(endpointHost, QString::number(endpointPort));
}

bool WgConfig::parse(const QByteArray &text, WgConfig &config, QString &error)
{
    // Both pre-checks run on the raw bytes, before any line is decoded.
    if (text.size() > maxConfigSize) {
        error = QStringLiteral("Configuration file is too large");
        return false;
    }
    if (text.contains('\0')) {
        error = QStringLiteral("Configuration contains a NUL byte");
        return false;
    }
    // Resetting the output drops values from an earlier call, so a key that is missing stays empty
    // for the checks after the loop.
    config = WgConfig();
    enum Section { None, Interface, Peer } section = None;
    int peers = 0;
    int interfaces = 0;
    const QList<QByteArray> lines = text.split('\n');
    for (int i = 0; i < lines.size(); ++i) {
        QString line = QString::fromUtf8(lines.at(i));
        // A '#' anywhere on a line cuts the rest of it off. trimmed() then also removes a '\r'
        // left by CRLF line ends.
        const int comment = line.indexOf(QLatin1Char('#'));
        if (comment >= 0)
            line.truncate(comment);
        line = line.trimmed();
        if (line.isEmpty())
            continue;
        // Section headers match case-insensitively. Repeated headers are only counted here and
        // refused after the loop.
        if (line.compare(QLatin1String("[Interface]"), Qt::CaseInsensitive) == 0) {
            section = Interface;
            ++interfaces;
            continue;
        }
        if (line.compare(QLatin1String("[Peer]"), Qt::CaseInsensitive) == 0) {
            section = Peer;
            ++peers;
            continue;
        }
        const int equals = line.indexOf(QLatin1Char('='));
        // equals == 0 means an empty key and -1 means no '='. A key before the first header is
        // refused as well.
        if (equals <= 0 || section == None) {
            error = QStringLiteral("Unexpected line %1").arg(i + 1);
            return false;
        }
        // The key is lower-cased so any capitalisation matches. A repeated scalar key overwrites
        // the earlier value, while list keys append.
        const QString key = line.left(equals).trimmed().toLower();
        const QString value = line.mid(equals + 1).trimmed();
        // SkipEmptyParts drops empty entries such as the one after a trailing comma.
        const QStringList items = value.split(QLatin1Char(','), Qt::SkipEmptyParts);

        // A known key in the wrong section, such as PublicKey under [Interface], falls through to
        // the unknown-key error.
        if (section == Interface && key == QLatin1String("privatekey")) {
            config.privateKey = value;
        } else if (section == Interface && key == QLatin1String("address")) {
            config.address = value;
        } else if (section == Interface && key == QLatin1String("dns")) {
            for (const QString &item : items)
                config.dns << item.trimmed();
        } else if (section == Peer && key == QLatin1String("publickey")) {
            config.peerPublicKey = value;
        } else if (section == Peer && key == QLatin1String("presharedkey")) {
            config.presharedKey = value;
        } else if (section == Peer && key == QLatin1String("allowedips")) {
            for (const QString &item : items)
                config.allowedIps << item.trimmed();
        } else if (section == Peer && key == QLatin1String("endpoint")) {
            // The last colon is used so the colons of an IPv6 host stay in the host. Brackets are
            // stripped only when both are present.
            const int colon = value.lastIndexOf(QLatin1Char(':'));
            QString host = value.left(colon);
            if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
                host = host.mid(1, host.size() - 2);
            bool ok = false;
            const uint port = value.mid(colon + 1).toUInt(&ok);
            // colon == -1 (no port) and colon == 0 (empty host) are both refused. The host itself
            // is checked after the loop.
            if (colon <= 0 || !ok || port == 0 || port > 65535) {
                error = QStringLiteral("Invalid endpoint '%1'").arg(value);
                return false;
            }
            config.endpointHost = host;
            config.endpointPort = static_cast<quint16>(port);
        } else if (section == Peer && key == QLatin1String("persistentkeepalive")) {
            bool ok = false;
            // 0 is accepted and means no keepalive: canonicalText then leaves the line out.
            config.persistentKeepalive = value.toInt(&ok);
            if (!ok || config.persistentKeepalive < 0 || config.persistentKeepalive > 65535) {
                error = QStringLiteral("Invalid PersistentKeepalive '%1'").arg(value);
                return false;
            }
        } else {
            // The key is quoted as written, not lower-cased.
            error = QStringLiteral("Unknown key '%1' on line %2")
                        .arg(line.left(equals).trimmed(), QString::number(i + 1));
            return false;
        }
    }

    if (interfaces != 1) {
        error = QStringLiteral("Exactly one [Interface] section is required");
        return false;
    }
    if (peers != 1) {
        error = QStringLiteral("Exactly one [Peer] section is required");
        return false;
    }
    if (!isKey(config.privateKey)) {
        error = QStringLiteral("Missing or invalid PrivateKey");
        return false;
    }
    if (!isKey(config.peerPublicKey)) {
        error = QStringLiteral("Missing or invalid PublicKey");
        return false;
    }
    if (!config.presharedKey.isEmpty() && !isKey(config.presharedKey)) {
        error = QStringLiteral("Invalid PresharedKey");
        return false;
    }
    if (!isPrefix(config.address)) {
        error = QStringLiteral("Missing or invalid Address '%1'").arg(config.address);
        return false;
    }
    QHostAddress host;
    // setAddress accepts only a literal address, so a host name is refused. The same QHostAddress
    // is reused for the DNS checks below.
    if (config.endpointHost.isEmpty() || !host.setAddress(config.endpointHost)) {
        error = QStringLiteral("Missing or invalid Endpoint");
        return false;
    }
    if (config.allowedIps.isEmpty()) {
        error = QStringLiteral("Missing AllowedIPs");
        return false;
    }
    if (!isPlainUnicast(config.address)) {
        error = QStringLiteral("Address '%1' is not a unicast address").arg(config.address);
        return false;
    }
    // Lists are limited only here, after parsing; until then the size cap on the text is their
    // only bound.
    if (config.allowedIps.size() > maxListEntries || config.dns.size() > maxListEntries) {
        error = QStringLiteral("Too many AllowedIPs or DNS entries");
        return false;
    }
    for (const QString &prefix : qAsConst(config.allowedIps)) {
        if (!isPrefix(prefix)) {
            error = QStringLiteral("Invalid AllowedIPs entry '%1'").arg(prefix);
            return false;
        }
        // This runs after isPrefix, so parseSubnet inside reachesLocalSpace always gets a
        // well-formed prefix.
        if (reachesLocalSpace(prefix)) {
            error = QStringLiteral("AllowedIPs entry '%1' would capture loopback or link-local traffic")
                        .arg(prefix);
            return false;
        }
    }
    for (const QString &server : qAsConst(config.dns)) {
        // Each DNS entry must be a literal address; a name is refused.
        if (!host.setAddress(server)) {
            error = QStringLiteral("Invalid DNS server '%1'").arg(server);
            return false;
        }
    }
    return true;
}

// Emits the fields in a fixed order with ", " between list entries. Comments, spacing and key
// capitalisation from the input are not kept.
QByteArray WgConfig::canonicalText() const
{
    QByteArray text
        = "[Interface]\nPrivateKey = " + privateKey.toLatin1() + "\nAddress = " + address.toLatin1() + "\n";
    if (!dns.isEmpty())
        text += "DNS = " + dns.join(QStringLiteral(", ")).toLatin1() + "\n";
    text += "\n[Peer]\nPublicKey = " + peerPublicKey.toLatin1() + "\n";
    if (!presharedKey.isEmpty())
        text += "PresharedKey = " + presharedKey.toLatin1() + "\n";
    text += "AllowedIPs = " + allowedIps.join(QStringLiteral(", ")).toLatin1()
        + "\nEndpoint = " + endpoint().toLatin1() + "\n";
    // A keepalive of 0 is the default, and nothing is written for it.
    if (persistentKeepalive > 0)
        text += "PersistentKeepalive = " + QByteArray::number(persistentKeepalive) + "\n";
    return text;
}
