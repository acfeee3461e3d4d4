/*
 * Feeds the QML server lists in one of three shapes fixed at construction: Recommended shows the
 * given servers flat, AllServers shows one row per country that opens onto its servers, and
 * RecentServers shows a favorites header and a recents header that open onto those servers.
 * createServerList keeps the full list with favorites marked in m_sourceList, builds the visible
 * rows in m_displayList, snapshots them as m_baseRows and then restores the saved choice through
 * updateCurrentServer. Expanding inserts rows from m_sourceList below a country or header row, and
 * collapsing removes the run of server rows under it. The chosen location reaches the window
 * through emitSignals, whose last published values are static and so shared by every instance.
 */
#include "serverlistmodel.h"

#include "countries.h"
#include "settings.h"
#include "utils.h"

#include <QDebug>
#include <QHash>
#include <QPair>
#include <QRegularExpression>

#include <algorithm>

// Held in m_currentServerId while a whole country rather than one server is chosen; locationText
// turns it into "Search".
const QString ServerListModel::searchMarker = QStringLiteral("<search>");
// The country codes of the two header rows of the recent tab; recentMenuIndex, retranslateUi and
// expandCurrentItem recognise the headers by them.
const QString ServerListModel::favoritesHeaderCode = QStringLiteral("*1");
const QString ServerListModel::recentsHeaderCode = QStringLiteral("*2");

// Static, so every instance compares against the same values in emitSignals: a value one model has
// already published is not published again by another.
QString ServerListModel::m_lastLocationText;
QString ServerListModel::m_lastLocationImageSource;
QString ServerListModel::m_lastServerIp;

namespace {
// The object name prefixes every log line written by info and warning.
QString objectNameForFeature(ServerListModel::Feature feature)
{
    switch (feature) {
    case ServerListModel::Recommended:
        return QStringLiteral("RecomendedServersModel");
    case ServerListModel::AllServers:
        return QStringLiteral("ServerListModel");
    case ServerListModel::RecentServers:
        return QStringLiteral("RecentServersModel");
    }
    return QStringLiteral("ServerListModel");
}

// Only ASCII digits, at least one: "12" matches, while "", "-1" and "1.2" do not.
bool isDecimalNumber(const QString &text)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    return digits.match(text).hasMatch();
}
} // namespace

ServerListModel::ServerListModel(Feature feature, QObject *parent)
    : QAbstractListModel(parent), m_feature(feature)
{
    setObjectName(objectNameForFeature(feature));
}

void ServerListModel::info(const QString &text) const
{
    qInfo().noquote() << objectName() + QStringLiteral(": ") + text;
}

void ServerListModel::warning(const QString &text) const
{
    qWarning().noquote() << objectName() + QStringLiteral(": ") + text;
}

int ServerListModel::maxAllowedItems(Feature feature)
{
    // Only the Recommended list is capped, at 8 rows; -1 is returned for the other shapes.
    return feature == Recommended ? 8 : -1;
}

// Walks pingResults in their given order, takes the text before the first colon as the server's IP
// and keeps only the first server met for each country, comparing codes case-insensitively. When
// two results belong to servers of the same country, the earlier one wins; unknown IPs are
// skipped, and the walk stops once 8 servers are kept.
Servers ServerListModel::fastestPerCountry(const Servers &servers, const QStringList &pingResults)
{
    const int maxItems = maxAllowedItems(Recommended);
    Servers fastest;
    QStringList countries;
    for (const QString &result : pingResults) {
        if (fastest.size() >= maxItems)
            break;
        const Server server = Server::findServerByIp(servers, result.section(QLatin1Char(':'), 0, 0));
        if (!server.isValid() || countries.contains(server.countryCode(), Qt::CaseInsensitive))
            continue;
        countries.append(server.countryCode());
        fastest.append(server);
    }
    return fastest;
}

bool ServerListModel::expandableModel() const
{
    // The Recommended list is flat; only the other two shapes have rows that open and close.
    return m_feature == AllServers || m_feature == RecentServers;
}

int ServerListModel::rowCount(const QModelIndex &parent) const
{
    // A list: rows have no children.
    return parent.isValid() ? 0 : m_displayList.size();
}

