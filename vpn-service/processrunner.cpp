/*
 * Starts and tracks the privileged programs the service runs for its users. start checks the owner
 * rules, the process limits and the executable, copies any configuration into a private folder and
 * then launches a RunningProgram in a group of its own. The Qt signals of each process come back
 * to onStarted, onOutput, onErrorOccurred and onFinished. These send exactly one "started:" report
 * per start and one "finished:" report per process that ran, then call release, which gives the
 * StateOwners claim back. end, endEngines and shutdown all signal whole process groups. A killed
 * OpenVPN engine's host routes are removed through `ip` after it ends.
 */
#include "processrunner.h"

#include "clientfile.h"
#include "enginehostroutes.h"
#include "systemcommand.h"
#include "trustedpath.h"

#include <QDeadlineTimer>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QProcessEnvironment>
#include <QScopedPointer>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <csignal>
#include <unistd.h>

// One program the service started: a process that leads a process group of
// its own, so that ending it ends what it started too.
class RunningProgram : public QProcess
{
public:
    using QProcess::QProcess;

    // The name of the command as decided; reports carry it, and end() matches on it.
    QString name;
    uint uid = 0;
    // Only the engine fields below are derived from it here; it is also passed to StateOwners with
    // effect.
    CommandPolicy::Program program = CommandPolicy::Program::None;
    CommandPolicy::Effect effect = CommandPolicy::Effect::None;
    StateOwners::Claim claim;
    // Set when the program was let past the limits as a restoring tool; limitProblem counts these
    // per user.
    bool restoring = false;
    bool engine = false;
    // Saved at start, because onFinished still needs the group's id after the process is gone.
    qint64 pid = 0;
    // Ensures that only one "started:" report is sent, whether the start is first seen through
    // output, the started signal or a failure.
    bool startReported = false;
    // Holds the private copy of the configuration; the folder goes when the program is deleted.
    QScopedPointer<QTemporaryDir> privateDir;
    QScopedPointer<QFile> log;
    // Output that has not ended in a line feed yet; it is only used when there is no log file.
    QByteArray partialLine;
    // An OpenVPN engine's host routes, removed for it when it is killed.
    QScopedPointer<EngineHostRoutes> hostRoutes;

    // A negative pid signals the whole group. If that fails, the leader alone is signalled, which
    // covers the time before setsid has run in the child.
    void signalGroup(int signal)
    {
        // Right after the fork the program may not lead its group yet.
        const auto leader = static_cast<pid_t>(pid > 0 ? pid : processId());
        if (leader > 0 && ::kill(-leader, signal) != 0)
            ::kill(leader, signal);
    }

protected:
    // Runs in the child between fork and exec. setsid makes the child lead a new group whose id
    // equals its pid, so that kill(-pid) reaches everything it starts. Ignored signals and the
    // signal mask would otherwise be inherited through exec.
    void setupChildProcess() override
    {
        // The service's own signal settings are not the program's.
        ::setsid();
        for (const int signal : {SIGPIPE, SIGTERM, SIGINT, SIGHUP})
            ::signal(signal, SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
    }
};

namespace {
// The programs get only these three variables and nothing from the service's own environment.
QProcessEnvironment cleanEnvironment()
{
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("PATH"),
                       QStringLiteral("/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin"));
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    environment.insert(QStringLiteral("HOME"), QStringLiteral("/root"));
    return environment;
}
} // namespace

ProcessRunner::ProcessRunner(QObject *parent, int maxProcesses, int toolTimeLimit, int maxProcessesPerUser)
    : QObject(parent),
      m_maxProcesses(maxProcesses),
      m_toolTimeLimit(toolTimeLimit),
      m_maxProcessesPerUser(maxProcessesPerUser)
{
    setObjectName(QStringLiteral("ProcessRunner"));
}

ProcessRunner::~ProcessRunner()
{
    // Does nothing when no program is left.
    shutdown(killGraceTime);
}

void ProcessRunner::info(const QString &text) const
{
    qInfo().noquote() << objectName() + QStringLiteral(": ") + text;
}

QString ProcessRunner::startedReport(qint64 pid, int status, const QString &name)
{
    return QStringLiteral("started:%1,%2,%3").arg(QString::number(pid), QString::number(status), name);
}

QString ProcessRunner::finishedReport(qint64 pid, int code, const QString &name)
{
    return QStringLiteral("finished:%1,%2,%3").arg(QString::number(pid), QString::number(code), name);
}

int ProcessRunner::reportedExitCode(int exitCode, QProcess::ExitStatus exitStatus)
{
    // After a crash Qt gives the number of the signal that ended the process.
    return exitStatus == QProcess::CrashExit ? 128 + exitCode : exitCode;
}

