/*
 * Drives the resolvconf or openresolv program, one run per operation through SystemCommand. The
 * record name goes in the arguments, and for additions the record text goes to standard input. A
 * failed run becomes an error text that names the options used. Listing runs "-l" and cuts the
 * output into records at each header line.
 */
#include "resolvconfrecords.h"

#include "systemcommand.h"

namespace {
// Each record in a "-l" listing starts with a line of this prefix followed by the record's name.
const QByteArray recordHeader = "# resolv.conf from ";

QString failure(const QString &what, const SystemCommand::Result &result)
{
    return QStringLiteral("resolvconf %1 failed: %2").arg(what, result.message());
}
} // namespace

QList<DnsDataFile::Record> ResolvconfRecords::parseListing(const QByteArray &output)
{
    QList<DnsDataFile::Record> records;
    const QList<QByteArray> lines = output.split('\n');
    for (int i = 0; i < lines.size(); ++i) {
        const QByteArray &line = lines.at(i);
        // A header line opens a new record named by the rest of the line: "# resolv.conf from
        // eth0" gives record "eth0" with empty content.
        if (line.startsWith(recordHeader)) {
            const QString name = QString::fromLatin1(line.mid(recordHeader.size()).trimmed());
            records << DnsDataFile::Record {name, QByteArray()};
            continue;
        }
        // Text before the first header belongs to no record and is dropped. The empty last piece
        // that split() leaves after a final newline is skipped, so no extra blank line is added.
        if (records.isEmpty() || (line.isEmpty() && i == lines.size() - 1))
            continue;
        // Each line gets back the newline that split() removed, so the content keeps its line
        // layout.
        records.last().content += line + '\n';
    }
    return records;
}

bool ResolvconfRecords::list(QList<DnsDataFile::Record> *records, QString *error) const
{
    const SystemCommand::Result result = SystemCommand::run(m_program, {QStringLiteral("-l")});
    if (!result.succeeded()) {
        *error = failure(QStringLiteral("-l"), result);
        return false;
    }
    *records = parseListing(result.output);
    return true;
}

bool ResolvconfRecords::add(const QString &name, const QStringList &servers, bool exclusive,
                            QString *error) const
{
    QByteArray text;
    for (const QString &server : servers)
        text += "nameserver " + server.toLatin1() + '\n';
    if (!exclusive)
        return addText(name, text, error);
    const SystemCommand::Result result
        = SystemCommand::run(m_program, {QStringLiteral("-x"), QStringLiteral("-a"), name}, text);
    if (!result.succeeded()) {
        *error = failure(QStringLiteral("-x -a %1").arg(name), result);
        return false;
    }
    return true;
}

bool ResolvconfRecords::addText(const QString &name, const QByteArray &text, QString *error) const
{
    const SystemCommand::Result result = SystemCommand::run(m_program, {QStringLiteral("-a"), name}, text);
    if (!result.succeeded()) {
        *error = failure(QStringLiteral("-a %1").arg(name), result);
        return false;
    }
    return true;
}

bool ResolvconfRecords::remove(const QString &name, QString *error) const
{
    // openresolv complains about a missing record unless forced; Debian's
    // resolvconf takes no such option and ignores a missing record anyway.
    const QStringList arguments = m_openresolv
        ? QStringList {QStringLiteral("-f"), QStringLiteral("-d"), name}
        : QStringList {QStringLiteral("-d"), name};
    const SystemCommand::Result result = SystemCommand::run(m_program, arguments);
    if (!result.succeeded()) {
        *error = failure(QStringLiteral("-d %1").arg(name), result);
        return false;
    }
    return true;
}