QHash<int, QByteArray> ServerListModel::roleNames() const
{
    static const QHash<int, QByteArray> roles {
        {IdRole, "Id"},
        {CountryServerRole, "CountryServer"},
        {CountryRole, "Country"},
        {CountryNameRole, "CountryName"},
        {CityRole, "City"},
        {NameRole, "Name"},
        {FavoriteRole, "Favorite"},
        {ServiceHeaderRole, "ServiceHeader"},
        {ServiceItemRole, "ServiceItem"},
        {CountryFlagSourceRole, "CountryFlagSource"},
        {SearchFieldRole, "SearchField"},
    };
    return roles;
}

QVariant ServerListModel::data(const QModelIndex &index, int role) const
{
    return roleData(index.row(), role);
}

QVariant ServerListModel::roleData(int row, int role) const
{
    // Roles outside the model's own range, Qt's display role among them, get an invalid value; so
    // does a row past the end, which the attr helpers read as false or empty.
    if (role < IdRole || role > SearchFieldRole)
        return QVariant();
    if (row < 0)
        return QStringLiteral("0");
    if (row >= m_displayList.size())
        return QVariant();

    const Server &server = m_displayList.at(row);
    switch (role) {
    case IdRole:
        return server.id();
    case CountryServerRole:
        // After setServerList every row reports true here, server rows inserted by expansion too.
        return m_allRowsAreCountries || server.countryServer();
    case CountryRole:
        return server.countryCode().toLower();
    case CountryNameRole:
        return server.countryName();
    case CityRole:
        return server.city();
    case NameRole:
        return server.name();
    case FavoriteRole:
        return server.favorite();
    case ServiceHeaderRole:
        return server.serviceServer();
    case ServiceItemRole:
        // True only for rows of the recent tab that are not one of the two headers.
        return m_feature == RecentServers && !server.serviceServer();
    case CountryFlagSourceRole:
        return Utils::countryFlagSource(server.countryCode());
    case SearchFieldRole:
        // The lower-cased text "country:city:name:ip" that a delegate can match a search against.
        return QStringLiteral("%1:%2:%3:%4")
            .arg(server.countryName(), server.city(), server.name(), server.ip())
            .toLower();
    default:
        return QVariant();
    }
}

bool ServerListModel::removeRows(int row, int count, const QModelIndex &parent)
{
    // Fails without change on an empty list, a row outside it or a count below 1. Example: with 5
    // rows, removeRows(3, 10) shrinks the count to 2 and removes rows 3 and 4.
    if (m_displayList.isEmpty() || row < 0 || row >= m_displayList.size() || count < 1)
        return false;
    // Never announce rows that do not exist.
    count = qMin(count, m_displayList.size() - row);
    beginRemoveRows(parent, row, row + count - 1);
    for (int i = 0; i < count && row < m_displayList.size(); ++i)
        m_displayList.removeAt(row);
    endRemoveRows();
    return true;
}

void ServerListModel::insertRowsAt(int row, const Servers &servers)
{
    // The row is not checked: callers must pass a position from 0 to the current size.
    if (servers.isEmpty())
        return;
    beginInsertRows(QModelIndex(), row, row + servers.size() - 1);
    for (int i = 0; i < servers.size(); ++i)
        m_displayList.insert(row + i, servers.at(i));
    endInsertRows();
}

void ServerListModel::replaceRows(const Servers &rows)
{
    // Views see a removal followed by an insertion, not a model reset.
    removeRows(0, rowCount());
    insertRowsAt(0, rows);
}

void ServerListModel::notifyUpdateModelData()
{
    // One signal per row, so the cost grows with the list; the bulk paths below batch their calls
    // to this.
    for (int row = 0; row < m_displayList.size(); ++row)
        emit dataChanged(index(row), index(row));
}

// ---- building the rows ----

