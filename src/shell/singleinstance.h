#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>

// One running instance per user and application id. The first instance holds
// a lock file and listens on a local socket; a later start finds it, sends it
// a message and leaves. A lock or socket left behind by a crash, or a lock
// file with garbage in it, never prevents a start: a lock that no running
// process holds is taken over. A lock that is held is never touched, whether
// its holder answers or not. Any other failure to take the lock (no private
// folder for it, a lock that cannot be created or removed) is an error for
// the user, never read as another instance.
class SingleInstance : public QObject
{
    Q_OBJECT

public:
    explicit SingleInstance(const QString &applicationId, QObject *parent = nullptr);
    ~SingleInstance() override;

    // True when a running process of the same user holds the lock of this id.
    bool isRunning() const { return m_secondary; }
    // Why the lock could not be taken; empty for the first and for a later instance.
    QString errorString() const { return m_error; }
    // Sends the message to the running instance; false when it could not be delivered in time.
    bool sendMessage(const QString &message, int timeoutMs);

    QString socketPath() const { return m_socketPath; }
    QString lockPath() const { return m_lockPath; }

    static constexpr int maxMessageSize = 64 * 1024;

signals:
    void messageReceived(const QString &message);

private:
    bool becomePrimary();
    bool lockHeldByLiveProcess() const;
    void waitForListener(int timeoutMs) const;
    void onNewConnection();

    QString m_socketPath;
    QString m_lockPath;
    QLockFile *m_lock = nullptr;
    QLocalServer *m_server = nullptr;
    bool m_primary = false;
    bool m_secondary = false;
    QString m_error;
};