int ProcessRunner::runningCount(uint uid) const
{
    return int(std::count_if(m_programs.cbegin(), m_programs.cend(),
                             [uid](const RunningProgram *program) { return program->uid == uid; }));
}

// Below both limits nothing is said. Past either limit, a tool that restores the user's own state
// may still run while that user has fewer than 4 such tools running; the reason names the per-user
// limit when that is the one reached.
QString ProcessRunner::limitProblem(const CommandPolicy::Decision &decision, uint uid, bool *restoring) const
{
    *restoring = false;
    const int own = runningCount(uid);
    if (m_programs.size() < m_maxProcesses && own < m_maxProcessesPerUser)
        return QString();
    if (m_owners && m_owners->restoresOwnState(decision.effect, uid)) {
        const int restoringNow
            = int(std::count_if(m_programs.cbegin(), m_programs.cend(), [uid](const RunningProgram *program) {
                  return program->uid == uid && program->restoring;
              }));
        if (restoringNow < maxRestoringPerUser) {
            *restoring = true;
            return QString();
        }
    }
    return own >= m_maxProcessesPerUser
        ? QStringLiteral("too many running programs of user %1 (%2)")
              .arg(QString::number(uid), QString::number(own))
        : QStringLiteral("too many running programs (%1)").arg(m_programs.size());
}

// The checks come first: owner rules, then limits, then the executable. Any early return before
// take() deletes the new program, and its private folder with it.
ProcessRunner::StartStatus ProcessRunner::start(const CommandPolicy::Decision &decision, uint uid,
                                                QString *reason)
{
    if (m_owners) {
        *reason = m_owners->refusal(decision.program, decision.effect, uid);
        if (!reason->isEmpty())
            return Refused;
    }
    bool restoring = false;
    *reason = limitProblem(decision, uid, &restoring);
    if (!reason->isEmpty())
        return TooManyProcesses;
    *reason = TrustedPath::executableProblem(decision.executable);
    if (!reason->isEmpty())
        return Refused;

    QScopedPointer<RunningProgram> program(new RunningProgram);
    program->name = decision.name;
    program->uid = uid;
    program->program = decision.program;
    program->effect = decision.effect;
    program->restoring = restoring;
    program->engine = decision.program == CommandPolicy::Program::OpenVpn
        || decision.program == CommandPolicy::Program::WireGuard;
    if (decision.program == CommandPolicy::Program::OpenVpn)
        program->hostRoutes.reset(new EngineHostRoutes);
    QStringList arguments = decision.arguments;

    if (!decision.configPath.isEmpty()) {
        QByteArray text;
        // The file is read on the user's behalf, up to the size ClientFile allows.
        if (!ClientFile::read(decision.configPath, uid, ClientFile::maxConfigSize, &text, reason))
            return Refused;
        QByteArray config;
        if (!CommandPolicy::canonicalConfig(decision.program, text, &config, reason))
            return Refused;
        // The program reads the service's own canonical copy, which nobody
        // else can change; the file name stays, as it may name the tunnel.
        program->privateDir.reset(
            new QTemporaryDir(QDir::tempPath() + QStringLiteral("/vpn-service-XXXXXX")));
        const QString copyPath = program->privateDir->filePath(QFileInfo(decision.configPath).fileName());
        QFile copy(copyPath);
        if (!program->privateDir->isValid() || !copy.open(QIODevice::WriteOnly)
            || copy.write(config) != config.size()) {
            *reason = QStringLiteral("cannot copy the configuration");
            return Refused;
        }
        copy.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        // The client's arguments are replaced by ones that point at the private copy.
        arguments = decision.program == CommandPolicy::Program::OpenVpn
            ? CommandPolicy::openVpnArguments(copyPath)
            : CommandPolicy::wireGuardArguments(copyPath, uid);
    }

    if (!decision.logPath.isEmpty()) {
        // A negative descriptor means the log file was refused, and reason says why.
        const int fd = ClientFile::openForAppend(decision.logPath, uid, reason);
        if (fd < 0)
            return Refused;
        program->log.reset(new QFile);
        // With AutoCloseHandle the QFile closes the descriptor when the program is deleted.
        program->log->open(fd, QIODevice::WriteOnly | QIODevice::Append, QFileDevice::AutoCloseHandle);
    }

    // From here on the runner owns the process as its QObject parent, and release is what deletes
    // it.
    RunningProgram *running = program.take();
    running->setParent(this);
    running->setProcessEnvironment(cleanEnvironment());
    running->setWorkingDirectory(QStringLiteral("/"));
    // Merging stderr into stdout makes readyReadStandardOutput carry both.
    running->setProcessChannelMode(QProcess::MergedChannels);
    connect(running, &QProcess::started, this, [this, running]() { onStarted(running); });
    connect(running, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this,
            [this, running](int exitCode, QProcess::ExitStatus exitStatus) {
                onFinished(running, exitCode, exitStatus);
            });
    connect(running, &QProcess::errorOccurred, this,
            [this, running](QProcess::ProcessError error) { onErrorOccurred(running, error); });
    connect(running, &QProcess::readyReadStandardOutput, this, [this, running]() { onOutput(running); });
    // The program is listed and its claim taken before it starts, so that the limits count it and
    // release can give the claim back even if the start fails.
    m_programs.append(running);
    if (m_owners)
        running->claim = m_owners->started(running->program, running->effect, uid);
    // Only tools get a time limit. The timer is a child of the program, so it goes when the
    // program is deleted.
    if (!running->engine) {
        QTimer *limit = new QTimer(running);
        limit->setSingleShot(true);
        connect(limit, &QTimer::timeout, this, [this, running]() {
            qWarning().noquote() << objectName()
                    + QStringLiteral(": %1 runs longer than %2 ms, ending it")
                          .arg(running->name, QString::number(m_toolTimeLimit));
            endProgram(running, true);
        });
        limit->start(m_toolTimeLimit);
    }
    QStringList shownArguments;
    for (const QString &argument : qAsConst(arguments))
        shownArguments << QLatin1Char('"') + argument + QLatin1Char('"');
    info(QStringLiteral("Starting %1 %2 for user %3")
             .arg(decision.executable, shownArguments.join(QLatin1Char(' ')), QString::number(uid)));
    // The results arrive later from the event loop through started, errorOccurred and finished.
    running->start(decision.executable, arguments, QIODevice::ReadOnly);
    return Started;
}

