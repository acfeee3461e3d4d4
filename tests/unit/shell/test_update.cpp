// The update check against stand-in maintenance tools (small shell scripts
// that answer, fail, crash or hang), the version in the tool's output, and
// the installed version from the component list.
#include "logcapture.h"
#include "update.h"

#include <QAbstractEventDispatcher>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// Tool output offering one update, with its version in a version attribute.
const QByteArray updateAvailable = R"(<updates>
    <update name="veltranovpn" version="2.1.0" size="1024"/>
</updates>
)";
// The sentence that means no update, even when a version attribute follows it.
const QByteArray noUpdates = "There are currently no updates available\n";

// Writes the content and returns false if the file cannot be opened or the write is short. With
// executable set, the permissions become owner read, write and execute only, so a shell script can
// be run as the tool.
bool writeFile(const QString &path, const QByteArray &content, bool executable = false)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size())
        return false;
    file.close();
    return !executable
        || file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// The whole literal, NUL bytes included.
template<size_t size> QByteArray bytes(const char (&text)[size])
{
    // size counts the terminating NUL, so it is left out. bytes("a\0b") gives three bytes, where
    // the const char * constructor would stop after "a".
    return QByteArray(text, int(size) - 1);
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // A missing or unreadable file gives an empty array, so the comparison fails instead of the
    // test stopping.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
// QTimer::singleShot's timers wait as children of the thread's event dispatcher.
int pendingSingleShots()
{
    // Compared before and after a check, to show that no single-shot timer is left waiting.
    return QAbstractEventDispatcher::instance()->children().size();
}

} // namespace