void ServerListModel::createServerList(const Servers &serverList, bool notyfy)
{
    // The favorites are applied before anything else, so both the source list and the rows built
    // from it carry the favorite flags the views show.
    Settings *settings = Settings::instance();
    const QStringList favorites = settings->favorites();

    Servers servers = serverList;
    Server::updateServerListFromFavorites(servers, favorites);
    m_sourceList = servers;

    Servers rows;
    switch (m_feature) {
    case Recommended:
        rows = servers;
        break;
    case AllServers:
        rows = createCountryList(servers);
        break;
    case RecentServers:
        rows = createRecentList();
        break;
    }
    if (expandableModel())
        Server::updateServerListFromFavorites(rows, favorites);

    replaceRows(rows);

    // Restored only after replaceRows, because updateCurrentServer looks the id up among the new
    // rows.
    const QString savedId = settings->currentServerId();
    updateCurrentServer(savedId, notyfy);
    emit isEmptyChanged(!m_displayList.isEmpty());

    // The main window needs its first server at start-up even when nothing new is published.
    if (m_feature == AllServers && !m_serverIpAnnounced && !savedId.isEmpty()
        && !Countries::isCountryCode(savedId)) {
        info(QStringLiteral("Force emit notification: %1").arg(savedId));
        emit serverIpChanged(savedId);
    }
    // The rows as built, before any expansion: setBaseRowsExpanded walks them on the recent tab
    // and retranslateUi renames the headers in them.
    m_baseRows = m_displayList;
}

Servers ServerListModel::createCountryList(const Servers &servers) const
{
    // One row per country, ordered by country name. A code no locale knows
    // keeps its own row, so its servers stay reachable; codes that differ only
    // in case share one row.
    QList<QPair<QString, QString>> countries; // name, code
    QStringList codes;
    for (const Server &server : servers) {
        if (!codes.contains(server.countryCode()))
            codes.append(server.countryCode());
    }
    for (const QString &code : qAsConst(codes)) {
        const QString name = Countries::countryNameByCountryCode(code);
        // A code whose name is known is replaced by the code looked up from that name, so codes
        // that give the same name get one row code and the taken check below keeps a single row
        // for them.
        const QString rowCode = name.isEmpty() ? code : Countries::countryCodeByCountryName(name);
        countries.append({name, rowCode.isEmpty() ? code : rowCode});
    }
    // Stable, so rows with equal names keep their first-seen order; codes no locale knows have an
    // empty name and therefore sort ahead of every named country.
    std::stable_sort(
        countries.begin(), countries.end(),
        [](const QPair<QString, QString> &a, const QPair<QString, QString> &b) { return a.first < b.first; });

    Servers rows;
    QStringList taken;
    for (const auto &country : qAsConst(countries)) {
        if (taken.contains(country.second, Qt::CaseInsensitive))
            continue;
        taken.append(country.second);
        rows.append(Server(country.second, QString()));
    }
    return rows;
}

Servers ServerListModel::createRecentList() const
{
    // Header rows are told apart by their code, not their text, so translating them later keeps
    // them recognisable.
    return {Server(favoritesHeaderCode, tr("Favorite Servers")),
            Server(recentsHeaderCode, tr("Recent Servers"))};
}

void ServerListModel::retranslateUi()
{
    if (m_feature == RecentServers) {
        // The headers keep their ids, so the rows keep their expanded state.
        const auto rename = [](Servers &rows) {
            for (Server &server : rows) {
                if (!server.countryServer())
                    continue;
                if (server.countryCode() == favoritesHeaderCode)
                    server.setName(tr("Favorite Servers"));
                else if (server.countryCode() == recentsHeaderCode)
                    server.setName(tr("Recent Servers"));
            }
        };
        rename(m_displayList);
        rename(m_baseRows);
    }
    // The location text may be "Search" or "Not selected", which are translated too, so it is sent
    // again.
    notifyUpdateModelData();
    emit locationTextChanged(locationText());
}

void ServerListModel::setServerList(const Servers &serverList)
{
    // Marks every row as a country row for CountryServerRole before the list is rebuilt.
    m_allRowsAreCountries = true;
    removeRows(0, rowCount());
    createServerList(serverList, true);
}

