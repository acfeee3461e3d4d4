/*
 * Tests ServerListModel in its three features (Recommended, AllServers, RecentServers) through Qt
 * Test. initTestCase reads a twelve-server fixture once. Before each test, init wipes the
 * favorites, recent list and current id held by the Settings singleton, then publishes a sentinel
 * server so the choice shared between models starts from a known value. Each test wraps its model
 * in CheckedModel so QAbstractItemModelTester watches every structural change, and reads rows back
 * through small helpers that turn one role into a QStringList. main runs the whole suite inside a
 * throwaway home directory.
 */
#include "serverlistmodel.h"

#include "settings.h"

#include <QAbstractItemModelTester>
#include <QGuiApplication>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {
// Builds a Servers list from servers.txt, one Server per line, skipping blank lines and lines that
// begin with '#'. Fields are split on ';': field 0 is the country code, 1 the city, 2 the name, 3
// the address (passed both first and fifth to Server), and 4 an integer. The float and trailing
// integer are fixed at 0.5f and 0 for every fixture server. A data line needs at least five
// fields.
Servers readFixture()
{
    QFile file(QStringLiteral(VPN_TEST_DATA_DIR "/servers.txt"));
    // The suite cannot run without the fixture, so a missing file stops the whole process through
    // qFatal instead of failing one test.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        qFatal("fixture missing");
    Servers servers;
    while (!file.atEnd()) {
        // readLine keeps the newline; trimming removes it and any surrounding blanks, so a line of
        // only spaces counts as empty and is skipped.
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const QStringList f = line.split(';');
        servers.append(Server(f[3], f[0], f[1], f[2], f[3], f[4].toInt(), 0.5f, 0));
    }
    return servers;
}

// A model with Qt's model checker attached for its whole life.
struct CheckedModel
{
    // Members are built in declaration order, so the model exists before the tester attaches to
    // it. On destruction the order reverses and the tester goes first, so it never watches a
    // deleted model. QtTest reporting mode turns any model inconsistency into a failure of the
    // running test.
    explicit CheckedModel(ServerListModel::Feature feature)
        : model(new ServerListModel(feature)),
          tester(new QAbstractItemModelTester(model.get(),
                                              QAbstractItemModelTester::FailureReportingMode::QtTest))
    { }
    // operator-> lets tests write model->call() as with a plain pointer. get() hands the raw
    // pointer to helpers and QSignalSpy. Ownership stays with CheckedModel either way.
    ServerListModel *operator->() const { return model.get(); }
    ServerListModel *get() const { return model.get(); }

    // Both are unique_ptr, so leaving the test function's scope destroys tester and model with no
    // manual cleanup.
    std::unique_ptr<ServerListModel> model;
    std::unique_ptr<QAbstractItemModelTester> tester;
};

// Reads one role for each top-level row (index(row) with no parent) and converts it with toString.
// Bool roles come back as "true" or "false", and a model with zero rows gives an empty list.
QStringList column(const ServerListModel *model, int role)
{
    QStringList values;
    for (int row = 0; row < model->rowCount(); ++row)
        values.append(model->data(model->index(row), role).toString());
    return values;
}

// NameRole per row. Collapsed AllServers country rows give "" here, while recent-tab headers give
// their titles.
QStringList names(const ServerListModel *model)
{
    return column(model, ServerListModel::NameRole);
}

// CountryRole per row. Fixture countries come back lower-cased, e.g. "de", and recent-tab headers
// give "*1" and "*2".
QStringList codes(const ServerListModel *model)
{
    return column(model, ServerListModel::CountryRole);
}

// Index of the first row whose country code matches, or -1 if there is none. In the AllServers tab
// a country row comes before its expanded servers, so the first match is the country row.
int rowOfCode(const ServerListModel *model, const QString &code)
{
    return codes(model).indexOf(code);
}

// Country rows of the AllServers tab carry a UUID here, which tests pass to expandCurrentItem and
// updateCurrentServer. With an absent code the row is -1, the index is invalid, and IdRole then
// reads "0".
QString idOfCode(const ServerListModel *model, const QString &code)
{
    return model->data(model->index(rowOfCode(model, code)), ServerListModel::IdRole).toString();
}

// Expected flag resource for a code. For example, "de" gives qrc:/resources/icons/flags/de.png.
// Callers lower-case the code first where the model does.
QString flag(const QString &code)
{
    return QStringLiteral("qrc:/resources/icons/flags/%1.png").arg(code);
}
} // namespace

// Qt Test runs each private slot as a test function. initTestCase runs once, and init runs before
// each test function. m_servers is filled once and shared read-only by all tests.
class TestServerListModel : public QObject
{
    Q_OBJECT

    Servers m_servers;

    // Clears what the models read from the settings.
    void resetSettings()
    {
        // Settings is one instance for the whole process, so favorites or recents written by one
        // test would leak into the next without this reset.
        Settings *settings = Settings::instance();
        // The favorites are copied into a local list first, because each saveFavorite(id, false)
        // changes what favorites() would return.
        const QStringList favorites = settings->favorites();
        for (const QString &id : favorites)
            settings->saveFavorite(id, false);
        // An empty recent list and an empty current id mean a following createServerList finds no
        // saved choice unless the test stores one.
        settings->saveRecentServers(Servers());
        settings->setCurrentServerId(QString());
    }

    // The last published choice is shared by every model; publish a server no
    // test uses, so that each test starts from a known state.
    void primeSharedChoice()
    {
        // The model is local, so it is destroyed when this helper returns. Only the published
        // choice, which the comment above says every model shares, outlives it.
        ServerListModel primer(ServerListModel::Recommended);
        const Server sentinel("192.0.2.250", "IS", "Reykjavik", "is-rey-1", "192.0.2.250", 1, 0, 0);
        primer.createServerList({sentinel}, false);
        // Choosing the sentinel by address makes it the last published server. A test that then
        // chooses a fixture server sees a new choice and gets its announcement, instead of a
        // silent repeat.
        primer.updateCurrentServer(sentinel.ip());
        QCOMPARE(primer.serverIp(), sentinel.ip());
    }

private slots:
    void initTestCase()
    {
        // Counts later in the suite rely on exactly twelve servers, such as the 7 + 12 rows after
        // expandAll and the 12-row recommended loops.
        m_servers = readFixture();
        QCOMPARE(m_servers.size(), 12);
    }

