/*
 * Runs the maintenance tool and reads the installed version. check() starts the tool with
 * --checkupdates under a time limit. Only a normal exit of the latest run parses the merged output
 * and emits newVersionIsAvailable(), which is empty when there is nothing new. currentVersion()
 * reads the component list once per process and caches the result; setComponentListPath() changes
 * the file and clears that cache. updateApp() launches the tool detached in updater mode.
 */
#include "update.h"

#include "utils.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>
#include <QXmlStreamReader>

namespace {
// Matched as a substring of the tool's output, and also logged as the no-update message.
const QString noUpdatesText = QStringLiteral("There are currently no updates available");

// Shared by every Update object; empty means not yet read, so a component list without a version
// is read again on each call.
QString &cachedVersion()
{
    static QString version;
    return version;
}

// Empty means the default path beside the installation is used.
QString &componentListOverride()
{
    static QString path;
    return path;
}
} // namespace

Update::Update(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("Update"));
}

QString Update::maintenanceToolFileName() const
{
    return QFileInfo(Utils::platformExecutable(QStringLiteral("maintenancetool"), false)).fileName();
}

QString Update::maintenanceToolPath() const
{
    if (!m_toolPath.isEmpty())
        return m_toolPath;
    // The installer-framework layout: the tool one level above the executable.
    return QDir::toNativeSeparators(QDir::cleanPath(QCoreApplication::applicationDirPath()
                                                    + QStringLiteral("/../") + maintenanceToolFileName()));
}

QString Update::componentListPath()
{
    if (!componentListOverride().isEmpty())
        return componentListOverride();
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../components.xml"));
}

void Update::setComponentListPath(const QString &path)
{
    componentListOverride() = path;
    cachedVersion().clear();
}

void Update::check()
{
    const QString path = maintenanceToolPath();
    if (!QFileInfo::exists(path)) {
        warning(QStringLiteral("Disabled, '%1' does not exists").arg(maintenanceToolFileName()));
        return;
    }
    // One check at a time: a second request while the tool runs waits for its answer.
    if (isChecking())
        return;
    // The previous, finished process is freed through the event loop; its late signals report
    // nothing, since the handlers compare it against m_checkProcess.
    if (m_checkProcess)
        m_checkProcess->deleteLater();

    auto *process = new QProcess(this);
    m_checkProcess = process;
    process->setProcessChannelMode(QProcess::MergedChannels);
    // The process comparison drops a finished signal from a run that a later check has replaced.
    connect(process, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), this,
            [this, process](int, QProcess::ExitStatus status) {
                // A crashed or killed tool has no answer worth reading.
                if (status == QProcess::NormalExit && process == m_checkProcess)
                    checkForUpdatesProcessFinished();
            });
    connect(process, &QProcess::errorOccurred, this, [this, process](QProcess::ProcessError error) {
        // Only a failed start is logged here; a kill at the time limit is logged by the timer
        // instead.
        if (error == QProcess::FailedToStart)
            warning(QStringLiteral("Cannot start '%1': %2")
                        .arg(maintenanceToolFileName(), process->errorString()));
    });

    // A tool that hangs is ended at the limit; that is no normal exit, so nothing is reported.
    // The limit ends with the run: an idle client has no timer left to wake it.
    auto *limit = new QTimer(process);
    limit->setSingleShot(true);
    connect(limit, &QTimer::timeout, this, [this, process]() {
        warning(QStringLiteral("'%1' did not finish within %2 ms, killed")
                    .arg(maintenanceToolFileName(), QString::number(m_checkTimeout)));
        process->kill();
    });
    // The timer is a child of the process and dies with it; stopping it at NotRunning keeps it
    // from killing a process that already ended.
    connect(process, &QProcess::stateChanged, limit, [limit](QProcess::ProcessState state) {
        if (state == QProcess::NotRunning)
            limit->stop();
    });
    process->start(path, {QStringLiteral("--checkupdates")});
    // When start() fails at once, the state is already NotRunning and no limit is armed.
    if (process->state() != QProcess::NotRunning)
        limit->start(m_checkTimeout);
}

bool Update::isChecking() const
{
    return m_checkProcess && m_checkProcess->state() != QProcess::NotRunning;
}

void Update::checkForUpdatesProcessFinished()
{
    if (!m_checkProcess)
        return;
    const QString version = versionFromOutput(m_checkProcess->readAll());
    if (!version.isEmpty())
        info(QStringLiteral("Finished,  new version is available: ") + version);
    else
        info(noUpdatesText);
    emit newVersionIsAvailable(version);
}

QString Update::versionFromOutput(const QByteArray &output)
{
    // Output after the first NUL byte is ignored.
    const int end = output.indexOf('\0');
    const QString text = QString::fromUtf8(end < 0 ? output : output.left(end));
    if (text.contains(noUpdatesText))
        return QString();
    // For output containing version="1.2.3", the match is that text, and stripping the prefix and
    // quotes leaves 1.2.3; with no match the result is empty.
    static const QRegularExpression pattern(QStringLiteral("version=\"[\\d,\\.]+\""));
    QString version = pattern.match(text).captured(0);
    version.remove(QStringLiteral("version="));
    version.remove(QLatin1Char('"'));
    return version;
}

void Update::updateApp()
{
    qint64 pid = 0;
    const bool started
        = QProcess::startDetached(maintenanceToolPath(), {QStringLiteral("--updater")}, QString(), &pid);
    info(QStringLiteral("Maintenance tool started in update mode: ") + Utils::boolString(started)
         + QStringLiteral(", pid: ") + QString::number(pid));
}

QString Update::currentVersion()
{
    QString &cached = cachedVersion();
    if (!cached.isEmpty())
        return cached;
    QFile file(componentListPath());
    // An unreadable file gives an empty version and nothing is cached, so the next call tries
    // again.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    cached = versionFromComponentList(file.readAll());
    return cached;
}

QString Update::versionFromComponentList(const QByteArray &xml)
{
    QString version;
    QXmlStreamReader reader(xml);
    while (!reader.atEnd()) {
        reader.readNext();
        // When there are several Version elements, the last complete one wins.
        if (reader.isStartElement() && reader.name() == QLatin1String("Version")) {
            const QString text = reader.readElementText(QXmlStreamReader::SkipChildElements);
            // An element cut short by a fault in the file is no version.
            if (!reader.hasError())
                version = text;
        }
    }
    // A parse error still returns the last complete version found before it.
    if (reader.hasError())
        qDebug().noquote() << QStringLiteral("Update: Cannot parse XML: ") + reader.errorString();
    return version;
}

void Update::info(const QString &text) const
{
    qInfo().noquote() << objectName() + QStringLiteral(": ") + text;
}

void Update::warning(const QString &text) const
{
    qWarning().noquote() << objectName() + QStringLiteral(": ") + text;
}
