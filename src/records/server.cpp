/*
 * Implements Server records and the static helpers that search, filter, sort and mark favorites on
 * Servers lists. There are three kinds of record: an empty one, a pseudo-entry with a fresh UUID,
 * and a feed server. The list helpers read private fields directly and return new lists; only the
 * update functions change the list they are given. Both type names are registered while the
 * program loads, so queued signals can carry them from the start. Logging goes through a local
 * helper that prefixes "Server: ".
 */
#include "server.h"

#include "countries.h"
#include "location.h"
#include "utils.h"

#include <QDebug>
#include <QUrl>
#include <QUuid>

#include <algorithm>

namespace {
void registerMetaTypes()
{
    qRegisterMetaType<Server>("Server");
    qRegisterMetaType<Servers>("Servers");
}
// Runs registerMetaTypes during static initialization, before main starts.
Q_CONSTRUCTOR_FUNCTION(registerMetaTypes)

void info(const QString &text)
{
    qInfo().noquote() << Server::objectName() + QStringLiteral(": ") + text;
}
} // namespace

Server::Server() = default;

Server::Server(const QString &countryCode, const QString &name)
    : m_countryCode(countryCode), m_id(QUuid::createUuid().toString()), m_countryServer(true)
{
    if (!name.isEmpty()) {
        m_name = name;
        m_serviceServer = true;
    }
}

Server::Server(const QString &id, const QString &countryCode, const QString &city, const QString &name,
               const QString &ip, int capacity, float cpu, int apiServerId)
    : m_city(city),
      m_countryCode(countryCode),
      m_ip(ip),
      m_name(name),
      m_id(id),
      m_cpu(cpu),
      m_apiServerId(apiServerId),
      m_capacity(capacity)
{
    // Every occurrence is removed, not just a leading one, so code "US" and city "US Town US X"
    // give "Town X"; with an empty code every space is removed.
    m_city.replace(m_countryCode + QLatin1Char(' '), QString(), Qt::CaseSensitive);
}

// Assigning a default-built record also resets the flags, the favorite mark and the id.
void Server::clear()
{
    *this = Server();
}

bool Server::isValid() const
{
    // The pseudo-entry constructor always sets a UUID, so an entry built that way stays valid even
    // with an empty code.
    if (m_countryServer)
        return !m_countryCode.isEmpty() || !m_id.isEmpty();
    // For a real server, cpu and apiServerId alone do not make the record valid.
    if (!m_city.isEmpty() || !m_countryCode.isEmpty() || !m_ip.isEmpty() || !m_name.isEmpty()
        || m_capacity != 0)
        return true;
    return !m_id.isEmpty();
}

bool Server::operator==(const Server &other) const
{
    // Shortcut for comparing a record with itself; the result is the same as the field-by-field
    // test.
    if (this == &other)
        return true;
    return m_city == other.m_city && m_countryCode == other.m_countryCode && m_ip == other.m_ip
        && m_name == other.m_name && m_id == other.m_id && m_capacity == other.m_capacity
        && m_countryServer == other.m_countryServer && m_favorite == other.m_favorite
        && m_serviceServer == other.m_serviceServer && m_apiServerId == other.m_apiServerId;
}

QString Server::countryAndCity() const
{
    return QStringLiteral("%1, %2").arg(m_countryCode, m_city);
}

QString Server::shortInfo() const
{
    return m_countryServer ? m_countryCode : countryAndCity();
}

QString Server::countryName() const
{
    if (m_serviceServer)
        return m_name;
    return Countries::countryNameByCountryCode(m_countryCode);
}

bool Server::containsSearchPhrase(const QString &phrase) const
{
    if (phrase.isEmpty())
        return true;
    // Compared in place, without lower-case copies: a search asks every row
    // of a list of thousands on each keystroke. The country name, a lookup,
    // comes last.
    return m_city.contains(phrase, Qt::CaseInsensitive) || m_name.contains(phrase, Qt::CaseInsensitive)
        || countryName().contains(phrase, Qt::CaseInsensitive);
}

void Server::printData() const
{
    if (m_countryServer) {
        info(QStringLiteral("id: %1, country: '%2'").arg(m_id, m_countryCode));
        return;
    }
    info(QStringLiteral("\tid: %1, country: '%2', city: '%3', name: '%4', ip: %5, capacity: %6, cpu: %7, "
                        "favorites: '%8', api serverId: %9")
             .arg(m_id, m_countryCode, m_city, m_name, m_ip, QString::number(m_capacity),
                  QString::number(m_cpu), Utils::boolString(m_favorite), QString::number(m_apiServerId)));
}

// Returns the first match in list order; when there is none, the result is an empty record for
// which isValid is false.
Server Server::findServerByIp(const Servers &list, const QString &ip)
{
    for (const Server &server : list) {
        if (server.m_ip == ip)
            return server;
    }
    return Server();
}

QString Server::findServerByName(const Servers &list, const QString &name)
{
    for (const Server &server : list) {
        if (server.m_name == name)
            return server.m_ip;
    }
    return name;
}

QString Server::findCountryCodeByIp(const Servers &list, const QString &ip)
{
    for (const Server &server : list) {
        if (server.m_ip == ip)
            return server.m_countryCode;
    }
    return QString();
}

QString Server::findServerByLocation(const Servers &list, const Location &location)
{
    if (!location.isValid())
        return QString();
    for (const Server &server : list) {
        // Both fields are compared exactly, so a city that differs only in case finds nothing; the
        // first match wins.
        if (server.m_city == location.city() && server.m_countryCode == location.country())
            return server.m_id;
    }
    return QString();
}

