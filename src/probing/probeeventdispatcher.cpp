#include "probeeventdispatcher.h"

#include <QCoreApplication>
#include <QDebug>
#include <QMutexLocker>

// Qt's own count of the events posted to the current thread (exported by QtCore).
Q_CORE_EXPORT uint qGlobalPostedEventsCount();

ProbeEventDispatcher::ProbeEventDispatcher(QObject *parent) : QAbstractEventDispatcher(parent)
{
    setObjectName(QStringLiteral("ProbeEventDispatcher"));
}

bool ProbeEventDispatcher::processEvents(QEventLoop::ProcessEventsFlags flags)
{
    emit awake();
    QCoreApplication::sendPostedEvents();

    QMutexLocker locker(&m_mutex);
    if ((flags & QEventLoop::WaitForMoreEvents) && !m_woken) {
        locker.unlock();
        emit aboutToBlock();
        locker.relock();
        while (!m_woken) {
            m_condition.wait(&m_mutex);
        }
    }
    // Whatever was posted before this point is delivered below; a later post wakes again.
    m_woken = false;
    locker.unlock();

    emit awake();
    QCoreApplication::sendPostedEvents();
    return true;
}

bool ProbeEventDispatcher::hasPendingEvents()
{
    return qGlobalPostedEventsCount() > 0;
}

void ProbeEventDispatcher::registerSocketNotifier(QSocketNotifier *)
{
    qWarning().noquote() << objectName()
            + QStringLiteral(": Socket notifiers are not supported in a probe thread");
}

void ProbeEventDispatcher::unregisterSocketNotifier(QSocketNotifier *)
{ }

void ProbeEventDispatcher::registerTimer(int, int, Qt::TimerType, QObject *)
{
    qWarning().noquote() << objectName() + QStringLiteral(": Timers are not supported in a probe thread");
}

bool ProbeEventDispatcher::unregisterTimer(int)
{
    return false;
}

bool ProbeEventDispatcher::unregisterTimers(QObject *)
{
    return false;
}

QList<QAbstractEventDispatcher::TimerInfo> ProbeEventDispatcher::registeredTimers(QObject *) const
{
    return {};
}

int ProbeEventDispatcher::remainingTime(int)
{
    return -1;
}

void ProbeEventDispatcher::wakeUp()
{
    QMutexLocker locker(&m_mutex);
    m_woken = true;
    m_condition.wakeOne();
}

void ProbeEventDispatcher::interrupt()
{
    // The event loop that asked has set its own exit flag; it looks at it once woken.
    wakeUp();
}

void ProbeEventDispatcher::flush()
{ }
