/*
 * Checks NetworkApi's parsers for the XML server feed, the geo-IP reply, the account reply and the
 * JSON server list, plus the Basic authorization text and the refusal of user names that name no
 * account. Data-driven slots pair a *_data table of inputs with one check per row. fixture() reads
 * sample replies from the test data folder, and oneServerFeed() wraps one server's attributes in a
 * minimal feed. Most checks declare the log message they expect with QTest::ignoreMessage; a
 * declared message that is never printed fails the test. One shared NetworkApi serves the parsing
 * slots, while the request slot builds its own.
 */
#include "logcapture.h"
#include "networkapi.h"

#include <QtTest>

// The reply parsers and the credentials text; the requests themselves are
// tested against a local HTTPS server in the integration tests.
class TestNetworkApi : public QObject
{
    Q_OBJECT

private slots:
    void feed();
    void feedBrokenOffKeepsServersReadSoFar();
    void serverSelection_data();
    void serverSelection();
    void sameServerTwice_data();
    void sameServerTwice();
    void feedWrappers_data();
    void feedWrappers();
    void malformedFeed_data();
    void malformedFeed();
    void geoIp_data();
    void geoIp();
    void account_data();
    void account();
    void jsonServerList();
    void basicAuthorization_data();
    void basicAuthorization();
    void userNamesThatNameNoAccount_data();
    void userNamesThatNameNoAccount();

private:
    // Shared by every parsing slot; userNamesThatNameNoAccount makes a fresh object instead,
    // because it counts that object's children.
    NetworkApi m_api;
};

