/*
 * Tests DnsSwitch. A vpn command saves the user's resolv.conf in a data file and replaces it with
 * the VPN's servers; user and reset put the saved configuration back and remove the data file.
 * init gives each test a fresh temporary folder, holding a resolv.conf with userConfiguration and
 * a data file path in a log subfolder that does not exist yet, and cleanup deletes the folder.
 * run() builds a new DnsSwitch for each command, so state passes between runs only through these
 * files. isolate keeps the machine's resolved and resolvconf out, and the resolved stub path
 * points at a missing file unless a test supplies one.
 */
#include "buildconfig.h"
#include "dnsdatafile.h"
#include "dnsswitch.h"
#include "resolvconf.h"

#include <QtTest>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {
// The user's configuration, with what must survive byte for byte.
const QByteArray userConfiguration = "# managed by hand\r\nsearch corp.example\nnameserver 192.168.1.1\n"
                                     "options ndots:2 timeout:1\nnameserver 2001:db8::53";
} // namespace

// The switching and restoring on files of a temporary folder (no Stealth
// routes here; those run in the integration tests).
class TestDnsSwitch : public QObject
{
    Q_OBJECT

private:
    // Created in init and deleted in cleanup, so each test function and each data row starts from
    // a fresh folder.
    QTemporaryDir *m_dir = nullptr;
    QString m_resolvConf;
    QString m_dataFile;

    // An unparsable test command stops the whole run through qFatal, since it is a mistake in the
    // test rather than in the switch.
    DnsCommand command(const QStringList &arguments)
    {
        DnsCommand parsed;
        QString error;
        if (!DnsCommand::parse(arguments, &parsed, &error))
            qFatal("bad test command: %s", qPrintable(error));
        return parsed;
    }
    // The error pointer is optional; a local string takes the message when the caller passes none.
    int run(const QStringList &arguments, QString *error = nullptr)
    {
        QString ignored;
        DnsSwitch dnsSwitch(m_resolvConf, m_dataFile);
        isolate(&dnsSwitch);
        dnsSwitch.setResolvedStubPath(m_dir->filePath("no-resolved"));
        return dnsSwitch.run(command(arguments), error ? error : &ignored);
    }
    // Neither the machine's resolved nor its resolvconf takes part.
    static void isolate(DnsSwitch *dnsSwitch)
    {
        // A QDBusConnection under a name no connection was opened with gives the switch a resolved
        // it cannot reach. An empty resolvconf path leaves that program out.
        dnsSwitch->setResolved(Resolved(QDBusConnection(QStringLiteral("no bus"))));
        dnsSwitch->setResolvconfProgram(QString());
    }
    // A file that is missing or cannot be opened reads as <missing>, so checks can tell an absent
    // file from an empty one.
    QByteArray read(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    void write(const QString &path, const QByteArray &text)
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }

private slots:
    void init()
    {
        m_dir = new QTemporaryDir;
        m_resolvConf = m_dir->filePath("resolv.conf");
        m_dataFile = m_dir->filePath("log/dns.dat");
        write(m_resolvConf, userConfiguration);
    }
    void cleanup() { delete m_dir; }

    void vpnThenUserRestoresBytes()
    {
        QCOMPARE(run({"vpn", "eth0@172.16.0.1,fd00:dead:beef:cafe::1", "wlan0@172.16.0.1,"}), 0);
        const QByteArray vpn = read(m_resolvConf);
        QVERIFY(DnsSwitch::isOwnConfiguration(vpn));
        QCOMPARE(ResolvConf::nameservers(vpn), (QStringList {"172.16.0.1", "fd00:dead:beef:cafe::1"}));
        // The user's search line is not carried into the VPN's configuration.
        QVERIFY(!vpn.contains("corp.example"));
        QVERIFY(QFile::exists(m_dataFile));

        QCOMPARE(run({"user", "eth0@192.168.1.1,2001:db8::53"}), 0);
        // Byte equality also covers the CRLF, the options line and the missing final newline of
        // userConfiguration.
        QCOMPARE(read(m_resolvConf), userConfiguration);
        QVERIFY(!QFile::exists(m_dataFile));

        // Again: nothing left to restore, nothing changes.
        QCOMPARE(run({"user", "eth0@10.0.0.1"}), 0);
        QCOMPARE(read(m_resolvConf), userConfiguration);
    }

    void repeatedVpnKeepsTheUsersConfiguration()
    {
        QCOMPARE(run({"vpn", "eth0@172.16.0.1,"}), 0);
        // A second vpn run must not save the first run's VPN file as the user's; reset still
        // brings back the original.
        QCOMPARE(run({"vpn", "eth0@10.8.0.1,"}), 0);
        QCOMPARE(ResolvConf::nameservers(read(m_resolvConf)), QStringList {"10.8.0.1"});
        QCOMPARE(run({"reset"}), 0);
        QCOMPARE(read(m_resolvConf), userConfiguration);
    }