    // Settings are cleared before priming, so the primer's build does not pick up a current id
    // left over from the previous test.
    void init()
    {
        resetSettings();
        primeSharedChoice();
    }

    // objectName differs per feature and appears as the prefix of the model's log lines, as the
    // ignoreMessage strings elsewhere show. Only Recommended has a row cap (8); the other two
    // report -1. Only Recommended is not expandable.
    void featuresAndNames()
    {
        QCOMPARE(ServerListModel(ServerListModel::Recommended).objectName(),
                 QString("RecomendedServersModel"));
        QCOMPARE(ServerListModel(ServerListModel::AllServers).objectName(), QString("ServerListModel"));
        QCOMPARE(ServerListModel(ServerListModel::RecentServers).objectName(), QString("RecentServersModel"));
        QCOMPARE(ServerListModel::maxAllowedItems(ServerListModel::Recommended), 8);
        QCOMPARE(ServerListModel::maxAllowedItems(ServerListModel::AllServers), -1);
        QCOMPARE(ServerListModel::maxAllowedItems(ServerListModel::RecentServers), -1);
        QVERIFY(!ServerListModel(ServerListModel::Recommended).expandableModel());
        QVERIFY(ServerListModel(ServerListModel::AllServers).expandableModel());
        QVERIFY(ServerListModel(ServerListModel::RecentServers).expandableModel());

        // The role values start at 256, which is Qt::UserRole. The loop requires the eleven names
        // to sit at consecutive values 256 to 266 in exactly this order.
        const QHash<int, QByteArray> roles = ServerListModel(ServerListModel::AllServers).roleNames();
        const QList<QByteArray> expected {
            "Id",       "CountryServer", "Country",     "CountryName",       "City",       "Name",
            "Favorite", "ServiceHeader", "ServiceItem", "CountryFlagSource", "SearchField"};
        for (int i = 0; i < expected.size(); ++i)
            QCOMPARE(roles.value(256 + i), expected.at(i));
    }

    // The test expects isEmpty to read false on a new model, true after a twelve-row build, and
    // false again after an empty list. Each flip emits isEmptyChanged once, carrying the new
    // value.
    void recommendedRows()
    {
        CheckedModel model(ServerListModel::Recommended);
        QSignalSpy isEmpty(model.get(), &ServerListModel::isEmptyChanged);
        QVERIFY(!model->isEmpty());

        model->createServerList(m_servers);
        QCOMPARE(model->rowCount(), 12);
        // The value is read through property() so the Q_PROPERTY path is exercised as well as the
        // C++ getter.
        QCOMPARE(model->property("isEmpty").toBool(), true);
        QCOMPARE(isEmpty.count(), 1);
        QCOMPARE(isEmpty.first().first().toBool(), true);
        // After createServerList, Recommended rows keep fixture order. Each row has
        // CountryServerRole false, a lower-cased code, a flag built from that code, the city as
        // label, a visible star and no expansion.
        for (int row = 0; row < 12; ++row) {
            const Server &server = m_servers.at(row);
            const QModelIndex index = model->index(row);
            QCOMPARE(model->data(index, ServerListModel::IdRole).toString(), server.ip());
            QCOMPARE(model->data(index, ServerListModel::CountryServerRole).toBool(), false);
            QCOMPARE(model->data(index, ServerListModel::CountryRole).toString(),
                     server.countryCode().toLower());
            QCOMPARE(model->data(index, ServerListModel::CityRole).toString(), server.city());
            QCOMPARE(model->data(index, ServerListModel::ServiceHeaderRole).toBool(), false);
            QCOMPARE(model->data(index, ServerListModel::ServiceItemRole).toBool(), false);
            QCOMPARE(model->data(index, ServerListModel::CountryFlagSourceRole).toString(),
                     flag(server.countryCode().toLower()));
            QCOMPARE(model->attrBasicLabelText(row), server.city());
            QCOMPARE(model->attrCountryFlagSource(row), flag(server.countryCode().toLower()));
            QVERIFY(model->attrFavoriteIconVisible(row));
            QVERIFY(!model->attrExpandable(row));
        }
        QCOMPARE(model->data(model->index(6), ServerListModel::SearchFieldRole).toString(),
                 QString("united states:new york:us-nyc-1:10.0.3.1"));
        QCOMPARE(model->data(model->index(0), ServerListModel::CountryNameRole).toString(),
                 QString("Germany"));
        // Rows below zero answer "0"; Qt's own roles are empty.
        QCOMPARE(model->data(QModelIndex(), ServerListModel::IdRole).toString(), QString("0"));
        // Only the model's own roles answer. Qt::DisplayRole gives an invalid QVariant rather than
        // the name or city.
        QVERIFY(!model->data(model->index(0), Qt::DisplayRole).isValid());

        // The recommended list: every row reads as a country server.
        model->setServerList(m_servers.mid(0, 3));
        // setServerList replaces the rows with exactly the given servers, in the given order.
        QCOMPARE(names(model.get()), (QStringList {"de-ber-1", "de-fra-1", "de-fra-2"}));
        // After setServerList the same kind of row reports CountryServerRole true, whereas after
        // createServerList it read false.
        QCOMPARE(model->data(model->index(1), ServerListModel::CountryServerRole).toBool(), true);
        QCOMPARE(model->attrBasicLabelText(1), QString("Frankfurt"));

        // The spy is cleared so the following count covers only the flip caused by emptying the
        // list.
        isEmpty.clear();
        model->setServerList(Servers());
        QCOMPARE(model->rowCount(), 0);
        QVERIFY(!model->isEmpty());
        QCOMPARE(isEmpty.count(), 1);
        QCOMPARE(isEmpty.first().first().toBool(), false);
    }

