/*
 * Parses and rewrites resolver configuration text, and moves it between memory and disk.
 * nameservers and withNameservers work only on bytes, and both use nameserverOf to recognise a
 * server line, so the two treat every line the same way. read loads the whole file. writeInPlace
 * stores bytes into the existing file instead of replacing it, so a caller reads, edits with
 * withNameservers and writes back, in that order.
 */
#include "resolvconf.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {
// The address of a "nameserver" line, or an empty text for any other line.
QByteArray nameserverOf(const QByteArray &line)
{
    const QList<QByteArray> words = line.simplified().split(' ');
    if (words.size() >= 2 && words.at(0) == "nameserver")
        return words.at(1);
    return QByteArray();
}
} // namespace

QStringList ResolvConf::nameservers(const QByteArray &text)
{
    QStringList servers;
    const QList<QByteArray> lines = text.split('\n');
    for (const QByteArray &line : lines) {
        const QByteArray server = nameserverOf(line);
        if (!server.isEmpty())
            servers << QString::fromLatin1(server);
    }
    return servers;
}

QByteArray ResolvConf::withNameservers(const QByteArray &text, const QStringList &servers)
{
    QByteArray serverLines;
    for (const QString &server : servers)
        serverLines += "nameserver " + server.toLatin1() + '\n';

    QByteArray result;
    bool placed = false;
    // Splitting "a\nb\n" gives ["a", "b", ""]; dropping the empty tail stops the loop from adding
    // a blank line, and empty text leaves no lines at all, so the result is just the server lines.
    QList<QByteArray> lines = text.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast(); // the text's final line end
    for (const QByteArray &line : qAsConst(lines)) {
        if (!nameserverOf(line).isEmpty()) {
            if (!placed)
                result += serverLines;
            placed = true;
            continue;
        }
        result += line + '\n';
    }
    if (!placed)
        result += serverLines;
    return result;
}

bool ResolvConf::read(const QString &path, QByteArray *text, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return false;
    }
    *text = file.readAll();
    // readAll has no failure result of its own, so the device error is checked after it.
    if (file.error() != QFileDevice::NoError) {
        *error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

bool ResolvConf::writeInPlace(const QString &path, const QByteArray &text, QString *error)
{
    const QByteArray nativePath = QFile::encodeName(path);
    // Never through a link: the file it points to belongs to another program.
    const int fd = ::open(nativePath.constData(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) {
        *error = errno == ELOOP
            ? QStringLiteral("%1 is a link into a file of another program, not written").arg(path)
            : QStringLiteral("cannot open %1 for writing: %2")
                  .arg(path, QString::fromLocal8Bit(strerror(errno)));
        return false;
    }
    // Writing first and truncating after keeps the file from being empty
    // while the resolver may read it.
    qint64 written = 0;
    while (written < text.size()) {
        const ssize_t n
            = ::pwrite(fd, text.constData() + written, size_t(text.size() - written), off_t(written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        written += n;
    }
    // Because && short-circuits, the tail of a longer old file is cut only once every byte is in,
    // and nothing is truncated or synced after a failed write.
    const bool ok = written == text.size() && ::ftruncate(fd, off_t(text.size())) == 0 && ::fsync(fd) == 0;
    // close may overwrite errno, so the cause of the failure is kept before it.
    const int savedErrno = errno;
    ::close(fd);
    if (!ok) {
        *error
            = QStringLiteral("cannot write %1: %2").arg(path, QString::fromLocal8Bit(strerror(savedErrno)));
        return false;
    }
    return true;
}