void ServerListModel::createRecentServerList(const Servers &serverList)
{
    // Only the recent tab takes this list, and it drops country rows so that only single servers
    // become its source.
    if (m_feature != RecentServers)
        return;
    Servers servers;
    for (const Server &server : serverList) {
        if (!server.countryServer())
            servers.append(server);
    }
    createServerList(servers, true);
}

// ---- the current choice ----

void ServerListModel::updateCurrentServer(const QString &serverId, bool notify)
{
    // An empty id keeps the current choice. An IPv4 address is first turned into its stored id by
    // the server list; anything that is then neither a UUID nor a country code is treated as one
    // server, the rest as a whole country.
    if (serverId.isEmpty())
        return;
    QString id = serverId;
    if (Utils::isValidIPv4Address(id))
        id = Server::serverIdToStorageId(m_displayList, id);

    if (!Server::stringIsUuid(id) && !Server::isCountryCode(id)) {
        // A single server. Older settings stored its position in the list.
        if (isDecimalNumber(id)) {
            bool ok = false;
            const int position = id.toInt(&ok);
            if (ok && position < m_sourceList.size())
                id = m_sourceList.at(position).ip();
        }
        if (Utils::isValidIPv4Address(id)) {
            m_currentServerId = id;
        } else {
            // A host name picks the server of that name among the rows; any other text falls back
            // to the first row, and with no rows the choice is left unchanged.
            if (m_displayList.isEmpty())
                return;
            if (Server::isHostName(id))
                m_currentServerId = Server::findServerByName(m_displayList, id);
            else
                m_currentServerId = m_displayList.first().id();
        }
        // The window is told only when the choice resolves to a server that has an IP.
        if (!serverIp().isEmpty() && notify)
            emitSignals();
        return;
    }

    // A whole country, by the UUID of its row or by its code.
    QString code;
    // A UUID is matched against the rows' ids; a bare country code is matched case-insensitively
    // against the rows' country codes, and the row's own spelling of the code is kept.
    const int row = findServerIndexById(id);
    if (row >= 0) {
        code = m_displayList.at(row).countryCode();
    } else if (Server::isCountryCode(id)) {
        for (const Server &server : qAsConst(m_displayList)) {
            if (server.countryCode().compare(id, Qt::CaseInsensitive) == 0) {
                code = server.countryCode();
                break;
            }
        }
    }
    if (code.isEmpty())
        return;
    m_currentServerId = searchMarker;
    // The country takes the place of the last server: choosing that server
    // again must be announced again, or the window would keep the country.
    m_lastServerIp.clear();
    emit searchCountry(code, Utils::countryFlagSource(code));
}

bool ServerListModel::findCurrentServer(Server &server) const
{
    // Rows are searched first; a server not shown, such as one inside a collapsed country, is then
    // found in the source list by id or by name.
    if (m_currentServerId.isEmpty())
        return false;
    const int row = findServerIndexById(m_currentServerId);
    if (row >= 0) {
        server = m_displayList.at(row);
        return true;
    }
    const int position = findServerIndexByIdInAllServers(m_currentServerId);
    if (position >= 0) {
        server = m_sourceList.at(position);
        return true;
    }
    return false;
}

QString ServerListModel::locationText() const
{
    if (m_currentServerId == searchMarker)
        return tr("Search");
    Server server;
    return findCurrentServer(server) ? server.countryAndCity() : tr("Not selected");
}

QString ServerListModel::locationImageSource() const
{
    Server server;
    return findCurrentServer(server) ? Utils::countryFlagSource(server.countryCode()) : QString();
}

QString ServerListModel::serverIp() const
{
    Server server;
    return findCurrentServer(server) ? server.ip() : QString();
}

void ServerListModel::emitSignals()
{
    // Each of the three values is sent only when it differs from what any instance sent last.
    const QString text = locationText();
    if (text != m_lastLocationText) {
        m_lastLocationText = text;
        emit locationTextChanged(text);
    }
    const QString imageSource = locationImageSource();
    if (imageSource != m_lastLocationImageSource) {
        m_lastLocationImageSource = imageSource;
        emit locationImageSourceChanged(imageSource);
    }
    const QString ip = serverIp();
    if (ip == m_lastServerIp)
        return;
    m_lastServerIp = ip;
    emit serverIpChanged(ip);
    // Once an IP has gone out, createServerList no longer forces its start-up notification.
    m_serverIpAnnounced = true;
}