class TestUpdate : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    // The rows show the rule: the result is the first version="…" in double quotes whose value
    // holds only digits, dots and commas. If the no-updates sentence appears anywhere, the result
    // is empty instead.
    void versionFromOutput_data()
    {
        QTest::addColumn<QByteArray>("output");
        QTest::addColumn<QString>("version");
        QTest::newRow("installer framework answer") << updateAvailable << "2.1.0";
        QTest::newRow("bare attribute") << QByteArray(R"(version="2.1.0")") << "2.1.0";
        QTest::newRow("commas count as digits") << QByteArray(R"(version="2,1,0")") << "2,1,0";
        QTest::newRow("the first attribute wins")
            << QByteArray(R"(<update version="3.0"/><update version="4.0"/>)") << "3.0";
        // The sentence wins even though it comes before the version attribute.
        QTest::newRow("no updates wins over a version") << noUpdates + updateAvailable << "";
        QTest::newRow("no updates inside a sentence")
            << QByteArray("Info: There are currently no updates available.") << "";
        QTest::newRow("nothing") << QByteArray() << "";
        QTest::newRow("garbage") << QByteArray("\x01\xff\xfe garbage <updates") << "";
        QTest::newRow("letters in the version") << QByteArray(R"(version="2.1.0-beta")") << "";
        QTest::newRow("empty version") << QByteArray(R"(version="")") << "";
        QTest::newRow("single quotes") << QByteArray("version='2.1.0'") << "";
        // Nothing may stand between the equals sign and the quote.
        QTest::newRow("blank before the quote") << QByteArray(R"(version= "2.1.0")") << "";
        // Output is read only up to its first NUL. Here the version lies after it and is not seen,
        // while the next row finds 9.9 before it.
        QTest::newRow("text after the first NUL is not read") << bytes("garbage\0version=\"9.9\"") << "";
        QTest::newRow("text before the first NUL is read") << bytes("version=\"9.9\"\0junk") << "9.9";
        QTest::newRow("error text with a version")
            << QByteArray(R"(Error: cannot reach the repository, last known version="1.2.3")") << "1.2.3";
    }

    void versionFromOutput()
    {
        QFETCH(QByteArray, output);
        QFETCH(QString, version);
        QCOMPARE(Update::versionFromOutput(output), version);
    }

    // The last complete Version element wins, wherever it is. A parse error after it keeps it, and
    // a value cut short falls back to the one before.
    void versionFromComponentList_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<QString>("version");
        QTest::newRow("one package") << QByteArray(
            "<Packages><Package><Version>1.0.0</Version></Package></Packages>")
                                     << "1.0.0";
        QTest::newRow("two Version elements give the second")
            << QByteArray("<Packages><Package><Version>1.0.0</Version></Package>"
                          "<Package><Version>1.2.0</Version></Package></Packages>")
            << "1.2.0";
        QTest::newRow("other elements are ignored")
            << QByteArray("<Packages><ApplicationVersion>9</ApplicationVersion><Package><Name>x</Name>"
                          "<Version>2.0</Version><InstallDate>2024</InstallDate></Package></Packages>")
            << "2.0";
        QTest::newRow("malformed after a version keeps it")
            << QByteArray("<Packages><Package><Version>1.5</Version></Package><Package><Ver") << "1.5";
        // "2." is cut short by the end of input, so 1.0, the last complete value, is returned.
        QTest::newRow("a version cut short is none")
            << QByteArray("<Packages><Package><Version>1.0</Version></Package><Package><Version>2.") << "1.0";
        QTest::newRow("mismatched tags after a version")
            << QByteArray("<Packages><Version>3.1</Version></Oops>") << "3.1";
        // bytes() keeps the leading NUL, so the parser sees it.
        QTest::newRow("not XML") << bytes("\x00\x01garbage") << "";
        QTest::newRow("empty") << QByteArray() << "";
        QTest::newRow("no version") << QByteArray("<Packages/>") << "";
    }

    void versionFromComponentList()
    {
        QFETCH(QByteArray, xml);
        QFETCH(QString, version);
        QCOMPARE(Update::versionFromComponentList(xml), version);
    }

    void malformedComponentListIsLogged()
    {
        LogCapture log;
        // The trailing "<" breaks the XML after 1.5; the version is kept and the error is logged.
        QCOMPARE(Update::versionFromComponentList("<Packages><Version>1.5</Version><"), QString("1.5"));
        QVERIFY2(log.contains("Update: Cannot parse XML: "), qPrintable(log.lines().join('\n')));
    }

    void currentVersionIsReadOnceAndKept()
    {
        const QString path = m_dir.filePath("components.xml");
        // The path is static state shared by every Update, which is why this test resets it to
        // empty at the end.
        Update::setComponentListPath(path);
        // With no file yet, the result is empty and is not kept.
        QCOMPARE(Update::currentVersion(), QString());

        QVERIFY(writeFile(path, "<Packages><Package><Version>1.0.0</Version></Package></Packages>"));
        QCOMPARE(Update::currentVersion(), QString("1.0.0"));
        QVERIFY(writeFile(path, "<Packages><Package><Version>2.0.0</Version></Package></Packages>"));
        // Once a version has been read, it is kept: new file content, or removing the file, does
        // not change it.
        QCOMPARE(Update::currentVersion(), QString("1.0.0"));
        QVERIFY(QFile::remove(path));
        QCOMPARE(Update::currentVersion(), QString("1.0.0"));

        // An unreadable list is read again at the next call.
        const QString damaged = m_dir.filePath("damaged.xml");
        QVERIFY(writeFile(damaged, "<Packages><Pack"));
        // Setting a new path drops the kept version, so the damaged list is read and gives an
        // empty result.
        Update::setComponentListPath(damaged);
        QCOMPARE(Update::currentVersion(), QString());
        QVERIFY(writeFile(damaged, "<Packages><Version>3.0</Version></Packages>"));
        // The empty result was not kept, so the repaired list is read at the next call.
        QCOMPARE(Update::currentVersion(), QString("3.0"));
        // Resetting the path lets installationLayout, which runs next, see the default path.
        Update::setComponentListPath(QString());
    }

    void installationLayout()
    {
        Update update;
        // The test expects the tool and the component list one folder above the application's
        // folder, and a check time limit of 20000 ms.
        QCOMPARE(update.maintenanceToolFileName(), QString("maintenancetool"));
        QCOMPARE(update.maintenanceToolPath(),
                 QDir::cleanPath(QCoreApplication::applicationDirPath() + "/../maintenancetool"));
        QCOMPARE(Update::componentListPath(),
                 QDir::cleanPath(QCoreApplication::applicationDirPath() + "/../components.xml"));
        QCOMPARE(update.checkTimeout(), 20000);
    }

    // What the tool prints and how it ends, and what the client reports.
    void check_data()
    {
        // Columns: the shell script body, whether newVersionIsAvailable is emitted, the version it
        // carries, and a log line that must appear (empty for none).
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<bool>("reports");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("logLine");
        // The expected log line keeps the double blank after "Finished,".
        QTest::newRow("a newer version") << "cat <<'EOF'\n" + updateAvailable + "EOF\n"
                                         << true << "2.1.0"
                                         << "Update: Finished,  new version is available: 2.1.0";
        // Exiting with 1 after the no-updates sentence still reports, with an empty version.
        QTest::newRow("no updates") << QByteArray("echo 'There are currently no updates available'\nexit 1\n")
                                    << true << ""
                                    << "Update: There are currently no updates available";
        // Output on the error channel is searched as well.
        QTest::newRow("a version on the error channel")
            << QByteArray("echo 'version=\"2.2\"' >&2\n") << true << "2.2"
            << "Update: Finished,  new version is available: 2.2";
        // tr deletes every double quote from the random bytes, so no version attribute can form.
        // The exit code 7 still leads to a report with an empty version.
        QTest::newRow("garbage and a non-zero exit")
            << QByteArray("head -c 300 /dev/urandom | tr -d '\"'\nexit 7\n") << true << ""
            << "Update: There are currently no updates available";
        // The tool kills itself with SIGSEGV after printing a version, and the crash must emit
        // nothing.
        QTest::newRow("a crash reports nothing") << "cat <<'EOF'\n" + updateAvailable + "EOF\nkill -SEGV $$\n"
                                                 << false << ""
                                                 << "";
        // exec replaces the shell with sleep, so the tool hangs until the 300 ms limit set in
        // check() has it killed.
        QTest::newRow("a hung tool is killed and reports nothing")
            << "cat <<'EOF'\n" + updateAvailable + "EOF\nexec sleep 600\n"
            << false << ""
            << "Update: 'maintenancetool' did not finish within 300 ms, killed";
    }

    void check()
    {
        QFETCH(QByteArray, script);
        QFETCH(bool, reports);
        QFETCH(QString, version);
        QFETCH(QString, logLine);
        // The script is named after the data tag, with blanks turned into dashes.
        const QString tool
            = m_dir.filePath(QString("tool-%1").arg(QTest::currentDataTag()).replace(' ', '-'));
        const QString arguments = tool + ".args";
        // The script first writes its arguments to tool.args, so the test can check how the tool
        // was called.
        QVERIFY(writeFile(tool, "#!/bin/sh\necho \"$@\" > '" + arguments.toUtf8() + "'\n" + script, true));

        LogCapture log;
        Update update;
        update.setMaintenanceToolPath(tool);
        update.setCheckTimeout(300);
        QSignalSpy spy(&update, &Update::newVersionIsAvailable);
        const int singleShotsBefore = pendingSingleShots();
        update.check();
        // check() returns before the tool ends, and the run goes on in the event loop.
        QVERIFY(update.isChecking());
        // 15000 ms leaves wide room over the 300 ms limit.
        QTRY_VERIFY_WITH_TIMEOUT(!update.isChecking(), 15000);
        // The run's time limit ends with it: an idle client has nothing left to wake it.
        const QList<QTimer *> timers = update.findChildren<QTimer *>();
        QVERIFY(std::none_of(timers.begin(), timers.end(), [](QTimer *timer) { return timer->isActive(); }));
        QCOMPARE(pendingSingleShots(), singleShotsBefore);

        // Exactly one emission when the row reports, and none otherwise.
        QCOMPARE(spy.count(), reports ? 1 : 0);
        if (reports)
            QCOMPARE(spy.at(0).at(0).toString(), version);
        if (!logLine.isEmpty())
            QVERIFY2(log.contains(logLine), qPrintable(log.lines().join('\n')));
        // The tool must have been called with --checkupdates alone.
        QCOMPARE(readFile(arguments).trimmed(), QByteArray("--checkupdates"));
    }

    void missingToolDisablesTheCheck()
    {
        LogCapture log;
        Update update;
        update.setMaintenanceToolPath(m_dir.filePath("no-such-tool"));
        QSignalSpy spy(&update, &Update::newVersionIsAvailable);
        update.check();
        // Without a tool nothing starts, so the check is already over when check() returns.
        QVERIFY(!update.isChecking());
        // The expected text, "does not exists" included, must match the log as written.
        QVERIFY2(log.contains("Update: Disabled, 'maintenancetool' does not exists"),
                 qPrintable(log.lines().join('\n')));
        QCOMPARE(spy.count(), 0);
    }

    void toolThatCannotStartReportsNothing()
    {
        const QString tool = m_dir.filePath("not-executable");
        // The file is written without the executable flag, so the tool cannot start.
        QVERIFY(writeFile(tool, "#!/bin/sh\necho 'version=\"2.0\"'\n"));
        LogCapture log;
        Update update;
        update.setMaintenanceToolPath(tool);
        QSignalSpy spy(&update, &Update::newVersionIsAvailable);
        update.check();
        // QTRY_VERIFY lets the failure be logged after check() returns.
        QTRY_VERIFY(log.contains("Update: Cannot start 'maintenancetool'"));
        QVERIFY(!update.isChecking());
        QCOMPARE(spy.count(), 0);
    }

    // A second check while the first one runs waits for the first one's answer.
    void oneCheckAtATime()
    {
        const QString tool = m_dir.filePath("slow-tool");
        const QString gate = m_dir.filePath("gate");
        // The tool appends a line to "starts", then polls for the gate file every 0.05 s before
        // printing 5.0.
        QVERIFY(writeFile(tool,
                          "#!/bin/sh\necho started >> '" + m_dir.filePath("starts").toUtf8()
                              + "'\nwhile [ ! -e '" + gate.toUtf8() + "' ]; do sleep 0.05; done\n"
                              + "echo 'version=\"5.0\"'\n",
                          true));
        Update update;
        update.setMaintenanceToolPath(tool);
        QSignalSpy spy(&update, &Update::newVersionIsAvailable);
        update.check();
        // A second call while the first run waits must not start the tool again.
        update.check();
        // Creating the gate lets the running tool finish.
        QVERIFY(writeFile(gate, ""));
        QVERIFY(spy.wait(15000));
        QCOMPARE(spy.at(0).at(0).toString(), QString("5.0"));
        // A single line in "starts" shows the tool ran once for both calls.
        QCOMPARE(readFile(m_dir.filePath("starts")), QByteArray("started\n"));

        // Once it has answered, the next check runs the tool again.
        update.check();
        QVERIFY(spy.wait(15000));
        // The second answer is the second emission.
        QCOMPARE(spy.count(), 2);
    }

    void updaterRunsDetached()
    {
        const QString tool = m_dir.filePath("updater");
        const QString arguments = m_dir.filePath("updater.args");
        QVERIFY(writeFile(tool, "#!/bin/sh\necho \"$@\" > '" + arguments.toUtf8() + "'\n", true));
        LogCapture log;
        {
            Update update;
            update.setMaintenanceToolPath(tool);
            // updateApp is called just before Update is destroyed at the end of the block, yet the
            // tool still runs and writes its arguments.
            update.updateApp();
        }
        // The log shows the start succeeded, with a pid.
        QVERIFY2(log.contains("Update: Maintenance tool started in update mode: true, pid: "),
                 qPrintable(log.lines().join('\n')));
        // The tool runs on its own, so its argument file may appear only later, and QTRY_COMPARE
        // waits for it.
        QTRY_COMPARE(readFile(arguments).trimmed(), QByteArray("--updater"));
    }

    void updaterThatCannotStart()
    {
        LogCapture log;
        Update update;
        update.setMaintenanceToolPath(m_dir.filePath("no-such-tool"));
        update.updateApp();
        // A tool that cannot start is logged with false and pid 0.
        QVERIFY2(log.contains("Update: Maintenance tool started in update mode: false, pid: 0"),
                 qPrintable(log.lines().join('\n')));
    }

private:
    // Shared by all tests: the scripts, their argument files, the gate and the component lists
    // live here.
    QTemporaryDir m_dir;
};

QTEST_GUILESS_MAIN(TestUpdate)
#include "test_update.moc"
