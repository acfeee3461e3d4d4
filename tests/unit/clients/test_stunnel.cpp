/*
 * Unit tests for Stunnel, a wrapper that writes a stunnel client configuration, runs the stunnel
 * program on it and reports through started(bool) and finished. The tests run the installed
 * program, or a replacement program path, on loopback with a free local port. They check the
 * written configuration, the start report, the removal of the configuration file and the process
 * state. Other stunnel processes are launched directly through QProcess to show that start ends an
 * earlier process run on this client's configuration path. Processes with other configurations, or
 * of another user, are left running. Liveness is read from /proc.
 */
#include "stunnel.h"
#include "utils.h"

#include <QFile>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/types.h>
#include <unistd.h>

namespace {
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool processAlive(qint64 pid)
{
    // A zombie has ended; only its parent has not collected it yet.
    const QByteArray stat = readFile(QStringLiteral("/proc/%1/stat").arg(pid));
    // The command name in the stat line sits in parentheses and may itself contain ')', so the
    // last one is searched; two bytes later comes the one-letter state. A missing file gives an
    // empty array and so false.
    const int end = stat.lastIndexOf(')');
    return end > 0 && stat.size() > end + 2 && stat.at(end + 2) != 'Z';
}

// A loopback port nobody listens on, for the local endpoint: the client's own
// 1194 may be in use on this machine.
quint16 freePort()
{
    QTcpServer server;
    // The server closes on return, which leaves the port free for stunnel's accept line.
    server.listen(QHostAddress::LocalHost);
    return server.serverPort();
}

// A stunnel that this client did not start in this run; as root, one of the user nobody.
bool startOther(QProcess &process, const QString &program, const QString &config, bool asNobody = false)
{
    // Merging the channels lets the loop below read stunnel's log lines whichever channel they are
    // written to.
    process.setProcessChannelMode(QProcess::MergedChannels);
    // setpriv switches to user nobody and group nogroup with no supplementary groups, then runs
    // the program on the configuration.
    if (asNobody)
        process.start(QStringLiteral("setpriv"),
                      {"--reuid=nobody", "--regid=nogroup", "--clear-groups", program, config});
    else
        process.start(program, {config});
    if (!process.waitForStarted(5000))
        return false;
    QByteArray output;
    // Reads until stunnel logs that it accepted the configuration; the result is false if output
    // pauses for 10000 ms or the process ends first.
    while (!output.contains("Configuration successful") && process.waitForReadyRead(10000))
        output += process.readAll();
    return output.contains("Configuration successful");
}
} // namespace

class TestStunnel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void configText();
    void startReportsAndRemovesConfig();
    void startingTwiceEndsTheFirst();
    void stopEndsOnlyThisClientsStunnel();
    void stopWhenNotRunning();
    void startFailures_data();
    void startFailures();

private:
    QTemporaryDir m_dir;
};

void TestStunnel::initTestCase()
{
    // Test mode redirects QStandardPaths to test locations, so paths derived from it stay out of
    // the user's real directories.
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_dir.isValid());
    Stunnel stunnel;
    // Every test needs the real program, so the whole class is skipped without it.
    if (!QFileInfo(stunnel.appFileNamePath()).isExecutable())
        QSKIP("stunnel is not installed");
}

void TestStunnel::configText()
{
    Stunnel stunnel;
    QCOMPARE(stunnel.confFileName(), QStringLiteral("stunnel.conf"));
    QVERIFY(stunnel.confFileNamePath().endsWith(QStringLiteral("/stunnel.conf")));
    QVERIFY(stunnel.appFileNamePath().endsWith(QStringLiteral("/stunnel/bin/stunnel")));

    // The expected text shows the fixed TLS and socket options, the default local port 1194 on the
    // accept line, and the given address with port 443 on the connect line.
    QVERIFY(stunnel.writeConfigFile(QStringLiteral("10.99.0.2")));
    QCOMPARE(readFile(stunnel.confFileNamePath()),
             QByteArray("sslVersion = TLSv1.2\n"
                        "socket = l:TCP_NODELAY=1\n"
                        "socket = r:TCP_NODELAY=1\n"
                        "client = yes\n"
                        "foreground = yes\n"
                        "\n"
                        "[openvpn]\n"
                        "accept = 127.0.0.1:1194\n"
                        "connect = 10.99.0.2:443\n"));
    // Removes the file so that later tests start with no configuration on disk.
    QFile::remove(stunnel.confFileNamePath());
}

