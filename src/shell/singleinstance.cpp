#include "singleinstance.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

#include <cerrno>
#include <memory>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// A per-user folder for the lock and the socket: the runtime folder when the
// desktop provides one (the framework makes sure it is the user's own and
// private), else a folder of the user's in the temporary location. That
// location is shared with every user: a folder there counts only when it is a
// real folder of this user, closed to the others; empty and *error set if not.
QString instanceFolder(QString *error)
{
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!runtime.isEmpty())
        return runtime;
    const QString folder = QDir::tempPath() + QStringLiteral("/vpnclient-%1").arg(getuid());
    const QByteArray path = QFile::encodeName(folder);
    ::mkdir(path.constData(), S_IRWXU);
    struct stat status;
    if (::lstat(path.constData(), &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != geteuid()
        || ((status.st_mode & (S_IRWXG | S_IRWXO)) != 0 && ::chmod(path.constData(), S_IRWXU) != 0)) {
        *error = SingleInstance::tr(
                     "The folder '%1' for the instance lock is not a private folder of this user.")
                     .arg(folder);
        return QString();
    }
    return folder;
}
} // namespace

SingleInstance::SingleInstance(const QString &applicationId, QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("SingleInstance"));
    const QString key = QString::fromLatin1(
        QCryptographicHash::hash(applicationId.toUtf8(), QCryptographicHash::Sha1).toHex().left(16));
    const QString folder = instanceFolder(&m_error);
    if (folder.isEmpty())
        return;
    m_socketPath = QStringLiteral("%1/vpnclient-%2.socket").arg(folder, key);
    m_lockPath = QStringLiteral("%1/vpnclient-%2.lock").arg(folder, key);
    m_lock = new QLockFile(m_lockPath);
    m_primary = becomePrimary();
}

SingleInstance::~SingleInstance()
{
    if (m_server)
        m_server->close();
    delete m_lock;
}

bool SingleInstance::becomePrimary()
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (m_lock->tryLock(0)) {
            m_server = new QLocalServer(this);
            m_server->setSocketOptions(QLocalServer::UserAccessOption);
            // A socket file left by a crashed instance: we hold the lock, so it is ours to remove.
            QLocalServer::removeServer(m_socketPath);
            if (!m_server->listen(m_socketPath))
                qWarning().noquote() << objectName() + ": Cannot listen on " + m_socketPath + ": "
                        + m_server->errorString();
            connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::onNewConnection);
            return true;
        }
        if (m_lock->error() != QLockFile::LockFailedError)
            break;
        if (lockHeldByLiveProcess()) {
            // Another instance, whether it answers or not; its lock is never
            // touched. It may still be starting: give it a moment to listen.
            waitForListener(2000);
            m_secondary = true;
            return false;
        }
        // Left by a crash, or damaged. The removal itself refuses a lock that is held.
        qWarning().noquote() << objectName() + ": Removing a lock nobody holds: " + m_lockPath;
        m_lock->removeStaleLockFile();
    }
    m_error = tr("Cannot take the instance lock '%1'.").arg(m_lockPath);
    return false;
}

bool SingleInstance::lockHeldByLiveProcess() const
{
    // A running holder keeps a lock on the file (QLockFile takes one beside
    // the process id it writes); a process id alone may be stale or reused.
    const int fd = ::open(QFile::encodeName(m_lockPath).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

void SingleInstance::waitForListener(int timeoutMs) const
{
    QElapsedTimer timer;
    timer.start();
    do {
        QLocalSocket socket;
        socket.connectToServer(m_socketPath);
        if (socket.waitForConnected(200)) {
            socket.abort();
            return;
        }
        if (!lockHeldByLiveProcess())
            return;
        QThread::msleep(100);
    } while (timer.elapsed() < timeoutMs);
}

bool SingleInstance::sendMessage(const QString &message, int timeoutMs)
{
    if (!m_secondary)
        return false;
    QLocalSocket socket;
    socket.connectToServer(m_socketPath);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    // A message ends with one NUL byte, so the bare connection of a liveness probe is no message.
    socket.write(message.toUtf8().left(maxMessageSize - 1) + '\0');
    const bool written = socket.bytesToWrite() == 0 || socket.waitForBytesWritten(timeoutMs);
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(timeoutMs);
    return written;
}

void SingleInstance::onNewConnection()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        // The message is everything the peer wrote before it disconnected.
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QLocalSocket::readyRead, socket, [socket, buffer]() {
            buffer->append(socket->readAll());
            if (buffer->size() > maxMessageSize)
                socket->abort();
        });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket, buffer]() {
            // A socket reports its end once; its destruction must not deliver the message again.
            socket->disconnect(this);
            socket->disconnect(socket);
            buffer->append(socket->readAll());
            if (buffer->size() <= maxMessageSize && buffer->endsWith('\0'))
                emit messageReceived(QString::fromUtf8(buffer->left(buffer->size() - 1)));
            socket->deleteLater();
        });
    }
}
