/*
 * Takes an exclusive flock on a lock file for as long as the RunLock object lives. The constructor
 * opens the file, refuses it unless it is a regular file owned by the effective user with no group
 * or other permissions, and then polls for the lock until a deadline. acquired() reports the
 * outcome, error() explains a failure, and the destructor releases the lock by closing the
 * descriptor.
 */
#include "runlock.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

RunLock::RunLock(const QString &path, int timeoutMilliseconds)
{
    const QByteArray name = QFile::encodeName(path);
    // Never through a link, never a file somebody else made.
    const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        m_error = QStringLiteral("Cannot open the lock file '%1': %2")
                      .arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    struct stat status = {};
    // A file owned by another user, a non-regular file, or one with any group or other permission
    // bit set is closed and rejected before any lock is tried.
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != ::geteuid()
        || (status.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        ::close(fd);
        m_error = QStringLiteral("The lock file '%1' is not a private file of this user").arg(path);
        return;
    }

    const QDeadlineTimer deadline(timeoutMilliseconds);
    // LOCK_NB with a 20 ms sleep keeps the wait bounded by the deadline; EINTR is retried like a
    // held lock, and any other error ends the attempt.
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK && errno != EINTR) {
            m_error = QStringLiteral("Cannot lock '%1': %2")
                          .arg(path, QString::fromLocal8Bit(std::strerror(errno)));
            ::close(fd);
            return;
        }
        if (deadline.hasExpired()) {
            m_error = QStringLiteral("Another run still holds '%1' after %2 ms")
                          .arg(path, QString::number(timeoutMilliseconds));
            ::close(fd);
            return;
        }
        QThread::msleep(20);
    }
    // The lock stays held while the descriptor is open, which is until the destructor closes it.
    m_fd = fd;
}

RunLock::~RunLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}
