/*
 * Tests Account, which holds one account's address and private key and turns them into an
 * [Interface]/[Peer] configuration text. isValid needs a non-zero id and a status other than
 * exactly "Disabled", and configuration returns a null string for an invalid account. The
 * account() helper fills every constructor field, leaving only id, status, address and key to
 * vary.
 */
#include "account.h"

#include <QtTest>

class TestAccount : public QObject
{
    Q_OBJECT

private slots:
    void validity_data();
    void validity();
    void configurationText_data();
    void configurationText();
    void lineBreaksAreRefused_data();
    void lineBreaksAreRefused();
};

namespace {
// The other fields are fixed. wgPublicKey() returns Account::fixedPeerPublicKey() rather than the
// last constructor argument, as configurationText checks.
Account account(quint64 id, const QString &status, const QString &wgIp = QStringLiteral("10.66.0.2"),
                const QString &key = QStringLiteral("cHAjgcM1LP2tRIegc2KjeRfpMZBfgGBxcF5lAJTpCRU4"))
{
    return Account(id, QStringLiteral("alice"), status, QStringLiteral("2026-01-02"),
                   QStringLiteral("2025-01-01"), wgIp, key, QStringLiteral("the-clients-own-public-key"));
}
} // namespace

// The status match is case sensitive: only "Disabled" makes the account invalid, while "disabled"
// and an empty status do not. Id 0 is invalid even when the status is "Enabled".
void TestAccount::validity_data()
{
    QTest::addColumn<quint64>("id");
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("valid");
    QTest::newRow("enabled") << quint64(7) << "Enabled" << true;
    QTest::newRow("empty status") << quint64(7) << "" << true;
    QTest::newRow("disabled") << quint64(7) << "Disabled" << false;
    QTest::newRow("disabled lower case") << quint64(7) << "disabled" << true;
    QTest::newRow("no id") << quint64(0) << "Enabled" << false;
}

void TestAccount::validity()
{
    QFETCH(quint64, id);
    QFETCH(QString, status);
    QFETCH(bool, valid);
    const Account a = account(id, status);
    QCOMPARE(a.isValid(), valid);
    // configuration is null exactly when the account is invalid, with the same endpoint and DNS
    // used in every row.
    QCOMPARE(a.configuration(QStringLiteral("192.0.2.1"), QStringLiteral("172.16.0.1")).isNull(), !valid);
    // A default-constructed Account is invalid and has an empty wgPublicKey.
    QVERIFY(!Account().isValid());
    QVERIFY(Account().wgPublicKey().isEmpty());
}

// Each value is placed into a fixed line: the address gets /32 and the endpoint gets :55888. An
// empty value leaves its line ending right after "= ".
void TestAccount::configurationText_data()
{
    QTest::addColumn<QString>("wgIp");
    QTest::addColumn<QString>("dns");
    QTest::addColumn<QString>("endpoint");
    QTest::addColumn<QString>("addressLine");
    QTest::addColumn<QString>("dnsLine");
    QTest::addColumn<QString>("endpointLine");
    QTest::newRow("usual") << "10.66.0.2"
                           << "172.16.0.1"
                           << "192.0.2.1"
                           << "Address = 10.66.0.2/32"
                           << "DNS = 172.16.0.1"
                           << "Endpoint = 192.0.2.1:55888";
    QTest::newRow("empty dns") << "10.66.0.2"
                               << ""
                               << "192.0.2.1"
                               << "Address = 10.66.0.2/32"
                               << "DNS = "
                               << "Endpoint = 192.0.2.1:55888";
    QTest::newRow("empty address") << ""
                                   << "172.16.0.1"
                                   << "192.0.2.1"
                                   << "Address = /32"
                                   << "DNS = 172.16.0.1"
                                   << "Endpoint = 192.0.2.1:55888";
    // Values are inserted as they are, placeholders and all.
    QTest::newRow("placeholders in the values") << "10.66.%1"
                                                << "%2"
                                                << "vpn%1.example"
                                                << "Address = 10.66.%1/32"
                                                << "DNS = %2"
                                                << "Endpoint = vpn%1.example:55888";
}

void TestAccount::configurationText()
{
    QFETCH(QString, wgIp);
    QFETCH(QString, dns);
    QFETCH(QString, endpoint);
    QFETCH(QString, addressLine);
    QFETCH(QString, dnsLine);
    QFETCH(QString, endpointLine);
    const Account a = account(7, QStringLiteral("Enabled"), wgIp);
    QCOMPARE(a.wgPublicKey(), Account::fixedPeerPublicKey());
    // In the expected text, PrivateKey is the key argument, the peer key is fixedPeerPublicKey(),
    // and AllowedIPs covers all IPv4 and IPv6 traffic.
    const QString expected = QStringLiteral("[Interface]\n"
                                            "PrivateKey = cHAjgcM1LP2tRIegc2KjeRfpMZBfgGBxcF5lAJTpCRU4\n")
        + addressLine + QLatin1Char('\n') + dnsLine + QStringLiteral("\n\n[Peer]\nPublicKey = ")
        + Account::fixedPeerPublicKey() + QStringLiteral("\nAllowedIPs = 0.0.0.0/0, ::/0\n") + endpointLine
        + QLatin1Char('\n');
    QCOMPARE(a.configuration(endpoint, dns), expected);
}

// A CR or LF in the key, the address or the endpoint must make configuration return an empty
// string.
void TestAccount::lineBreaksAreRefused_data()
{
    QTest::addColumn<QString>("wgIp");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("endpoint");
    QTest::newRow("key with a peer section") << "10.66.0.2"
                                             << "abc\n[Peer]\nPublicKey = evil"
                                             << "192.0.2.1";
    QTest::newRow("address with carriage return") << "10.66.0.2\r"
                                                  << "abc"
                                                  << "192.0.2.1";
    QTest::newRow("endpoint with newline") << "10.66.0.2"
                                           << "abc"
                                           << "192.0.2.1\nPostUp = x";
}

void TestAccount::lineBreaksAreRefused()
{
    QFETCH(QString, wgIp);
    QFETCH(QString, key);
    QFETCH(QString, endpoint);
    // ignoreMessage also requires this warning, so the row fails if the empty result comes without
    // it.
    QTest::ignoreMessage(QtWarningMsg, "Account: Refusing a configuration value with a line break");
    QVERIFY(account(7, QStringLiteral("Enabled"), wgIp, key)
                .configuration(endpoint, QStringLiteral("172.16.0.1"))
                .isEmpty());
}

QTEST_GUILESS_MAIN(TestAccount)
#include "test_account.moc"
