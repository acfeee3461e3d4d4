// Linked into the client for the idle benchmark. With BENCH_IDLE_SERVER set
// to a server address, the client starts signed in as the lab's user with
// automatic connection to that server, as a user who left it connected;
// without it, it starts disconnected and stays so.
#include "settings.h"

#include <QCoreApplication>

namespace {

void prepareSettings()
{
    Settings *settings = Settings::instance();
    const QString server = qEnvironmentVariable("BENCH_IDLE_SERVER");
    settings->setUserName(QStringLiteral("alice"));
    settings->setPassword(QStringLiteral("alice-pass"));
    settings->setNetworkProtocol(Settings::Udp);
    settings->setUdpPortIndex(0);
    settings->setKillswitchEnabled(false);
    settings->setConnectToLastLocation(!server.isEmpty());
    if (!server.isEmpty())
        settings->setCurrentServerId(server);
    settings->saveGeneralSettings();
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(prepareSettings)