// ---- lookups ----

int ServerListModel::findServerIndexById(const QString &id) const
{
    // Linear scan of the shown rows; the first row with that id wins, and -1 means none.
    for (int row = 0; row < m_displayList.size(); ++row) {
        if (m_displayList.at(row).id() == id)
            return row;
    }
    return -1;
}

int ServerListModel::findServerIndexByIdInAllServers(const QString &id) const
{
    // Matches either the id or the name, so a host name also finds its server here.
    for (int i = 0; i < m_sourceList.size(); ++i) {
        if (m_sourceList.at(i).id() == id || m_sourceList.at(i).name() == id)
            return i;
    }
    return -1;
}

int ServerListModel::recentMenuIndex() const
{
    // The row of the recents header, or -1 on the other shapes, which have no such header.
    for (int row = 0; row < m_displayList.size(); ++row) {
        const Server &server = m_displayList.at(row);
        if (server.countryServer() && server.countryCode() == recentsHeaderCode)
            return row;
    }
    return -1;
}

// ---- expanding and collapsing ----

void ServerListModel::expandCurrentItem(const QString &serverId, bool expand)
{
    // Asking for the state a row already has does nothing and sends no signal.
    if (m_feature == Recommended) {
        warning(QStringLiteral("This model can't be expanded!"));
        return;
    }
    const int row = findServerIndexById(serverId);
    if (row < 0) {
        warning(QStringLiteral("Can't find server '%1' for expandable operation: %2")
                    .arg(serverId, QString::number(expand ? 1 : 0)));
        return;
    }
    // Only country rows and the two headers have rows below them; a server
    // row's arrow area must not remove its neighbours.
    if (!m_displayList.at(row).countryServer())
        return;
    const QString code = m_displayList.at(row).countryCode();

    if (m_feature == AllServers) {
        // The country row is counted too: more than one row means expanded.
        const int rows
            = int(std::count_if(m_displayList.cbegin(), m_displayList.cend(), [&code](const Server &shown) {
                  return shown.countryCode().compare(code, Qt::CaseInsensitive) == 0;
              }));
        // Example: a closed country row counts 1 (itself), so expanding goes ahead; after three
        // servers are opened under it the count is 4, so a second expand returns early.
        if ((!expand && rows == 1) || (expand && rows > 1))
            return;
    } else {
        // The headers' states are kept in flags, because their children are not matched by country
        // code.
        if (code == favoritesHeaderCode && m_favoritesExpanded == expand)
            return;
        if (code == recentsHeaderCode && m_recentsExpanded == expand)
            return;
    }

    Servers children;
    if (code == favoritesHeaderCode) {
        m_favoritesExpanded = expand;
        for (const Server &server : qAsConst(m_sourceList)) {
            if (server.favorite())
                children.append(server);
        }
    } else if (code == recentsHeaderCode) {
        m_recentsExpanded = expand;
        // The recent servers come from the settings, limited to those still in the source list.
        children = Settings::instance()->recentServersFromAllowedList(m_sourceList);
    } else {
        children = Server::allCountryServers(m_sourceList, code);
    }

    // With nothing to show no rows change and no expandableStateChanged is sent.
    if (children.isEmpty()) {
        info(QStringLiteral("Can't find servers for expandable operation, list is empty for server '%1'")
                 .arg(serverId));
        return;
    }

    if (expand) {
        insertRowsAt(row + 1, children);
    } else {
        // Removes the run actually on screen rather than children.size(), so a list that changed
        // after the row was opened still closes fully.
        removeRows(row + 1, shownChildren(row));
    }
    // Opening or closing every country reports the rows once, at the end.
    if (!m_expandingAll)
        notifyUpdateModelData();
    emit expandableStateChanged(serverId, expand);
}

int ServerListModel::shownChildren(int row) const
{
    // The run of server rows up to the next country row or header.
    int shown = 0;
    // Example: rows [country A, server, server, country B] give 2 for row 0 and 0 for row 3; a row
    // followed by nothing gives 0.
    while (row + 1 + shown < m_displayList.size() && !m_displayList.at(row + 1 + shown).countryServer())
        ++shown;
    return shown;
}

