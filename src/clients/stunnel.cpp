/*
 * Runs the Stealth-mode stunnel as a child process and turns its output into one started(true) or
 * started(false) per start. start() fills in the packaged configuration template, ends stunnels
 * left from earlier runs, then launches the program with the configuration path. onReadyRead()
 * looks for the success text in the merged output. m_waiting decides whether an end, an error or
 * the timer counts as a failed start (fail()) or, after the report, as finished(). m_ending hides
 * exits that this object causes itself through endProcess().
 */
#include "stunnel.h"

#include "utils.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QTimer>

#include <algorithm>

#include <csignal>
#include <sys/types.h>
#include <unistd.h>

namespace {
const QString successReport = QStringLiteral("Configuration successful");
const QString hostNamePlaceholder = QStringLiteral("<HOSTNAME>");
const QString optionsPlaceholder = QStringLiteral("<ADVANCED_OPTIONS>");
const QString advancedOptions = QStringLiteral("foreground = yes");
// Milliseconds that endProcess() waits for its own process to end.
constexpr int stopTimeout = 30000;
// Milliseconds that leftover stunnels get after SIGTERM before they are sent SIGKILL.
constexpr int leftoverTimeout = 3000;

// A zombie has ended already; only its parent has not collected it yet.
bool isAlive(pid_t pid)
{
    // No stat file means no such process, so false.
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray stat = file.read(4096);
    // The command name sits in parentheses and may itself hold ')', so the last ')' is used. In
    // "123 (stunnel) Z ...", end+1 is the space and end+2 is the state letter 'Z', which gives
    // false.
    const int end = stat.lastIndexOf(')');
    return end > 0 && stat.size() > end + 2 && stat.at(end + 2) != 'Z';
}

QString decode(QByteArray bytes)
{
    // Output and resources are cut at the first NUL, so "abc\0def" decodes as "abc".
    const int nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes.truncate(nul);
    return QString::fromUtf8(bytes);
}
} // namespace

Stunnel::Stunnel(QObject *parent)
    : QObject(parent), m_process(new QProcess(this)), m_startTimer(new QTimer(this))
{
    setObjectName(QStringLiteral("Stunnel"));
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    connect(m_process, &QProcess::readyRead, this, &Stunnel::onReadyRead);
    connect(m_process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this,
            &Stunnel::onFinished);
    connect(m_process, &QProcess::errorOccurred, this, &Stunnel::onErrorOccurred);
    m_startTimer->setSingleShot(true);
    connect(m_startTimer, &QTimer::timeout, this, &Stunnel::onStartTimeout);
}

Stunnel::~Stunnel()
{
    stop();
}

QString Stunnel::appFileName() const
{
    return Utils::platformExecutable(QStringLiteral("stunnel"), false);
}

QString Stunnel::appFileNamePath() const
{
    if (!m_programPath.isEmpty())
        return m_programPath;
    return QDir::toNativeSeparators(
        QStringLiteral("%1/stunnel/bin/%2").arg(QCoreApplication::applicationDirPath(), appFileName()));
}

QString Stunnel::confFileName() const
{
    return QStringLiteral("stunnel.conf");
}

QString Stunnel::confFileNamePath() const
{
    return QDir::toNativeSeparators(QStringLiteral("%1/%2").arg(Utils::programDataPath(), confFileName()));
}

bool Stunnel::writeConfigFile(const QString &hostName)
{
    QFile resource(QStringLiteral(":/resources/config/%1").arg(confFileName()));
    if (!resource.open(QIODevice::ReadOnly)) {
        qWarning().noquote() << objectName() + QStringLiteral(": Can't open stunnel resource file!");
        return false;
    }
    QString text = decode(resource.readAll());
    text.replace(hostNamePlaceholder, hostName);
    text.replace(optionsPlaceholder, advancedOptions);
    // The port is changed only by rewriting the template's exact default accept line; a template
    // without that text keeps its own port.
    if (m_localPort != defaultLocalPort)
        text.replace(QStringLiteral("accept = 127.0.0.1:%1").arg(defaultLocalPort),
                     QStringLiteral("accept = 127.0.0.1:%1").arg(m_localPort));

    const QString path = confFileNamePath();
    // Removed first, so a stale file can never pass the size check below.
    QFile::remove(path);
    Utils::makeDirPath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
        qWarning().noquote() << objectName() + QStringLiteral(": Can't open stunnel file for writing!");
        return false;
    }
    file.write(text.toUtf8());
    file.close();
    // An empty written file counts as a failure.
    return QFileInfo(path).size() > 0;
}

bool Stunnel::start(const QString &hostName)
{
    // Ends any running process and clears a pending wait, so every start begins from a stopped
    // state.
    stop();
    m_errorText.clear();
    if (!writeConfigFile(hostName)) {
        m_errorText = tr("the stunnel configuration could not be written");
        return false;
    }
    m_outputTail.clear();
    // A stunnel of an earlier run that crashed would still hold the local port.
    endLeftoverInstances();
    const QString program = appFileNamePath();
    const QString config = confFileNamePath();
    // Set before the start: a program that cannot be started is reported at once.
    m_waiting = true;
    m_startTimer->start(m_startTimeout);
    m_process->start(program, {config}, QIODevice::ReadWrite);
    qInfo().noquote() << objectName()
            + QStringLiteral(": Process started with args: '%1', '%2'").arg(program, config);
    // True means only that the launch was requested; the outcome comes later through started().
    return true;
}

