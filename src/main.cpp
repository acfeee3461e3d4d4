#include "application.h"
#include "env.h"
#include "logger.h"
#include "settings.h"
#include "singleinstance.h"
#include "update.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QMessageBox>
#include <QPushButton>

namespace {
void showErrorBox(const QString &text)
{
    qCritical().noquote() << text;
    QMessageBox box(QMessageBox::Critical, Settings::titleName(), text);
    box.addButton(QCoreApplication::translate("main", "Ok"), QMessageBox::AcceptRole);
    box.exec();
}

int showCriticalErrorBox()
{
    QMessageBox box(
        QMessageBox::Critical, Settings::titleName(),
        QCoreApplication::translate("main", "Critical error, exiting (Click 'Show logs' for details)."));
    box.addButton(QCoreApplication::translate("main", "Close"), QMessageBox::AcceptRole);
    QPushButton *showLogs
        = box.addButton(QCoreApplication::translate("main", "Show logs"), QMessageBox::ActionRole);
    // "Show logs" opens the folder and leaves the box open.
    showLogs->disconnect();
    QObject::connect(showLogs, &QAbstractButton::clicked, []() { Logger::instance()->openLogFolder(); });
    box.exec();
    return -1;
}
} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    // The widgets (tray menu, notification balloon, message boxes) paint with
    // the raster engine: without this, the first widget window makes the X11
    // platform initialise OpenGL to choose its visual, which maps the GL
    // driver (with llvmpipe some 45 MB) into a client that never draws a
    // widget with OpenGL.
    QCoreApplication::setAttribute(Qt::AA_ForceRasterWidgets);
    qputenv("QML_DISABLE_DISK_CACHE", "1");

    QApplication application(argc, argv);
    SingleInstance instance(Settings::titleName());
    // Without its lock the client cannot tell whether another instance runs: the user is told why.
    if (!instance.errorString().isEmpty()) {
        showErrorBox(instance.errorString());
        return -1;
    }
    if (instance.isRunning()) {
        instance.sendMessage(QString(), 5000);
        return 0;
    }

    QString error;
    if (!Application::validInstallation(error)) {
        showErrorBox(error);
        return 1;
    }

    QApplication::setQuitOnLastWindowClosed(false);
    QCoreApplication::setApplicationName(Settings::titleName());
    QCoreApplication::setApplicationVersion(Update::currentVersion());

    QCommandLineParser parser;
    parser.setApplicationDescription(QString());
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption debugOption(QStringList {QStringLiteral("d"), QStringLiteral("debug")},
                                         QCoreApplication::translate("main", "Debug mode."));
    parser.addOption(debugOption);
    parser.process(application);
    Env::setDebugMode(parser.isSet(debugOption));

    Application client(application);
    if (client.initialized()) {
        QObject::connect(&instance, &SingleInstance::messageReceived, &client, &Application::messageReceived);
        return application.exec();
    }
    return showCriticalErrorBox();
}
