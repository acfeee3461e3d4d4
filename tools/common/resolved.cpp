/*
 * Talks to systemd-resolved over D-Bus, making method calls on its manager object and reading
 * properties of the manager and of per-link objects. Every call blocks for at most callTimeoutMs
 * and never starts the service. Link data crosses the bus in the Wire structs, which the streaming
 * operators and registerTypes make known to Qt's D-Bus marshalling; addressOf and wireOf convert
 * them to and from QHostAddress. The constructor performs that registration, so it runs before any
 * call. Reads first turn a link index into its object path with GetLink and then fetch each
 * property from that path.
 */
#include "resolved.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QRegularExpression>

#include <sys/socket.h>

namespace {
const QString service = QStringLiteral("org.freedesktop.resolve1");
const QString managerPath = QStringLiteral("/org/freedesktop/resolve1");
const QString managerInterface = QStringLiteral("org.freedesktop.resolve1.Manager");
const QString linkInterface = QStringLiteral("org.freedesktop.resolve1.Link");

// The wire forms of resolved's arguments: a(iay) for servers, a(sb) for domains.
struct WireServer
{
    // family holds an address family constant; address holds the raw bytes in network order, 4 of
    // them for AF_INET and 16 for AF_INET6.
    int family = AF_INET;
    QByteArray address;
};
struct WireGlobalServer
{
    // globalServers keeps only the entries whose index is 0.
    int index = 0;
    int family = AF_INET;
    QByteArray address;
};
struct WireDomain
{
    // Mirrors Domain field for field, in the order of the a(sb) signature.
    QString name;
    bool routeOnly = false;
};
} // namespace

// These declarations let QVariant hold the wire types; marshalling them over D-Bus also needs the
// operators below and the registration in registerTypes.
Q_DECLARE_METATYPE(WireServer)
Q_DECLARE_METATYPE(WireDomain)
Q_DECLARE_METATYPE(WireGlobalServer)

