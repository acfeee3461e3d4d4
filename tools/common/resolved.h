#pragma once

#include <QByteArray>
#include <QDBusConnection>
#include <QHostAddress>
#include <QList>
#include <QString>
#include <QStringList>

// systemd-resolved, reached over its D-Bus API (org.freedesktop.resolve1) on
// the system bus. Talking to it directly, rather than through resolvectl,
// runs no program at all: nothing to look up in the file system, typed
// arguments, and a bounded wait on every call. Every call waits at most
// callTimeoutMs, so a resolver that hangs gives an error, never a hang.
class Resolved
{
public:
    static constexpr int callTimeoutMs = 5000;

    struct Domain
    {
        QString name; // "." with routeOnly is the routing domain "~."
        bool routeOnly = false;
        bool operator==(const Domain &other) const
        {
            return name == other.name && routeOnly == other.routeOnly;
        }
    };

    // What resolved holds for one link.
    struct Link
    {
        QList<QHostAddress> servers;
        QList<Domain> domains;
        bool defaultRoute = false;
    };

    explicit Resolved(const QDBusConnection &bus = QDBusConnection::systemBus());

    // True when resolved owns its name on the bus (it is never started for this).
    bool isRunning() const;

    bool link(int index, Link *link, QString *error) const;
    // The servers set for all links together (resolved.conf's DNS=).
    bool globalServers(QList<QHostAddress> *servers, QString *error) const;
    bool setLinkServers(int index, const QList<QHostAddress> &servers, QString *error) const;
    bool setLinkDomains(int index, const QList<Domain> &domains, QString *error) const;
    bool setLinkDefaultRoute(int index, bool enable, QString *error) const;
    // Drops everything set on the link over the bus; true also when the
    // link no longer exists.
    bool revertLink(int index, QString *error) const;
    bool flushCaches(QString *error) const;

    // True when a name is a DNS domain as resolved accepts it ("." included).
    static bool isDomainName(const QString &name);

private:
    bool call(const QString &method, const QVariantList &arguments, QVariantList *reply,
              QString *error) const;
    bool linkPath(int index, QString *path, QString *error) const;
    bool linkProperty(const QString &path, const QString &name, QVariant *value, QString *error) const;
    bool property(const QString &path, const QString &interface, const QString &name, QVariant *value,
                  QString *error) const;

    QDBusConnection m_bus;
};