    // The states a crash can leave behind, each repaired by "reset".
    void resetAfterCrash_data()
    {
        QTest::addColumn<bool>("dataFileSaved");
        QTest::addColumn<bool>("vpnConfigurationWritten");
        QTest::addColumn<QByteArray>("corruptDataFile");
        QTest::addColumn<QByteArray>("expected");
        // Each row sets up a state a crash can leave, then expects reset to return the given bytes
        // and remove the data file.
        QTest::newRow("after switching to the VPN") << true << true << QByteArray() << userConfiguration;
        // Also the state of a restore that ended before removing the data file.
        QTest::newRow("data file saved, configuration untouched")
            << true << false << QByteArray() << userConfiguration;
        // With no usable data file, reset writes a default configuration. The default is neither
        // the switch's own file nor one with the VPN server.
        QTest::newRow("data file lost") << false << true << QByteArray() << QByteArray("default");
        QTest::newRow("data file damaged") << false << true << QByteArray("garbage") << QByteArray("default");
    }
    void resetAfterCrash()
    {
        QFETCH(bool, dataFileSaved);
        QFETCH(bool, vpnConfigurationWritten);
        QFETCH(QByteArray, corruptDataFile);
        QFETCH(QByteArray, expected);
        // The data file is written through DnsDataFile itself, so its format is the one the switch
        // reads.
        if (dataFileSaved) {
            DnsDataFile data;
            data.setResolvConf(userConfiguration);
            QString error;
            QVERIFY(data.save(m_dataFile, &error));
        }
        // The damaged file is written by hand, and its folder is created first because init does
        // not make it.
        if (!corruptDataFile.isEmpty()) {
            QVERIFY(QDir().mkpath(QFileInfo(m_dataFile).path()));
            write(m_dataFile, corruptDataFile);
        }
        if (vpnConfigurationWritten)
            write(m_resolvConf, DnsSwitch::marker() + "\nnameserver 172.16.0.1\n");

        QCOMPARE(run({"reset"}), 0);
        const QByteArray restored = read(m_resolvConf);
        // The expected value default selects property checks instead of a byte comparison.
        if (expected == "default") {
            QVERIFY(!DnsSwitch::isOwnConfiguration(restored));
            QVERIFY(!restored.contains("172.16.0.1"));
        } else {
            QCOMPARE(restored, expected);
        }
        QVERIFY(!QFile::exists(m_dataFile));
    }

    void userServersWhenTheDataFileIsLost()
    {
        // A marked VPN file with no data file: user builds resolv.conf from its own arguments, and
        // the empty wlan0@ adds nothing.
        write(m_resolvConf, DnsSwitch::marker() + "\nnameserver 172.16.0.1\n");
        QCOMPARE(run({"user", "eth0@192.168.1.1,", "wlan0@"}), 0);
        QCOMPARE(read(m_resolvConf), QByteArray("nameserver 192.168.1.1\n"));
    }

    void resolvedStubAsDefault()
    {
        write(m_resolvConf, DnsSwitch::marker() + "\nnameserver 172.16.0.1\n");
        // With a stub file present, reset writes a configuration listing the stub's server.
        write(m_dir->filePath("stub-resolv.conf"), "nameserver 127.0.0.53\n");
        DnsSwitch dnsSwitch(m_resolvConf, m_dataFile);
        isolate(&dnsSwitch);
        dnsSwitch.setResolvedStubPath(m_dir->filePath("stub-resolv.conf"));
        QString error;
        QCOMPARE(dnsSwitch.run(command({"reset"}), &error), 0);
        QCOMPARE(ResolvConf::nameservers(read(m_resolvConf)), QStringList {"127.0.0.53"});
    }

    // A configuration the system wrote while connected (a new network) is
    // the user's now: it is neither overwritten nor lost.
    void newerSystemConfigurationWins()
    {
        QCOMPARE(run({"vpn", "eth0@172.16.0.1,"}), 0);
        // Overwriting the VPN file between runs stands for the system writing a new configuration.
        write(m_resolvConf, "nameserver 10.9.9.9\n");
        QCOMPARE(run({"user", "eth0@192.168.1.1,"}), 0);
        // The newer file stays as it is, and the old saved configuration goes away with the data
        // file.
        QCOMPARE(read(m_resolvConf), QByteArray("nameserver 10.9.9.9\n"));
        QVERIFY(!QFile::exists(m_dataFile));

        QCOMPARE(run({"vpn", "eth0@172.16.0.1,"}), 0);
        write(m_resolvConf, "nameserver 10.7.7.7\n");
        QCOMPARE(run({"vpn", "eth0@172.16.0.1,"}), 0);
        QCOMPARE(run({"reset"}), 0);
        QCOMPARE(read(m_resolvConf), QByteArray("nameserver 10.7.7.7\n"));
    }

