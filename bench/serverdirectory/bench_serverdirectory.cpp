// The server directory at the size of a large provider: a feed of N servers
// (10,000 unless given) in 60 countries is parsed and the three list models
// are built from it (all servers, recent, recommended), versus a bare
// QXmlStreamReader pass that reads every server element's attributes from the
// same text. Then the model's side of a search keystroke in the All tab: the
// first keystroke opens every country (expandAll), and every keystroke asks
// each row whether it shows (attrVisible), as the list's rows do.
//
//   bench_serverdirectory [N] [ROUNDS]
//
// One line of key=value pairs; times are medians over the rounds, the ratio is
// the median of the round-by-round ratios.
#include "networkapi.h"
#include "serverlistmodel.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QXmlStreamReader>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

const char *const countryCodes[]
    = {"US", "CA", "MX", "BR", "AR", "CL", "CO", "PE", "GB", "IE", "FR", "DE", "NL", "BE", "LU",
       "CH", "AT", "IT", "ES", "PT", "DK", "NO", "SE", "FI", "IS", "PL", "CZ", "SK", "HU", "RO",
       "BG", "GR", "TR", "UA", "EE", "LV", "LT", "RS", "HR", "SI", "IL", "AE", "IN", "SG", "MY",
       "TH", "VN", "ID", "PH", "JP", "KR", "TW", "HK", "AU", "NZ", "ZA", "EG", "NG", "KE", "MA"};
constexpr int countryCount = int(sizeof(countryCodes) / sizeof(countryCodes[0]));

QString feed(int count)
{
    QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<brixoserverList>\n");
    for (int i = 0; i < count; ++i) {
        const QString code = QString::fromLatin1(countryCodes[i % countryCount]);
        const int inCountry = i / countryCount;
        text += QStringLiteral("  <server visible=\"1\" status=\"1\" ip=\"10.%1.%2.%3\" country=\"%4\" "
                               "city=\"City %5\" name=\"%6-%7.example.net\" capacity=\"%8\" cpu=\"%9\"/>\n")
                    .arg((i >> 16) & 255)
                    .arg((i >> 8) & 255)
                    .arg(i & 255)
                    .arg(code)
                    .arg(inCountry % 40)
                    .arg(code.toLower())
                    .arg(inCountry)
                    .arg(100 + i % 900)
                    .arg(QString::number(5 + i % 90, 'f', 2));
    }
    text += QStringLiteral("</brixoserverList>\n");
    return text;
}

// What any reader of the feed has to do: every token, every attribute of every server.
int barePass(const QString &text)
{
    int servers = 0;
    QXmlStreamReader reader(text);
    while (!reader.atEnd() && !reader.hasError()) {
        if (reader.readNext() != QXmlStreamReader::StartElement || reader.name() != QLatin1String("server"))
            continue;
        const QXmlStreamAttributes attributes = reader.attributes();
        for (const QXmlStreamAttribute &attribute : attributes)
            servers += attribute.value().isEmpty() ? 0 : 0;
        ++servers;
    }
    return servers;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double elapsedMs(const QElapsedTimer &clock)
{
    return clock.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The models read and write settings (favorites, the current server): a test location keeps them apart.
    QStandardPaths::setTestModeEnabled(true);
    const int count = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 10000;
    const int rounds = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 9;
    if (count <= 0 || rounds <= 0) {
        std::fprintf(stderr, "usage: bench_serverdirectory [N] [ROUNDS]\n");
        return 2;
    }
    // The client's warnings (duplicates, unavailable servers) would only measure the terminal.
    qSetMessagePattern(QString());
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});

    const QString text = feed(count);
    NetworkApi api;
    std::vector<double> buildMs, bareMs, ratios, expandMs, keystrokeMs;
    int parsed = 0;
    int rows = 0;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer clock;
        clock.start();
        const int bare = barePass(text);
        const double bareTime = elapsedMs(clock);

        clock.start();
        const Servers servers = api.xmlToServerList(text);
        ServerListModel all(ServerListModel::AllServers);
        ServerListModel recent(ServerListModel::RecentServers);
        ServerListModel recommended(ServerListModel::Recommended);
        all.createServerList(servers, true);
        recent.createRecentServerList(servers);
        recommended.setServerList(
            servers.mid(0, ServerListModel::maxAllowedItems(ServerListModel::Recommended)));
        const double buildTime = elapsedMs(clock);

        // First keystroke: every country opens.
        clock.start();
        all.expandAll();
        const double expandTime = elapsedMs(clock);
        // Each keystroke: every row asks whether it shows.
        clock.start();
        int shown = 0;
        for (int row = 0; row < all.rowCount(); ++row)
            shown += all.attrVisible(row, QStringLiteral("city 1")) ? 1 : 0;
        const double keystrokeTime = elapsedMs(clock);

        parsed = servers.size();
        rows = all.rowCount();
        if (bare != count || shown == 0) {
            std::fprintf(stderr, "unexpected: bare pass %d servers, %d rows shown\n", bare, shown);
            return 1;
        }
        bareMs.push_back(bareTime);
        buildMs.push_back(buildTime);
        ratios.push_back(buildTime / bareTime);
        expandMs.push_back(expandTime);
        keystrokeMs.push_back(keystrokeTime);
    }
    std::printf("n=%d parsed=%d rows_expanded=%d rounds=%d build_ms=%.1f bare_xml_ms=%.1f ratio=%.2f "
                "first_keystroke_expand_ms=%.1f keystroke_rows_ms=%.1f frame_ms=16\n",
                count, parsed, rows, rounds, median(buildMs), median(bareMs), median(ratios),
                median(expandMs), median(keystrokeMs));
    return 0;
}
