// maintenancetool: the client's maintenance tool for Debian installs, in the
// installer framework's place (<prefix>/maintenancetool, one level above the
// client) and with its two switches:
//
//   maintenancetool --checkupdates   prints the version apt would upgrade the
//                                    client's package to, as an <updates>
//                                    element, or that there is none
//   maintenancetool --updater        upgrades that one package through a
//                                    privilege prompt (pkexec), or tells the
//                                    user the command to run
//
// apt is asked as it is configured (APT_CONFIG included); the package lists
// are the ones the system keeps up to date.
#include "buildconfig.h"
#include "packageupdate.h"
#include "systemcommand.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QMessageBox>
#include <QTextStream>

#include <unistd.h>

namespace {
const QString packageName = QStringLiteral(VPN_PACKAGE_NAME);

QString title()
{
    return QString::fromUtf8(BuildConfig::title);
}

bool hasDisplay()
{
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

// Tells the user: in a window on a desktop, and always on the error output.
void tell(QMessageBox::Icon icon, const QString &text, const QString &details = QString())
{
    QTextStream(stderr) << text << '\n' << (details.isEmpty() ? QString() : details + QLatin1Char('\n'));
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return;
    QMessageBox box(icon, title(), text);
    box.setTextInteractionFlags(Qt::TextSelectableByMouse);
    if (!details.isEmpty())
        box.setDetailedText(details);
    box.exec();
}

int checkUpdates()
{
    PackageUpdate update(packageName);
    if (!update.read()) {
        QTextStream(stderr) << update.error() << '\n';
        return 1;
    }
    const QString offered
        = update.updateAvailable() ? PackageUpdate::offeredVersion(update.policy().candidate) : QString();
    QTextStream(stdout) << PackageUpdate::checkOutput(packageName, offered);
    return 0;
}

int runUpdater()
{
    PackageUpdate update(packageName);
    if (!update.read()) {
        tell(QMessageBox::Warning, update.error());
        return 1;
    }
    if (!update.updateAvailable()) {
        tell(QMessageBox::Information, PackageUpdate::noUpdatesText());
        return 0;
    }
    const QString version = update.policy().candidate;
    const QString manual = QObject::tr("To update %1 to version %2, run in a terminal:\n\n%3")
                               .arg(title(), version, update.manualCommand());
    const QString aptGet = SystemCommand::findSystemProgram(QStringLiteral("apt-get"));
    const QString pkexec = SystemCommand::findSystemProgram(QStringLiteral("pkexec"));
    if (aptGet.isEmpty()) {
        tell(QMessageBox::Warning, QStringLiteral("apt-get is not installed"));
        return 1;
    }

    QString program = aptGet;
    QStringList arguments = update.upgradeArguments();
    if (geteuid() != 0) {
        if (pkexec.isEmpty()) {
            tell(QMessageBox::Information, manual);
            return 2;
        }
        arguments.prepend(aptGet);
        program = pkexec;
    }
    // An upgrade has no time limit worth guessing: downloads take what they take.
    const SystemCommand::Result result = SystemCommand::run(program, arguments, {}, -1);
    if (!result.succeeded()) {
        // pkexec ends with 126 when the user dismissed the prompt, 127 when
        // nobody could ask; either way the user can still do it by hand.
        const QString details = QString::fromLocal8Bit(result.output + result.errors).trimmed();
        tell(QMessageBox::Warning, manual, details.right(4000));
        return 1;
    }
    PackageUpdate after(packageName);
    if (!after.read() || after.policy().installed != version) {
        tell(QMessageBox::Warning, manual, QString::fromLocal8Bit(result.output).trimmed().right(4000));
        return 1;
    }
    tell(QMessageBox::Information,
         QObject::tr("%1 was updated to version %2. Start it again to use the new version.")
             .arg(title(), version));
    return 0;
}
} // namespace

int main(int argc, char *argv[])
{
    // Only the updater talks to the user; it does so in windows where there is a desktop.
    bool updater = false;
    for (int i = 1; i < argc; ++i)
        updater = updater || qstrcmp(argv[i], "--updater") == 0;
    QScopedPointer<QCoreApplication> application(updater && hasDisplay() ? new QApplication(argc, argv)
                                                                         : new QCoreApplication(argc, argv));
    QCoreApplication::setApplicationName(QStringLiteral("maintenancetool"));
    QCoreApplication::setApplicationVersion(QString::fromUtf8(BuildConfig::version));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Checks for and installs updates of %1 (package %2).").arg(title(), packageName));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption check(QStringLiteral("checkupdates"), QStringLiteral("Check for updates."));
    const QCommandLineOption install(QStringLiteral("updater"),
                                     QStringLiteral("Install the available update."));
    parser.addOption(check);
    parser.addOption(install);
    parser.process(*application);

    // apt's answers are read in their untranslated form.
    qputenv("LC_ALL", "C");
    if (parser.isSet(check))
        return checkUpdates();
    if (parser.isSet(install))
        return runUpdater();
    parser.showHelp(1);
}
