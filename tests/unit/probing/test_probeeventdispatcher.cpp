/*
 * Checks ProbeEventDispatcher by installing it on a fresh QThread and driving that thread from the
 * test. Queued calls from four plain threads must arrive in order per source. A quit must end the
 * thread whether it comes before or after the loop begins. A timer request must log a warning.
 * Each test owns its thread through a unique_ptr and waits for it to end before the pointer
 * deletes it. Objects moved to the thread are deleted through deleteLater, connected to the
 * thread's finished signal.
 */
#include "probeeventdispatcher.h"

#include <QThread>
#include <QtTest>

#include <thread>
#include <vector>

// The dispatcher of the probe threads: a thread with it delivers what is
// posted to it, in order, from any thread, and ends when asked, also when
// asked before its loop has begun.
class TestProbeEventDispatcher : public QObject
{
    Q_OBJECT

private slots:
    void deliversPostsFromEveryThreadInOrder();
    void quitEndsTheThread_data();
    void quitEndsTheThread();
    void timersAreRefused();
};

namespace {
// Keeps the values delivered to it, one vector per poster index 0 to 3. note runs on the
// receiver's thread, so while the thread runs only that thread appends to the vectors.
class Receiver : public QObject
{
public:
    QVector<int> seen[4];
    void note(int source, int value) { seen[source].append(value); }
};

// The dispatcher has to be set before start(), and QThread takes ownership of it. The caller owns
// the returned thread.
QThread *threadWithDispatcher()
{
    auto *thread = new QThread;
    thread->setEventDispatcher(new ProbeEventDispatcher);
    return thread;
}
} // namespace

void TestProbeEventDispatcher::deliversPostsFromEveryThreadInOrder()
{
    std::unique_ptr<QThread> thread(threadWithDispatcher());
    Receiver receiver;
    // The receiver is moved before start(), so every queued lambda below goes into the dispatcher
    // thread's queue.
    receiver.moveToThread(thread.get());
    thread->start();

    constexpr int perSource = 2000;
    std::vector<std::thread> posters;
    // Four std::threads with no Qt event loop each post 2000 calls. Posts from different sources
    // may interleave, so the checks below only need order within one source.
    for (int source = 0; source < 4; ++source) {
        posters.emplace_back([&receiver, source] {
            for (int i = 0; i < perSource; ++i) {
                QMetaObject::invokeMethod(
                    &receiver, [&receiver, source, i] { receiver.note(source, i); }, Qt::QueuedConnection);
            }
        });
    }
    // All 8000 posts are joined before the quit is posted, so every one of them is queued ahead of
    // it.
    for (std::thread &poster : posters) {
        poster.join();
    }
    // Delivered last, after everything posted before it.
    QMetaObject::invokeMethod(
        &receiver, [&thread] { thread->quit(); }, Qt::QueuedConnection);
    // The receiver lives on the stack. Waiting for the thread to end before reading seen means no
    // delivery runs during the checks.
    QVERIFY(thread->wait(30000));

    // For source 2, seen[2] must be exactly 0, 1, ..., 1999. A lost, duplicated or reordered post
    // fails here.
    for (int source = 0; source < 4; ++source) {
        QCOMPARE(receiver.seen[source].size(), perSource);
        for (int i = 0; i < perSource; ++i) {
            QCOMPARE(receiver.seen[source].at(i), i);
        }
    }
}

void TestProbeEventDispatcher::quitEndsTheThread_data()
{
    QTest::addColumn<bool>("beforeItRuns");
    QTest::newRow("once it runs") << false;
    QTest::newRow("asked before its loop") << true;
}

void TestProbeEventDispatcher::quitEndsTheThread()
{
    QFETCH(bool, beforeItRuns);
    std::unique_ptr<QThread> thread(threadWithDispatcher());
    auto *worker = new QObject;
    worker->moveToThread(thread.get());
    connect(thread.get(), &QThread::finished, worker, &QObject::deleteLater);
    QSignalSpy destroyed(worker, &QObject::destroyed);
    QSignalSpy started(thread.get(), &QThread::started);
    thread->start();
    // Here quit() follows start() at once and may land before the loop has begun. The wait below
    // still has to succeed.
    if (beforeItRuns) {
        thread->quit();
    } else {
        QTRY_COMPARE(started.count(), 1);
        thread->quit();
    }
    // A destroyed count of 1 shows that the deleteLater queued by finished still ran while the
    // thread wound down.
    QVERIFY(thread->wait(10000));
    // The worker goes with the thread, as it does with a probe's worker.
    QCOMPARE(destroyed.count(), 1);
}

void TestProbeEventDispatcher::timersAreRefused()
{
    std::unique_ptr<QThread> thread(threadWithDispatcher());
    auto *worker = new QObject;
    worker->moveToThread(thread.get());
    connect(thread.get(), &QThread::finished, worker, &QObject::deleteLater);
    thread->start();
    int timerId = -1;
    // ignoreMessage also requires the warning: the test fails if startTimer does not log it.
    QTest::ignoreMessage(QtWarningMsg, "ProbeEventDispatcher: Timers are not supported in a probe thread");
    // BlockingQueuedConnection holds the test thread until the lambda has run on the probe thread,
    // so timerId is set when it is checked.
    QMetaObject::invokeMethod(
        worker, [worker, &timerId] { timerId = worker->startTimer(10); }, Qt::BlockingQueuedConnection);
    // The refused timer still gets a positive id back.
    QVERIFY(timerId > 0);
    thread->quit();
    QVERIFY(thread->wait(10000));
}

QTEST_GUILESS_MAIN(TestProbeEventDispatcher)
#include "test_probeeventdispatcher.moc"
