/*
 * Tests KillSwitchCommand, which parses the tool's argument list into an enable flag, a server
 * address and a local-network flag, and KillSwitchRules, which builds the nft scripts that add or
 * remove the kill-switch table. valid and invalid feed argument lists to parse. enableScript and
 * disableScript inspect the generated script text. applyFailures runs a parsed command against an
 * empty path, a missing program and a program that fails, and checks the returned code and error
 * text.
 */
#include "killswitchcommand.h"
#include "killswitchrules.h"

#include <QtTest>

class TestKillSwitchCommand : public QObject
{
    Q_OBJECT

private slots:
    // Only the "all" scope is accepted, and a missing or empty fourth argument leaves local
    // networks blocked. The server reads back in QHostAddress text form, so the upper-case IPv6
    // input "2001:DB8::10" comes back lower case.
    void valid_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("enable");
        QTest::addColumn<QString>("server");
        QTest::addColumn<bool>("local");
        QTest::newRow("enable, local devices")
            << QStringList {"enable", "all", "198.51.100.10", "local"} << true << "198.51.100.10" << true;
        QTest::newRow("enable, empty last argument")
            << QStringList {"enable", "all", "198.51.100.10", ""} << true << "198.51.100.10" << false;
        QTest::newRow("enable, no last argument")
            << QStringList {"enable", "all", "198.51.100.10"} << true << "198.51.100.10" << false;
        QTest::newRow("enable, IPv6 server")
            << QStringList {"enable", "all", "2001:DB8::10", ""} << true << "2001:db8::10" << false;
        // Disable takes no server, so server() converts to an empty string.
        QTest::newRow("disable") << QStringList {"disable", "all"} << false << QString() << false;
    }
    void valid()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, enable);
        QFETCH(QString, server);
        QFETCH(bool, local);
        KillSwitchCommand command;
        QString error;
        // On failure the parse error is printed, showing why the row was refused.
        QVERIFY2(KillSwitchCommand::parse(arguments, &command, &error), qPrintable(error));
        QCOMPARE(command.enable(), enable);
        QCOMPARE(command.server().toString(), server);
        QCOMPARE(command.allowLocalNetworks(), local);
    }

    // Each row must be refused with a non-empty error. The server must be one literal address:
    // host names, networks, text with spaces or a trailing line feed, and the unspecified and
    // multicast addresses are refused, as are any option other than "local" and any extra
    // argument.
    void invalid_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("nothing") << QStringList();
        QTest::newRow("unknown verb") << QStringList {"flush", "all"};
        QTest::newRow("missing scope") << QStringList {"disable"};
        QTest::newRow("other scope") << QStringList {"enable", "ipv4", "198.51.100.10"};
        QTest::newRow("missing server") << QStringList {"enable", "all"};
        QTest::newRow("host name") << QStringList {"enable", "all", "vpn.example.com"};
        QTest::newRow("rule injection") << QStringList {"enable", "all", "1.2.3.4 accept; flush ruleset"};
        QTest::newRow("network instead of address") << QStringList {"enable", "all", "10.0.0.0/8"};
        QTest::newRow("address ending in a line feed") << QStringList {"enable", "all", "198.51.100.10\n"};
        QTest::newRow("unspecified address") << QStringList {"enable", "all", "0.0.0.0"};
        QTest::newRow("multicast address") << QStringList {"enable", "all", "ff02::1"};
        QTest::newRow("unknown option") << QStringList {"enable", "all", "198.51.100.10", "lan"};
        QTest::newRow("too many arguments") << QStringList {"enable", "all", "198.51.100.10", "local", "x"};
        QTest::newRow("disable with more") << QStringList {"disable", "all", "198.51.100.10"};
    }
    void invalid()
    {
        QFETCH(QStringList, arguments);
        KillSwitchCommand command;
        QString error;
        QVERIFY(!KillSwitchCommand::parse(arguments, &command, &error));
        QVERIFY(!error.isEmpty());
    }

    // The table name must end in "_killswitch", and the script text is checked as produced, so the
    // exact rule spelling matters.
    void enableScript()
    {
        const QString table = KillSwitchRules::tableName();
        QVERIFY(table.endsWith("_killswitch"));
        const QString strict
            = QString::fromUtf8(KillSwitchRules::enableScript(QHostAddress("198.51.100.10"), false));
        // Replaces the table in the same transaction.
        QVERIFY(strict.startsWith(
            QStringLiteral("table inet %1\ndelete table inet %1\ntable inet %1 {").arg(table)));
        // The strict script holds three drop policies and lets traffic out only through tun*
        // interfaces or to and from the server address.
        QCOMPARE(strict.count("policy drop;"), 3);
        QVERIFY(strict.contains("oifname \"tun*\" accept"));
        QVERIFY(strict.contains("ip daddr 198.51.100.10 accept"));
        QVERIFY(strict.contains("ip saddr 198.51.100.10 accept"));
        // Without local access, neither the private IPv4 ranges nor the link-local IPv6 range
        // appears anywhere.
        QVERIFY(!strict.contains("192.168.0.0/16"));
        QVERIFY(!strict.contains("fe80::/10"));

        const QString local
            = QString::fromUtf8(KillSwitchRules::enableScript(QHostAddress("2001:db8::10"), true));
        // An IPv6 server is matched with ip6 rules instead of ip rules.
        QVERIFY(local.contains("ip6 daddr 2001:db8::10 accept"));
        // With local access the private IPv4 ranges and the link-local, unique-local and multicast
        // IPv6 ranges are allowed as destinations.
        QVERIFY(local.contains("ip daddr { 10.0.0.0/8, 172.16.0.0/12, 192.168.0.0/16"));
        QVERIFY(local.contains("ip6 daddr { fe80::/10, fc00::/7, ff00::/8 } accept"));
        // Forwarded traffic is never let through by a private source address.
        const QString forward = local.mid(local.indexOf("chain forward"));
        QVERIFY(!forward.contains("saddr {"));
    }

    // Disabling uses the same create-then-delete pair, so the delete has a table to remove even
    // when none was there before.
    void disableScript()
    {
        const QString table = KillSwitchRules::tableName();
        QCOMPARE(QString::fromUtf8(KillSwitchRules::disableScript()),
                 QStringLiteral("table inet %1\ndelete table inet %1\n").arg(table));
    }

    // apply takes the path to nft and returns an int code. An empty path fails with an error that
    // mentions nftables, a missing program fails with some error, and a program that fails yields
    // text starting "nft failed".
    void applyFailures()
    {
        KillSwitchCommand command;
        QString error;
        QVERIFY(KillSwitchCommand::parse({"disable", "all"}, &command, &error));
        QCOMPARE(command.apply(QString(), &error), int(KillSwitchCommand::Failure));
        QVERIFY(error.contains("nftables"));
        // Clearing error between calls makes each check see only the text written by its own call.
        error.clear();
        QCOMPARE(command.apply("/nonexistent/nft", &error), int(KillSwitchCommand::Failure));
        QVERIFY(!error.isEmpty());
        error.clear();
        QCOMPARE(command.apply("/bin/false", &error), int(KillSwitchCommand::Failure));
        QVERIFY(error.startsWith("nft failed"));
    }
};

QTEST_GUILESS_MAIN(TestKillSwitchCommand)
#include "test_killswitchcommand.moc"
