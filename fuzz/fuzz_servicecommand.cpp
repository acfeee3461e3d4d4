#include "commandpolicy.h"
#include "fuzzapp.h"
#include "servicecommand.h"

#include <QRegularExpression>
#include <QString>

namespace {
const QString serviceDir = QStringLiteral("/opt/vpn");

bool hasControlCharacter(const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return true;
    }
    return false;
}

QString quoted(const QStringList &words)
{
    QStringList parts;
    for (const QString &word : words)
        parts << QLatin1Char('"') + word + QLatin1Char('"');
    return QStringLiteral("start: ") + parts.join(QLatin1Char(' '));
}
} // namespace

// A client's command frame as the service reads it, and what its policy makes
// of a start: a kill or stop names a plain process name; a start's words read
// back from their quoted form; a report name never breaks a report's fields;
// what is allowed runs one of the four programs with arguments free of
// control characters.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzzApplication();
    static const QRegularExpression namePattern(QStringLiteral("^[A-Za-z0-9._-]{1,64}$"));
    static const CommandPolicy policy(serviceDir);

    const QString frame = QString::fromUtf8(fuzzBytes(data, size));
    const ServiceCommand command = ServiceCommand::parse(frame);
    switch (command.kind()) {
    case ServiceCommand::Kind::Invalid:
        FUZZ_EXPECT(!command.error().isEmpty());
        return 0;
    case ServiceCommand::Kind::Init:
        return 0;
    case ServiceCommand::Kind::Kill:
    case ServiceCommand::Kind::Stop:
        FUZZ_EXPECT(namePattern.match(command.name()).hasMatch());
        return 0;
    case ServiceCommand::Kind::Start:
        break;
    }

    const QStringList words = command.words();
    FUZZ_EXPECT(!words.isEmpty() && words.size() <= ServiceCommand::maxWords);
    const ServiceCommand again = ServiceCommand::parse(quoted(words));
    FUZZ_EXPECT(again.kind() == ServiceCommand::Kind::Start && again.words() == words);

    const CommandPolicy::Decision decision = policy.check(words);
    const QString name = decision.name;
    FUZZ_EXPECT(name.size() <= 64 && !name.contains(QLatin1Char(',')) && !name.contains(QLatin1Char(':'))
                && !name.contains(QLatin1Char(' ')) && !hasControlCharacter(name));
    if (!decision.allowed) {
        FUZZ_EXPECT(!decision.reason.isEmpty());
        return 0;
    }
    FUZZ_EXPECT(decision.program != CommandPolicy::Program::None);
    FUZZ_EXPECT(decision.executable == policy.executablePath(decision.program));
    FUZZ_EXPECT(decision.arguments == words.mid(1));
    for (const QString &argument : decision.arguments)
        FUZZ_EXPECT(!hasControlCharacter(argument));
    if (decision.program == CommandPolicy::Program::OpenVpn
        || decision.program == CommandPolicy::Program::WireGuard)
        FUZZ_EXPECT(decision.configPath.startsWith(QLatin1Char('/')));
    return 0;
}
