#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// What the maintenance tool knows about the client's Debian package, read
// from apt: the installed version and the candidate apt would install.
struct PackagePolicy
{
    QString installed; // empty when the package is not installed
    QString candidate; // empty when apt offers none

    // Reads the answer of "apt-cache policy PACKAGE" (in the C locale).
    static PackagePolicy parse(const QByteArray &output, const QString &package);
};

// The maintenance tool for Debian installs, in the installer framework's
// manner: "--checkupdates" tells which version apt would upgrade the
// client's package to, "--updater" upgrades that one package.
class PackageUpdate
{
public:
    explicit PackageUpdate(const QString &package);

    QString package() const { return m_package; }

    // Asks apt. False when apt cannot be asked or the package is not
    // installed; error() tells why.
    bool read();
    PackagePolicy policy() const { return m_policy; }
    QString error() const { return m_error; }
    // True when apt's candidate is newer than the installed version.
    bool updateAvailable() const;

    // The version the client is offered: the upstream part of a Debian
    // version (no epoch, no Debian revision) up to its first character
    // other than a digit or a dot, since the client reads only those.
    static QString offeredVersion(const QString &debianVersion);
    // The check's answer in the installer framework's form: an <updates>
    // element with one <update>, or the sentence that there are none.
    static QByteArray checkOutput(const QString &package, const QString &offeredVersion);
    static QString noUpdatesText();

    // The upgrade of this one package, as apt-get arguments.
    QStringList upgradeArguments() const;
    // The command a user can type when the tool cannot ask for the rights itself.
    QString manualCommand() const;

    // True when dpkg orders version a after version b.
    static bool newerVersion(const QString &a, const QString &b);

private:
    QString m_package;
    PackagePolicy m_policy;
    QString m_error;
};
