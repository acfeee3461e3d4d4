/*
 * Checks VpnClient's static helpers and base behaviour through ProbeClient, a minimal subclass
 * whose template path and executable path each test picks, and whose updateConfigOptions fills in
 * the server and two fixed options. Each *_data slot supplies rows that the slot of the same name
 * fetches with QFETCH and runs once per row. State and byte-count tests watch the client's signals
 * with QSignalSpy, and the configuration tests read the written file back as raw bytes. QtTest
 * runs private slots in declaration order, so logFilePath comes last: once the logger replaces the
 * message handler, ignoreMessage checks would no longer match.
 */
#include "logger.h"
#include "vpnclient.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// The smallest client: a template path of the test's choice and an edit that
// shows what reaches the file.
class ProbeClient : public VpnClient
{
public:
    using VpnClient::setConnectionState;

    // Stores the template path, which resourceFileName returns, so each test decides which
    // template updateConfigFile reads; an empty string gives a client with no template.
    explicit ProbeClient(const QString &templatePath) : m_templatePath(templatePath)
    {
        // The client's log lines are prefixed with this object name, so the "ProbeClient: ..."
        // strings passed to ignoreMessage depend on it.
        setObjectName(QStringLiteral("ProbeClient"));
    }
    // start and stop succeed without doing anything, and sendTermSignal reports failure; these
    // tests never run an engine through them.
    bool start() override { return true; }
    bool stop() override { return true; }
    bool sendTermSignal() override { return false; }
    QString executableBaseName() const override { return QStringLiteral("probe"); }
    QString resourceFileName() const override { return m_templatePath; }
    // Returns m_execPath, whose default points nowhere, so vpnProcessIsRunning finds no process
    // unless a test calls setExecPath first.
    QString execPath() const override { return m_execPath; }
    void setExecPath(const QString &path) { m_execPath = path; }
    // Replaces every "<SERVER>" with the connection data's server, then lets replaceOptions put
    // the two options, each followed by "\r\n", in place of the additional-data placeholder. The
    // "€" in the second option lies outside Latin-1 and appears as "?" in the written file.
    void updateConfigOptions(QString &config) override
    {
        config.replace(QStringLiteral("<SERVER>"), connectionData().server());
        replaceOptions({QStringLiteral("verb 3"), QStringLiteral("user €uro")}, config);
    }

private:
    QString m_templatePath;
    // Default executable path; engineFoundByItsExactPath overrides it with a real path under the
    // temporary folder.
    QString m_execPath = QStringLiteral("/nonexistent/probe-engine");
};

// Returns an empty array when the file cannot be opened, so a missing file simply fails the byte
// comparison instead of aborting the test.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
} // namespace

class TestVpnClient : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void sizeToString_data();
    void sizeToString();
    void replaceOptions_data();
    void replaceOptions();
    void stateRepeatsAreSuppressed();
    void configFileFromTemplate();
    void templateThatCannotBeRead();
    void statisticsAndAccount();
    void engineFoundByItsExactPath_data();
    void engineFoundByItsExactPath();
    void logFilePath();

private:
    // Holds the engine folders and links that engineFoundByItsExactPath creates; QTemporaryDir
    // deletes the folder with the test object.
    QTemporaryDir m_dir;
};

void TestVpnClient::initTestCase()
{
    // Test mode makes QStandardPaths return test-specific locations, so configuration and log
    // files stay out of the user's real folders.
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_dir.isValid());
}

