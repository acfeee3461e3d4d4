/*
 * Reads and writes the DNS data file: a header line, then one space-separated record per line,
 * then a "resolv.conf" line after which the rest of the file is the saved resolver configuration
 * byte for byte. load checks the header and feeds each line to parseLine until the separator. It
 * fills a fresh object and copies it to the caller only when every line was accepted. save builds
 * the same text in an order that load reads back, with each link's "domain" lines right after its
 * "link" line. It writes the text to a temporary file, syncs it, renames it over the target and
 * then syncs the folder. remove unlinks the file and syncs the folder.
 */
#include "dnsdatafile.h"

#include "buildconfig.h"
#include "toolargument.h"
#include "utils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {
// Both format headers share this start and differ only in the version digit, so they have the same
// length.
const QByteArray headerStart = QByteArray("# ") + BuildConfig::title + " DNS data ";
// The current format; format 1 had routes and the configuration only.
const QByteArray header = headerStart + "2\n";
const QByteArray headerVersion1 = headerStart + "1\n";
// The separator line between the records and the raw resolver configuration.
const QByteArray resolvConfLine = "resolv.conf\n";
// The only manager names a "manager" line may carry.
const QStringList managers = {QStringLiteral("file"), QStringLiteral("resolved"),
                              QStringLiteral("openresolv"), QStringLiteral("resolvconf")};

// Reads errno, so it must be called before any other call can overwrite it.
QString systemError()
{
    return QString::fromLocal8Bit(strerror(errno));
}

// Syncing the directory makes a rename or unlink in it durable. Returns false when the folder
// cannot be opened or synced.
bool syncFolder(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

QHostAddress addressWord(const QByteArray &word)
{
    return ToolArgument::ipAddress(QString::fromLatin1(word));
}

// Non-numbers, zero and negative numbers all become 0, which the callers refuse; for example "-3"
// gives 0.
int indexWord(const QByteArray &word)
{
    bool ok = false;
    const int index = word.toInt(&ok);
    return ok && index > 0 ? index : 0;
}
} // namespace

QString DnsDataFile::defaultPath()
{
    // An empty variable counts as unset.
    const QString override = qEnvironmentVariable("VPN_DNS_DATA_FILE");
    return override.isEmpty() ? Utils::dnsDataFileNamePath() : override;
}

bool DnsDataFile::isInterfaceName(const QString &name)
{
    // 1 to 15 characters; a leading '-' is refused even though the class allows it, so "-x" fails.
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_.:@-]{1,15}$"));
    return pattern.match(name).hasMatch() && !name.startsWith(QLatin1Char('-'));
}

bool DnsDataFile::isRecordName(const QString &name)
{
    // The first character may not be '.', ':', '@' or '-'; the name is 1 to 64 characters in all.
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_][A-Za-z0-9_.:@-]{0,63}$"));
    return pattern.match(name).hasMatch();
}

bool DnsDataFile::parseLine(const QByteArray &line)
{
    // The line is split on single spaces, so a doubled space adds an empty word, changes the count
    // and gets the line refused. Any line not matching one form exactly returns false, which load
    // reports as Corrupt.
    const QList<QByteArray> words = line.split(' ');
    const QByteArray key = words.value(0);
    const int count = words.size();
    if (key == "manager" && count == 2 && managers.contains(QString::fromLatin1(words.at(1)))) {
        m_manager = QString::fromLatin1(words.at(1));
        return true;
    }
    if ((key == "route" || key == "server") && count == 2) {
        const QHostAddress address = addressWord(words.at(1));
        if (address.isNull())
            return false;
        // Routes are kept as addresses, while servers are kept as the address's text form.
        if (key == "route")
            m_routes << address;
        else
            m_servers << address.toString();
        return true;
    }
    // A second "tunnel" line replaces the first. Each "link" line starts a new entry with no
    // domains, which the "domain" lines after it fill in.
    if ((key == "tunnel" || key == "link") && count == 3) {
        const int index = indexWord(words.at(1));
        const QString name = QString::fromLatin1(words.at(2));
        if (index == 0 || !isInterfaceName(name))
            return false;
        if (key == "tunnel")
            setTunnel(index, name);
        else
            m_changedLinks << LinkDomains {index, name, {}};
        return true;
    }
    // The last word is the route-only flag and must be exactly "0" or "1".
    if (key == "domain" && count == 4 && (words.at(3) == "0" || words.at(3) == "1")) {
        const int index = indexWord(words.at(1));
        const QString name = QString::fromLatin1(words.at(2));
        // A domain belongs to the link named just before it.
        if (m_changedLinks.isEmpty() || m_changedLinks.last().index != index || !Resolved::isDomainName(name))
            return false;
        m_changedLinks.last().domains << Resolved::Domain {name, words.at(3) == "1"};
        return true;
    }
    if (key == "tunnel-record" && count == 2 && isRecordName(QString::fromLatin1(words.at(1)))) {
        m_tunnelRecord = QString::fromLatin1(words.at(1));
        return true;
    }
    // save writes "record name " with a trailing space when the content is empty. That splits into
    // three words with an empty third, which decodes to empty content. The two-word form also
    // gives empty content.
    if (key == "record" && (count == 2 || count == 3) && isRecordName(QString::fromLatin1(words.at(1)))) {
        const QByteArray encoded = words.value(2);
        const auto decoded = QByteArray::fromBase64Encoding(encoded, QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            return false;
        m_removedRecords << Record {QString::fromLatin1(words.at(1)), *decoded};
        return true;
    }
    return false;
}

DnsDataFile::LoadResult DnsDataFile::load(const QString &path, DnsDataFile *data, QString *error)
{
    QFile file(path);
    // Missing only when the file does not exist; on every other failure *data is left untouched.
    if (!file.exists())
        return Missing;
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return Corrupt;
    }
    const QByteArray content = file.readAll();
    if (!content.startsWith(header) && !content.startsWith(headerVersion1)) {
        *error = QStringLiteral("%1 is not a DNS data file").arg(path);
        return Corrupt;
    }
    const bool version1 = content.startsWith(headerVersion1);
    DnsDataFile parsed;
    // Both headers have the same length, so this offset is right for either format.
    int position = header.size();
    while (true) {
        // Every line must end in '\n'; a file cut off before the separator line is reported as
        // incomplete.
        const int end = content.indexOf('\n', position);
        if (end < 0) {
            *error = QStringLiteral("%1 is incomplete").arg(path);
            return Corrupt;
        }
        const QByteArray line = content.mid(position, end - position);
        position = end + 1;
        if (line + '\n' == resolvConfLine)
            break;
        // Format 1 knew routes only.
        if ((version1 && !line.startsWith("route ")) || !parsed.parseLine(line)) {
            *error = QStringLiteral("%1 holds an unknown line").arg(path);
            return Corrupt;
        }
    }
    // Everything after the separator is the saved configuration, newlines included.
    parsed.m_resolvConf = content.mid(position);
    *data = parsed;
    return Loaded;
}

