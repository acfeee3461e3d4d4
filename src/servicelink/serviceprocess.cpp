#include "serviceprocess.h"

#include "message.h"
#include "servicecontroller.h"
#include "utils.h"

#include <QDebug>
#include <QTimer>

namespace {
void sendToService(const QString &command)
{
    if (ServiceController *controller = ServiceController::instance())
        controller->sendCommand(command);
}
} // namespace

ServiceProcess::ServiceProcess(const QString &tagName, QObject *parent) : QObject(parent), m_tagName(tagName)
{
    setObjectName(tagName);
    ServiceController *controller = ServiceController::instance();
    if (!controller) {
        qCritical().noquote() << objectName() + QStringLiteral(": No service controller");
        return;
    }
    connect(controller, &ServiceController::processOutput, this, &ServiceProcess::onProcessOutput);
    connect(controller, &ServiceController::disconnected, this, &ServiceProcess::onServiceLost);
}

QString ServiceProcess::startCommand(const QStringList &programAndArguments)
{
    QStringList words;
    words.reserve(programAndArguments.size());
    for (const QString &word : programAndArguments)
        words << Utils::quotedString(word);
    return QStringLiteral("start: %1").arg(words.join(QLatin1Char(' ')));
}

void ServiceProcess::start(const QStringList &programAndArguments)
{
    start(startCommand(programAndArguments));
}

void ServiceProcess::start(const QString &command)
{
    if (m_sequential) {
        m_queue << command;
        if (m_queue.size() == 1 && m_state == NotRunning)
            startNextQueued();
        return;
    }
    m_state = Starting;
    sendToService(command);
}

void ServiceProcess::startNextQueued()
{
    if (m_queue.isEmpty())
        return;
    if (!m_runLimit) {
        m_runLimit = new QTimer(this);
        m_runLimit->setSingleShot(true);
        connect(m_runLimit, &QTimer::timeout, this, [this]() {
            qWarning().noquote() << objectName()
                    + QStringLiteral(": No end reported, the next command goes on");
            m_state = NotRunning;
            if (!m_queue.isEmpty())
                m_queue.removeFirst();
            startNextQueued();
        });
    }
    m_state = Starting;
    m_runLimit->start(sequentialRunLimit);
    sendToService(m_queue.first());
}

void ServiceProcess::stop(const QString &command)
{
    sendToService(command);
}

void ServiceProcess::sendCommand(const QString &command)
{
    sendToService(command);
}

void ServiceProcess::runEnded()
{
    if (!m_sequential || m_queue.isEmpty())
        return;
    m_runLimit->stop();
    m_queue.removeFirst();
    startNextQueued();
}

void ServiceProcess::onServiceLost()
{
    // A service reports every start it acts on, and one that is going acts on
    // nothing more: a command without its report goes to the next service.
    // The tools run one after the other set a state, so a second run of one
    // that did run after all changes nothing.
    if (!m_sequential || m_state != Starting || m_queue.isEmpty())
        return;
    qWarning().noquote() << objectName()
            + QStringLiteral(": The service went before it reported the start, the command goes again");
    m_runLimit->start(sequentialRunLimit);
    sendToService(m_queue.first());
}

void ServiceProcess::onProcessOutput(const QString &message)
{
    const Message report = Message::fromString(message);
    if (!report.isValid() || report.tagName() != m_tagName)
        return;
    if (report.finished()) {
        // The late end of an earlier run is not the end of the run on its way
        // (a process the service had reported as started before this start)
        // nor of a run whose own process is known: taking it would abandon a
        // connection that is just coming up.
        const ServiceController *controller = ServiceController::instance();
        const bool earlierRun = report.processId() != 0
            && ((m_state == Starting && controller
                 && controller->programRunning(m_tagName, report.processId()))
                || (m_state == Running && m_processId != 0 && report.processId() != m_processId));
        if (earlierRun)
            return;
        m_state = NotRunning;
        m_processId = 0;
        emit finished(report.status());
        runEnded();
    } else if (report.status() == 0) {
        m_state = Running;
        m_processId = report.processId();
        emit started();
    } else {
        m_state = NotRunning;
        m_processId = 0;
        emit error(report.status());
        runEnded();
    }
}