namespace {
QDBusArgument &operator<<(QDBusArgument &argument, const WireServer &server)
{
    // The fields are streamed in signature order, family then address; swapping them would turn
    // (iay) into (ayi), a different wire type.
    argument.beginStructure();
    argument << server.family << server.address;
    argument.endStructure();
    return argument;
}
const QDBusArgument &operator>>(const QDBusArgument &argument, WireServer &server)
{
    argument.beginStructure();
    argument >> server.family >> server.address;
    argument.endStructure();
    return argument;
}
QDBusArgument &operator<<(QDBusArgument &argument, const WireGlobalServer &server)
{
    argument.beginStructure();
    argument << server.index << server.family << server.address;
    argument.endStructure();
    return argument;
}
const QDBusArgument &operator>>(const QDBusArgument &argument, WireGlobalServer &server)
{
    argument.beginStructure();
    argument >> server.index >> server.family >> server.address;
    argument.endStructure();
    return argument;
}
QDBusArgument &operator<<(QDBusArgument &argument, const WireDomain &domain)
{
    argument.beginStructure();
    argument << domain.name << domain.routeOnly;
    argument.endStructure();
    return argument;
}
const QDBusArgument &operator>>(const QDBusArgument &argument, WireDomain &domain)
{
    argument.beginStructure();
    argument >> domain.name >> domain.routeOnly;
    argument.endStructure();
    return argument;
}

void registerTypes()
{
    // The static local is initialised once, on the first call, so several Resolved objects still
    // register each type only once; the lists are registered too because the arguments and
    // properties are arrays.
    static const bool registered = [] {
        qDBusRegisterMetaType<WireServer>();
        qDBusRegisterMetaType<QList<WireServer>>();
        qDBusRegisterMetaType<WireDomain>();
        qDBusRegisterMetaType<QList<WireDomain>>();
        qDBusRegisterMetaType<WireGlobalServer>();
        qDBusRegisterMetaType<QList<WireGlobalServer>>();
        return true;
    }();
    Q_UNUSED(registered)
}

QString errorText(const QDBusMessage &reply)
{
    // A call that runs past callTimeoutMs comes back as one of these two errors, and it is
    // reported with the limit rather than the bus's own wording.
    if (reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.NoReply")
        || reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.Timeout"))
        return QStringLiteral("systemd-resolved did not answer within %1 ms").arg(Resolved::callTimeoutMs);
    // The error name goes into the text in parentheses, which is what isNoSuchLink later searches
    // for.
    return QStringLiteral("systemd-resolved: %1 (%2)").arg(reply.errorMessage(), reply.errorName());
}

QHostAddress addressOf(const WireServer &server)
{
    if (server.family == AF_INET && server.address.size() == 4) {
        const auto *bytes = reinterpret_cast<const uchar *>(server.address.constData());
        return QHostAddress(quint32(bytes[0]) << 24 | quint32(bytes[1]) << 16 | quint32(bytes[2]) << 8
                            | quint32(bytes[3]));
    }
    if (server.family == AF_INET6 && server.address.size() == 16)
        return QHostAddress(reinterpret_cast<const quint8 *>(server.address.constData()));
    return QHostAddress();
}

WireServer wireOf(const QHostAddress &address)
{
    WireServer server;
    // Any protocol other than IPv6 takes the IPv4 branch.
    if (address.protocol() == QAbstractSocket::IPv6Protocol) {
        const Q_IPV6ADDR bytes = address.toIPv6Address();
        server.family = AF_INET6;
        server.address = QByteArray(reinterpret_cast<const char *>(bytes.c), 16);
    } else {
        const quint32 value = address.toIPv4Address();
        server.family = AF_INET;
        server.address = QByteArray(4, '\0');
        // Writes the most significant byte first: for 0x0A000001, i = 0 shifts by 24 and gives
        // 0x0A, and i = 3 shifts by 0 and gives 0x01.
        for (int i = 0; i < 4; ++i)
            server.address[i] = char(value >> (24 - 8 * i));
    }
    return server;
}

// A link that resolved does not know (gone, or never seen) is not an error
// for the calls that undo what the tool did.
bool isNoSuchLink(const QString &error)
{
    // A substring test is enough because errorText embeds the D-Bus error name in the message.
    return error.contains(QLatin1String("org.freedesktop.resolve1.NoSuchLink"));
}
} // namespace

Resolved::Resolved(const QDBusConnection &bus) : m_bus(bus)
{
    // Registration has to be in place before any call streams a Wire type.
    registerTypes();
}

bool Resolved::isRunning() const
{
    if (!m_bus.isConnected())
        return false;
    QDBusMessage message = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"));
    message << service;
    const QDBusMessage reply = m_bus.call(message, QDBus::Block, callTimeoutMs);
    // An error or a timeout from the bus daemon counts as not running; an empty reply gives an
    // invalid variant, which converts to false.
    return reply.type() == QDBusMessage::ReplyMessage && reply.arguments().value(0).toBool();
}

bool Resolved::call(const QString &method, const QVariantList &arguments, QVariantList *reply,
                    QString *error) const
{
    if (!m_bus.isConnected()) {
        *error = QStringLiteral("systemd-resolved: no system bus: %1").arg(m_bus.lastError().message());
        return false;
    }
    // All methods go to the manager object; property reads go through property instead.
    QDBusMessage message = QDBusMessage::createMethodCall(service, managerPath, managerInterface, method);
    message.setArguments(arguments);
    // No activation: a resolver that is not running is not started by us.
    message.setAutoStartService(false);
    const QDBusMessage answer = m_bus.call(message, QDBus::Block, callTimeoutMs);
    if (answer.type() != QDBusMessage::ReplyMessage) {
        *error = errorText(answer);
        return false;
    }
    // Setters pass a null reply because they read nothing back.
    if (reply)
        *reply = answer.arguments();
    return true;
}

bool Resolved::linkPath(int index, QString *path, QString *error) const
{
    QVariantList reply;
    if (!call(QStringLiteral("GetLink"), {index}, &reply, error))
        return false;
    *path = reply.value(0).value<QDBusObjectPath>().path();
    return true;
}

bool Resolved::linkProperty(const QString &path, const QString &name, QVariant *value, QString *error) const
{
    return property(path, linkInterface, name, value, error);
}

bool Resolved::property(const QString &path, const QString &interface, const QString &name, QVariant *value,
                        QString *error) const
{
    if (!m_bus.isConnected()) {
        *error = QStringLiteral("systemd-resolved: no system bus: %1").arg(m_bus.lastError().message());
        return false;
    }
    QDBusMessage message = QDBusMessage::createMethodCall(
        service, path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    message << interface << name;
    message.setAutoStartService(false);
    const QDBusMessage answer = m_bus.call(message, QDBus::Block, callTimeoutMs);
    if (answer.type() != QDBusMessage::ReplyMessage) {
        *error = errorText(answer);
        return false;
    }
    *value = answer.arguments().value(0).value<QDBusVariant>().variant();
    return true;
}

bool Resolved::link(int index, Link *link, QString *error) const
{
    QString path;
    if (!linkPath(index, &path, error))
        return false;
    QVariant servers;
    QVariant domains;
    QVariant defaultRoute;
    // The three reads stop at the first failure, and *link is written only after all three
    // succeed.
    if (!linkProperty(path, QStringLiteral("DNS"), &servers, error)
        || !linkProperty(path, QStringLiteral("Domains"), &domains, error)
        || !linkProperty(path, QStringLiteral("DefaultRoute"), &defaultRoute, error))
        return false;
    Link result;
    QList<WireServer> wireServers;
    // The array arrives still marshalled as a QDBusArgument and is decoded through the registered
    // operators.
    servers.value<QDBusArgument>() >> wireServers;
    for (const WireServer &server : qAsConst(wireServers)) {
        const QHostAddress address = addressOf(server);
        // Entries whose family and byte length do not agree become null addresses and are dropped.
        if (!address.isNull())
            result.servers << address;
    }
    QList<WireDomain> wireDomains;
    domains.value<QDBusArgument>() >> wireDomains;
    for (const WireDomain &domain : qAsConst(wireDomains))
        result.domains << Domain {domain.name, domain.routeOnly};
    result.defaultRoute = defaultRoute.toBool();
    *link = result;
    return true;
}

bool Resolved::globalServers(QList<QHostAddress> *servers, QString *error) const
{
    QVariant value;
    if (!property(managerPath, managerInterface, QStringLiteral("DNS"), &value, error))
        return false;
    QList<WireGlobalServer> wire;
    value.value<QDBusArgument>() >> wire;
    // The output is cleared only after a successful read, so a failed call leaves the caller's
    // list untouched.
    servers->clear();
    for (const WireGlobalServer &server : qAsConst(wire)) {
        const QHostAddress address
            = server.index == 0 ? addressOf(WireServer {server.family, server.address}) : QHostAddress();
        if (!address.isNull())
            *servers << address;
    }
    return true;
}

bool Resolved::setLinkServers(int index, const QList<QHostAddress> &servers, QString *error) const
{
    QList<WireServer> wire;
    for (const QHostAddress &server : servers)
        wire << wireOf(server);
    // An empty list goes out as an empty array, through the same call as a full one.
    return call(QStringLiteral("SetLinkDNS"), {index, QVariant::fromValue(wire)}, nullptr, error);
}

bool Resolved::setLinkDomains(int index, const QList<Domain> &domains, QString *error) const
{
    QList<WireDomain> wire;
    for (const Domain &domain : domains)
        wire << WireDomain {domain.name, domain.routeOnly};
    return call(QStringLiteral("SetLinkDomains"), {index, QVariant::fromValue(wire)}, nullptr, error);
}

bool Resolved::setLinkDefaultRoute(int index, bool enable, QString *error) const
{
    return call(QStringLiteral("SetLinkDefaultRoute"), {index, enable}, nullptr, error);
}

bool Resolved::revertLink(int index, QString *error) const
{
    QString callError;
    // A link resolved does not know counts as already reverted; any other error is passed on.
    if (call(QStringLiteral("RevertLink"), {index}, nullptr, &callError) || isNoSuchLink(callError))
        return true;
    *error = callError;
    return false;
}

bool Resolved::flushCaches(QString *error) const
{
    return call(QStringLiteral("FlushCaches"), {}, nullptr, error);
}

bool Resolved::isDomainName(const QString &name)
{
    // Letters, digits, hyphens, underscores and dots only: the names go into
    // the tool's data file, one per line.
    static const QRegularExpression pattern(QStringLiteral("^(\\.|[A-Za-z0-9_-]+(\\.[A-Za-z0-9_-]+)*\\.?)$"));
    // The pattern accepts "." alone, or labels joined by single dots with an optional trailing
    // dot: "example.com." matches, while "a..b", "-" alone with a space, and "~." do not, since
    // the routing mark is carried by routeOnly instead.
    return name.size() <= 253 && pattern.match(name).hasMatch();
}
