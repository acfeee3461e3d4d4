#pragma once

#include "resolved.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QString>
#include <QStringList>

// The DNS data file: what the tool changed, kept while the VPN's DNS is in
// place, so that "user" and "reset" (also after a crash) undo exactly that
// with the manager that was used:
//   - the manager ("resolved", "openresolv", "resolvconf" or "file");
//   - the user's resolver configuration, byte for byte, when it was a file;
//   - the VPN's servers that were put in place;
//   - systemd-resolved: the tunnel link, and the domains of the other links
//     that lost their routing domain "~." to it;
//   - resolvconf: the record added for the tunnel and the records taken out;
//   - the host routes the tool added.
// It is written durably (synced, renamed, folder synced) before anything is
// changed, so a crash never loses what is needed to undo a change. Files of
// the first format (the plain file only) are still read.
class DnsDataFile
{
public:
    enum LoadResult { Missing, Loaded, Corrupt };

    // A link whose domains were changed, with the domains it had.
    struct LinkDomains
    {
        int index = 0;
        QString name;
        QList<Resolved::Domain> domains;
        bool operator==(const LinkDomains &other) const
        {
            return index == other.index && name == other.name && domains == other.domains;
        }
    };
    // A resolvconf record taken out while the VPN's servers are in place.
    struct Record
    {
        QString name;
        QByteArray content;
        bool operator==(const Record &other) const { return name == other.name && content == other.content; }
    };

    // The file of this build (overridable with VPN_DNS_DATA_FILE, for tests).
    static QString defaultPath();

    static LoadResult load(const QString &path, DnsDataFile *data, QString *error);
    bool save(const QString &path, QString *error) const;
    // Removes the file; true when it is gone.
    static bool remove(const QString &path, QString *error);

    // Interface and resolvconf record names as the file accepts them.
    static bool isInterfaceName(const QString &name);
    static bool isRecordName(const QString &name);

    QString manager() const { return m_manager; }
    void setManager(const QString &manager) { m_manager = manager; }
    QByteArray resolvConf() const { return m_resolvConf; }
    void setResolvConf(const QByteArray &text) { m_resolvConf = text; }
    QList<QHostAddress> routes() const { return m_routes; }
    void setRoutes(const QList<QHostAddress> &routes) { m_routes = routes; }
    QStringList servers() const { return m_servers; }
    void setServers(const QStringList &servers) { m_servers = servers; }
    // The tunnel link configured in systemd-resolved; index 0 when none.
    int tunnelIndex() const { return m_tunnelIndex; }
    QString tunnelName() const { return m_tunnelName; }
    void setTunnel(int index, const QString &name)
    {
        m_tunnelIndex = index;
        m_tunnelName = name;
    }
    QList<LinkDomains> changedLinks() const { return m_changedLinks; }
    void setChangedLinks(const QList<LinkDomains> &links) { m_changedLinks = links; }
    // The resolvconf record of the tunnel; empty when none.
    QString tunnelRecord() const { return m_tunnelRecord; }
    void setTunnelRecord(const QString &name) { m_tunnelRecord = name; }
    QList<Record> removedRecords() const { return m_removedRecords; }
    void setRemovedRecords(const QList<Record> &records) { m_removedRecords = records; }

private:
    bool parseLine(const QByteArray &line);

    QString m_manager = QStringLiteral("file");
    QByteArray m_resolvConf;
    QList<QHostAddress> m_routes;
    QStringList m_servers;
    int m_tunnelIndex = 0;
    QString m_tunnelName;
    QList<LinkDomains> m_changedLinks;
    QString m_tunnelRecord;
    QList<Record> m_removedRecords;
};
