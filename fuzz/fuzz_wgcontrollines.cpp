#include "controlchannel.h"
#include "fuzzapp.h"
#include "wireguardclient.h"

#include <QString>
#include <QtEndian>

namespace {
// The client reads the engine's amounts in single precision from texts with
// two decimals: near, not exact.
bool near(quint64 read, quint64 sent)
{
    const double difference = read > sent ? double(read - sent) : double(sent - read);
    return difference <= double(sent) * 0.01 + 1.0;
}
} // namespace

// The engine's control lines as the client reads them, and the traffic
// amounts the engine writes read back by the client. The first 16 bytes are
// two amounts for the engine to write; the rest are control lines.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzzApplication();
    if (size >= 16) {
        const quint64 received = qFromLittleEndian<quint64>(data);
        const quint64 sent = qFromLittleEndian<quint64>(data + 8);
        WireGuardClient client;
        const QString line = QStringLiteral(">BYTECOUNT:%1, %2")
                                 .arg(ControlChannel::sizeText(received), ControlChannel::sizeText(sent));
        FUZZ_EXPECT(client.handleControlLine(line));
        FUZZ_EXPECT(near(client.connectionStatistics().received(), received));
        FUZZ_EXPECT(near(client.connectionStatistics().sent(), sent));
        data += 16;
        size -= 16;
    }

    WireGuardClient client;
    // Every error the engine reports forbids a reconnection.
    QObject::connect(&client, &VpnClient::connectionStateChanged,
                     [](ConnectionState::Id state, const QString &, bool critical, const QString &) {
                         FUZZ_EXPECT(state != ConnectionState::Id::Error || critical);
                     });
    const QList<QByteArray> lines = fuzzBytes(data, size).split('\n');
    for (QByteArray bytes : lines) {
        const int nul = bytes.indexOf('\0');
        if (nul >= 0)
            bytes.truncate(nul);
        const QString line = QString::fromUtf8(bytes).simplified();
        if (line.isEmpty())
            continue;
        const ConnectionStatistics before = client.connectionStatistics();
        if (!client.handleControlLine(line)) {
            // Only a byte count without its two amounts holds the rest back, and it changes nothing.
            FUZZ_EXPECT(line.startsWith(QLatin1String(">BYTECOUNT:")));
            FUZZ_EXPECT(client.connectionStatistics().received() == before.received());
            FUZZ_EXPECT(client.connectionStatistics().sent() == before.sent());
        }
    }
    return 0;
}
