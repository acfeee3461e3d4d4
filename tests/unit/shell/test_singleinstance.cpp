/*
 * Tests SingleInstance. The first instance for an id takes the lock, and a later instance with the
 * same id sees isRunning() and sends messages that the first emits as messageReceived.
 * initTestCase points XDG_RUNTIME_DIR at a private temporary folder, so the lock and socket files
 * of every test land there. The tests also check four harder cases: files left by a crash must not
 * block a start, different ids must not meet, a live holder keeps its lock even without its
 * socket, and a lock that cannot be taken must show up in errorString naming the blocked path.
 */
#include "singleinstance.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <pwd.h>
#include <unistd.h>

class TestSingleInstance : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void secondInstanceDeliversOneMessage();
    void leftoversDoNotBlockAStart_data();
    void leftoversDoNotBlockAStart();
    void otherIdsAreIndependent();
    void liveHolderKeepsItsLock();
    void unusableLockIsAnError_data();
    void unusableLockIsAnError();

private:
    // Lives for the whole run, so the runtime folder outlasts every test function that uses it.
    QTemporaryDir m_runtime;
};

void TestSingleInstance::initTestCase()
{
    QVERIFY(m_runtime.isValid());
    // Owner-only access is what the XDG base directory rules require of XDG_RUNTIME_DIR.
    QFile::setPermissions(m_runtime.path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Set before any SingleInstance is built, so all of them use this folder.
    qputenv("XDG_RUNTIME_DIR", m_runtime.path().toUtf8());
}

void TestSingleInstance::secondInstanceDeliversOneMessage()
{
    SingleInstance first(QStringLiteral("Test App"));
    // Not running means first has become the holder.
    QVERIFY(!first.isRunning());
    QSignalSpy received(&first, &SingleInstance::messageReceived);

    SingleInstance second(QStringLiteral("Test App"));
    QVERIFY(second.isRunning());
    // An empty message is still delivered, as an empty string.
    QVERIFY(second.sendMessage(QString(), 5000));
    QVERIFY(received.wait(5000));
    // Non-ASCII text must arrive unchanged.
    QVERIFY(second.sendMessage(QStringLiteral("raise ✓"), 5000));
    QTRY_COMPARE(received.count(), 2);
    // The liveness probe of the second start delivered nothing of its own.
    QTest::qWait(100);
    QCOMPARE(received.count(), 2);
    QCOMPARE(received.at(0).at(0).toString(), QString());
    QCOMPARE(received.at(1).at(0).toString(), QStringLiteral("raise ✓"));
}

void TestSingleInstance::leftoversDoNotBlockAStart_data()
{
    QTest::addColumn<QByteArray>("lockContent");
    QTest::addColumn<bool>("socketFile");
    // As the row names say, there are four leftovers: a lock naming a dead process, bytes that are
    // not a lock, an empty lock beside a plain file at the socket path, and this test's own live
    // pid with no listener. The last row shows that a live pid in the file does not block a start
    // once the instance that wrote it is gone.
    QTest::newRow("lock of a dead process") << QByteArray("999999\nvpnclient\nhost\n") << false;
    QTest::newRow("garbage lock") << QByteArray("\x01\x02garbage") << false;
    QTest::newRow("empty lock and stale socket file") << QByteArray() << true;
    QTest::newRow("lock of this live process, nobody listening")
        << QByteArray::number(QCoreApplication::applicationPid()) + "\nx\n\n"
        << true;
}

void TestSingleInstance::leftoversDoNotBlockAStart()
{
    QFETCH(QByteArray, lockContent);
    QFETCH(bool, socketFile);
    // The data tag goes into the id, so each row has its own files.
    const QString id = QStringLiteral("Crashed %1").arg(QTest::currentDataTag());
    QString lockPath;
    QString socketPath;
    {
        // Learn the paths from an instance, then leave its files behind as a crash would.
        SingleInstance probe(id);
        lockPath = probe.lockPath();
        socketPath = probe.socketPath();
    }
    QFile lock(lockPath);
    // Truncate replaces whatever the probe left in the lock.
    QVERIFY(lock.open(QIODevice::WriteOnly | QIODevice::Truncate));
    lock.write(lockContent);
    lock.close();
    if (socketFile) {
        QFile socket(socketPath);
        // Opening for writing creates an empty ordinary file, not a listening socket.
        QVERIFY(socket.open(QIODevice::WriteOnly));
    }

    SingleInstance next(id);
    QVERIFY(!next.isRunning());
    SingleInstance after(id);
    // next must have taken over and after must reach it, so the leftovers were replaced by working
    // files.
    QVERIFY(after.isRunning());
    QSignalSpy received(&next, &SingleInstance::messageReceived);
    QVERIFY(after.sendMessage(QStringLiteral("hi"), 5000));
    QVERIFY(received.wait(5000));
}

void TestSingleInstance::otherIdsAreIndependent()
{
    SingleInstance a(QStringLiteral("App A"));
    SingleInstance b(QStringLiteral("App B"));
    QVERIFY(!a.isRunning());
    QVERIFY(!b.isRunning());
    // The holder has no other instance to send to, so sending fails within the 100 ms given.
    QVERIFY(!a.sendMessage(QStringLiteral("x"), 100));
}

void TestSingleInstance::liveHolderKeepsItsLock()
{
    SingleInstance first(QStringLiteral("Deaf App"));
    QVERIFY(!first.isRunning());
    // The first instance lives but does not answer (its socket is gone).
    QVERIFY(QFile::remove(first.socketPath()));

    SingleInstance second(QStringLiteral("Deaf App"));
    // The lock is held by a live instance, so second counts as running even though nobody answers.
    QVERIFY(second.isRunning());
    // An empty errorString means second took this as another instance, not as a failure.
    QCOMPARE(second.errorString(), QString());
    // The holder's lock file survives the later starts.
    QVERIFY(QFile::exists(first.lockPath()));
    SingleInstance third(QStringLiteral("Deaf App"));
    QVERIFY(third.isRunning());
}

void TestSingleInstance::unusableLockIsAnError_data()
{
    QTest::addColumn<QString>("obstacle");
    QTest::newRow("lock path taken by a folder") << "folder at the lock";
    QTest::newRow("fallback folder is a link") << "link";
    QTest::newRow("fallback folder of another user") << "foreign";
}

// A lock that cannot be taken is a start-up error, not another instance: the
// client would otherwise leave without a word.
void TestSingleInstance::unusableLockIsAnError()
{
    QFETCH(QString, obstacle);
    // Handing a folder to another user with chown needs root, so without it the row is skipped.
    if (obstacle == QLatin1String("foreign") && geteuid() != 0)
        QSKIP("a folder of another user needs root");
    const QString id = QStringLiteral("Blocked %1").arg(QTest::currentDataTag());
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    const QByteArray tmpdir = qgetenv("TMPDIR");
    // The scope guard puts both variables back on every exit, including a failed QVERIFY that
    // returns early.
    const auto restore = qScopeGuard([&] {
        qputenv("XDG_RUNTIME_DIR", runtime);
        qputenv("TMPDIR", tmpdir);
    });
    QTemporaryDir temp;
    QVERIFY(temp.isValid());
    QString blocked;
    if (obstacle == QLatin1String("folder at the lock")) {
        QString lockPath;
        {
            SingleInstance probe(id);
            lockPath = probe.lockPath();
        }
        // A folder now sits where the lock file goes.
        QVERIFY(QDir().mkpath(lockPath));
        blocked = lockPath;
    } else {
        // Without a usable runtime folder (the desktop's, or the framework's
        // own fallback "runtime-<user>"; here files, not folders) the
        // instance falls back to a folder in the temporary location.
        const QString notAFolder
            = temp.filePath(QStringLiteral("runtime-%1").arg(getpwuid(geteuid())->pw_name));
        QVERIFY(QFile(notAFolder).open(QIODevice::WriteOnly));
        qputenv("XDG_RUNTIME_DIR", notAFolder.toUtf8());
        qputenv("TMPDIR", temp.path().toUtf8());
        // The test expects the fallback in the temporary location at vpnclient-<uid> under TMPDIR,
        // so that is where the obstacle goes.
        const QString fallback = temp.filePath(QStringLiteral("vpnclient-%1").arg(getuid()));
        if (obstacle == QLatin1String("link")) {
            QVERIFY(QDir().mkpath(temp.filePath(QStringLiteral("elsewhere"))));
            // The fallback path is made a link to another folder.
            QVERIFY(QFile::link(temp.filePath(QStringLiteral("elsewhere")), fallback));
        } else {
            QVERIFY(QDir().mkpath(fallback));
            // The fallback folder is given to another user and its permissions are changed.
            QCOMPARE(::chown(QFile::encodeName(fallback).constData(), 65534, 65534), 0);
            QFile::setPermissions(fallback, QFileDevice::Permissions(0x7777));
        }
        blocked = fallback;
    }

    SingleInstance instance(id);
    QVERIFY(!instance.isRunning());
    // QVERIFY2 prints the actual error text when it lacks the blocked path.
    QVERIFY2(instance.errorString().contains(blocked), qPrintable(instance.errorString()));
    QVERIFY(!instance.sendMessage(QStringLiteral("x"), 100));
    // The instance must leave the obstacle in place.
    QVERIFY(QFileInfo::exists(blocked));
    // This folder lies in the shared runtime folder, which outlives the test, unlike temp;
    // removing it frees the lock path.
    if (obstacle == QLatin1String("folder at the lock"))
        QVERIFY(QDir().rmdir(blocked));
}

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "test_singleinstance.moc"