void ProcessRunner::onStarted(RunningProgram *program)
{
    if (program->startReported)
        return;
    program->pid = program->processId();
    program->startReported = true;
    info(QStringLiteral("Started %1, process %2").arg(program->name, QString::number(program->pid)));
    emit report(program->uid, startedReport(program->pid, Started, program->name));
}

void ProcessRunner::onErrorOccurred(RunningProgram *program, QProcess::ProcessError error)
{
    // Only a failed start is reported here; a process that ran is reported by onFinished.
    if (error != QProcess::FailedToStart || program->startReported)
        return;
    qWarning().noquote() << objectName()
            + QStringLiteral(": Cannot start %1: %2").arg(program->name, program->errorString());
    program->startReported = true;
    emit report(program->uid, startedReport(0, FailedToStart, program->name));
    // -1 tells the owners that the program never ran.
    release(program, -1);
}

void ProcessRunner::onOutput(RunningProgram *program)
{
    // Output can be seen before Qt tells of the start; the report comes first.
    onStarted(program);
    const QByteArray data = program->readAllStandardOutput();
    // The route reader sees all output, including output that goes on to the log file.
    if (program->hostRoutes)
        program->hostRoutes->read(data);
    if (program->log) {
        program->log->write(data);
        program->log->flush();
        return;
    }
    program->partialLine += data;
    int end;
    // The loop splits on line feeds and also cuts any run longer than maxOutputLine: 5000 bytes
    // without a line feed emit the first 4096 as one line and keep 904.
    while ((end = program->partialLine.indexOf('\n')) >= 0 || program->partialLine.size() > maxOutputLine) {
        const int length = end >= 0 ? qMin(end, maxOutputLine) : maxOutputLine;
        const QString line = QString::fromUtf8(program->partialLine.left(length)).trimmed();
        // A line feed found within the limit is removed with its line; otherwise only the emitted
        // bytes go, and the rest stays for the next pass.
        program->partialLine.remove(0, end >= 0 && end <= maxOutputLine ? end + 1 : length);
        info(program->name + QStringLiteral(": ") + line);
        emit output(program->uid, program->name, line);
    }
}

void ProcessRunner::onFinished(RunningProgram *program, int exitCode, QProcess::ExitStatus exitStatus)
{
    // Reads what is still buffered, then flushes a last line that has no line feed; with a log
    // file, partialLine stays empty.
    onOutput(program);
    if (!program->partialLine.isEmpty()) {
        program->partialLine += '\n';
        onOutput(program);
    }
    // What the program left behind in its group ends with it.
    if (program->pid > 0)
        ::kill(static_cast<pid_t>(-program->pid), SIGKILL);
    // Routes are removed only after a crash exit, such as a kill by a signal; an engine that exits
    // normally takes its own routes back.
    if (exitStatus == QProcess::CrashExit && program->hostRoutes)
        removeHostRoutes(program);
    const int code = reportedExitCode(exitCode, exitStatus);
    info(QStringLiteral("Finished %1, process %2, exit code %3")
             .arg(program->name, QString::number(program->pid), QString::number(code)));
    emit report(program->uid, finishedReport(program->pid, code, program->name));
    release(program, code);
}