void Stunnel::stop()
{
    m_waiting = false;
    m_startTimer->stop();
    // With no process running there is nothing to end, and leftover stunnels are not searched for.
    if (m_process->state() == QProcess::NotRunning)
        return;
    qInfo().noquote() << objectName() + QStringLiteral(": Stop process");
    endProcess();
    endLeftoverInstances();
}

void Stunnel::endProcess()
{
    // Closing the process makes onFinished() run during the wait; m_ending makes it ignore that
    // end.
    m_ending = true;
    m_process->close();
    m_process->waitForFinished(stopTimeout);
    m_ending = false;
}

void Stunnel::fail(const QString &reason)
{
    // The timer is stopped and the wait is cleared before the process is ended, so the timeout
    // cannot cause a second failure.
    m_waiting = false;
    m_startTimer->stop();
    m_errorText = reason;
    qWarning().noquote() << objectName() + QStringLiteral(": ") + reason;
    if (m_process->state() != QProcess::NotRunning)
        endProcess();
    // The configuration is removed on failure as well as after the success report.
    QFile::remove(confFileNamePath());
    emit started(false);
}

void Stunnel::onErrorOccurred(QProcess::ProcessError error)
{
    // Every other error ends in finished().
    if (error == QProcess::FailedToStart && m_waiting)
        fail(tr("stunnel could not be started (%1)").arg(m_process->errorString()));
}

void Stunnel::onStartTimeout()
{
    if (m_waiting)
        fail(tr("stunnel did not report a working configuration in time"));
}

// Blocks the caller by polling every 20 ms, for about 3000 ms at most.
void Stunnel::endLeftoverInstances() const
{
    const QString config = confFileNamePath();
    const QStringList names = {appFileName(), QStringLiteral("stunnel4")};
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    const pid_t own = getpid();
    QList<pid_t> leftovers;
    for (const QString &entry : entries) {
        bool ok = false;
        const pid_t pid = entry.toInt(&ok);
        if (!ok || pid <= 0 || pid == own)
            continue;
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(entry));
        if (!cmdline.open(QIODevice::ReadOnly))
            continue;
        // The command line exactly as this client starts stunnel: the program and the configuration path.
        const QList<QByteArray> arguments = cmdline.read(64 * 1024).split('\0');
        if (arguments.size() != 3 || !arguments.at(2).isEmpty()
            || QString::fromUtf8(arguments.at(1)) != config
            || !names.contains(QFileInfo(QString::fromUtf8(arguments.at(0))).fileName()))
            continue;
        qInfo().noquote() << objectName() + QStringLiteral(": End leftover process %1").arg(pid);
        // Only processes that accepted the signal are waited for.
        if (::kill(pid, SIGTERM) == 0)
            leftovers << pid;
    }

    QElapsedTimer waited;
    waited.start();
    while (!leftovers.isEmpty()) {
        leftovers.erase(
            std::remove_if(leftovers.begin(), leftovers.end(), [](pid_t pid) { return !isAlive(pid); }),
            leftovers.end());
        if (leftovers.isEmpty())
            break;
        if (waited.elapsed() > leftoverTimeout) {
            for (const pid_t pid : qAsConst(leftovers))
                ::kill(pid, SIGKILL);
            break;
        }
        QThread::msleep(20);
    }
}

void Stunnel::onReadyRead()
{
    // Output is read in chunks, so the report may arrive split across two of them.
    const QString chunk = decode(m_process->readAll());
    const QString text = m_outputTail + chunk;
    // Keep less than one whole report, so no report is seen twice.
    m_outputTail = text.right(successReport.size() - 1);
    if (!text.contains(successReport))
        return;
    m_waiting = false;
    m_startTimer->stop();
    qInfo().noquote() << objectName() + QStringLiteral(": Configuration successful");
    QFile::remove(confFileNamePath());
    emit started(true);
}

void Stunnel::onFinished(int exitCode, QProcess::ExitStatus exitStatus)
{
    qInfo().noquote() << objectName()
            + QStringLiteral(": Process finished with exit code '%1' and status '%2'")
                  .arg(QString::number(exitCode), QString::number(int(exitStatus)));
    // The end came from stop() or fail() and is not reported again.
    if (m_ending)
        return;
    const QString reason = exitStatus == QProcess::CrashExit
        ? tr("stunnel crashed")
        : tr("stunnel ended with exit code %1").arg(exitCode);
    // An end before the report is a failed start; after the report it is reported as finished().
    if (m_waiting) {
        fail(reason);
        return;
    }
    m_errorText = reason;
    emit finished();
}