namespace {
// Reads a sample reply as UTF-8 from the test data folder. A missing file gives an empty string,
// which feed() catches with its isEmpty check.
QString fixture(const QString &name)
{
    QFile file(QStringLiteral(VPN_TEST_DATA_DIR "/") + name);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

// The servers' addresses in list order, so a whole result can be compared in one QCOMPARE.
QStringList ips(const Servers &servers)
{
    return Server::serverList(servers);
}

// Fixed address, place, name and capacity, with the row's own attributes put in at %1, so each
// serverSelection row varies only visibility, status and cpu.
QString oneServerFeed(const QString &attributes)
{
    return QStringLiteral("<brixoserverList><server ip=\"192.0.2.1\" country=\"DE\" city=\"Berlin\" "
                          "name=\"de-be-1\" capacity=\"7\" %1/></brixoserverList>")
        .arg(attributes);
}
} // namespace

// The fixture holds a second New York record and an Amsterdam record with cpu 0.00. Both must be
// reported, and neither adds an entry to the five addresses expected.
void TestNetworkApi::feed()
{
    const QString text = fixture(QStringLiteral("feed.xml"));
    QVERIFY(!text.isEmpty());
    QTest::ignoreMessage(QtWarningMsg, "NetworkApi: Duplicate server detected: 'US, New York'");
    QTest::ignoreMessage(QtWarningMsg, "NetworkApi: Not available servers: NL, Amsterdam (0.00)");
    const Servers servers = m_api.xmlToServerList(text);

    // Grouped by lower-cased country code, by city inside a group.
    QCOMPARE(
        ips(servers),
        QStringList({"198.51.100.17", "198.51.100.12", "198.51.100.11", "198.51.100.16", "198.51.100.10"}));
    // The New York record checks that every field is carried over: capacity and cpu as numbers, no
    // API server id, and the country-server and favorite flags unset for feed entries.
    const Server newYork = servers.last();
    QCOMPARE(newYork.id(), QStringLiteral("198.51.100.10"));
    QCOMPARE(newYork.countryCode(), QStringLiteral("US"));
    QCOMPARE(newYork.city(), QStringLiteral("New York"));
    QCOMPARE(newYork.name(), QStringLiteral("us-ny-1"));
    QCOMPARE(newYork.capacity(), 100);
    QCOMPARE(newYork.cpu(), 12.5f);
    QCOMPARE(newYork.apiServerId(), 0);
    QVERIFY(!newYork.countryServer());
    QVERIFY(!newYork.favorite());
}

// A feed cut off mid-document still yields the records parsed before the error, logged as
// critical. Unlike feed(), the result stays in document order.
void TestNetworkApi::feedBrokenOffKeepsServersReadSoFar()
{
    QTest::ignoreMessage(QtCriticalMsg,
                         QRegularExpression(QStringLiteral("^NetworkApi: Cannot parse XML: .+")));
    const Servers servers = m_api.xmlToServerList(fixture(QStringLiteral("feed-broken.xml")));
    // Feed order, not sorted; the unavailable one is still left out.
    QCOMPARE(ips(servers), QStringList({"198.51.100.10", "198.51.100.12"}));
}

// A server is taken when visible or status reads as a nonzero integer, so "2" counts and words
// such as "yes" read as 0. Only the exact text 0.00 for cpu makes a visible server unavailable.
// Other spellings of zero, and an empty, missing or non-numeric cpu, are still taken.
void TestNetworkApi::serverSelection_data()
{
    QTest::addColumn<QString>("attributes");
    QTest::addColumn<bool>("taken");
    QTest::newRow("visible and active") << "visible=\"1\" status=\"1\" cpu=\"5\"" << true;
    QTest::newRow("hidden but active") << "visible=\"0\" status=\"1\" cpu=\"5\"" << true;
    QTest::newRow("visible but inactive") << "visible=\"1\" status=\"0\" cpu=\"5\"" << true;
    QTest::newRow("hidden and inactive") << "visible=\"0\" status=\"0\" cpu=\"5\"" << false;
    QTest::newRow("neither attribute") << "cpu=\"5\"" << false;
    QTest::newRow("words read as 0") << "visible=\"yes\" status=\"on\" cpu=\"5\"" << false;
    QTest::newRow("other number") << "visible=\"2\" status=\"0\" cpu=\"5\"" << true;
    QTest::newRow("cpu 0.00") << "visible=\"1\" cpu=\"0.00\"" << false;
    QTest::newRow("cpu 0") << "visible=\"1\" cpu=\"0\"" << true;
    QTest::newRow("cpu 0.0") << "visible=\"1\" cpu=\"0.0\"" << true;
    QTest::newRow("cpu 0.000") << "visible=\"1\" cpu=\"0.000\"" << true;
    QTest::newRow("cpu empty") << "visible=\"1\" cpu=\"\"" << true;
    QTest::newRow("cpu missing") << "visible=\"1\"" << true;
    QTest::newRow("cpu not a number") << "visible=\"1\" cpu=\"busy\"" << true;
}

void TestNetworkApi::serverSelection()
{
    QFETCH(QString, attributes);
    QFETCH(bool, taken);
    // Only the 0.00 row prints the unavailability warning, which names the server as country, city
    // and the cpu text as written.
    if (attributes.contains(QLatin1String("\"0.00\"")))
        QTest::ignoreMessage(QtWarningMsg, "NetworkApi: Not available servers: DE, Berlin (0.00)");
    const Servers servers = m_api.xmlToServerList(oneServerFeed(attributes));
    QCOMPARE(servers.size(), taken ? 1 : 0);
    if (taken)
        QCOMPARE(servers.first().ip(), QStringLiteral("192.0.2.1"));
}

// Two records for the same country and city that differ only in cpu. The columns give how many
// records are kept and whether the duplicate warning is expected.
void TestNetworkApi::sameServerTwice_data()
{
    QTest::addColumn<QString>("firstCpu");
    QTest::addColumn<QString>("secondCpu");
    QTest::addColumn<int>("taken");
    QTest::addColumn<bool>("duplicate");
    // Only records that made it into the list count as seen.
    QTest::newRow("unavailable, then available") << "0.00"
                                                 << "5" << 1 << false;
    // The second record is reported as a duplicate even though its own cpu is 0.00, because the
    // first one is already in the list.
    QTest::newRow("available, then unavailable") << "5"
                                                 << "0.00" << 1 << true;
    QTest::newRow("available twice") << "5"
                                     << "7" << 1 << true;
    // Neither record enters the list, so nothing counts as seen and no duplicate is reported.
    QTest::newRow("unavailable twice") << "0.00"
                                       << "0.00" << 0 << false;
}

void TestNetworkApi::sameServerTwice()
{
    QFETCH(QString, firstCpu);
    QFETCH(QString, secondCpu);
    QFETCH(int, taken);
    QFETCH(bool, duplicate);
    const QString server
        = QStringLiteral("<server visible=\"1\" ip=\"192.0.2.1\" country=\"DE\" city=\"Berlin\" "
                         "name=\"de-be-1\" capacity=\"7\" cpu=\"%1\"/>");
    // Collects the log instead of using ignoreMessage, so the duplicate warning can be checked for
    // absence as well as presence.
    LogCapture log;
    const Servers servers = m_api.xmlToServerList(QStringLiteral("<brixoserverList>%1%2</brixoserverList>")
                                                      .arg(server.arg(firstCpu), server.arg(secondCpu)));
    QCOMPARE(servers.size(), taken);
    // The kept record is the first available one. For example, the row with 0.00 then 5 keeps the
    // second record, whose cpu is 5.0.
    if (taken)
        QCOMPARE(servers.first().cpu(), (firstCpu == QLatin1String("0.00") ? secondCpu : firstCpu).toFloat());
    QCOMPARE(log.contains(QStringLiteral("NetworkApi: Duplicate server detected: 'DE, Berlin'")), duplicate);
}

// Server elements count wherever they sit and whatever the root is called. The element name must
// match exactly, and character references in attributes are read without error.
void TestNetworkApi::feedWrappers_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("expected");
    const QString server
        = QStringLiteral("<server visible=\"1\" ip=\"192.0.2.%1\" country=\"DE\" city=\"C%1\"/>");
    QTest::newRow("other root") << QStringLiteral("<list>%1</list>").arg(server.arg(1))
                                << QStringList {"192.0.2.1"};
    QTest::newRow("nested deeply")
        << QStringLiteral("<brixoserverList><a><b><c>%1</c></b></a></brixoserverList>").arg(server.arg(1))
        << QStringList {"192.0.2.1"};
    // Both nested servers are kept. The result order follows the sort by city (C1 before C2), not
    // the document order.
    QTest::newRow("server inside server")
        << QStringLiteral("<brixoserverList><server visible=\"1\" ip=\"192.0.2.2\" "
                          "country=\"DE\" city=\"C2\">%1</server></brixoserverList>")
               .arg(server.arg(1))
        << QStringList {"192.0.2.1", "192.0.2.2"};
    QTest::newRow("names are case-sensitive")
        << QStringLiteral("<brixoserverList><SERVER visible=\"1\" ip=\"192.0.2.9\"/>%1</brixoserverList>")
               .arg(server.arg(1))
        << QStringList {"192.0.2.1"};
    QTest::newRow("root alone") << QStringLiteral("<brixoserverList/>") << QStringList();
    QTest::newRow("character references")
        << QStringLiteral("<brixoserverList><server visible=\"1\" ip=\"192.0.2.1\" "
                          "country=\"DE\" city=\"K&#246;ln &amp; Bonn\"/>"
                          "</brixoserverList>")
        << QStringList {"192.0.2.1"};
}