    // Twelve servers fold into seven country rows, sorted by country name rather than by code,
    // which is why "ch" (Switzerland) follows "nl". Each country row has a UUID id, an empty name,
    // the country name as label, a flag, no star, and is expandable.
    void allServersCountryRows()
    {
        CheckedModel model(ServerListModel::AllServers);
        model->createServerList(m_servers);
        // Ordered by country name: France, Germany, Japan, Netherlands, Switzerland, United Kingdom, United
        // States.
        QCOMPARE(codes(model.get()), (QStringList {"fr", "de", "jp", "nl", "ch", "gb", "us"}));
        QCOMPARE(column(model.get(), ServerListModel::CountryNameRole),
                 (QStringList {"France", "Germany", "Japan", "Netherlands", "Switzerland", "United Kingdom",
                               "United States"}));
        for (int row = 0; row < model->rowCount(); ++row) {
            const QModelIndex index = model->index(row);
            QVERIFY(model->data(index, ServerListModel::CountryServerRole).toBool());
            QVERIFY(!model->data(index, ServerListModel::ServiceHeaderRole).toBool());
            QVERIFY(Server::stringIsUuid(model->data(index, ServerListModel::IdRole).toString()));
            QVERIFY(model->data(index, ServerListModel::NameRole).toString().isEmpty());
            QCOMPARE(model->attrBasicLabelText(row),
                     model->data(index, ServerListModel::CountryNameRole).toString());
            QCOMPARE(model->attrCountryFlagSource(row), flag(codes(model.get()).at(row)));
            QVERIFY(!model->attrFavoriteIconVisible(row));
            QVERIFY(model->attrExpandable(row));
        }
        // The rows show countries, but sourceServerList still returns the twelve input servers
        // unchanged and in order.
        QCOMPARE(model->sourceServerList(), m_servers);
    }

    void countryRowsOfOddCodes()
    {
        // Codes that differ only in case share a row; a code no locale knows keeps its own row.
        CheckedModel model(ServerListModel::AllServers);
        const Servers servers {Server("10.1.0.1", "US", "Denver", "us-den-1", "10.1.0.1", 1, 0, 0),
                               Server("10.1.0.2", "us", "Miami", "us-mia-1", "10.1.0.2", 1, 0, 0),
                               Server("10.1.0.3", "XQ", "Nowhere", "xq-now-1", "10.1.0.3", 1, 0, 0)};
        // US and us fold into a single country row, while XQ keeps a row of its own. The expected
        // row order is xq, then us.
        model->createServerList(servers);
        QCOMPARE(codes(model.get()), (QStringList {"xq", "us"}));
        // The id of the xq row is looked up only after us has expanded; xq is still row 0, so
        // rowOfCode finds it.
        model->expandCurrentItem(idOfCode(model.get(), "us"), true);
        model->expandCurrentItem(idOfCode(model.get(), "xq"), true);
        // Each country row is followed by its servers in input order. Denver comes before Miami
        // even though their codes were written in different cases.
        QCOMPARE(names(model.get()), (QStringList {"", "xq-now-1", "", "us-den-1", "us-mia-1"}));
    }

    void recentRows()
    {
        CheckedModel model(ServerListModel::RecentServers);
        Servers withPseudo = m_servers;
        // A pseudo entry built with the two-argument constructor is put in front. sourceServerList
        // below shows it does not survive into the model's source list.
        withPseudo.prepend(Server("DE", QString()));
        model->createRecentServerList(withPseudo);
        QCOMPARE(model->sourceServerList(), m_servers);
        // The recent tab holds only two header rows, favorites ("*1") and recents ("*2"). The
        // server rows appear only when a header is expanded.
        QCOMPARE(codes(model.get()), (QStringList {"*1", "*2"}));
        QCOMPARE(names(model.get()), (QStringList {"Favorite Servers", "Recent Servers"}));
        QCOMPARE(column(model.get(), ServerListModel::CountryNameRole),
                 (QStringList {"Favorite Servers", "Recent Servers"}));
        for (int row = 0; row < 2; ++row) {
            QVERIFY(model->data(model->index(row), ServerListModel::ServiceHeaderRole).toBool());
            QVERIFY(!model->data(model->index(row), ServerListModel::ServiceItemRole).toBool());
            QVERIFY(model->attrExpandable(row));
            QVERIFY(!model->attrFavoriteIconVisible(row));
            QCOMPARE(model->attrBasicLabelText(row), names(model.get()).at(row));
            // Headers use the unknown flag because their codes match no country.
            QCOMPARE(model->attrCountryFlagSource(row), QString("qrc:/resources/icons/flags/unknown.png"));
        }
        // recentMenuIndex is the row of the "Recent Servers" header, which is 1 while the
        // favorites header is collapsed.
        QCOMPARE(model->recentMenuIndex(), 1);

        // Only the recent model takes a recent list.
        CheckedModel other(ServerListModel::AllServers);
        // An AllServers model ignores createRecentServerList and keeps zero rows.
        other->createRecentServerList(m_servers);
        QCOMPARE(other->rowCount(), 0);
    }