void TestStunnel::startReportsAndRemovesConfig()
{
    Stunnel stunnel;
    const quint16 port = freePort();
    stunnel.setLocalPort(port);
    QSignalSpy started(&stunnel, &Stunnel::started);
    // A true return only means the launch began; success arrives later through started.
    QVERIFY(stunnel.start(QStringLiteral("127.0.0.1")));
    QVERIFY(started.wait(10000));
    QCOMPARE(started.count(), 1);
    QCOMPARE(started.at(0).at(0).toBool(), true);
    // By the time started reports success, the configuration file has already been deleted.
    QVERIFY(!QFile::exists(stunnel.confFileNamePath()));
    QCOMPARE(stunnel.state(), QProcess::Running);
    QTcpSocket local;
    // A connect to the local port proves that stunnel is listening on the port set above.
    local.connectToHost(QHostAddress::LocalHost, port);
    QVERIFY(local.waitForConnected(5000));
    local.abort();

    const qint64 pid = stunnel.processId();
    stunnel.stop();
    QCOMPARE(stunnel.state(), QProcess::NotRunning);
    // stop returns only after the process has ended, so its /proc entry is either gone or marked
    // zombie.
    QVERIFY(!processAlive(pid));
}

void TestStunnel::startingTwiceEndsTheFirst()
{
    Stunnel stunnel;
    stunnel.setLocalPort(freePort());
    QSignalSpy started(&stunnel, &Stunnel::started);
    QVERIFY(stunnel.start(QStringLiteral("127.0.0.1")));
    QVERIFY(started.wait(10000));
    const qint64 first = stunnel.processId();

    // The second stunnel needs the local port of the first: it can only
    // report success when the first has ended.
    QVERIFY(stunnel.start(QStringLiteral("127.0.0.1")));
    // The first process is already dead when the second start returns, so start ends it before
    // launching the new one.
    QVERIFY(!processAlive(first));
    QVERIFY(started.wait(10000));
    QCOMPARE(started.count(), 2);
    QVERIFY(stunnel.processId() != first);
}

void TestStunnel::stopEndsOnlyThisClientsStunnel()
{
    Stunnel stunnel;
    stunnel.setLocalPort(freePort());
    const QString program = stunnel.appFileNamePath();

    // A stunnel of the user's own, with a configuration of its own.
    const QString foreignConfig = m_dir.filePath(QStringLiteral("own.conf"));
    QFile file(foreignConfig);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // This configuration differs from the client's: it has its own section, another free local
    // port and its own target.
    file.write("foreground = yes\n[own]\nclient = yes\naccept = 127.0.0.1:" + QByteArray::number(freePort())
               + "\nconnect = 127.0.0.1:9\n");
    file.close();
    QProcess foreign;
    QVERIFY(startOther(foreign, program, foreignConfig));

    // A leftover of an earlier run with this client's configuration path.
    QVERIFY(stunnel.writeConfigFile(QStringLiteral("127.0.0.1")));
    QProcess leftover;
    // Runs stunnel on this client's configuration path, as an earlier run would have left it.
    QVERIFY(startOther(leftover, program, stunnel.confFileNamePath()));

    QSignalSpy started(&stunnel, &Stunnel::started);
    QVERIFY(stunnel.start(QStringLiteral("127.0.0.1")));
    // By the time start returns, the leftover on the client's configuration path has ended.
    QVERIFY(!processAlive(leftover.processId()));
    QVERIFY(started.wait(10000));
    stunnel.stop();

    // The process with a foreign configuration survives both start and stop.
    QVERIFY(processAlive(foreign.processId()));
    QCOMPARE(foreign.state(), QProcess::Running);
    foreign.terminate();
    QVERIFY(foreign.waitForFinished(10000));
}