// Rows for binary units with a factor of 1024: below 1024 the plain count plus "B", from KiB up
// one decimal. 1572864 = 1.5 × 1048576 gives "1.5MiB". 1048575 is one byte short of a MiB and
// still shows as "1024.0KiB" instead of moving up a unit. The largest quint64 is about 2^64 / 2^40
// = 2^24 TiB, so TiB is the last unit and "16777216.0TiB" is the top value.
void TestVpnClient::sizeToString_data()
{
    QTest::addColumn<quint64>("bytes");
    QTest::addColumn<QString>("withUnit");
    QTest::addColumn<QString>("number");
    QTest::newRow("zero") << quint64(0) << "0B"
                          << "0";
    QTest::newRow("below KiB") << quint64(1023) << "1023B"
                               << "1023";
    QTest::newRow("one KiB") << quint64(1024) << "1.0KiB"
                             << "1.0";
    QTest::newRow("top of KiB") << quint64(1048575) << "1024.0KiB"
                                << "1024.0";
    QTest::newRow("one MiB") << quint64(1048576) << "1.0MiB"
                             << "1.0";
    QTest::newRow("1.5 MiB") << quint64(1572864) << "1.5MiB"
                             << "1.5";
    QTest::newRow("one GiB") << quint64(1073741824ULL) << "1.0GiB"
                             << "1.0";
    QTest::newRow("top of GiB") << quint64(1099511627775ULL) << "1024.0GiB"
                                << "1024.0";
    QTest::newRow("one TiB") << quint64(1099511627776ULL) << "1.0TiB"
                             << "1.0";
    QTest::newRow("largest count") << std::numeric_limits<quint64>::max() << "16777216.0TiB"
                                   << "16777216.0";
}

void TestVpnClient::sizeToString()
{
    QFETCH(quint64, bytes);
    QFETCH(QString, withUnit);
    QFETCH(QString, number);
    // With false, the same number appears without its unit.
    QCOMPARE(VpnClient::sizeToString(bytes, true), withUnit);
    QCOMPARE(VpnClient::sizeToString(bytes, false), number);
    // bytesToHumanView matches the with-unit form except at zero, where it gives "0" with no "B".
    QCOMPARE(VpnClient::bytesToHumanView(bytes), bytes == 0 ? QStringLiteral("0") : withUnit);
}

// Each option gets "\r\n" appended, and the joined text replaces every exact, case-sensitive
// "<ADDITIONAL_DATA>". For "two options" that gives "a\n" + "verb 3\r\nnobind\r\n" + "\nb". With
// no options the placeholder just disappears.
void TestVpnClient::replaceOptions_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("config");
    QTest::addColumn<QString>("result");
    QTest::newRow("two options") << QStringList {"verb 3", "nobind"} << "a\n<ADDITIONAL_DATA>\nb"
                                 << "a\nverb 3\r\nnobind\r\n\nb";
    QTest::newRow("no options") << QStringList {} << "a\n<ADDITIONAL_DATA>\nb"
                                << "a\n\nb";
    QTest::newRow("every placeholder") << QStringList {"x"} << "<ADDITIONAL_DATA><ADDITIONAL_DATA>"
                                       << "x\r\nx\r\n";
    QTest::newRow("case-sensitive") << QStringList {"x"} << "<additional_data>"
                                    << "<additional_data>";
}

void TestVpnClient::replaceOptions()
{
    QFETCH(QStringList, options);
    QFETCH(QString, config);
    QFETCH(QString, result);
    // Static, and edits config in place, so the comparison reads the same variable back.
    VpnClient::replaceOptions(options, config);
    QCOMPARE(config, result);
}

// A new client starts Disconnected. Setting the same state again emits nothing, even with a new
// text. The change to Error emits once, and a second Error is dropped although its text and
// critical flag differ. The stored state keeps the first text.
void TestVpnClient::stateRepeatsAreSuppressed()
{
    ProbeClient client {QString()};
    QCOMPARE(client.connectionStateId(), ConnectionState::Id::Disconnected);
    QSignalSpy spy(&client, &VpnClient::connectionStateChanged);

    client.setConnectionState(ConnectionState::Id::Disconnected, QStringLiteral("ignored"), true);
    QCOMPARE(spy.count(), 0);

    // Registers the banner that the change to Error logs at info level; QtTest fails the slot if
    // this message does not appear.
    QTest::ignoreMessage(QtInfoMsg, "ProbeClient: ========== ERROR ==========");
    client.setConnectionState(ConnectionState::Id::Error, QStringLiteral("CrashExit"), true);
    // Same id with a different text and critical false: no second signal.
    client.setConnectionState(ConnectionState::Id::Error, QStringLiteral("again"), false);
    QCOMPARE(spy.count(), 1);
    // The signal's arguments are the id, the text, the critical flag and a fourth string, which
    // here repeats the text.
    const QList<QVariant> arguments = spy.takeFirst();
    QCOMPARE(arguments.at(0).value<ConnectionState::Id>(), ConnectionState::Id::Error);
    QCOMPARE(arguments.at(1).toString(), QStringLiteral("CrashExit"));
    QCOMPARE(arguments.at(2).toBool(), true);
    QCOMPARE(arguments.at(3).toString(), QStringLiteral("CrashExit"));
    QCOMPARE(client.connectionStateId(), ConnectionState::Id::Error);
}