    void expandAndCollapse()
    {
        CheckedModel model(ServerListModel::AllServers);
        model->createServerList(m_servers);
        // The spies are attached after the build, so they count only the signals caused by
        // expanding and collapsing.
        QSignalSpy inserted(model.get(), &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(model.get(), &QAbstractItemModel::rowsRemoved);
        QSignalSpy state(model.get(), &ServerListModel::expandableStateChanged);
        QSignalSpy changed(model.get(), &QAbstractItemModel::dataChanged);
        const QString germany = idOfCode(model.get(), "de");

        // The second pass repeats the same expand. All counts stay at their first-pass values, so
        // expanding an open country is a no-op. Germany sits at row 1 after France, and its three
        // servers go in at rows 2 to 4, giving 7 + 3 = 10 rows. dataChanged fires once per
        // resulting row.
        for (int round = 0; round < 2; ++round) {
            model->expandCurrentItem(germany, true);
            QCOMPARE(names(model.get()),
                     (QStringList {"", "", "de-ber-1", "de-fra-1", "de-fra-2", "", "", "", "", ""}));
            QCOMPARE(inserted.count(), 1);
            QCOMPARE(state.count(), 1);
            QCOMPARE(state.first().at(0).toString(), germany);
            QCOMPARE(state.first().at(1).toBool(), true);
            QCOMPARE(changed.count(), 10);
        }
        // A server row of the All tab: city label, no flag, a favorite star, not expandable further.
        QCOMPARE(model->attrBasicLabelText(2), QString("Berlin"));
        QCOMPARE(model->attrCountryFlagSource(2), QString());
        QVERIFY(model->attrFavoriteIconVisible(2));
        QVERIFY(model->attrExpandable(2));
        // Server rows carry CountryServerRole false, which is how they differ from the country row
        // above them.
        QVERIFY(!model->data(model->index(2), ServerListModel::CountryServerRole).toBool());

        // The arrow area of a server row changes nothing.
        model->expandCurrentItem("10.0.0.1", false);
        model->expandCurrentItem("10.0.0.1", true);
        QCOMPARE(model->rowCount(), 10);
        QCOMPARE(state.count(), 1);

        // Collapsing removes Germany's three rows in one rowsRemoved and emits a second state
        // signal carrying false. The second pass adds nothing.
        for (int round = 0; round < 2; ++round) {
            model->expandCurrentItem(germany, false);
            QCOMPARE(model->rowCount(), 7);
            QCOMPARE(removed.count(), 1);
            QCOMPARE(state.count(), 2);
            QCOMPARE(state.last().at(1).toBool(), false);
        }

        changed.clear();
        // expandAll opens all seven countries at once: 7 + 12 = 19 rows and seven more state
        // signals, reaching 2 + 7 = 9.
        model->expandAll();
        QCOMPARE(model->rowCount(), 7 + 12);
        QCOMPARE(state.count(), 2 + 7);
        // Every row reported changed once for the whole pass, not once per country.
        QCOMPARE(changed.count(), 7 + 12);
        // Within a country, servers keep fixture order, so France shows fr-par-1 before fr-mrs-1.
        QCOMPARE(names(model.get()).mid(0, 3), (QStringList {"", "fr-par-1", "fr-mrs-1"}));
        // When every country is already open, expandAll emits nothing more.
        model->expandAll();
        QCOMPARE(state.count(), 2 + 7);
        // collapseAll closes all seven countries, adding seven false state signals for a total of
        // 2 + 14 = 16.
        model->collapseAll();
        QCOMPARE(model->rowCount(), 7);
        QCOMPARE(state.count(), 2 + 14);

        // An unknown id logs a warning prefixed with objectName. The trailing 1 or 0 is the
        // requested expand flag.
        QTest::ignoreMessage(QtWarningMsg,
                             "ServerListModel: Can't find server 'nope' for expandable operation: 1");
        model->expandCurrentItem("nope", true);
        // An id is logged as it is, placeholders and all.
        QTest::ignoreMessage(QtWarningMsg,
                             "ServerListModel: Can't find server '%2' for expandable operation: 0");
        // ignoreMessage needs the exact text, so "%2" must reach the log unchanged rather than
        // being treated as a QString::arg placeholder.
        model->expandCurrentItem("%2", false);
        CheckedModel recommended(ServerListModel::Recommended);
        recommended->createServerList(m_servers);
        QTest::ignoreMessage(QtWarningMsg, "RecomendedServersModel: This model can't be expanded!");
        // A Recommended model warns and ignores the expand. Its rows stay at twelve after
        // expandAll and collapseAll as well.
        recommended->expandCurrentItem("10.0.0.1", true);
        recommended->expandAll();
        recommended->collapseAll();
        QCOMPARE(recommended->rowCount(), 12);
    }

    // Each row gives a phrase and the entries expected to stay visible. The All tab is fully
    // expanded, with country rows listed by code and server rows by name. The Recommended tab
    // lists rows by name.
    void search_data()
    {
        QTest::addColumn<QString>("phrase");
        QTest::addColumn<QStringList>("visibleAll");
        QTest::addColumn<QStringList>("visibleRecommended");

        // These are the nineteen rows of the expanded All tab: each country in name order,
        // followed by its servers in fixture order.
        const QStringList allRows {"fr",       "fr-par-1", "fr-mrs-1", "de",       "de-ber-1",
                                   "de-fra-1", "de-fra-2", "jp",       "jp-tyo-1", "nl",
                                   "nl-ams-1", "ch",       "ch-zrh-1", "gb",       "gb-lon-1",
                                   "us",       "us-nyc-1", "us-chi-1", "us-lax-1"};
        QStringList allServers;
        // Recommended rows keep fixture order, so with nothing filtered the expected list is the
        // fixture names as read.
        for (const Server &server : readFixture())
            allServers.append(server.name());
        QTest::newRow("empty") << QString() << allRows << allServers;
        QTest::newRow("blanks only") << "   \t " << allRows << allServers;
        // "frankfurt" matches two servers by city. In the All tab the expanded Germany row stays
        // visible with them.
        QTest::newRow("city") << "frankfurt" << QStringList {"de", "de-fra-1", "de-fra-2"}
                              << QStringList {"de-fra-1", "de-fra-2"};
        // Leading and trailing blanks are dropped and inner runs collapse to one space, so the
        // phrase matches the "united states" part of the search field.
        QTest::newRow("country name, blanks collapsed")
            << "  united    states " << QStringList {"us", "us-nyc-1", "us-chi-1", "us-lax-1"}
            << QStringList {"us-nyc-1", "us-chi-1", "us-lax-1"};
        // Matching ignores case and accepts part of a name: "GB-LON" finds gb-lon-1.
        QTest::newRow("upper case name")
            << "GB-LON" << QStringList {"gb", "gb-lon-1"} << QStringList {"gb-lon-1"};
        QTest::newRow("nothing") << "atlantis" << QStringList() << QStringList();
    }
    void search()
    {
        QFETCH(QString, phrase);
        QFETCH(QStringList, visibleAll);
        QFETCH(QStringList, visibleRecommended);

        CheckedModel all(ServerListModel::AllServers);
        all->createServerList(m_servers);
        // The tab is expanded first so server rows exist to be tested. The model is rebuilt for
        // each data row, so no filter state carries over.
        all->expandAll();
        QStringList visible;
        for (int row = 0; row < all->rowCount(); ++row) {
            if (all->attrVisible(row, phrase)) {
                const QString name = all->data(all->index(row), ServerListModel::NameRole).toString();
                // Country rows have empty names, so they are recorded by code to match the
                // expected list.
                visible.append(name.isEmpty() ? codes(all.get()).at(row) : name);
            }
        }
        QCOMPARE(visible, visibleAll);

        CheckedModel recommended(ServerListModel::Recommended);
        recommended->createServerList(m_servers);
        visible.clear();
        for (int row = 0; row < recommended->rowCount(); ++row) {
            if (recommended->attrVisible(row, phrase))
                visible.append(names(recommended.get()).at(row));
        }
        QCOMPARE(visible, visibleRecommended);
    }

    void searchEdges()
    {
        CheckedModel all(ServerListModel::AllServers);
        all->createServerList(m_servers);
        // A collapsed country row matches by its country name only.
        QVERIFY(all->attrVisible(rowOfCode(all.get(), "de"), "germ"));
        QVERIFY(!all->attrVisible(rowOfCode(all.get(), "de"), "berlin"));
        // For a row past the end, the first call logs the warning and answers visible rather than
        // hiding anything.
        QTest::ignoreMessage(QtWarningMsg, "ServerListModel: Attr, out of index: 99");
        QVERIFY(all->attrVisible(99, "berlin"));
        QVERIFY(all->attrVisible(99, "  "));

        // Headers of the recent tab never hide.
        CheckedModel recent(ServerListModel::RecentServers);
        recent->createRecentServerList(m_servers);
        // Both headers stay visible for a phrase that matches no server.
        QVERIFY(recent->attrVisible(0, "atlantis"));
        QVERIFY(recent->attrVisible(1, "atlantis"));
    }

    void favoritesInRecentTab()
    {
        // The favorite is stored by name before the model is built, and createRecentServerList
        // marks the matching source server as a favorite.
        Settings::instance()->saveFavorite("de-ber-1", true);
        CheckedModel model(ServerListModel::RecentServers);
        model->createRecentServerList(m_servers);
        QVERIFY(Server::findServerByIp(model->sourceServerList(), "10.0.0.1").favorite());
        QVERIFY(!Server::findServerByIp(model->sourceServerList(), "10.0.0.2").favorite());

        // The header's id is read from row 0 and used to expand and collapse the favorites
        // section.
        const QString favoritesHeader = model->data(model->index(0), ServerListModel::IdRole).toString();
        model->expandCurrentItem(favoritesHeader, true);
        QCOMPARE(names(model.get()), (QStringList {"Favorite Servers", "de-ber-1", "Recent Servers"}));
        QVERIFY(model->data(model->index(1), ServerListModel::FavoriteRole).toBool());
        // A favorite row under the header is a service item. It carries its own country's flag and
        // city label and cannot be expanded.
        QVERIFY(model->data(model->index(1), ServerListModel::ServiceItemRole).toBool());
        QVERIFY(!model->attrExpandable(1));
        QCOMPARE(model->attrCountryFlagSource(1), flag("de"));
        QCOMPARE(model->attrBasicLabelText(1), QString("Berlin"));

        // Added while the header is expanded: right below it; removed again: gone.
        model->setFavorite("10.0.1.1", true);
        QCOMPARE(names(model.get()),
                 (QStringList {"Favorite Servers", "fr-par-1", "de-ber-1", "Recent Servers"}));
        QVERIFY(model->data(model->index(1), ServerListModel::FavoriteRole).toBool());
        // Setting the same favorite again inserts nothing, so the count stays at four.
        model->setFavorite("10.0.1.1", true);
        QCOMPARE(model->rowCount(), 4);
        model->setFavorite("10.0.1.1", false);
        QCOMPARE(names(model.get()), (QStringList {"Favorite Servers", "de-ber-1", "Recent Servers"}));
        // Clearing a favorite that is not shown adds nothing.
        model->setFavorite("10.0.3.1", false);
        QCOMPARE(model->rowCount(), 3);
        // An address that names no server is logged at info level and leaves the rows untouched.
        QTest::ignoreMessage(QtInfoMsg, "RecentServersModel: Can't find server with IP '10.9.9.9'");
        model->setFavorite("10.9.9.9", true);
        QCOMPARE(model->rowCount(), 3);

        model->expandCurrentItem(favoritesHeader, false);
        QCOMPARE(names(model.get()), (QStringList {"Favorite Servers", "Recent Servers"}));
        // Collapsed: the flag changes, the rows do not.
        model->setFavorite("10.0.2.1", true);
        QCOMPARE(model->rowCount(), 2);
        model->expandCurrentItem(favoritesHeader, true);
        QCOMPARE(names(model.get()),
                 (QStringList {"Favorite Servers", "de-ber-1", "nl-ams-1", "Recent Servers"}));
    }

    void expandingEmptyFavoritesKeepsTheFlag()
    {
        CheckedModel model(ServerListModel::RecentServers);
        model->createRecentServerList(m_servers);
        QSignalSpy state(model.get(), &ServerListModel::expandableStateChanged);
        // The favorites header is row 0, and no favorites exist after init, so expanding it finds
        // nothing to insert.
        const QString header = model->data(model->index(0), ServerListModel::IdRole).toString();
        QTest::ignoreMessage(
            QtInfoMsg,
            qPrintable("RecentServersModel: Can't find servers for expandable operation, list is "
                       "empty for server '"
                       + header + "'"));
        // The model logs at info level, emits no expandableStateChanged and adds no rows.
        model->expandCurrentItem(header, true);
        QCOMPARE(state.count(), 0);
        QCOMPARE(model->rowCount(), 2);

        // The section counts as expanded: a favorite added now shows up, a second expand is ignored.
        model->setFavorite("10.0.4.1", true);
        // The later favorite is inserted under the header as in an open section. The repeated
        // expand that follows adds nothing, leaving three rows.
        QCOMPARE(names(model.get()), (QStringList {"Favorite Servers", "jp-tyo-1", "Recent Servers"}));
        model->expandCurrentItem(header, true);
        QCOMPARE(model->rowCount(), 3);
    }

    void favoritesInOtherTabs()
    {
        Settings::instance()->saveFavorite("10.0.5.1", true); // older stored form: the address
        CheckedModel all(ServerListModel::AllServers);
        all->createServerList(m_servers);
        // Britain is expanded so the London server has a row whose FavoriteRole can be read.
        all->expandCurrentItem(idOfCode(all.get(), "gb"), true);
        const int london = names(all.get()).indexOf("gb-lon-1");
        QVERIFY(all->data(all->index(london), ServerListModel::FavoriteRole).toBool());

        QSignalSpy changed(all.get(), &QAbstractItemModel::dataChanged);
        // Clearing the favorite by address updates the row, emits dataChanged once per row (the
        // count equals rowCount), and clears the flag in sourceServerList as well.
        all->setFavorite("10.0.5.1", false);
        QVERIFY(!all->data(all->index(london), ServerListModel::FavoriteRole).toBool());
        QCOMPARE(changed.count(), all->rowCount());
        QVERIFY(!Server::findServerByIp(all->sourceServerList(), "10.0.5.1").favorite());
        // A country is a favorite by its code, on its country row.
        Settings::instance()->saveFavorite("ch", true);
        all->createServerList(m_servers);
        QVERIFY(all->data(all->index(rowOfCode(all.get(), "ch")), ServerListModel::FavoriteRole).toBool());
    }

    void recentServers()
    {
        CheckedModel model(ServerListModel::RecentServers);
        model->createRecentServerList(m_servers);
        // The recents header is row 1 while the favorites section is collapsed.
        const QString recentsHeader = model->data(model->index(1), ServerListModel::IdRole).toString();

        // Collapsed: stored, not shown.
        model->appendRecentServer(m_servers.at(0));
        QCOMPARE(model->rowCount(), 2);
        model->expandCurrentItem(recentsHeader, true);
        QCOMPARE(names(model.get()), (QStringList {"Favorite Servers", "Recent Servers", "de-ber-1"}));

        // Fixture entries 3, 6 and 9 are fr-par-1, us-nyc-1 and jp-tyo-1. After four appends the
        // stored list holds three, and de-ber-1, the oldest, is gone from both the rows and
        // Settings.
        for (int i : {3, 6, 9})
            model->appendRecentServer(m_servers.at(i));
        QCOMPARE(names(model.get()),
                 (QStringList {"Favorite Servers", "Recent Servers", "fr-par-1", "us-nyc-1", "jp-tyo-1"}));
        QCOMPARE(Settings::instance()->recentServersFromAllowedList(m_servers).size(), 3);
        QVERIFY(model->attrExpandable(1));
        QVERIFY(!model->attrExpandable(2));
        QVERIFY(model->attrFavoriteIconVisible(2));

        // An already recent server moves to the end.
        model->appendRecentServer(m_servers.at(3));
        QCOMPARE(names(model.get()).mid(2), (QStringList {"us-nyc-1", "jp-tyo-1", "fr-par-1"}));

        model->expandCurrentItem(recentsHeader, false);
        QCOMPARE(model->rowCount(), 2);

        // Another model's rebuild reads the stored list.
        CheckedModel again(ServerListModel::RecentServers);
        again->createRecentServerList(m_servers);
        again->expandAll();
        QCOMPARE(names(again.get()),
                 (QStringList {"Favorite Servers", "Recent Servers", "us-nyc-1", "jp-tyo-1", "fr-par-1"}));

        CheckedModel all(ServerListModel::AllServers);
        all->createServerList(m_servers);
        // The stored list still ends with fr-par-1 afterwards, so an append through an AllServers
        // model leaves the recent list as it was.
        all->appendRecentServer(m_servers.at(11));
        QCOMPARE(Settings::instance()->recentServersFromAllowedList(m_servers).last().name(),
                 QString("fr-par-1"));
    }

    // Columns: the feature, the id passed in, the expected currentServerId, serverIp and
    // locationText, and the code expected in searchCountry. An empty code means no search signal.
    // locationText is the upper-case code, a comma and the city.
    void currentServerForms_data()
    {
        QTest::addColumn<int>("feature");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("currentId");
        QTest::addColumn<QString>("ip");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("searchCode");

        const int rec = ServerListModel::Recommended;
        const int all = ServerListModel::AllServers;
        QTest::newRow("address") << rec << "10.0.3.2"
                                 << "10.0.3.2"
                                 << "10.0.3.2"
                                 << "US, Chicago" << QString();
        // In Recommended a name resolves to the address as current id. In AllServers the next row
        // keeps the name as given.
        QTest::newRow("storage id") << rec << "us-chi-1"
                                    << "10.0.3.2"
                                    << "10.0.3.2"
                                    << "US, Chicago" << QString();
        QTest::newRow("storage id, countries shown") << all << "us-chi-1"
                                                     << "us-chi-1"
                                                     << "10.0.3.2"
                                                     << "US, Chicago" << QString();
        QTest::newRow("address, countries shown") << all << "10.0.6.1"
                                                  << "10.0.6.1"
                                                  << "10.0.6.1"
                                                  << "CH, Zurich" << QString();
        // Digits within the list are read as a fixture position: 5 is nl-ams-1 at 10.0.2.1.
        QTest::newRow("legacy index") << rec << "5"
                                      << "10.0.2.1"
                                      << "10.0.2.1"
                                      << "NL, Amsterdam" << QString();
        // Beyond the list the digits stay a name (a valid host), which names no server.
        QTest::newRow("legacy index beyond the list") << rec << "120"
                                                      << "120" << QString() << "Not selected" << QString();
        QTest::newRow("neither address nor name") << rec << "not a host!"
                                                  << "10.0.0.1"
                                                  << "10.0.0.1"
                                                  << "DE, Berlin" << QString();
        // A country code sets currentServerId to searchMarker and requests a search. In All the
        // code is emitted lower-cased ("jp"); in Recommended it is emitted upper-cased ("FR").
        QTest::newRow("country code") << all << "JP" << ServerListModel::searchMarker << QString() << "Search"
                                      << "jp";
        QTest::newRow("country code, server rows")
            << rec << "fr" << ServerListModel::searchMarker << QString() << "Search"
            << "FR";
        // An unknown country, name, UUID or empty id resolves nothing: empty address and "Not
        // selected".
        QTest::newRow("unknown country")
            << all << "zz" << QString() << QString() << "Not selected" << QString();
        QTest::newRow("unknown name") << rec << "nowhere-9"
                                      << "nowhere-9" << QString() << "Not selected" << QString();
        QTest::newRow("unknown uuid")
            << all << QUuid::createUuid().toString() << QString() << QString() << "Not selected" << QString();
        QTest::newRow("empty") << rec << QString() << QString() << QString() << "Not selected" << QString();
    }
    void currentServerForms()
    {
        QFETCH(int, feature);
        QFETCH(QString, id);
        QFETCH(QString, currentId);
        QFETCH(QString, ip);
        QFETCH(QString, text);
        QFETCH(QString, searchCode);

        CheckedModel model(static_cast<ServerListModel::Feature>(feature));
        // The model is built before the spies exist, so only signals from updateCurrentServer are
        // counted.
        model->createServerList(m_servers, false);
        QSignalSpy search(model.get(), &ServerListModel::searchCountry);
        QSignalSpy ipChanged(model.get(), &ServerListModel::serverIpChanged);
        QSignalSpy textChanged(model.get(), &ServerListModel::locationTextChanged);
        QSignalSpy imageChanged(model.get(), &ServerListModel::locationImageSourceChanged);

        model->updateCurrentServer(id);
        QCOMPARE(model->currentServerId(), currentId);
        QCOMPARE(model->serverIp(), ip);
        QCOMPARE(model->locationText(), text);
        if (searchCode.isEmpty()) {
            QCOMPARE(search.count(), 0);
        } else {
            QCOMPARE(search.count(), 1);
            QCOMPARE(search.first().at(0).toString(), searchCode);
            // The search signal also carries the flag of the lower-cased code.
            QCOMPARE(search.first().at(1).toString(), flag(searchCode.toLower()));
        }
        // A server found is published; a country choice or nothing found publishes nothing.
        QCOMPARE(ipChanged.count(), ip.isEmpty() ? 0 : 1);
        QCOMPARE(textChanged.count(), ip.isEmpty() ? 0 : 1);
        QCOMPARE(imageChanged.count(), ip.isEmpty() ? 0 : 1);
        if (!ip.isEmpty()) {
            QCOMPARE(ipChanged.first().first().toString(), ip);
            QCOMPARE(textChanged.first().first().toString(), text);
            // The announced image source must match what locationImageSource reports afterwards.
            QCOMPARE(model->locationImageSource(), imageChanged.first().first().toString());
        }
    }

    void countryRowChosenByUuid()
    {
        CheckedModel model(ServerListModel::AllServers);
        model->createServerList(m_servers);
        QSignalSpy search(model.get(), &ServerListModel::searchCountry);
        QSignalSpy textChanged(model.get(), &ServerListModel::locationTextChanged);
        // Picking the Netherlands row by its UUID acts like picking the code. It emits
        // searchCountry("nl") with its flag, shows "Search" with no image, and publishes no
        // location text.
        model->updateCurrentServer(idOfCode(model.get(), "nl"));
        QCOMPARE(search.count(), 1);
        QCOMPARE(search.first().at(0).toString(), QString("nl"));
        QCOMPARE(search.first().at(1).toString(), flag("nl"));
        QCOMPARE(model->currentServerId(), ServerListModel::searchMarker);
        QCOMPARE(model->locationText(), QString("Search"));
        QCOMPARE(model->locationImageSource(), QString());
        QCOMPARE(textChanged.count(), 0);
    }

    // Like currentServerForms, but the choice comes from Settings at build time. Index 5 again
    // resolves to Amsterdam, and a country gives searchMarker.
    void savedCurrentServerAtBuild_data()
    {
        QTest::addColumn<QString>("saved");
        QTest::addColumn<QString>("currentId");
        QTest::addColumn<QString>("ip");
        QTest::addColumn<QString>("text");
        QTest::newRow("address") << "10.0.1.2"
                                 << "10.0.1.2"
                                 << "10.0.1.2"
                                 << "FR, Marseille";
        QTest::newRow("storage id") << "fr-mrs-1"
                                    << "fr-mrs-1"
                                    << "10.0.1.2"
                                    << "FR, Marseille";
        QTest::newRow("legacy index") << "5"
                                      << "10.0.2.1"
                                      << "10.0.2.1"
                                      << "NL, Amsterdam";
        QTest::newRow("country") << "nl" << ServerListModel::searchMarker << QString() << "Search";
    }
    void savedCurrentServerAtBuild()
    {
        QFETCH(QString, saved);
        QFETCH(QString, currentId);
        QFETCH(QString, ip);
        QFETCH(QString, text);
        // The id must be stored before createServerList, which reads it during the build.
        Settings::instance()->setCurrentServerId(saved);
        CheckedModel model(ServerListModel::AllServers);
        QSignalSpy ipChanged(model.get(), &ServerListModel::serverIpChanged);
        QSignalSpy search(model.get(), &ServerListModel::searchCountry);
        model->createServerList(m_servers);
        QCOMPARE(model->currentServerId(), currentId);
        QCOMPARE(model->serverIp(), ip);
        QCOMPARE(model->locationText(), text);
        // A saved country triggers one searchCountry and no address. A saved server announces its
        // address once.
        QCOMPARE(search.count(), ip.isEmpty() ? 1 : 0);
        QCOMPARE(ipChanged.count(), ip.isEmpty() ? 0 : 1);
        if (!ip.isEmpty())
            QCOMPARE(ipChanged.first().first().toString(), ip);
    }

    // The last published choice is shared: the same server chosen in two models is announced once.
    void serverIpAnnouncedOnceAcrossModels()
    {
        CheckedModel recommended(ServerListModel::Recommended);
        CheckedModel all(ServerListModel::AllServers);
        recommended->createServerList(m_servers);
        all->createServerList(m_servers);
        QSignalSpy first(recommended.get(), &ServerListModel::serverIpChanged);
        QSignalSpy second(all.get(), &ServerListModel::serverIpChanged);
        QSignalSpy secondText(all.get(), &ServerListModel::locationTextChanged);

        // The first model announces 10.0.4.1. The second picks the same server by name, announces
        // neither address nor text, yet still reports 10.0.4.1.
        recommended->updateCurrentServer("10.0.4.1");
        all->updateCurrentServer("jp-tyo-1");
        QCOMPARE(first.count(), 1);
        QCOMPARE(second.count(), 0);
        QCOMPARE(secondText.count(), 0);
        QCOMPARE(all->serverIp(), QString("10.0.4.1"));

        all->updateCurrentServer("10.0.4.1", false);
        all->updateCurrentServer("10.0.5.1", false);
        QCOMPARE(second.count(), 0);
        all->updateCurrentServer("10.0.5.1");
        QCOMPARE(second.count(), 1);
        QCOMPARE(second.first().first().toString(), QString("10.0.5.1"));
    }

    // A country chosen in between makes the same server a new choice again.
    void serverAnnouncedAgainAfterACountry()
    {
        CheckedModel recommended(ServerListModel::Recommended);
        CheckedModel all(ServerListModel::AllServers);
        recommended->createServerList(m_servers);
        all->createServerList(m_servers);
        QSignalSpy ipChanged(recommended.get(), &ServerListModel::serverIpChanged);
        QSignalSpy search(all.get(), &ServerListModel::searchCountry);

        recommended->updateCurrentServer("10.0.4.1");
        all->updateCurrentServer("jp");
        QCOMPARE(search.count(), 1);
        recommended->updateCurrentServer("10.0.4.1");
        QCOMPARE(ipChanged.count(), 2);
        QCOMPARE(ipChanged.last().first().toString(), QString("10.0.4.1"));
    }

    // Saved server forms, whether a name or an address, force an announcement at first build. A
    // saved country code or an empty id does not.
    void forceEmitAtFirstBuild_data()
    {
        QTest::addColumn<QString>("saved");
        QTest::addColumn<bool>("forced");
        QTest::newRow("storage id") << "us-chi-1" << true;
        QTest::newRow("address") << "10.0.3.2" << true;
        QTest::newRow("country code") << "us" << false;
        QTest::newRow("empty") << QString() << false;
    }
    void forceEmitAtFirstBuild()
    {
        QFETCH(QString, saved);
        QFETCH(bool, forced);
        // Chicago was already published: the lookup stays silent.
        ServerListModel publisher(ServerListModel::Recommended);
        publisher.createServerList(m_servers, false);
        publisher.updateCurrentServer("10.0.3.2");

        Settings::instance()->setCurrentServerId(saved);
        CheckedModel model(ServerListModel::AllServers);
        QSignalSpy ipChanged(model.get(), &ServerListModel::serverIpChanged);
        // A forced announcement logs an info line with the saved value.
        if (forced)
            QTest::ignoreMessage(QtInfoMsg, qPrintable("ServerListModel: Force emit notification: " + saved));
        model->createServerList(m_servers);
        QCOMPARE(ipChanged.count(), forced ? 1 : 0);
        if (forced)
            QCOMPARE(ipChanged.first().first().toString(), saved);

        // Only the All tab forces it.
        CheckedModel recommended(ServerListModel::Recommended);
        QSignalSpy recommendedIp(recommended.get(), &ServerListModel::serverIpChanged);
        // A Recommended build with the same saved id announces nothing.
        recommended->createServerList(m_servers);
        QCOMPARE(recommendedIp.count(), 0);
    }

    void noForceEmitAfterAnAnnouncement()
    {
        Settings::instance()->setCurrentServerId("us-chi-1");
        CheckedModel model(ServerListModel::AllServers);
        QSignalSpy ipChanged(model.get(), &ServerListModel::serverIpChanged);
        model->createServerList(m_servers);
        QCOMPARE(ipChanged.count(), 1);
        QCOMPARE(ipChanged.first().first().toString(), QString("10.0.3.2"));
    }

    // Ping results are "address:milliseconds". The German servers answer in 12, 13 and 20, so
    // de-fra-2 (12) wins for Germany, and fr-mrs-1 is France's only entry. Entries with an unknown
    // address, no colon, an empty string or an empty address are skipped.
    void recommendedFromPingResults_data()
    {
        QTest::addColumn<QStringList>("results");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("one per country")
            << QStringList {"10.0.0.3:12", "10.0.0.1:13", "10.0.0.2:20", "10.0.1.2:25"}
            << QStringList {"de-fra-2", "fr-mrs-1"};
        QTest::newRow("unknown skipped")
            << QStringList {"192.0.2.1:1", "garbage", "", ":5", "10.0.4.1:30"} << QStringList {"jp-tyo-1"};
        QTest::newRow("none") << QStringList() << QStringList();
    }
    void recommendedFromPingResults()
    {
        QFETCH(QStringList, results);
        QFETCH(QStringList, expected);
        QStringList got;
        // fastestPerCountry is static, so it needs no model instance and reads only the server
        // list and the results.
        for (const Server &server : ServerListModel::fastestPerCountry(m_servers, results))
            got.append(server.name());
        QCOMPARE(got, expected);
    }

    void recommendedAtMostEight()
    {
        Servers servers;
        QStringList results;
        const QStringList countries {"AT", "BE", "CZ", "DK", "EE", "FI", "GR", "HU", "IE", "IT"};
        for (int i = 0; i < countries.size(); ++i) {
            const QString ip = QString("10.2.0.%1").arg(i + 1);
            servers.append(Server(ip, countries.at(i), "City", "srv-" + QString::number(i), ip, 1, 0, 0));
            results.append(ip + ":" + QString::number(10 + i));
        }
        // at-grz, with lower-case "at", folds into Austria. At 5 ms it beats srv-0 (AT, 10 ms) and
        // takes the lead. srv-1 to srv-7 (11 to 17 ms) follow, and srv-8 and srv-9 fall past the
        // cap of eight.
        servers.append(Server("10.2.1.1", "at", "Graz", "at-grz", "10.2.1.1", 1, 0, 0));
        results.prepend("10.2.1.1:5");
        const Servers fastest = ServerListModel::fastestPerCountry(servers, results);
        QCOMPARE(fastest.size(), 8);
        QCOMPARE(fastest.first().name(), QString("at-grz"));
        QCOMPARE(fastest.at(1).name(), QString("srv-1"));
        QCOMPARE(fastest.last().name(), QString("srv-7"));
    }

    void removeRowsBounds()
    {
        CheckedModel model(ServerListModel::Recommended);
        // Removal fails on an empty model, at a start equal to rowCount, with a zero count and
        // with a negative start.
        QVERIFY(!model->removeRows(0, 1));
        model->createServerList(m_servers.mid(0, 4));
        QVERIFY(!model->removeRows(4, 1));
        QVERIFY(!model->removeRows(0, 0));
        QVERIFY(!model->removeRows(-1, 1));
        QVERIFY(model->removeRows(1, 2));
        QCOMPARE(names(model.get()), (QStringList {"de-ber-1", "fr-par-1"}));
        // The count is clamped to the rows left: with two rows, removing ten from row 1 removes
        // one row and succeeds.
        QVERIFY(model->removeRows(1, 10));
        QCOMPARE(names(model.get()), (QStringList {"de-ber-1"}));
        QCOMPARE(model->findServerIndexById("10.0.0.1"), 0);
        QCOMPARE(model->findServerIndexById("10.0.0.2"), -1);
        QCOMPARE(model->findServerIndexByIdInAllServers("de-fra-2"), 2);
        QCOMPARE(model->findServerIndexByIdInAllServers("10.0.1.1"), 3);
        // A model that is not the recent tab has no recents header, so recentMenuIndex gives -1.
        QCOMPARE(model->recentMenuIndex(), -1);
    }
};

int main(int argc, char *argv[])
{
    // The settings live in a home of their own, never the user's.
    QTemporaryDir home;
    // The variables are set before QGuiApplication exists, so the config locations resolve under
    // the temporary directory. The directory is removed when home goes out of scope after qExec
    // returns.
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/.config").toUtf8());
    // Test mode makes QStandardPaths use test-specific locations, adding a second guard around the
    // Settings files.
    QStandardPaths::setTestModeEnabled(true);
    QGuiApplication application(argc, argv);
    TestServerListModel test;
    // qExec runs initTestCase, then init and each private test slot in declaration order, and
    // returns the number of failures as the exit code.
    return QTest::qExec(&test, argc, argv);
}

#include "test_serverlistmodel.moc"
