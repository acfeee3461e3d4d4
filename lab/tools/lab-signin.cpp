// lab-signin USER PASSWORD [LOCATION]: writes a lab account into the client's
// settings of the calling user (as "Update" in the settings window stores it)
// and, when given, the location to connect to: a server's name or a country
// code. The demo signs in this way before it opens the client.
#include "settings.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments().mid(1);
    QTextStream err(stderr);
    if (arguments.size() < 2 || arguments.size() > 3) {
        err << "usage: lab-signin USER PASSWORD [LOCATION]\n";
        return 2;
    }
    Settings *settings = Settings::instance();
    settings->setUserName(arguments.at(0));
    settings->setPassword(arguments.at(1));
    if (arguments.size() == 3)
        settings->saveCurrentServerId(arguments.at(2));
    settings->saveGeneralSettings();
    if (!settings->isWritable()) {
        err << "lab-signin: cannot write " << settings->fileName() << '\n';
        return 1;
    }
    QTextStream(stdout) << "signed in as " << settings->userName() << " (" << settings->fileName() << ")\n";
    return 0;
}
