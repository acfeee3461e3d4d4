#include "commandpolicy.h"
#include "fuzzapp.h"
#include "message.h"
#include "processrunner.h"

#include <QString>
#include <QtEndian>

// The service's reports as the client reads them. Any text gives a report
// with a non-negative status and process id, or none at all; and what the
// service writes (a process id, a status and the name its policy gives a
// program path) reads back to the same values. The first 12 bytes are the
// process id and the status of such a report, the rest the program path
// and, whole, the text to read.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzzApplication();
    const QString text = QString::fromUtf8(fuzzBytes(data, size));
    const Message message = Message::fromString(text);
    FUZZ_EXPECT(message.status() >= 0 && message.processId() >= 0);
    if (!message.isValid())
        FUZZ_EXPECT(message.tagName().isEmpty() && message.status() == 0 && message.processId() == 0);
    if (size < 12)
        return 0;

    static const CommandPolicy policy(QStringLiteral("/opt/vpn"));
    const qint64 pid = qFromLittleEndian<qint64>(data) & 0x3fffffff;
    const int status = int(qFromLittleEndian<quint32>(data + 8) & 0x7fffffff);
    const QString path = QString::fromUtf8(fuzzBytes(data + 12, size - 12));
    const QString name = policy.check({path}).name;
    for (const QString &report : {ProcessRunner::startedReport(pid, status, name),
                                  ProcessRunner::finishedReport(pid, status, name)}) {
        const Message read = Message::fromString(report);
        FUZZ_EXPECT(read.isValid() && read.started() == report.startsWith(QLatin1String("started:")));
        FUZZ_EXPECT(read.processId() == pid && read.status() == status && read.tagName() == name);
    }
    return 0;
}
