#pragma once

#include <QString>

// Serialises the runs of a privileged tool: the service may start the next
// command before the previous one has ended. The lock is a regular file that
// only the tool's own user (root, under the service) can open, so nobody
// else can hold it; a run waits for it at most the given time and then gives
// up with a clear error instead of hanging.
class RunLock
{
public:
    RunLock(const QString &path, int timeoutMilliseconds);
    ~RunLock();
    RunLock(const RunLock &) = delete;
    RunLock &operator=(const RunLock &) = delete;

    bool acquired() const { return m_fd >= 0; }
    // Why the lock was not taken.
    QString error() const { return m_error; }

    static constexpr int defaultTimeout = 10000;

private:
    int m_fd = -1;
    QString m_error;
};