void TestNetworkApi::feedWrappers()
{
    QFETCH(QString, text);
    QFETCH(QStringList, expected);
    QCOMPARE(ips(m_api.xmlToServerList(text)), expected);
}

// Each row gives the number of servers kept, and every row must print the critical parse error. A
// document type declaration, even a plain one, leaves nothing. An error that comes after a
// complete server keeps that server, as in feedBrokenOffKeepsServersReadSoFar.
void TestNetworkApi::malformedFeed_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("servers");
    const QString server
        = QStringLiteral("<server visible=\"1\" ip=\"192.0.2.1\" country=\"DE\" city=\"Berlin\"/>");
    QTest::newRow("empty") << QString() << 0;
    QTest::newRow("not xml") << QStringLiteral("{\"data\": []}") << 0;
    QTest::newRow("html error page") << QStringLiteral(
        "<html><body><h1>502 Bad Gateway</h1><hr></body></html>")
                                     << 0;
    QTest::newRow("doctype")
        << QStringLiteral("<!DOCTYPE brixoserverList><brixoserverList>%1</brixoserverList>").arg(server) << 0;
    QTest::newRow("entity expansion")
        << QStringLiteral("<!DOCTYPE l [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b "
                          "\"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">]>"
                          "<l><server visible=\"1\" ip=\"192.0.2.1\" city=\"&b;\"/></l>")
        << 0;
    QTest::newRow("external entity") << QStringLiteral(
        "<!DOCTYPE l [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
        "<l><server visible=\"1\" ip=\"192.0.2.1\" city=\"&x;\"/></l>")
                                     << 0;
    QTest::newRow("undeclared entity after a server")
        << QStringLiteral("<l>%1<server visible=\"1\" ip=\"192.0.2.2\" city=\"&x;\"/></l>").arg(server) << 1;
    QTest::newRow("two roots") << QStringLiteral("<l>%1</l><l>%1</l>").arg(server) << 1;
    QTest::newRow("control character")
        << QStringLiteral("<l>%1<server visible=\"1\" ip=\"\x01\"/></l>").arg(server) << 1;
}

