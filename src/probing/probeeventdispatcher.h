#pragma once

#include <QAbstractEventDispatcher>
#include <QMutex>
#include <QWaitCondition>

// The event dispatcher of a probe's worker thread. A worker thread only ever
// receives posted events (the start of its probe, a cancellation, the request
// to quit), so this dispatcher delivers posted events and sleeps on a
// condition variable in between: no descriptor, no GLib main context and no
// timer bookkeeping per thread, which a batch of thousands of probes would
// otherwise pay for every probe.
//
// Timers and socket notifiers are not supported in such a thread: they are
// refused with a warning and never fire.
class ProbeEventDispatcher final : public QAbstractEventDispatcher
{
    Q_OBJECT
public:
    explicit ProbeEventDispatcher(QObject *parent = nullptr);

    bool processEvents(QEventLoop::ProcessEventsFlags flags) override;
    bool hasPendingEvents() override;

    void registerSocketNotifier(QSocketNotifier *notifier) override;
    void unregisterSocketNotifier(QSocketNotifier *notifier) override;

    void registerTimer(int timerId, int interval, Qt::TimerType timerType, QObject *object) override;
    bool unregisterTimer(int timerId) override;
    bool unregisterTimers(QObject *object) override;
    QList<TimerInfo> registeredTimers(QObject *object) const override;
    int remainingTime(int timerId) override;

    void wakeUp() override;
    void interrupt() override;
    void flush() override;

private:
    QMutex m_mutex;
    QWaitCondition m_condition;
    // Set by every wake-up and kept until the thread has looked at its posted
    // events again, so that a wake-up never goes missing between a look and the wait.
    bool m_woken = false;
};