void ServerListModel::expandAll()
{
    setBaseRowsExpanded(true);
}

void ServerListModel::collapseAll()
{
    setBaseRowsExpanded(false);
}

void ServerListModel::setBaseRowsExpanded(bool expand)
{
    if (!expandableModel())
        return;
    // The All tab has its own single-pass routine; the recent tab opens or closes each header in
    // turn.
    if (m_feature == AllServers) {
        setCountriesExpanded(expand);
        return;
    }
    // Each country would otherwise report every row changed: at 10,000
    // servers the first search keystroke (which opens every country) would
    // send hundreds of thousands of dataChanged signals instead of one round.
    const Servers rows = m_baseRows;
    const int before = m_displayList.size();
    m_expandingAll = true;
    for (const Server &server : rows)
        expandCurrentItem(server.id(), expand);
    m_expandingAll = false;
    // One round of notifications, and only when the number of rows changed.
    if (m_displayList.size() != before)
        notifyUpdateModelData();
}

void ServerListModel::setCountriesExpanded(bool expand)
{
    // The All list is its country rows, each followed by its servers while
    // open. One pass from the bottom up finds each country's shown servers
    // where they stand, and a change below a row does not move the rows still
    // to come; the servers are grouped by country once (asking the source
    // list per country made the first search keystroke at 10,000 servers
    // take more than a frame).
    QHash<QString, Servers> serversOf;
    if (expand) {
        for (const Server &server : qAsConst(m_sourceList))
            serversOf[server.countryCode().toCaseFolded()].append(server);
    }
    QStringList changed;
    const int before = m_displayList.size();
    for (int row = m_displayList.size() - 1; row >= 0; --row) {
        const Server &country = m_displayList.at(row);
        if (!country.countryServer())
            continue;
        const int shown = shownChildren(row);
        // Skips rows already in the asked state: an open country when expanding, a closed one when
        // collapsing.
        if (expand == (shown > 0))
            continue;
        const QString id = country.id();
        if (expand) {
            const Servers children = serversOf.value(country.countryCode().toCaseFolded());
            if (children.isEmpty()) {
                info(QStringLiteral("Can't find servers for expandable operation, list is empty for server '%1'")
                         .arg(id));
                continue;
            }
            insertRowsAt(row + 1, children);
        } else {
            removeRows(row + 1, shown);
        }
        // Prepended because the walk runs upward, so the signals go out in top-to-bottom order.
        changed.prepend(id);
    }
    if (m_displayList.size() != before)
        notifyUpdateModelData();
    for (const QString &id : qAsConst(changed))
        emit expandableStateChanged(id, expand);
}

// ---- favorites and recent servers ----

void ServerListModel::setFavorite(const QString &serverId, bool set)
{
    // The flag is changed in both lists; on the recent tab an open favorites section is then kept
    // in step by removing or inserting the one row.
    Server::updateServerListFromFavorite(m_sourceList, serverId, set);
    Server::updateServerListFromFavorite(m_displayList, serverId, set);
    notifyUpdateModelData();

    if (m_feature != RecentServers || !m_favoritesExpanded)
        return;

    // The expanded favorites section is the run of rows between the two headers.
    const int header = recentMenuIndex();
    int shown = -1;
    // Row 0 is the favorites header and the recents header ends the section; with no recents
    // header (-1) the loop does not run.
    for (int row = 1; row < header; ++row) {
        if (m_displayList.at(row).id() == serverId) {
            shown = row;
            break;
        }
    }
    if (!set) {
        if (shown > 0)
            removeRows(shown, 1);
        return;
    }
    if (shown > 0)
        return;
    // The server is looked up by IP here; a new favorite goes right below the favorites header.
    const Server server = Server::findServerByIp(m_sourceList, serverId);
    if (server.isValid())
        insertRowsAt(1, {server});
    else
        info(QStringLiteral("Can't find server with IP '%1'").arg(serverId));
}

