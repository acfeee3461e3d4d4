// What the maintenance tool reads from apt and what it answers the client.
#include "packageupdate.h"
#include "update.h"

#include <QtTest>

class TestPackageUpdate : public QObject
{
    Q_OBJECT

private slots:
    // Each row pairs raw apt policy output with the installed and candidate versions expected for
    // the package named veltranovpn, with an empty string meaning no version.
    void parsePolicy_data()
    {
        QTest::addColumn<QByteArray>("output");
        QTest::addColumn<QString>("installed");
        QTest::addColumn<QString>("candidate");
        QTest::newRow("newer candidate") << QByteArray("veltranovpn:\n"
                                                       "  Installed: 1.0.0-1\n"
                                                       "  Candidate: 1.1.0-1\n"
                                                       "  Version table:\n"
                                                       "     1.1.0-1 500\n"
                                                       "        500 file:/tmp/repo ./ Packages\n"
                                                       " *** 1.0.0-1 100\n"
                                                       "        100 /var/lib/dpkg/status\n")
                                         << "1.0.0-1"
                                         << "1.1.0-1";
        // The literal "(none)" must come back as an empty installed version, not as the text
        // "(none)".
        QTest::newRow("not installed")
            << QByteArray("veltranovpn:\n  Installed: (none)\n  Candidate: 1.1.0-1\n") << ""
            << "1.1.0-1";
        QTest::newRow("no candidate")
            << QByteArray("veltranovpn:\n  Installed: 1.0.0-1\n  Candidate: (none)\n") << "1.0.0-1"
            << "";
        // Empty output must not fail; both fields come back empty.
        QTest::newRow("unknown package") << QByteArray() << ""
                                         << "";
        // A header carrying an architecture suffix still selects the block, and the epoch prefix
        // "2:" stays in the parsed versions.
        QTest::newRow("architecture qualified") << QByteArray("veltranovpn:amd64:\n  Installed: 2:1.0\n"
                                                              "  Candidate: 2:1.2\n")
                                                << "2:1.0"
                                                << "2:1.2";
        // The first block's name only begins with the package name, so its 9.0 and 9.1 must be
        // skipped and the exact block's 1.0 read.
        QTest::newRow("another package's block is not read")
            << QByteArray("veltranovpn-extra:\n  Installed: 9.0\n  Candidate: 9.1\n"
                          "veltranovpn:\n  Installed: 1.0\n  Candidate: 1.0\n")
            << "1.0"
            << "1.0";
        // An "Installed:" line that sits under no package header, amid control bytes, must give
        // empty fields.
        QTest::newRow("garbage") << QByteArray("\x01\x02 Installed: 5\n\xff") << ""
                                 << "";
    }

    void parsePolicy()
    {
        QFETCH(QByteArray, output);
        QFETCH(QString, installed);
        QFETCH(QString, candidate);
        // The package name picks which header block's lines are read.
        const PackagePolicy policy = PackagePolicy::parse(output, QStringLiteral("veltranovpn"));
        QCOMPARE(policy.installed, installed);
        QCOMPARE(policy.candidate, candidate);
    }

    void offeredVersion_data()
    {
        QTest::addColumn<QString>("debianVersion");
        QTest::addColumn<QString>("offered");
        // The offered version keeps only the upstream part, so "1.1.0-1" becomes "1.1.0".
        QTest::newRow("upstream and revision") << "1.1.0-1"
                                               << "1.1.0";
        // The epoch goes too: "2:1.1.0-3" gives "1.1.0".
        QTest::newRow("epoch") << "2:1.1.0-3"
                               << "1.1.0";
        QTest::newRow("no revision") << "1.2"
                                     << "1.2";
        // Everything from the first hyphen is cut, so "1.2-rc1-1" offers "1.2", not "1.2-rc1".
        QTest::newRow("hyphen in upstream") << "1.2-rc1-1"
                                            << "1.2";
        // A tilde also ends the offered part: "1.3~beta1-1" gives "1.3".
        QTest::newRow("pre-release") << "1.3~beta1-1"
                                     << "1.3";
        // A version not starting with a digit offers nothing.
        QTest::newRow("letters first") << "v2-1"
                                       << "";
        QTest::newRow("empty") << ""
                               << "";
    }

    void offeredVersion()
    {
        QFETCH(QString, debianVersion);
        QFETCH(QString, offered);
        QCOMPARE(PackageUpdate::offeredVersion(debianVersion), offered);
    }

    // The client reads the tool's answer with its own rules.
    void clientReadsTheAnswer_data()
    {
        QTest::addColumn<QString>("offered");
        QTest::newRow("a version") << "1.1.0";
        QTest::newRow("none") << "";
    }

    void clientReadsTheAnswer()
    {
        QFETCH(QString, offered);
        // checkOutput and the client's Update::versionFromOutput must round-trip, so this guards
        // the text format both sides share.
        const QByteArray output = PackageUpdate::checkOutput(QStringLiteral("veltranovpn"), offered);
        QCOMPARE(Update::versionFromOutput(output), offered);
        // Offering nothing must produce exactly the fixed no-updates sentence; otherwise the
        // answer opens with an updates element naming the package and version.
        if (offered.isEmpty())
            QCOMPARE(output, QByteArray("There are currently no updates available.\n"));
        else
            QVERIFY(output.startsWith("<updates>\n    <update name=\"veltranovpn\" version=\"1.1.0\"/>"));
    }

    void versionOrder()
    {
        // newerVersion(a, b) holds only when a is strictly newer than b: a higher revision wins,
        // an epoch outranks any upstream number, a tilde release sorts before its final release,
        // and equal or unparsable versions are not newer.
        QVERIFY(PackageUpdate::newerVersion(QStringLiteral("1.1.0-1"), QStringLiteral("1.0.0-1")));
        QVERIFY(PackageUpdate::newerVersion(QStringLiteral("1.0.0-2"), QStringLiteral("1.0.0-1")));
        QVERIFY(PackageUpdate::newerVersion(QStringLiteral("1:0.9"), QStringLiteral("1.0")));
        QVERIFY(!PackageUpdate::newerVersion(QStringLiteral("1.0~rc1"), QStringLiteral("1.0")));
        QVERIFY(!PackageUpdate::newerVersion(QStringLiteral("1.0"), QStringLiteral("1.0")));
        QVERIFY(!PackageUpdate::newerVersion(QStringLiteral("not a version!"), QStringLiteral("1.0")));
    }

    void upgradeTouchesOnePackageWithoutQuestions()
    {
        // The arguments must start with "install" and end with the package name, with
        // "--only-upgrade" and "-y" present.
        const PackageUpdate update(QStringLiteral("veltranovpn"));
        const QStringList arguments = update.upgradeArguments();
        QCOMPARE(arguments.first(), QString("install"));
        QVERIFY(arguments.contains("--only-upgrade"));
        QVERIFY(arguments.contains("-y"));
        QCOMPARE(arguments.last(), QString("veltranovpn"));
        // manualCommand is the same upgrade as one sudo command line, without "-y".
        QCOMPARE(update.manualCommand(), QString("sudo apt-get install --only-upgrade veltranovpn"));
    }
};

// Runs the tests with a core application only, so no display is needed.
QTEST_GUILESS_MAIN(TestPackageUpdate)
#include "test_packageupdate.moc"
