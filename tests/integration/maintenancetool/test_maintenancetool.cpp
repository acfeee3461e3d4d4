// The maintenance tool against a real apt with a package repository made in
// a temporary folder: apt reads only that folder (APT_CONFIG names its own
// sources, lists, caches, logs and dpkg database there), so neither the
// network nor the machine's packages are touched. As root the updater's
// upgrade really runs, into a dpkg root inside the folder.
#include "update.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

namespace {
const QString packageName = QStringLiteral(VPN_PACKAGE_NAME);
const QString toolPath = QStringLiteral(VPN_MAINTENANCE_TOOL);

struct Run
{
    int exitCode = -1;
    QByteArray output;
    QByteArray errors;
};

// Runs a program and waits up to 120 seconds for it. If it times out or crashes, the program is
// killed and the result keeps exitCode -1, with only a "did not finish" note in errors and no
// output read. A default, empty environment means the child inherits this process's own
// environment.
Run run(const QString &program, const QStringList &arguments, const QProcessEnvironment &environment = {})
{
    QProcess process;
    if (!environment.isEmpty())
        process.setProcessEnvironment(environment);
    process.start(program, arguments);
    Run result;
    // A crash gives a non-normal exit status, so it is treated like a timeout rather than read as
    // a real exit code.
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit) {
        process.kill();
        process.waitForFinished();
        result.errors = program.toUtf8() + " did not finish";
        return result;
    }
    result.exitCode = process.exitCode();
    result.output = process.readAllStandardOutput();
    result.errors = process.readAllStandardError();
    return result;
}

// Creates the parent folders first. It returns false on a failed open or a short write. Empty
// content yields an empty file and returns true, since 0 bytes written equals size 0.
bool writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
}

// A missing or unreadable file reads as empty, so logs that do not exist compare equal across the
// run.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
} // namespace

