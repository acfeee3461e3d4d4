/*
 * Keeps the WebSocket link to the local service and the state around it. The constructor records
 * itself as the instance; when active, it calls initialize, which creates and wires the socket,
 * schedules a one-off initial status and opens the connection. onConnected stops the check timer,
 * wires incoming messages once, sends the init command once, sends the buffered commands and
 * reports the initial status. A lost link restarts the timer, whose checkConnectionTimer aborts
 * and reopens the socket. Incoming reports keep the set of (tag, process id) pairs that
 * programRunning answers from. forceQuit cuts every socket connection and ends reconnection.
 */
#include "servicecontroller.h"

#include "message.h"

#include "utils.h"

#include <QDebug>
#include <QTimer>
#include <QUrl>
#include <QWebSocket>

QPointer<ServiceController> ServiceController::s_instance;

namespace {
const QString serviceHost = QStringLiteral("127.0.0.1");
const QString initCommand = QStringLiteral("init: connection");
} // namespace

ServiceController::ServiceController(bool active, QObject *parent, quint16 port, int checkInterval)
    : QObject(parent), m_port(port), m_checkInterval(checkInterval)
{
    setObjectName(QStringLiteral("ServiceController"));
    // s_instance is a QPointer, so instance() returns null once this controller is destroyed.
    s_instance = this;
    // An inactive controller keeps a null socket and timer; isForceQuit then returns true, so the
    // timer slot and the initial status do nothing.
    if (!active)
        return;

    // The check timer runs only while the link is down: a connected client
    // that sits idle is not woken every interval for nothing.
    m_checkTimer = new QTimer(this);
    m_checkTimer->setInterval(m_checkInterval);
    connect(m_checkTimer, &QTimer::timeout, this, &ServiceController::checkConnectionTimer);
    initialize();
    m_checkTimer->start();
}

ServiceController::~ServiceController()
{
    // Going away is not a lost connection: nobody hears from the socket again.
    if (m_socket)
        m_socket->disconnect(this);
}

ServiceController *ServiceController::instance()
{
    return s_instance;
}

void ServiceController::info(const QString &text) const
{
    qInfo().noquote() << objectName() + QStringLiteral(": ") + text;
}

void ServiceController::initialize()
{
    m_connected = false;
    m_socket = new QWebSocket(QString(), QWebSocketProtocol::Version13, this);
    connect(m_socket, &QWebSocket::connected, this, &ServiceController::onConnected);
    // onConnected is connected first, so listeners of connected() hear it only after the buffer
    // has been sent.
    connect(m_socket, &QWebSocket::connected, this, &ServiceController::connected);
    connect(m_socket, QOverload<QAbstractSocket::SocketError>::of(&QWebSocket::error), this,
            &ServiceController::onWebSocketError);
    connect(m_socket, &QWebSocket::disconnected, this, &ServiceController::onSocketDisconnected);
    // If neither a connection nor an error arrives within one interval, the initial status is
    // still reported; only the first of these three events counts.
    QTimer::singleShot(m_checkInterval, this, &ServiceController::sendInitialConnectionStatus);
    openConnection();
}

void ServiceController::openConnection()
{
    m_socket->open(QUrl(QStringLiteral("ws://%1:%2").arg(serviceHost, QString::number(m_port))));
}

void ServiceController::checkConnectionTimer()
{
    if (isForceQuit() || m_connected)
        return;
    qWarning().noquote() << objectName() + QStringLiteral(": Reopen connection");
    // Aborting drops a half-open attempt, so the same socket object is reopened and serves the
    // whole lifetime.
    m_socket->abort();
    openConnection();
}

void ServiceController::onConnected()
{
    info(QStringLiteral("Connected to vpn-service"));
    m_connected = true;
    m_checkTimer->stop();
    // onConnected runs after every reconnect on the same socket; wiring the slot again would
    // deliver each message twice.
    if (!m_messagesWired) {
        m_messagesWired = true;
        connect(m_socket, &QWebSocket::textMessageReceived, this, &ServiceController::onTextMessageReceived);
    }
    // The init command goes out only on the first connection, not after a reconnect.
    if (!m_initCommandSent) {
        sendInitCommand();
        m_initCommandSent = true;
    }
    while (!m_buffer.isEmpty()) {
        const QString command = m_buffer.first();
        info(QStringLiteral("Save data in buffer: ") + shownCommand(command));
        sendTextMessage(command);
        m_buffer.removeFirst();
    }
    sendInitialConnectionStatus();
}

