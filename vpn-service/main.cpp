// The vpn-service: runs the product's privileged programs for the client.
#include "accessrule.h"
#include "buildconfig.h"
#include "commandpolicy.h"
#include "processrunner.h"
#include "quitsignals.h"
#include "servicelog.h"
#include "serviceserver.h"
#include "stateowners.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDebug>

#include <unistd.h>

int main(int argc, char *argv[])
{
    // The application object has to exist before the parser can process its arguments.
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vpn-service"));
    QCoreApplication::setApplicationVersion(QString::fromUtf8(BuildConfig::version));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Runs the privileged programs of %1 for its client.")
                                         .arg(QString::fromUtf8(BuildConfig::title)));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("TCP port on 127.0.0.1."),
                                        QStringLiteral("port"), QStringLiteral("6457"));
    const QCommandLineOption logOption(QStringLiteral("log"), QStringLiteral("Log file."),
                                       QStringLiteral("file"), ServiceLog::defaultPath());
    // Who may use the service: root and this group's members, nobody else.
    const QCommandLineOption groupOption(
        QStringLiteral("allow-group"),
        QStringLiteral("The group whose members may use the service besides root (default: %1).")
            .arg(QString::fromUtf8(BuildConfig::brand)),
        QStringLiteral("group"), QString::fromUtf8(BuildConfig::brand));
    const QCommandLineOption stateOption(QStringLiteral("state-dir"),
                                         QStringLiteral("Root-only folder for the service's state."),
                                         QStringLiteral("folder"), QStringLiteral("/run/vpn-service"));
    parser.addOption(portOption);
    parser.addOption(logOption);
    parser.addOption(groupOption);
    parser.addOption(stateOption);
    // Exits the process itself for --help, --version or an unknown option.
    parser.process(application);

    const QString logPath = parser.value(logOption);
    // Installed first so that later messages go to the file; if it cannot be written, the service
    // still runs and only warns.
    if (!ServiceLog::install(logPath))
        qWarning().noquote() << QStringLiteral("VpnService: Cannot write the log file '%1'").arg(logPath);

    bool portOk = false;
    const uint port = parser.value(portOption).toUInt(&portOk);
    // toUInt accepts 0 and values above 65535, so the range 1–65535 is checked here; an invalid
    // port exits with 2, a failed listen with 1.
    if (!portOk || port == 0 || port > 65535) {
        qCritical().noquote()
            << QStringLiteral("VpnService: Invalid port '%1'").arg(parser.value(portOption));
        return 2;
    }

    qInfo().noquote() << QStringLiteral("VpnService: %1 vpn-service version '%2', process %3, directory '%4'")
                             .arg(QString::fromUtf8(BuildConfig::title),
                                  QCoreApplication::applicationVersion(),
                                  QString::number(QCoreApplication::applicationPid()),
                                  QCoreApplication::applicationDirPath());
    // The service runs on without root and only warns.
    if (::geteuid() != 0)
        qWarning().noquote() << QStringLiteral(
            "VpnService: Not running as root; the programs will lack rights");
    // The programs are ended and reported before the service goes.
    QuitSignals quitSignals;
    QObject::connect(&quitSignals, &QuitSignals::received, &application, [](int signal) {
        qInfo().noquote() << QStringLiteral("VpnService: Signal %1, quitting").arg(signal);
        QCoreApplication::quit();
    });
    // If the quit signals cannot be watched, the service still runs; it then lacks this orderly
    // way to stop.
    if (!quitSignals.watch())
        qWarning().noquote() << QStringLiteral("VpnService: Cannot watch the quit signals");

    // The owners record is kept in the state folder; with the default option this is
    // /run/vpn-service/owners.
    StateOwners owners(parser.value(stateOption) + QStringLiteral("/owners"));
    ProcessRunner runner;
    // The runner keeps only a pointer. owners is declared before runner, so it is destroyed after
    // it, and the runner's own shutdown can still use it.
    runner.setStateOwners(&owners);
    // The server is declared after the runner it points to, so it is destroyed first.
    ServiceServer server(CommandPolicy(QCoreApplication::applicationDirPath()),
                         AccessRule(parser.value(groupOption)), &runner);
    if (!server.listen(static_cast<quint16>(port))) {
        qCritical().noquote() << QStringLiteral("VpnService: Cannot listen on 127.0.0.1:%1: %2")
                                     .arg(QString::number(port), server.errorString());
        return 1;
    }
    // exec returns once the signal handler above calls quit.
    const int result = application.exec();
    // Stops the programs while the server still exists, so their "finished:" reports can still
    // reach the sessions before those are closed.
    runner.shutdown(ProcessRunner::killGraceTime);
    // The clients learn of those ends before the service goes: a client that
    // does not hear of its engine's end takes it for one it asked for.
    server.closeSessions(1000);
    qInfo().noquote() << QStringLiteral("VpnService: Stopped");
    return result;
}
