/*
 * Table-driven tests that define which command lines CommandPolicy accepts for tools under
 * /opt/vpn. They also cover what it reports for each line (Program, short name, Effect,
 * executable, arguments) and which OpenVPN and WireGuard configuration texts canonicalConfig lets
 * through. Each _data slot adds rows that its matching slot fetches by column name. Most refusal
 * rows start from an accepted line and change one word, so they fail for one reason only. The
 * helpers build the accepted OpenVPN line, read lab key files from the source tree, and copy a
 * word list with one word swapped.
 */
#include "commandpolicy.h"

#include <QFile>
#include <QtTest>

using Program = CommandPolicy::Program;
// Program and Effect are used as QTest columns and in QTEST comparisons, so they must be declared
// metatypes to travel in QVariant.
Q_DECLARE_METATYPE(CommandPolicy::Program)
Q_DECLARE_METATYPE(CommandPolicy::Effect)

namespace {
// The install directory handed to every CommandPolicy here; each accepted executable path in the
// rows lies beneath it.
const QString dir = QStringLiteral("/opt/vpn");

// Word indexes that the replaced() rows depend on: 0 program, 2 config path, 4 management host, 5
// management port, 8 "--log-append", 9 log path.
QStringList openVpn(const QString &program = dir + "/openvpn/bin/openvpn")
{
    return {program,
            "--config",
            "/home/u/.local/share/vpn/config/general.ovpn",
            "--management",
            "127.0.0.1",
            "61973",
            "--management-query-passwords",
            "--management-client",
            "--log-append",
            "/home/u/.local/share/vpn/logs/x-vpn.log"};
}

QByteArray deploymentFile(const QString &name)
{
    // VPN_SOURCE_DIR is a string-literal macro, so it joins the literal at compile time before
    // QStringLiteral wraps it.
    QFile file(QStringLiteral(VPN_SOURCE_DIR "/deployment/lab/") + name);
    // When the file cannot be opened this returns an empty array, and the inline block it fills
    // then has an empty body.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// words is taken by value, so the caller's list stays as it was; index must be inside the list.
QStringList replaced(QStringList words, int index, const QString &value)
{
    words[index] = value;
    return words;
}
} // namespace

class TestCommandPolicy : public QObject
{
    Q_OBJECT

private slots:
    void check_data();
    void check();
    void openVpnDecision();
    void effects_data();
    void effects();
    void openVpnConfig_data();
    void openVpnConfig();
    void wireGuardConfig_data();
    void wireGuardConfig();
};

// The program and name columns hold what the policy recognised even when it refuses, so a line
// refused for its arguments still reports e.g. Program::OpenVpn, while a line refused for its path
// reports Program::None.
void TestCommandPolicy::check_data()
{
    QTest::addColumn<QStringList>("words");
    QTest::addColumn<bool>("allowed");
    QTest::addColumn<Program>("program");
    QTest::addColumn<QString>("name");

    const QString dns = dir + "/dns";
    const QString killSwitch = dir + "/killswitch";
    const QString wireGuard = dir + "/wireguard/bin/wireguard-service";
    const QString wgConf = "/home/u/.local/share/vpn/config/wg-veltranovpn.conf";

    // Programs
    QTest::newRow("openvpn") << openVpn() << true << Program::OpenVpn << "openvpn";
    // ".." and "." segments are resolved before matching, so this path still lands on
    // dir/openvpn/bin/openvpn and is accepted.
    QTest::newRow("openvpn through ..")
        << openVpn(dir + "/openvpn/../openvpn/bin/./openvpn") << true << Program::OpenVpn << "openvpn";
    // The same file name outside dir is refused with Program::None, but name is still taken from
    // the last path segment.
    QTest::newRow("system openvpn") << openVpn("/usr/sbin/openvpn") << false << Program::None << "openvpn";
    // Resolving dir/../../bin/sh gives /bin/sh, outside dir, so the ".." cannot be used to leave
    // the directory.
    QTest::newRow("escape with ..") << QStringList {dir + "/../../bin/sh", "-c", "id"} << false
                                    << Program::None << "sh";
    QTest::newRow("shell") << QStringList {"/bin/sh", "-c", "id"} << false << Program::None << "sh";
    // A relative path is refused even though its name matches a known tool.
    QTest::newRow("relative path") << QStringList {"dns", "reset"} << false << Program::None << "dns";
    QTest::newRow("the service itself")
        << QStringList {dir + "/vpn-service"} << false << Program::None << "vpn-service";
    // With a trailing slash the last segment is empty, so the reported name is "".
    QTest::newRow("directory") << QStringList {dir + "/dns/", "reset"} << false << Program::None << "";
    QTest::newRow("empty") << QStringList {} << false << Program::None << "";
    // Only the last segment "a,b\nc" is kept, and both the comma and the line feed become "_",
    // giving "a_b_c".
    QTest::newRow("name cannot break a report")
        << QStringList {"/tmp/a,b\nc"} << false << Program::None << "a_b_c";

    // OpenVPN arguments
    QTest::newRow("openvpn without arguments")
        << QStringList {dir + "/openvpn/bin/openvpn"} << false << Program::OpenVpn << "openvpn";
    // Extra words after a complete accepted line are refused, not ignored.
    QTest::newRow("openvpn extra argument") << (openVpn() << "--up"
                                                          << "/tmp/x")
                                            << false << Program::OpenVpn << "openvpn";
    // Index 4 is the management host; only the loopback address from openVpn() is accepted here.
    QTest::newRow("openvpn other management host")
        << replaced(openVpn(), 4, "0.0.0.0") << false << Program::OpenVpn << "openvpn";
    // Index 5 is the management port; the accepted line uses 61973 and 7505 is refused.
    QTest::newRow("openvpn other management port")
        << replaced(openVpn(), 5, "7505") << false << Program::OpenVpn << "openvpn";
    // Words are matched by position: an option where "--log-append" belongs is refused.
    QTest::newRow("openvpn option in place of log")
        << replaced(openVpn(), 8, "--script-security") << false << Program::OpenVpn << "openvpn";
    // The config path at index 2 must be absolute.
    QTest::newRow("openvpn relative config")
        << replaced(openVpn(), 2, "general.ovpn") << false << Program::OpenVpn << "openvpn";
    // A line feed inside the config path is refused.
    QTest::newRow("openvpn config path with line feed")
        << replaced(openVpn(), 2, "/tmp/a\nb") << false << Program::OpenVpn << "openvpn";

    // WireGuard
    QTest::newRow("wireguard") << QStringList {wireGuard, "--add", wgConf, "--port", "61976"} << true
                               << Program::WireGuard << "wireguard-service";
    // The WireGuard port must match the one wireGuardArguments writes (61976); 22 is refused.
    QTest::newRow("wireguard other port") << QStringList {wireGuard, "--add", wgConf, "--port", "22"} << false
                                          << Program::WireGuard << "wireguard-service";
    // A blank and a semicolon in the config file name are refused.
    QTest::newRow("wireguard odd file name")
        << QStringList {wireGuard, "--add", "/tmp/wg 0;.conf", "--port", "61976"} << false
        << Program::WireGuard << "wireguard-service";
    // The client may not pass "--uid"; in openVpnDecision the uid is added only by
    // wireGuardArguments.
    QTest::newRow("wireguard naming its user")
        << QStringList {wireGuard, "--add", wgConf, "--port", "61976", "--uid", "0"} << false
        << Program::WireGuard << "wireguard-service";
    // Order matters: the same four words with --port before --add are refused.
    QTest::newRow("wireguard swapped") << QStringList {wireGuard, "--port", "61976", "--add", wgConf} << false
                                       << Program::WireGuard << "wireguard-service";

    // Kill switch
    QTest::newRow("killswitch enable local") << QStringList {killSwitch, "enable", "all", "10.8.0.1", "local"}
                                             << true << Program::KillSwitch << "killswitch";
    // The last killswitch word may be "local" or empty.
    QTest::newRow("killswitch enable empty") << QStringList {killSwitch, "enable", "all", "10.8.0.1", ""}
                                             << true << Program::KillSwitch << "killswitch";
    // An IPv6 gateway address is accepted as well as IPv4.
    QTest::newRow("killswitch enable IPv6") << QStringList {killSwitch, "enable", "all", "2001:db8::1", ""}
                                            << true << Program::KillSwitch << "killswitch";
    QTest::newRow("killswitch disable")
        << QStringList {killSwitch, "disable", "all"} << true << Program::KillSwitch << "killswitch";
    // The address word must be a literal address; a host name is refused.
    QTest::newRow("killswitch host name") << QStringList {killSwitch, "enable", "all", "example.com", ""}
                                          << false << Program::KillSwitch << "killswitch";
    // "10.1" is the short IPv4 form that inet_aton-style parsers expand; the policy refuses it.
    QTest::newRow("killswitch short address") << QStringList {killSwitch, "enable", "all", "10.1", ""}
                                              << false << Program::KillSwitch << "killswitch";
    // Any last word other than "local" or empty is refused.
    QTest::newRow("killswitch rule text") << QStringList {killSwitch, "enable", "all", "10.8.0.1", "accept"}
                                          << false << Program::KillSwitch << "killswitch";
    // enable needs exactly five words, counting the program.
    QTest::newRow("killswitch missing last") << QStringList {killSwitch, "enable", "all", "10.8.0.1"} << false
                                             << Program::KillSwitch << "killswitch";
    // disable takes exactly "all" and nothing more.
    QTest::newRow("killswitch disable extra")
        << QStringList {killSwitch, "disable", "all", "x"} << false << Program::KillSwitch << "killswitch";

    // DNS tool
    QTest::newRow("dns reset") << QStringList {dns, "reset"} << true << Program::Dns << "dns";
    // reset takes no entries.
    QTest::newRow("dns reset extra") << QStringList {dns, "reset", "eth0@"} << false << Program::Dns << "dns";
    // A user entry is device@addresses, with a comma between addresses; the address list after "@"
    // may be empty, as in "wlan0@".
    QTest::newRow("dns user") << QStringList {dns, "user", "eth0@192.168.1.1,fe80::1", "wlan0@"} << true
                              << Program::Dns << "dns";
    // user with no entries at all is accepted.
    QTest::newRow("dns user none") << QStringList {dns, "user"} << true << Program::Dns << "dns";
    // A trailing comma leaving an empty second address is accepted.
    QTest::newRow("dns vpn") << QStringList {dns, "vpn", "eth0@172.16.0.1,"} << true << Program::Dns << "dns";
    QTest::newRow("dns vpn both") << QStringList {dns, "vpn", "eth0@172.16.0.1,fd00:dead:beef:cafe::1"}
                                  << true << Program::Dns << "dns";
    // In vpn mode a "stealth:" address may follow the entries.
    QTest::newRow("dns vpn stealth") << QStringList {dns, "vpn", "eth0@172.16.0.1,", "stealth:198.51.100.7"}
                                     << true << Program::Dns << "dns";
    // The stealth word is accepted only as the last word.
    QTest::newRow("dns stealth not last")
        << QStringList {dns, "vpn", "stealth:198.51.100.7", "eth0@172.16.0.1,"} << false << Program::Dns
        << "dns";
    // The stealth value must be an address.
    QTest::newRow("dns stealth host")
        << QStringList {dns, "vpn", "stealth:evil;rm"} << false << Program::Dns << "dns";
    // The stealth word is accepted only in vpn mode.
    QTest::newRow("dns user stealth")
        << QStringList {dns, "user", "stealth:198.51.100.7"} << false << Program::Dns << "dns";
    // Anything after an address inside an entry is refused.
    QTest::newRow("dns bad address") << QStringList {dns, "vpn", "eth0@1.2.3.4;id"} << false << Program::Dns
                                     << "dns";
    // A device name containing a slash is refused.
    QTest::newRow("dns device with slash")
        << QStringList {dns, "vpn", "../x@1.2.3.4"} << false << Program::Dns << "dns";
    // A pattern's end must be the text's end, not merely a line's.
    QTest::newRow("dns entry ending in a line feed")
        << QStringList {dns, "vpn", "eth0@172.16.0.1,::\n"} << false << Program::Dns << "dns";
    // The same end-of-text rule applies to the stealth address.
    QTest::newRow("dns address ending in a line feed")
        << QStringList {dns, "vpn", "eth0@172.16.0.1,", "stealth:198.51.100.7\n"} << false << Program::Dns
        << "dns";
    // The same end-of-text rule applies to the killswitch addresses, IPv4 and IPv6.
    QTest::newRow("killswitch address ending in a line feed")
        << QStringList {killSwitch, "enable", "all", "10.8.0.1\n", ""} << false << Program::KillSwitch
        << "killswitch";
    QTest::newRow("killswitch IPv6 address ending in a line feed")
        << QStringList {killSwitch, "enable", "all", "2001:db8::1\n", ""} << false << Program::KillSwitch
        << "killswitch";
    // Only known subcommands are accepted.
    QTest::newRow("dns unknown word") << QStringList {dns, "flush"} << false << Program::Dns << "dns";
    // The dns tool needs a subcommand.
    QTest::newRow("dns nothing") << QStringList {dns} << false << Program::Dns << "dns";
    // The loop runs i = 0 to maxDnsEntries inclusive, so it adds one entry past the limit; with a
    // limit of 8 it would add eth0@ to eth8@, nine entries.
    QStringList many {dns, "user"};
    for (int i = 0; i <= CommandPolicy::maxDnsEntries; ++i)
        many << QStringLiteral("eth%1@").arg(i);
    QTest::newRow("dns too many entries") << many << false << Program::Dns << "dns";
}

// Each row gets a fresh CommandPolicy(dir), so rows cannot affect each other through policy state.
void TestCommandPolicy::check()
{
    QFETCH(QStringList, words);
    QFETCH(bool, allowed);
    const CommandPolicy::Decision decision = CommandPolicy(dir).check(words);
    QCOMPARE(decision.allowed, allowed);
    // A refusal always carries a reason and an accepted line never does.
    QCOMPARE(decision.reason.isEmpty(), allowed);
    QTEST(decision.program, "program");
    QTEST(decision.name, "name");
    if (allowed) {
        // The expected executable comes from executablePath rather than words[0], so the ".." row
        // must yield the resolved path, not the text as given.
        QCOMPARE(decision.executable, CommandPolicy(dir).executablePath(decision.program));
        // An accepted line passes its arguments on unchanged: everything after word 0.
        QCOMPARE(decision.arguments, words.mid(1));
    }
}

void TestCommandPolicy::openVpnDecision()
{
    // The trailing slash on dir must not leave a double slash in the executable path checked
    // below.
    const CommandPolicy policy(dir + "/");
    const CommandPolicy::Decision decision = policy.check(openVpn());
    QVERIFY(decision.allowed);
    QCOMPARE(decision.executable, dir + "/openvpn/bin/openvpn");
    // configPath and logPath are taken from words 2 and 9 of the accepted line.
    QCOMPARE(decision.configPath, QStringLiteral("/home/u/.local/share/vpn/config/general.ovpn"));
    QCOMPARE(decision.logPath, QStringLiteral("/home/u/.local/share/vpn/logs/x-vpn.log"));
    // openVpnArguments builds the line actually run from a copied config.
    const QStringList run = CommandPolicy::openVpnArguments("/tmp/copy/general.ovpn");
    // The copy's path is placed right after --config.
    QCOMPARE(run.mid(0, 2), (QStringList {"--config", "/tmp/copy/general.ovpn"}));
    // The line ends with --script-security 1.
    QCOMPARE(run.mid(run.size() - 2), (QStringList {"--script-security", "1"}));
    // The client's --log-append is not passed on.
    QVERIFY(!run.contains("--log-append"));
    // The uid passed in becomes the trailing "--uid" pair.
    QCOMPARE(CommandPolicy::wireGuardArguments("/tmp/copy/wg.conf", 1000),
             (QStringList {"--add", "/tmp/copy/wg.conf", "--port", "61976", "--uid", "1000"}));
}

// Maps each accepted line to the Effect the policy assigns.
void TestCommandPolicy::effects_data()
{
    using Effect = CommandPolicy::Effect;
    QTest::addColumn<QStringList>("words");
    QTest::addColumn<Effect>("effect");
    QTest::newRow("openvpn") << openVpn() << Effect::Tunnel;
    QTest::newRow("wireguard") << QStringList {dir + "/wireguard/bin/wireguard-service", "--add",
                                               "/tmp/wg0.conf", "--port", "61976"}
                               << Effect::Tunnel;
    QTest::newRow("dns vpn") << QStringList {dir + "/dns", "vpn", "eth0@172.16.0.1,"} << Effect::SwitchDns;
    // dns user and dns reset both map to RestoreDns; only dns vpn gives SwitchDns.
    QTest::newRow("dns user") << QStringList {dir + "/dns", "user", "eth0@192.168.1.1"} << Effect::RestoreDns;
    QTest::newRow("dns reset") << QStringList {dir + "/dns", "reset"} << Effect::RestoreDns;
    QTest::newRow("killswitch enable")
        << QStringList {dir + "/killswitch", "enable", "all", "10.8.0.1", ""} << Effect::EnableKillSwitch;
    QTest::newRow("killswitch disable")
        << QStringList {dir + "/killswitch", "disable", "all"} << Effect::DisableKillSwitch;
}

void TestCommandPolicy::effects()
{
    QFETCH(QStringList, words);
    const CommandPolicy::Decision decision = CommandPolicy(dir).check(words);
    // The effect is checked only on accepted lines; if a row is refused, the refusal reason is
    // printed.
    QVERIFY2(decision.allowed, qPrintable(decision.reason));
    QTEST(decision.effect, "effect");
}

void TestCommandPolicy::openVpnConfig_data()
{
    QTest::addColumn<QByteArray>("config");
    QTest::addColumn<bool>("allowed");

    // The base lines end in CRLF so openVpnConfig can check that canonical output holds no '\r'.
    const QByteArray base = "client\r\ndev tun\r\nremote 198.51.100.7 1194 udp\r\nauth-user-pass\r\n"
                            "pull-filter ignore 'redirect-gateway ipv6'\r\nverb 3\r\n";
    QTest::newRow("plain client") << base << true;
    // The inline blocks are filled with the lab ca.crt and tls-crypt.key files, read by
    // deploymentFile.
    QTest::newRow("inline key material") << base + "<ca>\n" + deploymentFile("ca.crt")
            + "</ca>\n<tls-crypt>\n" + deploymentFile("tls-crypt.key")
            + "</tls-crypt>\n" << true;
    // An inline block whose body holds a bare "up" line between PEM markers is refused, so block
    // bodies are checked as well as directives.
    QTest::newRow("key material with lines of its own")
        << base + "<ca>\n-----BEGIN CERTIFICATE-----\nup\nMIIB\n-----END CERTIFICATE-----\n</ca>\n"
        << false;
    // Comment lines are accepted whatever they contain; the canonical text drops them, as
    // openVpnConfig checks.
    QTest::newRow("comments") << base + "# up /bin/sh\n; plugin x.so\n" << true;
    // A <connection> block is refused even when its contents would pass on their own.
    QTest::newRow("connection block") << base + "<connection>\nremote 10.0.0.1 443 tcp\n</connection>\n"
                                      << false;
    QTest::newRow("up") << base + "up /tmp/x.sh\n" << false;
    // Each of these spellings of "up" (leading blanks, "--", quotes, a backslash, upper case) is
    // expected to be recognised and refused.
    QTest::newRow("up after blanks") << base + "  \tup /tmp/x.sh\n" << false;
    QTest::newRow("double dash") << base + "--up /tmp/x.sh\n" << false;
    QTest::newRow("quoted") << base + "\"up\" /tmp/x.sh\n" << false;
    QTest::newRow("single quoted dash") << base + "'--route-up' /tmp/x.sh\n" << false;
    QTest::newRow("escaped") << base + "u\\p /tmp/x.sh\n" << false;
    QTest::newRow("upper case") << base + "UP /tmp/x.sh\n" << false;
    QTest::newRow("down") << base + "down /tmp/x.sh\n" << false;
    QTest::newRow("route-up") << base + "route-up /tmp/x.sh\n" << false;
    QTest::newRow("ipchange") << base + "ipchange /tmp/x.sh\n" << false;
    QTest::newRow("tls-verify") << base + "tls-verify /tmp/x.sh\n" << false;
    QTest::newRow("auth-user-pass-verify") << base + "auth-user-pass-verify /tmp/x.sh via-env\n" << false;
    QTest::newRow("client-connect") << base + "client-connect /tmp/x.sh\n" << false;
    QTest::newRow("learn-address") << base + "learn-address /tmp/x.sh\n" << false;
    QTest::newRow("plugin") << base + "plugin /tmp/x.so\n" << false;
    // script-security is refused in the file; openVpnArguments sets it on the command line.
    QTest::newRow("script-security") << base + "script-security 3\n" << false;
    QTest::newRow("setenv") << base + "setenv FOO bar\n" << false;
    // management directives are refused in the file, since check fixes the management words on the
    // command line.
    QTest::newRow("management") << base + "management 0.0.0.0 7505\n" << false;
    QTest::newRow("management option") << base + "management-hold\n" << false;
    QTest::newRow("iproute") << base + "iproute /tmp/x.sh\n" << false;
    QTest::newRow("nested config") << base + "config /tmp/other.ovpn\n" << false;
    // Directives naming files for OpenVPN to write (log-append, status, writepid) are refused.
    QTest::newRow("log file") << base + "log-append /etc/cron.d/x\n" << false;
    QTest::newRow("status file") << base + "status /etc/passwd\n" << false;
    QTest::newRow("writepid") << base + "writepid /etc/passwd\n" << false;
    QTest::newRow("daemon") << base + "daemon\n" << false;
    QTest::newRow("openssl engine") << base + "engine dynamic\n" << false;
    QTest::newRow("providers") << base + "providers /tmp/evil\n" << false;
    QTest::newRow("pkcs11 provider") << base + "pkcs11-providers /tmp/x.so\n" << false;
    QTest::newRow("up inside connection") << base + "<connection>\nup /tmp/x.sh\n</connection>\n" << false;
    // A script given as an inline block is refused just like the directive.
    QTest::newRow("up as inline block") << base + "<up>\n/tmp/x.sh\n</up>\n" << false;
    // Blocks must be balanced: an unclosed open here, a close with no open next.
    QTest::newRow("unclosed block") << base + "<ca>\nMIIB\n" << false;
    QTest::newRow("close without open") << base + "</ca>\n" << false;
    // "remote " plus 250 'a' puts "up" at byte 257 of the line; per the row name OpenVPN would
    // split the line there and read "up" as its own directive.
    QTest::newRow("line split by OpenVPN") << base + "remote " + QByteArray(250, 'a') + "up /tmp/x.sh\n"
                                           << false;
    // The length 17 is needed because the const char * constructor would stop at the "\0".
    QTest::newRow("NUL byte") << base + QByteArray("verb 3\0up /tmp/x\n", 17) << false;
}

// canonicalConfig writes the canonical text and any problem through its out-pointers and returns
// whether the text passed.
void TestCommandPolicy::openVpnConfig()
{
    QFETCH(QByteArray, config);
    QFETCH(bool, allowed);
    QByteArray canonical;
    QString problem;
    const bool passed = CommandPolicy::canonicalConfig(Program::OpenVpn, config, &canonical, &problem);
    // On a mismatch the problem text is printed.
    QVERIFY2(passed == allowed, qPrintable(problem));
    // A problem is reported exactly when the config fails.
    QCOMPARE(problem.isEmpty(), allowed);
    // What OpenVPN runs is the service's text: no comment, no line of the client's survives as written.
    if (passed)
        QVERIFY(!canonical.contains('#') && !canonical.contains('\r'));
}

void TestCommandPolicy::wireGuardConfig_data()
{
    QTest::addColumn<QByteArray>("config");
    QTest::addColumn<bool>("allowed");

    // QByteArray::replace changes its object, so each row copies base with QByteArray(base) before
    // replacing, and base stays intact for later rows.
    const QByteArray base = "[Interface]\nPrivateKey = YJxMiaaZChp8KQBijXUvYrCb8j6lN3G5lB2eGlD0b1C=\n"
                            "Address = 10.9.0.2/32\nDNS = 172.16.0.1\n\n"
                            "[Peer]\nPublicKey = Q2xpZW50UGVlcktleUZvclRlc3RzT25seTAwMDAwMDA=\n"
                            "AllowedIPs = 0.0.0.0/0, ::/0\nEndpoint = 198.51.100.7:55888\n";
    QTest::newRow("plain") << base << true;
    QTest::newRow("loopback through the tunnel")
        << QByteArray(base).replace("0.0.0.0/0, ::/0", "127.0.0.0/8") << false;
    QTest::newRow("half the internet, loopback included")
        << QByteArray(base).replace("0.0.0.0/0, ::/0", "0.0.0.0/1, 128.0.0.0/1") << false;
    QTest::newRow("link-local") << QByteArray(base).replace("0.0.0.0/0, ::/0", "169.254.0.0/16") << false;
    // Only ", ::/0" is replaced, so the IPv4 default route stays and only the IPv6 prefix differs.
    QTest::newRow("IPv6 link-local") << QByteArray(base).replace(", ::/0", ", fe80::/64") << false;
    QTest::newRow("IPv6 loopback") << QByteArray(base).replace(", ::/0", ", ::1/128") << false;
    // A loopback Address for the interface itself is refused, not only loopback in AllowedIPs.
    QTest::newRow("loopback tunnel address")
        << QByteArray(base).replace("10.9.0.2/32", "127.0.0.2/32") << false;
    // Keys not known to the policy are refused rather than passed through.
    QTest::newRow("unknown key") << base + "Table = off\n" << false;
    // A second [Interface] section is refused.
    QTest::newRow("second interface") << base + "[Interface]\nAddress = 10.9.0.3/32\n" << false;
    QTest::newRow("PostUp") << base + "PostUp = sh -c id\n" << false;
    // Lower case, leading blanks and no spaces around "=" still count as PreUp.
    QTest::newRow("preup with blanks") << base + "  preup=id\n" << false;
    QTest::newRow("PreDown") << base + "PreDown = id\n" << false;
    QTest::newRow("PostDown") << base + "PostDown = id\n" << false;
    QTest::newRow("SaveConfig") << base + "SaveConfig = true\n" << false;
    // A NUL byte anywhere is refused.
    QTest::newRow("NUL byte") << base + QByteArray("\0", 1) << false;
}

void TestCommandPolicy::wireGuardConfig()
{
    QFETCH(QByteArray, config);
    QFETCH(bool, allowed);
    QByteArray canonical;
    QString problem;
    QVERIFY2(CommandPolicy::canonicalConfig(Program::WireGuard, config, &canonical, &problem) == allowed,
             qPrintable(problem));
    if (allowed) {
        // The canonical text reads back to itself.
        QByteArray again;
        // Canonicalising is idempotent: the canonical text must pass again and come back byte for
        // byte.
        QVERIFY(CommandPolicy::canonicalConfig(Program::WireGuard, canonical, &again, &problem));
        QCOMPARE(again, canonical);
    }
}

// QTEST_GUILESS_MAIN creates a QCoreApplication. The .moc include is needed because the Q_OBJECT
// class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestCommandPolicy)
#include "test_commandpolicy.moc"