void ServerListModel::appendRecentServer(const Server &server)
{
    if (m_feature != RecentServers)
        return;
    Settings *settings = Settings::instance();
    Servers recents = settings->recentServersFromAllowedList(m_sourceList);
    // A server used again becomes the newest entry instead of keeping its old place.
    for (int i = recents.size() - 1; i >= 0; --i) {
        if (recents.at(i).ip() == server.ip())
            recents.removeAt(i);
    }
    recents.append(server);
    settings->saveRecentServers(recents);
    // The shown rows are refreshed while the recents section keeps its open or closed state.
    updateRecentServers(m_recentsExpanded);
}

void ServerListModel::updateRecentServers(bool expand)
{
    m_recentsExpanded = expand;
    const int header = recentMenuIndex();
    if (header < 0) {
        info(QStringLiteral("Can't find parent item!"));
        return;
    }
    if (expand) {
        // The recents section is the last one, so everything below its header is replaced by the
        // saved list; when closing, no rows move and only the flag and the notification change.
        removeRows(header + 1, m_displayList.size() - header - 1);
        insertRowsAt(header + 1, Settings::instance()->recentServersFromAllowedList(m_sourceList));
    }
    notifyUpdateModelData();
}

// ---- presentation helpers for the delegates ----

bool ServerListModel::attrExpandable(int indexOfThisDelegate) const
{
    // The non-header rows of the recent tab never open; any other row opens only on the two
    // expandable shapes.
    if (roleData(indexOfThisDelegate, ServiceItemRole).toBool())
        return false;
    return expandableModel();
}

QString ServerListModel::attrCountryFlagSource(int indexOfThisDelegate) const
{
    // A server row of the All tab shows no flag: its country row above it does.
    if (expandableModel() && !roleData(indexOfThisDelegate, ServiceItemRole).toBool()
        && !roleData(indexOfThisDelegate, CountryServerRole).toBool())
        return QString();
    return roleData(indexOfThisDelegate, CountryFlagSourceRole).toString();
}

QString ServerListModel::attrBasicLabelText(int indexOfThisDelegate) const
{
    // On expandable tabs a country or header row shows its country name; every other row shows its
    // city.
    if (expandableModel() && roleData(indexOfThisDelegate, CountryServerRole).toBool())
        return roleData(indexOfThisDelegate, CountryNameRole).toString();
    return roleData(indexOfThisDelegate, CityRole).toString();
}

bool ServerListModel::attrFavoriteIconVisible(int indexOfThisDelegate) const
{
    // On the Recommended list every row shows the favorite icon; elsewhere country and header rows
    // hide it.
    if (m_feature == Recommended)
        return true;
    return !roleData(indexOfThisDelegate, CountryServerRole).toBool();
}

bool ServerListModel::attrVisible(int indexOfThisDelegate, const QString &searchPhrase) const
{
    // Spaces are collapsed before matching; an empty phrase shows every row, and a row index out
    // of range stays visible with a warning.
    const QString phrase = searchPhrase.simplified();
    if (phrase.isEmpty())
        return true;
    if (indexOfThisDelegate < 0 || indexOfThisDelegate >= m_displayList.size()) {
        warning(QStringLiteral("Attr, out of index: %1").arg(indexOfThisDelegate));
        return true;
    }
    const Server &server = m_displayList.at(indexOfThisDelegate);
    // Outside the All tab the two headers stay visible whatever the phrase, so their matching
    // servers keep a parent row.
    if (m_feature != AllServers)
        return server.serviceServer() || server.containsSearchPhrase(phrase);
    if (!server.countryServer())
        return server.containsSearchPhrase(phrase);
    // A country row stays while it or any of its shown servers matches: the
    // rows right below it, up to the next country.
    if (server.containsSearchPhrase(phrase))
        return true;
    // Example: a country row at 4 with three open servers checks rows 5 to 7; a closed country is
    // kept only if it matches itself.
    const int last = indexOfThisDelegate + shownChildren(indexOfThisDelegate);
    for (int row = indexOfThisDelegate + 1; row <= last; ++row) {
        if (m_displayList.at(row).containsSearchPhrase(phrase))
            return true;
    }
    return false;
}