void ServiceController::sendCommand(const QString &command)
{
    if (!m_socket)
        return;
    if (command.isEmpty()) {
        info(QStringLiteral("Invalid command"));
        return;
    }
    // isValid is checked as well, because m_connected stays true until the disconnected signal
    // arrives.
    if (m_connected && m_socket->isValid()) {
        sendTextMessage(command);
        return;
    }
    // The buffer has no size limit and keeps repeated commands.
    m_buffer.append(command);
    qWarning().noquote() << objectName()
            + QStringLiteral(": Socket status: '%1', last error: '%2', data will be buffered: %3")
                  .arg(Utils::boolString(m_socket->isValid()), m_socket->errorString(),
                       shownCommand(command));
}

void ServiceController::sendInitCommand()
{
    sendTextMessage(initCommand);
}

void ServiceController::sendTextMessage(const QString &text)
{
    if (!m_socket)
        return;
    info(QStringLiteral("Send data: [") + shownCommand(text) + QLatin1Char(']'));
    m_socket->sendTextMessage(text);
}

QString ServiceController::shownCommand(const QString &command)
{
    // Start commands carry full paths; the log gets file names only.
    return command.startsWith(QLatin1String("start")) ? Utils::replacePathsWithFileNames(command) : command;
}

void ServiceController::flush()
{
    if (m_socket)
        m_socket->flush();
}

void ServiceController::onTextMessageReceived(const QString &message)
{
    // Every message of the service ends with one terminator character.
    const QString text = message.left(message.size() - 1);
    info(QStringLiteral("Received data: [") + text.simplified() + QLatin1Char(']'));
    if (text.isEmpty())
        return;
    // Every listener hears a report with the program still known as running,
    // so the end of a run is told from the end of an earlier one.
    const Message report = Message::fromString(text);
    const QPair<QString, qint64> program(report.tagName(), report.processId());
    // Only a successful start with a nonzero process id is recorded.
    if (report.started() && report.status() == 0 && report.processId() != 0)
        m_runningPrograms.insert(program);
    emit processOutput(text);
    if (report.finished())
        m_runningPrograms.remove(program);
}

bool ServiceController::programRunning(const QString &tagName, qint64 processId) const
{
    return m_runningPrograms.contains(qMakePair(tagName, processId));
}

void ServiceController::onWebSocketError(QAbstractSocket::SocketError)
{
    info(QStringLiteral("Socket error: '%1'").arg(m_socket->errorString()));
    sendInitialConnectionStatus();
}

void ServiceController::sendInitialConnectionStatus()
{
    if (isForceQuit() || m_initialStatusSent)
        return;
    m_initialStatusSent = true;
    emit initialConnectionStatusChanged();
}

void ServiceController::onSocketDisconnected()
{
    // A failed open that never connected is skipped: no critical log, no disconnected signal, and
    // the check timer is still running.
    if (!m_connected)
        return;
    qCritical().noquote() << objectName() + QStringLiteral(": Connection lost");
    m_connected = false;
    if (!m_socket->isValid())
        m_socket->abort();
    restartCheckTimer();
    emit disconnected();
}

void ServiceController::abortConnection()
{
    // Unlike a lost connection, this emits no disconnected signal.
    if (!m_connected)
        return;
    m_connected = false;
    if (!m_socket->isValid())
        m_socket->abort();
    restartCheckTimer();
}

void ServiceController::restartCheckTimer()
{
    if (!m_forceQuit && m_checkTimer)
        m_checkTimer->start();
}

void ServiceController::forceQuit()
{
    info(QStringLiteral("Force quit"));
    m_forceQuit = true;
    // disconnect() with no arguments removes every connection of the socket, including the
    // disconnected handler, so a later loss goes unnoticed.
    if (m_socket)
        m_socket->disconnect();
    if (m_checkTimer)
        m_checkTimer->stop();
    abortConnection();
}

bool ServiceController::isForceQuit() const
{
    return !m_checkTimer || m_forceQuit;
}