QString Server::serverIdToStorageId(const Servers &list, const QString &serverId)
{
    if (!Utils::isValidIPv4Address(serverId))
        return serverId;
    const Server server = findServerByIp(list, serverId);
    return server.isValid() ? server.m_name : serverId;
}

Servers Server::allCountryServers(const Servers &list, const QString &countryCode)
{
    Servers result;
    for (const Server &server : list) {
        // Case-insensitive, so a lower-cased code from allCountryCodes selects the "US" servers.
        if (server.m_countryCode.compare(countryCode, Qt::CaseInsensitive) == 0)
            result.append(server);
    }
    return result;
}

QStringList Server::allCountryCodes(const Servers &list)
{
    QStringList codes;
    for (const Server &server : list)
        codes.append(server.m_countryCode.toLower());
    codes.removeDuplicates();
    std::sort(codes.begin(), codes.end());
    return codes;
}

QStringList Server::allCountryNames(const Servers &list)
{
    // No lower-casing here, so "US" and "us" stay two codes and can produce the same country name
    // twice.
    QStringList codes;
    for (const Server &server : list)
        codes.append(server.m_countryCode);
    codes.removeDuplicates();
    QStringList names;
    for (const QString &code : qAsConst(codes))
        names.append(Countries::countryNameByCountryCode(code));
    // Sorted by the names, so the order can differ from the code order of allCountryCodes.
    std::sort(names.begin(), names.end());
    return names;
}

QStringList Server::serverList(const Servers &list)
{
    QStringList ips;
    for (const Server &server : list)
        ips.append(server.m_ip);
    return ips;
}

namespace {
// Keeps a server when its key is among the texts and no equal server (equal by operator==, cpu
// ignored) was kept already. Two records that differ only in cpu therefore yield one entry. Each
// step scans both the texts and the result.
template<typename Key> Servers extractMatching(const Servers &list, const QStringList &texts, Key key)
{
    Servers result;
    for (const Server &server : list) {
        if (texts.contains(key(server)) && !result.contains(server))
            result.append(server);
    }
    return result;
}
} // namespace

Servers Server::extractMatchServers(const QStringList &ips, const Servers &list)
{
    return extractMatching(list, ips, [](const Server &server) { return server.ip(); });
}

Servers Server::extractMatchServers2(const Servers &list, const QStringList &names)
{
    return extractMatching(list, names, [](const Server &server) { return server.name(); });
}

bool Server::containsServer(const Servers &list, const Server &server)
{
    return list.contains(server);
}

void Server::updateServerListFromFavorite(Servers &list, const QString &id, bool favorite)
{
    if (!Utils::isValidIPv4Address(id))
        return;
    for (Server &server : list) {
        if (server.m_ip == id)
            server.m_favorite = favorite;
    }
}

void Server::updateServerListFromFavorites(Servers &list, const QStringList &favorites)
{
    for (Server &server : list) {
        // Each mark is cleared first, so a server that is no longer in the favorites loses its
        // mark.
        server.m_favorite = false;
        for (const QString &favorite : favorites) {
            // The two-letter match is exact, so "de" does not mark a "DE" entry; real servers of
            // that country are not marked.
            if (favorite.length() == 2 && server.m_countryServer && server.m_countryCode == favorite) {
                server.m_favorite = true;
                break;
            }
            if (Utils::isValidIPv4Address(favorite) && server.m_ip == favorite) {
                server.m_favorite = true;
                break;
            }
            // isHostName rejects two-character texts, so a country code is never taken for a
            // server name.
            if (isHostName(favorite) && server.m_name == favorite) {
                server.m_favorite = true;
                break;
            }
        }
    }
}

Servers Server::sort(const Servers &list)
{
    Servers result;
    // Each server falls into exactly one group, because the codes are lower-cased and matched
    // case-insensitively. Example: US Chicago, de Berlin, US Austin gives codes "de", "us" and the
    // result de Berlin, US Austin, US Chicago.
    const QStringList codes = allCountryCodes(list);
    for (const QString &code : codes)
        result.append(sortByCompare(allCountryServers(list, code)));
    return result;
}

Servers Server::sortByCompare(const Servers &list)
{
    Servers result = list;
    // QString's operator< compares code units, so "Zurich" sorts before "amsterdam".
    std::sort(result.begin(), result.end(),
              [](const Server &left, const Server &right) { return left.m_city < right.m_city; });
    return result;
}

bool Server::serverIsAvailableByCpuValue(const QString &cpuText)
{
    return cpuText != QLatin1String("0.00");
}

QString Server::locationText(const QString &first, const QString &second, bool vpn)
{
    // Example: ("US", "Chicago", true) gives "VPN location in 'Chicago' (US)".
    return QStringLiteral("%1location in '%2' (%3)")
        .arg(vpn ? QStringLiteral("VPN ") : QString(), second, first);
}

void Server::printData(const Servers &list, const QString &title)
{
    QStringList entries;
    for (const Server &server : list)
        entries.append(QLatin1Char('\'') + server.shortInfo() + QLatin1Char('\''));
    // Entries are joined by a comma with no space, after a title separator of space, colon and two
    // spaces.
    info(title + QStringLiteral(" :  ") + entries.join(QLatin1Char(',')));
}

bool Server::isCountryCode(const QString &text)
{
    return text.length() == 2;
}

bool Server::isHostName(const QString &text)
{
    // URL parsing accepts an empty host; an empty id names no server.
    if (text.isEmpty())
        return false;
    QUrl url;
    // In strict mode a host with invalid characters makes the URL invalid.
    url.setHost(text, QUrl::StrictMode);
    return url.isValid() && text.length() != 2;
}

bool Server::stringIsUuid(const QString &text)
{
    // Text that does not parse as a UUID gives the null UUID, so it counts as false.
    return !QUuid(text).isNull();
}