bool DnsDataFile::save(const QString &path, QString *error) const
{
    // The manager always comes first. load does not need that order, but "domain" lines must
    // follow their "link" line, and the loop below writes them so.
    QByteArray content = header + "manager " + m_manager.toLatin1() + '\n';
    for (const QHostAddress &route : m_routes)
        content += "route " + route.toString().toLatin1() + '\n';
    for (const QString &server : m_servers)
        content += "server " + server.toLatin1() + '\n';
    // Index 0 means no tunnel, and load would refuse such a line, so none is written.
    if (m_tunnelIndex > 0)
        content += "tunnel " + QByteArray::number(m_tunnelIndex) + ' ' + m_tunnelName.toLatin1() + '\n';
    for (const LinkDomains &link : m_changedLinks) {
        const QByteArray index = QByteArray::number(link.index);
        content += "link " + index + ' ' + link.name.toLatin1() + '\n';
        for (const Resolved::Domain &domain : link.domains)
            content
                += "domain " + index + ' ' + domain.name.toLatin1() + (domain.routeOnly ? " 1\n" : " 0\n");
    }
    if (!m_tunnelRecord.isEmpty())
        content += "tunnel-record " + m_tunnelRecord.toLatin1() + '\n';
    for (const Record &record : m_removedRecords)
        content += "record " + record.name.toLatin1() + ' ' + record.content.toBase64() + '\n';
    // The raw configuration comes last, with nothing after it, because load takes the whole rest
    // of the file.
    content += resolvConfLine + m_resolvConf;

    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder)) {
        *error = QStringLiteral("cannot create the folder %1").arg(folder);
        return false;
    }
    // The temporary file lies beside the target, in the same folder, so the rename stays on one
    // file system.
    const QString temporary = path + QStringLiteral(".tmp");
    const QByteArray temporaryName = QFile::encodeName(temporary);
    // O_TRUNC discards what an interrupted earlier save left in the temporary file.
    const int fd = ::open(temporaryName.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        *error = QStringLiteral("cannot create %1: %2").arg(temporary, systemError());
        return false;
    }
    qint64 written = 0;
    // Retries after EINTR and continues after partial writes. A zero or failed write leaves
    // written short, which makes ok false.
    while (written < content.size()) {
        const ssize_t n = ::write(fd, content.constData() + written, size_t(content.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        written += n;
    }
    // The content is synced before the rename, so the name never points to a file whose data is
    // not on disk.
    const bool ok = written == content.size() && ::fsync(fd) == 0;
    // Captured before close(), which could change errno.
    const QString writeError = systemError();
    ::close(fd);
    // The rename replaces the target in one step. On any failure the temporary file is removed and
    // the old file stays as it was. With ok true, systemError() reports the rename's error.
    if (!ok || ::rename(temporaryName.constData(), QFile::encodeName(path).constData()) != 0) {
        *error = QStringLiteral("cannot write %1: %2").arg(path, ok ? systemError() : writeError);
        ::unlink(temporaryName.constData());
        return false;
    }
    // The folder sync makes the rename durable. If it fails the new file is already in place, but
    // false is still returned.
    if (!syncFolder(folder)) {
        *error = QStringLiteral("cannot sync the folder %1: %2").arg(folder, systemError());
        return false;
    }
    return true;
}

bool DnsDataFile::remove(const QString &path, QString *error)
{
    // A file that is already gone counts as removed.
    if (::unlink(QFile::encodeName(path).constData()) != 0 && errno != ENOENT) {
        *error = QStringLiteral("cannot remove %1: %2").arg(path, systemError());
        return false;
    }
    // The result of the folder sync is ignored; only the unlink decides the outcome.
    syncFolder(QFileInfo(path).absolutePath());
    return true;
}
