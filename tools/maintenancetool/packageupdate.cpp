/*
 * Reads the client package's state from "apt-cache policy", decides with dpkg whether the
 * candidate is newer, and builds the texts and commands the maintenance tool prints or runs.
 * read() must come first: policy() and updateAvailable() see only what the last read() parsed, and
 * a failed read leaves an empty policy. offeredVersion() and checkOutput() turn the candidate into
 * the installer framework's answer. upgradeArguments() and manualCommand() describe the upgrade of
 * this one package.
 */
#include "packageupdate.h"

#include "systemcommand.h"

#include <QRegularExpression>

PackagePolicy PackagePolicy::parse(const QByteArray &output, const QString &package)
{
    // "PACKAGE:" (or "PACKAGE:ARCH:") opens the package's block; its
    // "Installed:" and "Candidate:" lines follow, "(none)" meaning none.
    PackagePolicy policy;
    bool inBlock = false;
    const QList<QByteArray> lines = output.split('\n');
    for (const QByteArray &rawLine : lines) {
        const QString line = QString::fromUtf8(rawLine);
        // A line that starts without whitespace is a package header. It opens the block only when
        // it ends in ':' and its text before the first ':' equals the package, so "foo:amd64:"
        // matches "foo". Any other header closes the block.
        if (!line.isEmpty() && !line.at(0).isSpace()) {
            const QString name = line.trimmed().section(QLatin1Char(':'), 0, 0);
            inBlock = line.trimmed().endsWith(QLatin1Char(':')) && name == package;
            continue;
        }
        if (!inBlock)
            continue;
        const QString trimmed = line.trimmed();
        // "(none)" becomes an empty string, which the rest of the class reads as no version.
        const auto value = [&trimmed](const QString &key) {
            const QString text = trimmed.mid(key.size()).trimmed();
            return text == QLatin1String("(none)") ? QString() : text;
        };
        if (trimmed.startsWith(QLatin1String("Installed:")))
            policy.installed = value(QStringLiteral("Installed:"));
        else if (trimmed.startsWith(QLatin1String("Candidate:")))
            policy.candidate = value(QStringLiteral("Candidate:"));
    }
    return policy;
}

PackageUpdate::PackageUpdate(const QString &package) : m_package(package)
{ }

bool PackageUpdate::read()
{
    // Resetting first means a failed read never leaves an earlier read's policy behind.
    m_policy = PackagePolicy();
    m_error.clear();
    const QString aptCache = SystemCommand::findSystemProgram(QStringLiteral("apt-cache"));
    if (aptCache.isEmpty()) {
        m_error = QStringLiteral("apt-cache is not installed");
        return false;
    }
    const SystemCommand::Result result = SystemCommand::run(aptCache, {QStringLiteral("policy"), m_package});
    if (!result.succeeded()) {
        m_error = QStringLiteral("apt-cache policy failed: %1").arg(result.message());
        return false;
    }
    m_policy = PackagePolicy::parse(result.output, m_package);
    // An empty installed version covers both a package apt does not know and one it knows but has
    // not installed.
    if (m_policy.installed.isEmpty()) {
        m_error = QStringLiteral("%1 is not installed as a Debian package").arg(m_package);
        return false;
    }
    return true;
}

bool PackageUpdate::updateAvailable() const
{
    // The text comparison spares a dpkg run when both versions are the same. Without dpkg,
    // newerVersion() is false, so no update is reported.
    return !m_policy.installed.isEmpty() && !m_policy.candidate.isEmpty()
        && m_policy.candidate != m_policy.installed && newerVersion(m_policy.candidate, m_policy.installed);
}

bool PackageUpdate::newerVersion(const QString &a, const QString &b)
{
    const QString dpkg = SystemCommand::findSystemProgram(QStringLiteral("dpkg"));
    if (dpkg.isEmpty())
        return false;
    // dpkg --compare-versions exits with 0 exactly when the relation holds, so success means a is
    // greater than b.
    return SystemCommand::run(dpkg, {QStringLiteral("--compare-versions"), a, QStringLiteral("gt"), b})
        .succeeded();
}

QString PackageUpdate::offeredVersion(const QString &debianVersion)
{
    // Example: "1:2.3.4~rc1-2" loses its epoch to become "2.3.4~rc1-2", then its revision after
    // the last '-' to become "2.3.4~rc1". The pattern then keeps "2.3.4". A version starting with
    // a letter gives an empty string.
    QString upstream = debianVersion.trimmed();
    const int epoch = upstream.indexOf(QLatin1Char(':'));
    if (epoch >= 0)
        upstream = upstream.mid(epoch + 1);
    const int revision = upstream.lastIndexOf(QLatin1Char('-'));
    if (revision >= 0)
        upstream = upstream.left(revision);
    static const QRegularExpression leading(QStringLiteral("^[0-9.]*"));
    return leading.match(upstream).captured(0);
}

QString PackageUpdate::noUpdatesText()
{
    return QStringLiteral("There are currently no updates available.");
}

QByteArray PackageUpdate::checkOutput(const QString &package, const QString &offeredVersion)
{
    // An empty version, as when no update is available, prints the no-updates sentence instead of
    // an element.
    if (offeredVersion.isEmpty())
        return noUpdatesText().toUtf8() + '\n';
    // Both values are HTML-escaped, so a quote or an angle bracket cannot break the attributes.
    return QStringLiteral("<updates>\n    <update name=\"%1\" version=\"%2\"/>\n</updates>\n")
        .arg(package.toHtmlEscaped(), offeredVersion.toHtmlEscaped())
        .toUtf8();
}

QStringList PackageUpdate::upgradeArguments() const
{
    // No questions: nobody answers them behind a privilege prompt; changed
    // configuration files keep the user's version.
    return {QStringLiteral("install"),
            QStringLiteral("--only-upgrade"),
            QStringLiteral("-y"),
            QStringLiteral("-q"),
            QStringLiteral("-o"),
            QStringLiteral("Dpkg::Options::=--force-confdef"),
            QStringLiteral("-o"),
            QStringLiteral("Dpkg::Options::=--force-confold"),
            m_package};
}

QString PackageUpdate::manualCommand() const
{
    return QStringLiteral("sudo apt-get install --only-upgrade %1").arg(m_package);
}
