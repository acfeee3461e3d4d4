#include "fuzzapp.h"
#include "ringlog.h"
#include "wireguardlogger.h"

#include <QString>
#include <QtEndian>

// The engine's ring log as the client reads it. Whatever the file holds, no
// more lines come out than the header announces and the file can hold; and a
// record the engine writes reads back to its text (cut at 512 bytes, never
// inside a character). The input is the whole file, and its first record's
// text, after 8 bytes of time stamp, is also written by the engine's side.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzzApplication();
    const QByteArray file = fuzzBytes(data, size);
    WireGuardLogger logger;
    int lines = 0;
    QObject::connect(&logger, &WireGuardLogger::lineReaded, [&lines](const QString &) { ++lines; });
    const bool read = logger.readBytes(file);
    if (!read) {
        FUZZ_EXPECT(lines == 0);
    } else {
        const qint32 announced = qFromLittleEndian<qint32>(data + 4);
        FUZZ_EXPECT(lines <= announced);
        FUZZ_EXPECT(lines <= (int(size) - WireGuardLogger::headerReadSize) / WireGuardLogger::recordSize);
    }

    if (size < 8)
        return 0;
    // Any time from 1970 to about 2100, so the line's date has its usual form.
    const qint64 stamp = qint64(qFromLittleEndian<quint64>(data) % 4000000000000000000ULL);
    // The engine writes text without NULs; a NUL would end the text early.
    QString text = QString::fromUtf8(file.mid(8));
    text.remove(QChar(0));
    QByteArray written(WireGuardLogger::headerReadSize, '\0');
    qToLittleEndian<quint32>(RingLog::magic, written.data());
    qToLittleEndian<qint32>(1, written.data() + 4);
    written += RingLog::record(stamp, text);
    QString line;
    QObject::connect(&logger, &WireGuardLogger::lineReaded,
                     [&line](const QString &readLine) { line = readLine; });
    FUZZ_EXPECT(logger.readBytes(written));
    // The line is the local time, a blank and the text.
    const QString readText = line.section(QLatin1Char(' '), 2);
    FUZZ_EXPECT(text.toUtf8().startsWith(readText.toUtf8()));
    FUZZ_EXPECT(readText.toUtf8().size() <= RingLog::textSize);
    FUZZ_EXPECT(text.toUtf8().size() <= RingLog::textSize
                || readText.toUtf8().size() > RingLog::textSize - 4);
    return 0;
}
