#include "fuzzapp.h"
#include "openvpnclient.h"
#include "utils.h"

#include <QHostAddress>
#include <QString>

// The lines of OpenVPN's management interface as the client reads them: cut
// at a line feed, up to the first NUL, decoded as UTF-8 and simplified. The
// management peer is the engine, but whatever it says, the DNS servers and
// the tunnel address the client passes on are valid addresses, and an IPv6
// server only when the user allows IPv6.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzzApplication();
    const bool ipv6 = size > 0 && (data[0] & 1) != 0;
    OpenVpnClient client;
    client.setConnectionData(ConnectionData(QStringLiteral("alice"), QStringLiteral("alice-pass"),
                                            QStringLiteral("10.200.3.1"), NetworkProtocol::UDP, 1194, true,
                                            ipv6));
    QObject::connect(&client, &VpnClient::dnsServerAddressesPushed,
                     [ipv6](const QString &v4, const QString &v6) {
                         FUZZ_EXPECT(!v4.isEmpty() || !v6.isEmpty());
                         FUZZ_EXPECT(v4.isEmpty() || Utils::isValidIPv4Address(v4));
                         FUZZ_EXPECT(v6.isEmpty() || (ipv6 && Utils::isValidIPv6Address(v6)));
                     });
    QObject::connect(&client, &VpnClient::assignedInternalIp,
                     [](const QString &address) { FUZZ_EXPECT(!QHostAddress(address).isNull()); });

    const QList<QByteArray> lines = fuzzBytes(data, size).split('\n');
    for (QByteArray bytes : lines) {
        const int nul = bytes.indexOf('\0');
        if (nul >= 0)
            bytes.truncate(nul);
        const QString line = QString::fromUtf8(bytes).simplified();
        if (!line.isEmpty())
            client.handleManagementLine(line);
    }
    FUZZ_EXPECT(client.internalIp().isEmpty() || !QHostAddress(client.internalIp()).isNull());
    return 0;
}