void TestNetworkApi::malformedFeed()
{
    QFETCH(QString, text);
    QFETCH(int, servers);
    // Required for every row, the empty text included, so each of these inputs must be reported as
    // unparsable.
    QTest::ignoreMessage(QtCriticalMsg,
                         QRegularExpression(QStringLiteral("^NetworkApi: Cannot parse XML: .+")));
    QCOMPARE(m_api.xmlToServerList(text).size(), servers);
}

// jsonToGeoIp writes data.ip and data.iso_code into its two out-parameters, and parsed is its
// return value. When parsing fails, both must keep the caller's values. When the shape is only
// unexpected (empty object, array, data not an object), the call succeeds and writes empty
// strings.
void TestNetworkApi::geoIp_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("parsed");
    QTest::addColumn<QString>("ip");
    QTest::addColumn<QString>("countryCode");
    const QString untouched = QStringLiteral("untouched");
    QTest::newRow("usual") << QByteArray(R"({"data":{"ip":"203.0.113.5","iso_code":"DE","city":"Berlin"}})")
                           << true << "203.0.113.5"
                           << "DE";
    QTest::newRow("empty object") << QByteArray("{}") << true << ""
                                  << "";
    QTest::newRow("array") << QByteArray(R"([{"data":{"ip":"203.0.113.5"}}])") << true << ""
                           << "";
    QTest::newRow("data not an object") << QByteArray(R"({"data":"203.0.113.5"})") << true << ""
                                        << "";
    // A number in ip is written as its text, "7", and a null iso_code gives an empty string.
    QTest::newRow("number as text") << QByteArray(R"({"data":{"ip":7,"iso_code":null}})") << true << "7"
                                    << "";
    QTest::newRow("html") << QByteArray("<html>502</html>") << false << untouched << untouched;
    QTest::newRow("empty body") << QByteArray() << false << untouched << untouched;
    QTest::newRow("cut off") << QByteArray(R"({"data":{"ip":"203.0)") << false << untouched << untouched;
    QTest::newRow("invalid utf-8") << QByteArray("{\"data\":{\"ip\":\"\xff\xfe\"}}") << false << untouched
                                   << untouched;
    // 100000 nested arrays must end in the parse error.
    QTest::newRow("deeply nested") << QByteArray(100000, '[') + QByteArray(100000, ']') << false << untouched
                                   << untouched;
    // Repeated names are refused: Qt's parser would lose memory on them.
    QTest::newRow("repeated name") << QByteArray(
        R"({"data":{"ip":"203.0.113.5"},"data":{"ip":"203.0.113.6"}})")
                                   << false << untouched << untouched;
    QTest::newRow("repeated escaped name")
        << QByteArray(R"({"data":{"ip":[1]},"d\u0061ta":{"ip":"x"}})") << false << untouched << untouched;
    // A repeat inside the nested object is refused as well.
    QTest::newRow("repeated name inside")
        << QByteArray(R"({"data":{"ip":"1","iso_code":"DE","ip":"2"}})") << false << untouched << untouched;
    // The same name in different objects is not a repeat. Only the top-level data object is read,
    // so the country code SE comes from it.
    QTest::newRow("same name in two objects") << QByteArray(
        R"({"data":{"ip":"203.0.113.5","iso_code":"SE"},"other":{"ip":"x","data":[{"ip":1},{"ip":2}]}})")
                                              << true << "203.0.113.5"
                                              << "SE";
    // Values that look like names or JSON fragments are taken as plain text.
    QTest::newRow("name-like values")
        << QByteArray(R"({"data":{"ip":"ip","iso_code":"data, \"ip\": 1"}})") << true << "ip"
        << "data, \"ip\": 1";
    // Anything after the top-level value makes the whole parse fail.
    QTest::newRow("trailing garbage") << QByteArray(R"({"data":{}} {)") << false << untouched << untouched;
}