void TestVpnClient::configFileFromTemplate()
{
    // Bytes after a NUL never reach the configuration; characters outside
    // Latin-1 are written as "?".
    const QString path = QStringLiteral(":/test/template.conf");

    // Declared outside the block so the file can still be checked after the client has been
    // destroyed.
    QString configPath;
    {
        ProbeClient client(path);
        // No configuration file exists before the first update.
        QVERIFY(client.configFilePath().isEmpty());
        client.setConnectionData(ConnectionData(QStringLiteral("u"), QStringLiteral("p"),
                                                QStringLiteral("10.0.0.1"), NetworkProtocol::TCP, 443, true,
                                                false));
        // Reads the template, runs updateConfigOptions on its text and writes the result to a new
        // file under an absolute path.
        QVERIFY(client.updateConfigFile());
        configPath = client.configFilePath();
        QVERIFY(QFileInfo(configPath).isAbsolute());
        // Expected bytes: the server filled in, the two options with "\r\n", "€" turned into "?",
        // and the "é" of the template's last line written as the single Latin-1 byte 0xE9.
        QCOMPARE(readFile(configPath), QByteArray("remote 10.0.0.1\nverb 3\r\nuser ?uro\r\ncaf\xe9\n"));

        // A second file replaces (and removes) the first.
        QVERIFY(client.updateConfigFile());
        // Each update writes under a new name and deletes the previous file.
        QVERIFY(client.configFilePath() != configPath);
        QVERIFY(!QFile::exists(configPath));
        configPath = client.configFilePath();
        QVERIFY(QFile::exists(configPath));
    }
    // Destroying the client deletes its current configuration file.
    QVERIFY2(!QFile::exists(configPath), "the configuration file outlived its client");
}

// A resource path that does not exist: the file helper logs a warning and the client logs a
// critical message. Both are registered so that QtTest fails if either is missing.
void TestVpnClient::templateThatCannotBeRead()
{
    const QString missing = QStringLiteral(":/test/missing.conf");
    ProbeClient client(missing);
    QSignalSpy spy(&client, &VpnClient::connectionStateChanged);
    QTest::ignoreMessage(
        QtWarningMsg,
        qPrintable(QStringLiteral("Utils: Cannot read local temporary file for path '%1'").arg(missing)));
    QTest::ignoreMessage(QtCriticalMsg, "ProbeClient: Config does not exist or empty!");
    // Failing to read the template leaves no recorded path and emits no state change.
    QVERIFY(!client.updateConfigFile());
    QVERIFY(client.configFilePath().isEmpty());
    QCOMPARE(spy.count(), 0);

    // An empty template path also fails; no messages are registered for this case.
    ProbeClient noTemplate {QString()};
    QVERIFY(!noTemplate.updateConfigFile());
}

void TestVpnClient::statisticsAndAccount()
{
    ProbeClient client {QString()};
    QSignalSpy spy(&client, &VpnClient::byteCountChanged);
    // setConnectionStatistics emits byteCountChanged once, with the two constructor values in
    // order; sent() returns the second value.
    client.setConnectionStatistics(ConnectionStatistics(1024, 2048));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toULongLong(), quint64(1024));
    QCOMPARE(spy.at(0).at(1).toULongLong(), quint64(2048));
    QCOMPARE(client.connectionStatistics().sent(), quint64(2048));
    // The base class reports kill-switch support, and no process runs under the default path that
    // does not exist.
    QVERIFY(client.supportsKillSwitch());
    QVERIFY(!client.vpnProcessIsRunning());

    const Account account(7, QStringLiteral("alice"), QStringLiteral("Active"), QString(), QString(),
                          QStringLiteral("10.8.0.2/32"), QStringLiteral("key"), QString());
    // The account is static: a second, temporary ProbeClient reads the same id, 7.
    VpnClient::setAccount(account);
    QCOMPARE(VpnClient::account().userName(), QStringLiteral("alice"));
    QCOMPARE(ProbeClient {QString()}.account().id(), quint64(7));
    // Resets the shared account so that later slots start without one.
    VpnClient::setAccount(Account());
}