class TestMaintenanceTool : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The helper tools are checked up front, so that a missing one fails here with its name
        // instead of as an unclear failure inside prepare.
        QVERIFY(m_dir.isValid());
        QVERIFY2(QFileInfo(toolPath).isExecutable(), qPrintable(toolPath));
        for (const char *program : {"dpkg-deb", "dpkg-scanpackages", "apt-get", "apt-cache"})
            QVERIFY2(!QStandardPaths::findExecutable(program).isEmpty(), program);
        // An unprivileged user reads the repository too.
        QVERIFY(QFile::setPermissions(m_dir.path(),
                                      QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                          | QFileDevice::ReadOther | QFileDevice::ExeOther
                                          | QFileDevice::ReadGroup | QFileDevice::ExeGroup));
        // apt expects the partial folders and the log folder to exist, and dpkg expects info and
        // updates under its admin dir. An empty status file is a valid dpkg database with nothing
        // installed.
        const QString root = m_dir.path();
        QVERIFY(QDir().mkpath(root + "/repo"));
        QVERIFY(QDir().mkpath(root + "/debs"));
        for (const QString folder : {"/root/var/lib/dpkg/info", "/root/var/lib/dpkg/updates",
                                     "/state/lists/partial", "/cache/archives/partial", "/log",
                                     "/etc/apt.conf.d", "/etc/preferences.d", "/etc/sources.list.d"})
            QVERIFY(QDir().mkpath(root + folder));
        QVERIFY(writeFile(root + "/root/var/lib/dpkg/status", ""));
        // trusted=yes lets apt accept the unsigned flat repository "./" that prepare writes,
        // without any key.
        QVERIFY(
            writeFile(root + "/etc/sources.list", "deb [trusted=yes] file:" + root.toUtf8() + "/repo ./\n"));
        QVERIFY(writeFile(m_aptConfig, aptConfiguration()));
        // Snapshot taken before any apt or dpkg run, for cleanupTestCase to compare against.
        m_machineLogs = machineLogs();
    }

    // The machine's own package logs are never written.
    void cleanupTestCase() { QCOMPARE(machineLogs(), m_machineLogs); }

    // What apt offers decides what the tool answers, and what the client reads.
    void checkUpdates_data()
    {
        QTest::addColumn<QString>("installed");
        QTest::addColumn<QStringList>("offered");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("message");
        // The expected version is the offered one without its Debian revision: "1.1.0-1" is
        // reported as "1.1.0".
        QTest::newRow("a newer version") << "1.0.0-1" << QStringList {"1.1.0-1"} << 0 << "1.1.0"
                                         << "<update name=\"" + packageName + "\" version=\"1.1.0\"/>";
        // The epoch decides here. 1:0.9-1 outranks 1.2.0-1 because its epoch 1 beats the implicit
        // 0. The expected answer is therefore "0.9", with the epoch and revision both stripped.
        QTest::newRow("the newest of several")
            << "1.0.0-1" << QStringList {"1.0.5-1", "1:0.9-1", "1.2.0-1"} << 0 << "0.9"
            << "version=\"0.9\"";
        // Only the revision grows, from -1 to -2, yet the expected version is still "1.1.0", the
        // same upstream text that is installed.
        QTest::newRow("a new Debian revision") << "1.1.0-1" << QStringList {"1.1.0-2"} << 0 << "1.1.0"
                                               << "version=\"1.1.0\"";
        QTest::newRow("up to date") << "1.1.0-1" << QStringList {"1.1.0-1"} << 0 << ""
                                    << "There are currently no updates available.";
        QTest::newRow("only older versions") << "1.1.0-1" << QStringList {"1.0.0-1"} << 0 << ""
                                             << "There are currently no updates available.";
        QTest::newRow("an empty repository") << "1.0.0-1" << QStringList {} << 0 << ""
                                             << "There are currently no updates available.";
        // With no installed package the tool is expected to exit 1, and the client still reports
        // an empty version.
        QTest::newRow("not installed") << "" << QStringList {"1.1.0-1"} << 1 << ""
                                       << packageName + " is not installed as a Debian package";
    }

    void checkUpdates()
    {
        QFETCH(QString, installed);
        QFETCH(QStringList, offered);
        QFETCH(int, exitCode);
        QFETCH(QString, version);
        QFETCH(QString, message);
        // Each row starts from a fresh dpkg root and repository. A row that fails to build them
        // fails here rather than in the tool.
        QVERIFY(prepare(installed, offered));

        // Output and errors are joined before the message search, so the message may come on
        // either stream.
        const Run result = run(toolPath, {"--checkupdates"}, environment());
        QVERIFY2(result.exitCode == exitCode, result.output + result.errors);
        QVERIFY2((result.output + result.errors).contains(message.toUtf8()), result.output + result.errors);

        // The client's check through the same tool.
        qputenv("APT_CONFIG", m_aptConfig.toUtf8());
        Update update;
        update.setMaintenanceToolPath(toolPath);
        QSignalSpy spy(&update, &Update::newVersionIsAvailable);
        update.check();
        // QSignalSpy::wait runs the event loop for up to 60 seconds. The first argument of the
        // first emission is the version, and it is empty when nothing newer is offered.
        QVERIFY(spy.wait(60000));
        QCOMPARE(spy.at(0).at(0).toString(), version);
        qunsetenv("APT_CONFIG");
    }

    // apt that cannot read its sources: an answer, no hang, no version.
    void brokenAptConfiguration()
    {
        // The status path points into a folder that does not exist, and the second line is not
        // valid apt syntax.
        const QString broken = m_dir.filePath("broken.conf");
        QVERIFY(writeFile(broken,
                          "Dir::State::status \"" + m_dir.filePath("missing/status").toUtf8()
                              + "\";\nthis is { not apt syntax\n"));
        QProcessEnvironment env = environment();
        env.insert("APT_CONFIG", broken);
        const Run result = run(toolPath, {"--checkupdates"}, env);
        QVERIFY2(result.exitCode != 0, result.output + result.errors);
        // Only standard output is searched for version=, which is where the update answer would be
        // written.
        QVERIFY(!result.output.contains("version="));
    }

    void updaterUpgradesThePackage()
    {
        // Without root, dpkg cannot unpack files owned by root into the dpkg root, so the test is
        // skipped instead of failing.
        if (geteuid() != 0)
            QSKIP("the upgrade runs dpkg, which needs root");
        QVERIFY(prepare("1.0.0-1", {"1.1.0-1"}));
        QProcessEnvironment env = environment();
        // Removing both display variables leaves the run with no display to use.
        env.remove("DISPLAY");
        env.remove("WAYLAND_DISPLAY");
        const Run result = run(toolPath, {"--updater"}, env);
        QVERIFY2(result.exitCode == 0, result.output + result.errors);
        QVERIFY2(result.errors.contains("was updated to version 1.1.0-1"), result.errors);
        // The VERSION file unpacked under the dpkg root shows that the files, not only the
        // database, were upgraded.
        QCOMPARE(readFile(m_dir.filePath("root/opt/" + packageName + "/VERSION")), QByteArray("1.1.0-1\n"));
        QVERIFY(installedVersion() == "1.1.0-1");

        // Nothing left to do the second time.
        const Run again = run(toolPath, {"--updater"}, env);
        QCOMPARE(again.exitCode, 0);
        QVERIFY2(again.errors.contains("There are currently no updates available."), again.errors);
    }

    // A user without rights and without a privilege prompt is told what to type.
    void updaterTellsTheCommandWithoutRights()
    {
        if (geteuid() != 0)
            QSKIP("switching to an unprivileged user needs root");
        // If pkexec is present, the tool would ask for privileges rather than print the command,
        // and this test expects the printed command.
        if (!QStandardPaths::findExecutable("pkexec").isEmpty())
            QSKIP("pkexec is installed: the prompt would be asked for");
        QVERIFY(prepare("1.0.0-1", {"1.1.0-1"}));
        QProcessEnvironment env = environment();
        env.remove("DISPLAY");
        env.remove("WAYLAND_DISPLAY");
        // HOME points into the temporary folder, away from root's home.
        env.insert("HOME", m_dir.path());
        // setpriv switches to uid and gid 65534 with no supplementary groups. The 0755 mode set in
        // initTestCase lets that user read the repository and configuration.
        const Run result = run(
            "setpriv", {"--reuid=65534", "--regid=65534", "--clear-groups", toolPath, "--updater"}, env);
        QVERIFY2(result.exitCode == 2, result.output + result.errors);
        QVERIFY2(result.errors.contains("sudo apt-get install --only-upgrade " + packageName.toUtf8()),
                 result.errors);
        // Exit code 2 and the printed command must leave the installed version at 1.0.0-1.
        QVERIFY(installedVersion() == "1.0.0-1");
    }