    // A configuration that is a link belongs to the program it points into:
    // it is never written through, whether the link leads anywhere or not.
    void linksAreNeverWrittenThrough_data()
    {
        QTest::addColumn<bool>("dangling");
        QTest::addColumn<QString>("message");
        QTest::newRow("link into another program's file") << false << "a file of another program";
        QTest::newRow("dangling link") << true << "dangling link";
    }
    void linksAreNeverWrittenThrough()
    {
        QFETCH(bool, dangling);
        QFETCH(QString, message);
        // The link target lies in another folder; the dangling row never creates it.
        const QString target = m_dir->filePath("other/resolv.conf");
        QVERIFY(QDir().mkpath(QFileInfo(target).path()));
        if (!dangling)
            write(target, "nameserver 10.1.1.1\n");
        QVERIFY(QFile::remove(m_resolvConf));
        QVERIFY(QFile::link(target, m_resolvConf));

        QString error;
        // The run fails with a message naming the kind of link, writes nothing through it, saves
        // no data file and leaves resolv.conf a link.
        QCOMPARE(run({"vpn", "eth0@172.16.0.1,"}, &error), int(DnsSwitch::Failure));
        QVERIFY2(error.contains(message), qPrintable(error));
        QCOMPARE(read(target), dangling ? QByteArray("<missing>") : QByteArray("nameserver 10.1.1.1\n"));
        QVERIFY(!QFile::exists(m_dataFile));
        QVERIFY(QFileInfo(m_resolvConf).isSymLink());

        // Nothing of the tool's is there to undo.
        QCOMPARE(run({"reset"}), 0);
        QCOMPARE(read(target), dangling ? QByteArray("<missing>") : QByteArray("nameserver 10.1.1.1\n"));
    }

    // The data file of the previous version (the plain file only) still
    // gives the user's configuration back.
    void dataFileOfThePreviousVersion()
    {
        QVERIFY(QDir().mkpath(QFileInfo(m_dataFile).path()));
        // A version-1 header followed directly by the resolv.conf line and the user's bytes.
        write(m_dataFile,
              QByteArray("# ") + BuildConfig::title + " DNS data 1\nresolv.conf\n" + userConfiguration);
        write(m_resolvConf, DnsSwitch::marker() + "\nnameserver 172.16.0.1\n");
        QCOMPARE(run({"reset"}), 0);
        QCOMPARE(read(m_resolvConf), userConfiguration);
        QVERIFY(!QFile::exists(m_dataFile));
    }

    // The manager that made the switch is gone by the time of "reset": its
    // settings went with it; a plain file it left alone is not touched, and
    // a file it left with the VPN's servers gets the user's back.
    void managerGoneBeforeReset_data()
    {
        QTest::addColumn<QString>("manager");
        QTest::addColumn<QByteArray>("current");
        QTest::addColumn<QByteArray>("expected");
        // The resolved row keeps whatever resolv.conf holds.
        QTest::newRow("resolved") << "resolved" << QByteArray("nameserver 10.2.2.2\n")
                                  << QByteArray("nameserver 10.2.2.2\n");
        QTest::newRow("openresolv, file left alone")
            << "openresolv" << QByteArray("nameserver 10.2.2.2\n") << QByteArray("nameserver 10.2.2.2\n");
        // A resolvconf-generated file listing the saved VPN server counts as left behind, so the
        // user's bytes come back.
        QTest::newRow("openresolv, the VPN's servers left behind")
            << "openresolv" << QByteArray("# Generated by resolvconf\nnameserver 172.16.0.1\n")
            << userConfiguration;
    }
    void managerGoneBeforeReset()
    {
        QFETCH(QString, manager);
        QFETCH(QByteArray, current);
        QFETCH(QByteArray, expected);
        DnsDataFile data;
        data.setManager(manager);
        data.setServers({"172.16.0.1"});
        data.setResolvConf(userConfiguration);
        // Tunnel and record details stored as a real switch would. Reset still returns 0 with the
        // isolated resolved, and removes the data file.
        data.setTunnel(4242, "tun9");
        data.setTunnelRecord("tun9.vpn");
        QString error;
        QVERIFY(data.save(m_dataFile, &error));
        write(m_resolvConf, current);

        QCOMPARE(run({"reset"}, &error), 0);
        QCOMPARE(read(m_resolvConf), expected);
        QVERIFY(!QFile::exists(m_dataFile));
    }