void TestNetworkApi::geoIp()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, parsed);
    QFETCH(QString, ip);
    QFETCH(QString, countryCode);
    // Only failing rows must print the critical message, and its text must match the pattern to
    // the end.
    if (!parsed)
        QTest::ignoreMessage(
            QtCriticalMsg,
            QRegularExpression(QStringLiteral("^NetworkApi: Cannot parse JSON document. Error: '.+'$")));
    // The start values a failed parse must leave alone; the failing rows expect this same text.
    QString resultIp = QStringLiteral("untouched");
    QString resultCode = QStringLiteral("untouched");
    QCOMPARE(m_api.jsonToGeoIp(body, resultIp, resultCode), parsed);
    QCOMPARE(resultIp, ip);
    QCOMPARE(resultCode, countryCode);
}

// The id may be a JSON number or a string of digits. Anything else, including a string one above
// the quint64 maximum, a negative number, a fraction, null or an object, reads as 0. An account
// with id 0 is not valid.
void TestNetworkApi::account_data()
{
    QTest::addColumn<QByteArray>("id");
    QTest::addColumn<quint64>("expected");
    QTest::newRow("number") << QByteArray("4711") << quint64(4711);
    QTest::newRow("digits as text") << QByteArray("\"4711\"") << quint64(4711);
    QTest::newRow("largest as text") << QByteArray("\"18446744073709551615\"")
                                     << quint64(18446744073709551615ULL);
    // 18446744073709551615 is 2^64 − 1, the largest quint64, so one more does not fit and gives 0.
    QTest::newRow("too large as text") << QByteArray("\"18446744073709551616\"") << quint64(0);
    QTest::newRow("letters") << QByteArray("\"abc\"") << quint64(0);
    QTest::newRow("negative") << QByteArray("-3") << quint64(0);
    QTest::newRow("fraction") << QByteArray("1.5") << quint64(0);
    QTest::newRow("null") << QByteArray("null") << quint64(0);
    QTest::newRow("object") << QByteArray("{}") << quint64(0);
}

void TestNetworkApi::account()
{
    QFETCH(QByteArray, id);
    QFETCH(quint64, expected);
    // Every field but the id is fixed, so the remaining checks must hold for every row.
    const QByteArray body = R"({"data":{"id":)" + id
        + R"(,"username":"alice","status":"Active",)"
          R"("updated":"2026-01-02 10:00:00","created":"2025-01-01",)"
          R"("wg_ip":"10.66.0.2","wg_private_key":"cHJpdmF0ZQ==",)"
          R"("wg_public_key":"the-clients-own-key"}})";
    const Account account = m_api.apiJsonToAccount(body);
    QCOMPARE(account.id(), expected);
    QCOMPARE(account.isValid(), expected != 0);
    QCOMPARE(account.userName(), QStringLiteral("alice"));
    QCOMPARE(account.status(), QStringLiteral("Active"));
    QCOMPARE(account.updated(), QStringLiteral("2026-01-02 10:00:00"));
    QCOMPARE(account.created(), QStringLiteral("2025-01-01"));
    QCOMPARE(account.wgIp(), QStringLiteral("10.66.0.2"));
    QCOMPARE(account.wgPrivateKey(), QStringLiteral("cHJpdmF0ZQ=="));
    // The public key in the reply is not used; the account carries Account::fixedPeerPublicKey()
    // instead.
    QCOMPARE(account.wgPublicKey(), Account::fixedPeerPublicKey());

    // What is not an account object gives the default account.
    QVERIFY(!m_api.apiJsonToAccount(R"({"data":[1,2]})").isValid());
    QVERIFY(!m_api.apiJsonToAccount("[]").isValid());
    // Only the non-JSON body is expected to log; a JSON value of the wrong shape gives the default
    // account without this message.
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("^NetworkApi: Cannot parse JSON")));
    QCOMPARE(m_api.apiJsonToAccount("Unauthorized").id(), quint64(0));
}