void ProcessRunner::removeHostRoutes(RunningProgram *program)
{
    const QVector<EngineHostRoutes::Route> routes = program->hostRoutes->routes();
    if (routes.isEmpty())
        return;
    const QString ip = SystemCommand::findSystemProgram(QStringLiteral("ip"));
    if (ip.isEmpty()) {
        qWarning().noquote() << objectName() + QStringLiteral(": No 'ip' program, the host routes of %1 stay")
                                                   .arg(program->name);
        return;
    }
    for (const EngineHostRoutes::Route &route : routes) {
        const QStringList arguments = EngineHostRoutes::deleteArguments(route);
        const SystemCommand::Result result = SystemCommand::run(ip, arguments);
        // Drops the first three arguments ("-4 route del" or "-6 route del") from the text that is
        // logged.
        const QString shown = arguments.mid(3).join(QLatin1Char(' '));
        if (result.succeeded())
            info(QStringLiteral("Host route left by the ended %1 removed: %2").arg(program->name, shown));
        else
            info(QStringLiteral("Host route left by the ended %1 not removed: %2 (%3)")
                     .arg(program->name, shown, result.message()));
    }
}

void ProcessRunner::release(RunningProgram *program, int exitCode)
{
    // The program is removed from the list before the check below, so an ending engine does not
    // count as one still running. It is disconnected so that no more of its signals reach the
    // runner, and it is deleted later because this runs inside its own signal.
    m_programs.removeOne(program);
    program->disconnect(this);
    program->deleteLater();
    if (!m_owners)
        return;
    const bool engineRunsOn
        = std::any_of(m_programs.cbegin(), m_programs.cend(), [program](const RunningProgram *other) {
              return other->engine && other->uid == program->uid;
          });
    m_owners->finished(program->effect, program->uid, exitCode, program->claim, engineRunsOn);
}

void ProcessRunner::endProgram(RunningProgram *program, bool force)
{
    // Without force, the program gets SIGTERM only. With force, SIGKILL follows after
    // killGraceTime if it still runs; QPointer skips the kill if the program was deleted by then.
    program->signalGroup(SIGTERM);
    if (!force)
        return;
    QPointer<RunningProgram> guarded(program);
    QTimer::singleShot(killGraceTime, this, [guarded]() {
        if (guarded && guarded->state() != QProcess::NotRunning)
            guarded->signalGroup(SIGKILL);
    });
}

int ProcessRunner::end(const QString &name, bool force, uint uid)
{
    int count = 0;
    for (RunningProgram *program : qAsConst(m_programs)) {
        // Programs that have already stopped and await deletion are neither signalled nor counted.
        if (program->name != name || program->uid != uid || program->state() == QProcess::NotRunning)
            continue;
        ++count;
        endProgram(program, force);
    }
    info(QStringLiteral("%1 %2 of user %3: %4 program(s)")
             .arg(force ? QStringLiteral("Kill") : QStringLiteral("Stop"), name, QString::number(uid),
                  QString::number(count)));
    return count;
}

int ProcessRunner::endEngines(uint uid)
{
    int count = 0;
    for (RunningProgram *program : qAsConst(m_programs)) {
        if (!program->engine || program->uid != uid || program->state() == QProcess::NotRunning)
            continue;
        ++count;
        endProgram(program, true);
    }
    info(QStringLiteral("End the engines of user %1: %2 program(s)")
             .arg(QString::number(uid), QString::number(count)));
    return count;
}

void ProcessRunner::shutdown(int msecs)
{
    if (m_programs.isEmpty())
        return;
    info(QStringLiteral("Ending %1 program(s)").arg(m_programs.size()));
    // Works on a copy, because waitForFinished can run onFinished, and release then changes
    // m_programs.
    const QList<RunningProgram *> programs = m_programs;
    for (RunningProgram *program : programs)
        program->signalGroup(SIGTERM);
    // msecs is one deadline for all programs, not for each. Each wait gets at least 1 ms; a
    // program still running after its wait gets SIGKILL and 1000 ms more.
    QDeadlineTimer deadline(msecs);
    for (RunningProgram *program : programs) {
        if (!program->waitForFinished(static_cast<int>(qMax<qint64>(1, deadline.remainingTime())))) {
            program->signalGroup(SIGKILL);
            program->waitForFinished(1000);
        }
    }
}