    void failuresLeaveEverythingAsItWas_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("problem");
        QTest::newRow("vpn, configuration missing") << QStringList {"vpn", "eth0@172.16.0.1,"} << "missing";
        QTest::newRow("user, configuration missing") << QStringList {"user", "eth0@"} << "missing";
        QTest::newRow("reset, configuration missing") << QStringList {"reset"} << "missing";
        QTest::newRow("vpn, configuration unreadable")
            << QStringList {"vpn", "eth0@172.16.0.1,"} << "unreadable";
        // A plain file named log sits where the data file's folder should be, so the data file
        // cannot be written.
        QTest::newRow("vpn, data file cannot be written")
            << QStringList {"vpn", "eth0@172.16.0.1,"} << "data";
    }
    void failuresLeaveEverythingAsItWas()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, problem);
        DnsDataFile saved;
        saved.setResolvConf("nameserver 192.168.1.1\n");
        QString error;
        // In the missing rows a data file is saved first, so user and reset have something to
        // restore yet still have to fail.
        if (problem == "missing") {
            QVERIFY(QFile::remove(m_resolvConf));
            QVERIFY(saved.save(m_dataFile, &error));
        } else if (problem == "unreadable") {
            QVERIFY(QFile::remove(m_resolvConf));
            // A folder at resolv.conf's path cannot be read as the configuration.
            QVERIFY(QDir().mkpath(m_resolvConf));
        } else {
            write(m_dir->filePath("log"), "a file where the folder should be");
        }
        // Snapshots taken after setup, including <missing> for absent files, must be unchanged
        // after the failed run.
        const QByteArray dataBefore = read(m_dataFile);
        const QByteArray resolvBefore = read(m_resolvConf);

        QCOMPARE(run(arguments, &error), int(DnsSwitch::Failure));
        QVERIFY(!error.isEmpty());
        QCOMPARE(read(m_resolvConf), resolvBefore);
        QCOMPARE(read(m_dataFile), dataBefore);
    }

    // The lock beside the data file: held by an earlier run, given up after
    // the time limit; never a file that others can open, never through a link.
    void lockIsPrivateAndBounded_data()
    {
        QTest::addColumn<QString>("lockState");
        QTest::newRow("held by another run") << "held";
        QTest::newRow("readable by others") << "open";
        QTest::newRow("a link") << "link";
    }
    void lockIsPrivateAndBounded()
    {
        QFETCH(QString, lockState);
        const QString lockPath = m_dir->filePath("log/dns.lock");
        QVERIFY(QDir().mkpath(m_dir->filePath("log")));
        int holder = -1;
        if (lockState == QLatin1String("held")) {
            // An exclusive flock held on the lock path until the close below, as an earlier run
            // would hold it.
            holder = ::open(QFile::encodeName(lockPath).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
            QVERIFY(holder >= 0);
            QCOMPARE(::flock(holder, LOCK_EX), 0);
        } else if (lockState == QLatin1String("open")) {
            write(lockPath, QByteArray());
            // Read permission for others makes the lock file one the switch refuses.
            QVERIFY(QFile::setPermissions(
                lockPath, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther));
        } else {
            // The lock path is a link to a missing file, and the switch must not create that file.
            QVERIFY(QFile::link(m_dir->filePath("elsewhere"), lockPath));
        }

        DnsSwitch dnsSwitch(m_resolvConf, m_dataFile);
        isolate(&dnsSwitch);
        dnsSwitch.setResolvedStubPath(m_dir->filePath("no-resolved"));
        // A 300 ms limit keeps the held row short; after it the switch gives up and fails.
        dnsSwitch.setLockTimeout(300);
        QString error;
        QCOMPARE(dnsSwitch.run(command({"vpn", "eth0@172.16.0.1,"}), &error), int(DnsSwitch::Failure));
        // The error names dns.lock, resolv.conf is unchanged, no data file exists and the link
        // target was never created.
        QVERIFY2(error.contains(QLatin1String("dns.lock")), qPrintable(error));
        QCOMPARE(read(m_resolvConf), userConfiguration);
        QVERIFY(!QFile::exists(m_dataFile));
        QVERIFY(!QFile::exists(m_dir->filePath("elsewhere")));

        if (holder >= 0) {
            // Once the earlier run is over, the next one goes through.
            ::close(holder);
            // Once the flock is released by closing the descriptor, a normal run succeeds.
            QCOMPARE(run({"vpn", "eth0@172.16.0.1,"}, &error), 0);
        }
    }
};

QTEST_GUILESS_MAIN(TestDnsSwitch)
#include "test_dnsswitch.moc"