// In the JSON list, status and visible may be booleans or numbers, and either one being true takes
// the server. The Bonn entry has the cpu text 0.00 and is dropped with a warning. The non-object
// item is skipped, and an id may be a number or a string.
void TestNetworkApi::jsonServerList()
{
    const QByteArray body = R"({"data":[
        {"status":true,"visible":false,"ip":"192.0.2.2","country_code":"SE","city":"SE Malmo","name":"se-ma-1",
         "capacity":9,"cpu":0,"id":12},
        {"status":false,"visible":false,"ip":"192.0.2.3","country_code":"SE","city":"Lund","cpu":5,"id":13},
        {"status":false,"visible":true,"ip":"192.0.2.4","country_code":"DE","city":"Bonn","cpu":"0.00","id":14},
        {"status":1,"visible":0,"ip":"192.0.2.1","country_code":"AT","city":"Wien","cpu":"0.0","id":"15"},
        "not an object"
    ]})";
    QTest::ignoreMessage(QtWarningMsg, "NetworkApi: Server 'DE, Bonn' is not available, value '0.00'");
    const Servers servers = m_api.apiJsonToServerList(body);
    // Reply order, a numeric cpu of zero counts as available.
    QCOMPARE(ips(servers), QStringList({"192.0.2.2", "192.0.2.1"}));
    QCOMPARE(servers.first().apiServerId(), 12);
    // The leading country code is cut from the city: "SE Malmo" becomes "Malmo".
    QCOMPARE(servers.first().city(), QStringLiteral("Malmo"));
    QCOMPARE(servers.first().capacity(), 9);
    QCOMPARE(servers.last().apiServerId(), 15);

    // A data object instead of an array gives an empty list with no expected message. A body that
    // is not JSON gives an empty list after the critical message.
    QVERIFY(m_api.apiJsonToServerList(R"({"data":{}})").isEmpty());
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("^NetworkApi: Cannot parse JSON")));
    QVERIFY(m_api.apiJsonToServerList("<xml/>").isEmpty());
}

// Expected header values for user name and password pairs. The rows cover an empty password, a
// colon in the password, percent signs that QString::arg would read as placeholders, and letters
// outside ASCII.
void TestNetworkApi::basicAuthorization_data()
{
    QTest::addColumn<QString>("userName");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("text");
    QTest::newRow("usual") << "alice"
                           << "s3cret"
                           << "Basic YWxpY2U6czNjcmV0";
    QTest::newRow("empty password") << "alice"
                                    << ""
                                    << "Basic YWxpY2U6";
    QTest::newRow("colon in password") << "alice"
                                       << "a:b"
                                       << "Basic YWxpY2U6YTpi";
    QTest::newRow("percent signs") << "%2%1"
                                   << "%1"
                                   << "Basic JTIlMTolMQ==";
    QTest::newRow("utf-8") << QString::fromUtf8("jürgen") << QString::fromUtf8("pä")
                           << "Basic asO8cmdlbjpww6Q=";
}

void TestNetworkApi::basicAuthorization()
{
    QFETCH(QString, userName);
    QFETCH(QString, password);
    QFETCH(QString, text);
    // basicAuthorization is static, so no NetworkApi object takes part.
    QCOMPARE(NetworkApi::basicAuthorization(userName, password), text);
}

void TestNetworkApi::userNamesThatNameNoAccount_data()
{
    QTest::addColumn<QString>("userName");
    QTest::newRow("empty") << "";
    QTest::newRow("dot") << ".";
    QTest::newRow("two dots") << "..";
}

// These names would lead to the accounts themselves or above them: nothing is
// sent and the request ends as failed, with the default account.
void TestNetworkApi::userNamesThatNameNoAccount()
{
    QFETCH(QString, userName);
    // A fresh object, so an empty findChildren list shows that the request created no child object
    // at all.
    NetworkApi api;
    QSignalSpy account(&api, &NetworkApi::apiRequestAccountFinished);
    QTest::ignoreMessage(QtInfoMsg, "NetworkApi: Request wireguard data");
    QTest::ignoreMessage(
        QtWarningMsg,
        qPrintable(QStringLiteral("NetworkApi: No account for the user name '%1'").arg(userName)));
    api.apiRequestWireguardData(userName, QStringLiteral("pw"));
    QVERIFY(api.findChildren<QObject *>().isEmpty());
    // The finished signal still comes afterwards; QSignalSpy::wait gives up after its default 5 s.
    // The signal carries the default account, id 0.
    QVERIFY(account.wait());
    QCOMPARE(account.first().first().value<Account>().id(), quint64(0));
}

QTEST_GUILESS_MAIN(TestNetworkApi)
#include "test_networkapi.moc"
