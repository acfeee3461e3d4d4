#include "dnsdatafile.h"
#include "fuzzapp.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {
bool writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool sameData(const DnsDataFile &a, const DnsDataFile &b)
{
    return a.manager() == b.manager() && a.resolvConf() == b.resolvConf() && a.routes() == b.routes()
        && a.servers() == b.servers() && a.tunnelIndex() == b.tunnelIndex()
        && a.tunnelName() == b.tunnelName() && a.changedLinks() == b.changedLinks()
        && a.tunnelRecord() == b.tunnelRecord() && a.removedRecords() == b.removedRecords();
}
} // namespace

// The DNS tool's data file as "user" and "reset" read it, after a crash
// perhaps half written or damaged: it is read whole or refused with a
// reason; and what was read is written back so that it reads the same
// again, byte for byte on the second writing.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzzApplication();
    // The file is written durably (synced); memory-backed storage keeps the run fast.
    static QTemporaryDir folder(
        (QFileInfo(QStringLiteral("/dev/shm")).isWritable() ? QStringLiteral("/dev/shm") : QDir::tempPath())
        + QStringLiteral("/fuzz-dnsdata-XXXXXX"));
    const QString input = folder.path() + QStringLiteral("/input.dat");
    const QString first = folder.path() + QStringLiteral("/first.dat");
    const QString second = folder.path() + QStringLiteral("/second.dat");
    if (!writeFile(input, fuzzBytes(data, size)))
        return 0;

    DnsDataFile read;
    QString error;
    const DnsDataFile::LoadResult result = DnsDataFile::load(input, &read, &error);
    FUZZ_EXPECT(result != DnsDataFile::Missing);
    if (result == DnsDataFile::Corrupt) {
        FUZZ_EXPECT(!error.isEmpty());
        return 0;
    }
    FUZZ_EXPECT(read.save(first, &error));
    DnsDataFile again;
    FUZZ_EXPECT(DnsDataFile::load(first, &again, &error) == DnsDataFile::Loaded);
    FUZZ_EXPECT(sameData(read, again));
    FUZZ_EXPECT(again.save(second, &error));
    FUZZ_EXPECT(readFile(first) == readFile(second));
    return 0;
}