private:
    static QByteArray machineLogs()
    {
        return readFile("/var/log/dpkg.log") + readFile("/var/log/apt/history.log")
            + readFile("/var/log/apt/term.log");
    }

    // Every apt folder, the sources and the preferences point into the temporary folder.
    // APT::Sandbox::User "root" keeps apt from switching to its own sandbox user for downloads.
    // The DPkg options give dpkg the same root, admin dir and log that prepare uses, so the
    // machine's own dpkg log stays untouched.
    QByteArray aptConfiguration() const
    {
        const QByteArray root = m_dir.path().toUtf8();
        return "Dir::Etc \"" + root
            + "/etc\";\n"
              "Dir::Etc::sourcelist \""
            + root
            + "/etc/sources.list\";\n"
              "Dir::Etc::sourceparts \""
            + root
            + "/etc/sources.list.d\";\n"
              "Dir::Etc::parts \""
            + root
            + "/etc/apt.conf.d\";\n"
              "Dir::Etc::preferences \""
            + root
            + "/etc/preferences\";\n"
              "Dir::Etc::preferencesparts \""
            + root
            + "/etc/preferences.d\";\n"
              "Dir::State \""
            + root
            + "/state\";\n"
              "Dir::State::status \""
            + root
            + "/root/var/lib/dpkg/status\";\n"
              "Dir::Cache \""
            + root
            + "/cache\";\n"
              "Dir::Log \""
            + root
            + "/log\";\n"
              "APT::Sandbox::User \"root\";\n"
              "DPkg::Options { \"--root="
            + root + "/root\"; \"--admindir=" + root + "/root/var/lib/dpkg\"; \"--log=" + root
            + "/log/dpkg.log\"; };\n";
    }

    // The full system environment plus APT_CONFIG, so every apt and dpkg call reads only the
    // generated configuration.
    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("APT_CONFIG", m_aptConfig);
        return env;
    }

    // A package of that version with one file telling it.
    QString buildPackage(const QString &version)
    {
        // Built packages are reused by version from debs/. Each version is built at most once per
        // run, although prepare clears the repository for every row.
        const QString file = m_dir.filePath("debs/" + packageName + "_" + version + "_all.deb");
        if (QFile::exists(file))
            return file;
        const QString tree = m_dir.filePath("tree-" + version);
        if (!writeFile(tree + "/DEBIAN/control",
                       QString("Package: %1\nVersion: %2\nArchitecture: all\n"
                               "Maintainer: Tests <tests@example.invalid>\n"
                               "Description: the client, as the tests build it\n")
                           .arg(packageName, version)
                           .toUtf8())
            || !writeFile(tree + "/opt/" + packageName + "/VERSION", version.toUtf8() + "\n"))
            return QString();
        // --root-owner-group stores the files as owned by root in the archive. An empty return
        // means the build failed.
        const Run result = run("dpkg-deb", {"--build", "--root-owner-group", tree, file});
        return result.exitCode == 0 ? file : QString();
    }

    // The dpkg database holds the installed version (or none), the repository the offered ones.
    bool prepare(const QString &installed, const QStringList &offered)
    {
        const QString root = m_dir.path();
        // Clearing the dpkg root and repository keeps an install or an offer from an earlier row
        // from leaking into this one.
        QDir(root + "/root").removeRecursively();
        QDir(root + "/repo").removeRecursively();
        QDir().mkpath(root + "/root/var/lib/dpkg/info");
        QDir().mkpath(root + "/root/var/lib/dpkg/updates");
        QDir().mkpath(root + "/repo");
        if (!writeFile(root + "/root/var/lib/dpkg/status", ""))
            return false;
        if (!installed.isEmpty()) {
            const QString deb = buildPackage(installed);
            // --force-not-root lets this install into the temporary dpkg root even without root.
            const Run result = run("dpkg",
                                   {"--root=" + root + "/root", "--admindir=" + root + "/root/var/lib/dpkg",
                                    "--log=" + root + "/log/dpkg.log", "--force-not-root", "-i", deb});
            if (deb.isEmpty() || result.exitCode != 0) {
                qWarning() << "dpkg -i:" << result.output << result.errors;
                return false;
            }
        }
        for (const QString &version : offered) {
            const QString deb = buildPackage(version);
            if (deb.isEmpty() || !QFile::copy(deb, root + "/repo/" + QFileInfo(deb).fileName()))
                return false;
        }
        QProcess scan;
        scan.setWorkingDirectory(root + "/repo");
        scan.setStandardOutputFile(root + "/repo/Packages");
        // -m keeps every version of the package in the Packages index. Without it only one would
        // be listed, and "the newest of several" could not offer three. /dev/null serves as an
        // empty override file.
        scan.start("dpkg-scanpackages", {"-m", ".", "/dev/null"});
        if (!scan.waitForFinished(60000) || scan.exitCode() != 0)
            return false;
        // apt-get update reads the new Packages file into the lists under the temporary state
        // folder. Without it, apt would still offer the previous row's versions.
        const Run update = run("apt-get", {"update", "-q"}, environment());
        if (update.exitCode != 0) {
            qWarning() << "apt-get update:" << update.output << update.errors;
            return false;
        }
        return true;
    }

    QString installedVersion() const
    {
        // -f=${Version} prints just the version. For a package that is not installed, standard
        // output stays empty and so the result is "".
        const Run result
            = run("dpkg-query",
                  {"--admindir=" + m_dir.filePath("root/var/lib/dpkg"), "-W", "-f=${Version}", packageName});
        return QString::fromUtf8(result.output);
    }

    // Removed with its contents when the test object is destroyed.
    QTemporaryDir m_dir;
    // This works only because m_dir is declared, and so constructed, before m_aptConfig.
    QString m_aptConfig = m_dir.filePath("apt.conf");
    // Contents of the machine's dpkg and apt logs at the start, compared at the end.
    QByteArray m_machineLogs;
};

// A core application without a GUI is still enough for the event loop that QSignalSpy::wait needs.
QTEST_GUILESS_MAIN(TestMaintenanceTool)
#include "test_maintenancetool.moc"