void TestVpnClient::engineFoundByItsExactPath_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<bool>("found");
    // The engine's folder holds a blank, a dot, a plus and parentheses, as an
    // installation's may; as a regular expression it would also match the
    // decoy, and not itself.
    const QString engine = QStringLiteral("Veltrano VPN.app+(1)/openvpn/bin/openvpn");
    // The exact engine path is the only row that counts as running.
    QTest::newRow("the engine") << engine << true;
    QTest::newRow("a path its text would match as a pattern")
        << QStringLiteral("Veltrano VPN_appp1/openvpn/bin/openvpn") << false;
    // The same path with "2" appended must not match as a prefix.
    QTest::newRow("a longer path") << engine + QLatin1Char('2') << false;
    // An empty program selects the row where the engine path is only an argument of a shell.
    QTest::newRow("the path as an argument of another program") << QString() << false;
}

void TestVpnClient::engineFoundByItsExactPath()
{
    QFETCH(QString, program);
    QFETCH(bool, found);
    ProbeClient client {QString()};
    // Every row uses the same engine path under m_dir; only the process started differs.
    client.setExecPath(m_dir.filePath(QStringLiteral("Veltrano VPN.app+(1)/openvpn/bin/openvpn")));
    QProcess running;
    if (program.isEmpty()) {
        // With "sh -c", the argument after the command becomes $0, so the engine path appears in
        // the shell's command line while "read line" waits on stdin until the process is killed.
        running.start(QStringLiteral("/bin/sh"), {"-c", "read line", client.execPath()});
    } else {
        // A stand-in engine: sleep under the path.
        const QString path = m_dir.filePath(program);
        // Creates the folders of the path; the name contains a blank, a dot, a plus and
        // parentheses.
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        // Makes a symbolic link to /bin/sleep unless an earlier row already made one under this
        // path.
        QVERIFY(QFile::exists(path) || QFile::link(QStringLiteral("/bin/sleep"), path));
        // Sleeping 600 seconds keeps the process alive until kill().
        running.start(path, {QStringLiteral("600")});
    }
    QVERIFY(running.waitForStarted());
    QCOMPARE(client.vpnProcessIsRunning(), found);
    running.kill();
    QVERIFY(running.waitForFinished());
    // After the process has ended, the check is false in every row.
    QVERIFY(!client.vpnProcessIsRunning());
}

// Last: the logger takes over the message handler, so no message checks follow.
void TestVpnClient::logFilePath()
{
    // Folders may hold "-app" too; only the file name's suffix changes.
    QCoreApplication::setApplicationName(QStringLiteral("test-apps"));
    // The application log's folder carries the application name set above.
    const QString appLog = Logger::instance()->appLogFileNamePath();
    QVERIFY2(appLog.contains(QLatin1String("/test-apps/")), qPrintable(appLog));
    ProbeClient client {QString()};
    const QString path = client.logFilePath();
    // The client's log lies in the same folder as the application log.
    QCOMPARE(QFileInfo(path).path(), QFileInfo(appLog).path());
    QVERIFY(QFileInfo(appLog).fileName().endsWith(QLatin1String("-app.log")));
    // Only the file name's "-app.log" becomes "-vpn.log"; the "-app" inside the folder name
    // "test-apps" stays as it is.
    QCOMPARE(QFileInfo(path).fileName(),
             QFileInfo(appLog).fileName().replace(QLatin1String("-app.log"), QLatin1String("-vpn.log")));
}

// Creates a QCoreApplication without a GUI and runs the slots.
QTEST_GUILESS_MAIN(TestVpnClient)
#include "test_vpnclient.moc"