void TestStunnel::stopWhenNotRunning()
{
    // Somebody else's stunnel, the same program: as root one of the user nobody
    // (root could end it), else one of this user under this client's own command line.
    const bool root = geteuid() == 0;
    Stunnel stunnel;
    stunnel.setLocalPort(freePort());
    QString program = stunnel.appFileNamePath();
    QString config = stunnel.confFileNamePath();
    QTemporaryDir shared;
    if (root) {
        // The program path is resolved through symlinks before it is handed to setpriv.
        program = QFileInfo(program).canonicalFilePath();
        QVERIFY(shared.isValid());
        // Others need execute permission on the directory to reach the file inside it, because the
        // process runs as nobody.
        QFile::setPermissions(shared.path(), QFile::permissions(shared.path()) | QFileDevice::ExeOther);
        config = shared.filePath(QStringLiteral("stunnel.conf"));
        QFile file(config);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("foreground = yes\n[other]\nclient = yes\naccept = 127.0.0.1:"
                   + QByteArray::number(freePort()) + "\nconnect = 127.0.0.1:9\n");
        file.close();
        // Read permission for others lets the process running as nobody open the configuration.
        QVERIFY(file.setPermissions(file.permissions() | QFileDevice::ReadOther));
    } else {
        QVERIFY(stunnel.writeConfigFile(QStringLiteral("127.0.0.1")));
    }
    QProcess other;
    QVERIFY(startOther(other, program, config, root));

    // With nothing started by this Stunnel, stop must leave the other process alone and report
    // NotRunning.
    stunnel.stop();
    QCOMPARE(stunnel.state(), QProcess::NotRunning);
    QVERIFY(processAlive(other.processId()));
    other.terminate();
    QVERIFY(other.waitForFinished(10000));
}

void TestStunnel::startFailures_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<bool>("portTaken");
    QTest::addColumn<QStringList>("reports");
    QTest::addColumn<QString>("reason");
    // reason is matched as a prefix of errorText, and reports lists the expected signals in order.
    QTest::newRow("program missing") << "/nonexistent/stunnel" << false << QStringList {"started false"}
                                     << "stunnel could not be started";
    // /bin/false exits with code 1 before stunnel could print any report.
    QTest::newRow("ends before its report")
        << "/bin/false" << false << QStringList {"started false"} << "stunnel ended with exit code 1";
    QTest::newRow("never reports") << "silent" << false << QStringList {"started false"}
                                   << "stunnel did not report a working configuration in time";
    // stunnel tries its local port only after its report.
    QTest::newRow("local port taken")
        << QString() << true << QStringList {"started true", "finished"} << "stunnel ended with exit code 1";
}

void TestStunnel::startFailures()
{
    QFETCH(QString, program);
    QFETCH(bool, portTaken);
    QFETCH(QStringList, reports);
    QFETCH(QString, reason);
    Stunnel stunnel;
    QTcpServer taken;
    QVERIFY(taken.listen(QHostAddress::LocalHost));
    // The taken port belongs to a listening server, so stunnel cannot bind its accept socket on
    // it.
    stunnel.setLocalPort(portTaken ? taken.serverPort() : freePort());
    if (program == QLatin1String("silent")) {
        // A stand-in that runs but never says a word.
        program = m_dir.filePath(QStringLiteral("silent-stunnel"));
        QFile script(program);
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\nexec sleep 600\n");
        script.close();
        script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
        // A short start timeout makes the missing report fail the start quickly.
        stunnel.setStartTimeout(300);
    }
    // An empty program keeps the default program path.
    if (!program.isEmpty())
        stunnel.setProgramPath(program);

    QStringList seen;
    // Signals are logged as text so that their order and success flag can be compared with the
    // row.
    connect(&stunnel, &Stunnel::started, this,
            [&](bool success) { seen << QStringLiteral("started ") + Utils::boolString(success); });
    connect(&stunnel, &Stunnel::finished, this, [&] { seen << QStringLiteral("finished"); });
    QVERIFY(stunnel.start(QStringLiteral("127.0.0.1")));
    // Waits up to 15000 ms until as many signals as expected have arrived.
    QTRY_COMPARE_WITH_TIMEOUT(seen.size(), reports.size(), 15000);
    QCOMPARE(seen, reports);
    QVERIFY2(stunnel.errorText().startsWith(reason), qPrintable(stunnel.errorText()));
    // Each failure leaves no process running and no configuration on disk.
    QCOMPARE(stunnel.state(), QProcess::NotRunning);
    QVERIFY(!QFile::exists(stunnel.confFileNamePath()));
    // One report per attempt.
    QVERIFY(!QTest::qWaitFor([&] { return seen.size() > reports.size(); }, 500));
}

// Runs the tests under a QCoreApplication, since QProcess and sockets need no GUI.
QTEST_GUILESS_MAIN(TestStunnel)
#include "test_stunnel.moc"
