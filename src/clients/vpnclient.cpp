/*
 * Holds the engine-independent part of a VPN client: connection data, the shared account,
 * connection state, traffic statistics and the temporary configuration file. Subclasses supply the
 * resource, executable and option hooks. updateConfigFile copies the resource into a temporary
 * file and passes its text through updateConfigOptions. Shutdown runs through endEngine, which
 * marks the stop as requested, then reportEngineEnd, which reads that mark to choose between a
 * plain disconnect, a crash report and a reconnect. endOnDestruction sets a flag that makes
 * reportEngineEnd return at once while the object is destroyed.
 */
#include "vpnclient.h"

#include "vpnprocess.h"

#include "logger.h"
#include "utils.h"

#include <QDebug>
#include <QFileInfo>
#include <QTemporaryFile>

// One account for the whole process, shared by every client; setAccount writes it and account
// reads it.
Account VpnClient::s_account;

namespace {
const QString additionalDataPlaceholder = QStringLiteral("<ADDITIONAL_DATA>");
const QString optionLineEnd = QStringLiteral("\r\n");
} // namespace

VpnClient::VpnClient(QObject *parent) : QObject(parent)
{
    qRegisterMetaType<ConnectionState::Id>("ConnectionState::Id");
}

VpnClient::~VpnClient() = default;

void VpnClient::setConnectionData(const ConnectionData &data)
{
    m_connectionData = data;
}

bool VpnClient::supportsKillSwitch() const
{
    return true;
}

void VpnClient::updateConfigOptions(QString &)
{ }

bool VpnClient::updateConfigFile()
{
    const QString resource = resourceFileName();
    if (resource.isEmpty())
        return false;

    // The resource is copied into a new temporary file that m_configFile owns; the reset releases
    // any previous copy.
    m_configFile.reset(Utils::createTempFile(resource));
    if (!m_configFile || (!m_configFile->isOpen() && !m_configFile->open()) || !m_configFile->isReadable()
        || !m_configFile->isWritable()) {
        qCritical().noquote() << objectName() + QStringLiteral(": Config does not exist or empty!");
        return false;
    }

    m_configFile->seek(0);
    QByteArray bytes = m_configFile->readAll();
    // The text ends at the first NUL byte; bytes after it are dropped before decoding.
    const int nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes.truncate(nul);
    QString text = QString::fromUtf8(bytes);

    updateConfigOptions(text);

    // The file is rewritten from the start and truncated first, so a shorter edited text leaves no
    // tail of the old content.
    m_configFile->seek(0);
    m_configFile->resize(0);
    m_configFile->write(text.toLatin1());
    m_configFile->flush();
    return true;
}

QString VpnClient::configFilePath() const
{
    if (!m_configFile)
        return QString();
    return QFileInfo(m_configFile->fileName()).absoluteFilePath();
}

void VpnClient::removeConfigFile()
{
    m_configFile.reset();
}

void VpnClient::setConnectionState(ConnectionState::Id id, const QString &additionalData, bool critical)
{
    // A repeated state is dropped: no log line and no signal, so additional data given with it is
    // lost.
    if (id == m_state)
        return;
    Logger::richMessage(objectName(), ConnectionState::stateToString(id, false));
    m_state = id;
    emit connectionStateChanged(id, additionalData, critical, additionalData);
}

void VpnClient::setConnectionStatistics(const ConnectionStatistics &statistics)
{
    m_statistics = statistics;
    emit byteCountChanged(statistics.received(), statistics.sent());
}

QString VpnClient::logFilePath() const
{
    // Only the file name's "-app" changes; a folder on the way may hold the same letters.
    const QString path = Logger::instance()->appLogFileNamePath();
    const int nameStart = path.lastIndexOf(QLatin1Char('/')) + 1;
    const int suffix = path.lastIndexOf(QStringLiteral("-app"));
    // For "/var/log/x/prog-app.log" the suffix lies in the name and the result is
    // "/var/log/x/prog-vpn.log"; for "/tmp/my-app/log.txt" it lies in a folder, and a missing
    // "-app" gives -1; both are below nameStart, so the path comes back unchanged.
    if (suffix < nameStart)
        return path;
    return QString(path).replace(suffix, 4, QStringLiteral("-vpn"));
}

bool VpnClient::vpnProcessIsRunning() const
{
    // The path is no pattern: a blank, a dot or a plus in it would match other programs, or none.
    return Utils::processIsRunning(Utils::programPattern(execPath()), true);
}

void VpnClient::endEngine(VpnProcess *process)
{
    // Set before the engine is told to end, so the reportEngineEnd that follows its exit treats
    // the end as requested.
    m_stopRequested = true;
    // While the service has not yet reported the start, the engine may be just
    // coming up; ending it then keeps a late start from connecting after all.
    const VpnProcess::State processState = process->state();
    if (processState == VpnProcess::Starting
        || (processState == VpnProcess::Running && vpnProcessIsRunning())) {
        // When the terminate request cannot be delivered, the process is killed instead; in any
        // other process state nothing is sent.
        if (!sendTermSignal())
            process->kill();
    }
}

void VpnClient::setDisconnectingUnlessEnding()
{
    if (m_state != ConnectionState::Id::Disconnecting && m_state != ConnectionState::Id::Disconnected
        && m_state != ConnectionState::Id::Reconnecting)
        setConnectionState(ConnectionState::Id::Disconnecting);
}

void VpnClient::reportEngineEnd(int exitCode, QString &errorText, bool announcedEnd)
{
    if (m_state == ConnectionState::Id::Disconnected) {
        qInfo().noquote() << objectName() + QStringLiteral(": Already in disconnected state");
        return;
    }
    if (m_destroying)
        return;
    qInfo().noquote() << objectName() + QStringLiteral(": Process finished with code: %1").arg(exitCode);
    // An end that was asked for is no crash, whatever code the ended engine
    // leaves; nor is the end of an engine that reported its error first, and
    // trying again with the same configuration would fail the same way.
    if (exitCode != 0 && !m_stopRequested && !announcedEnd)
        errorText = QStringLiteral("CrashExit");
    setConnectionState(ConnectionState::Id::Disconnected, errorText, false);
    // Reconnecting is entered only after Disconnected has been emitted, and only for an
    // unrequested, unannounced end with reconnectOnError set.
    if (m_stopRequested || announcedEnd || !m_connectionData.reconnectOnError())
        return;
    qInfo().noquote() << objectName() + QStringLiteral(": Reconnecting...");
    setConnectionState(ConnectionState::Id::Reconnecting, QString(), true);
}

void VpnClient::endOnDestruction(VpnProcess *process)
{
    // Set first, so reportEngineEnd returns without state changes once the process ends; stop runs
    // only while the process is not NotRunning.
    m_destroying = true;
    setReconnectOnError(false);
    if (process->state() != VpnProcess::NotRunning)
        stop();
}

void VpnClient::startIpv6SupportService()
{
    // The kernel's IPv6 stack needs no helper on this platform.
}

void VpnClient::replaceOptions(const QStringList &options, QString &config)
{
    QString lines;
    for (const QString &option : options)
        lines += option + optionLineEnd;
    // Each option ends in CRLF, so {"a", "b"} puts "a\r\nb\r\n" in place of every placeholder; a
    // config without the placeholder stays unchanged.
    config.replace(additionalDataPlaceholder, lines);
}

QString VpnClient::sizeToString(quint64 bytes, bool withUnit)
{
    static constexpr quint64 kibi = 1024ULL;
    static constexpr quint64 mebi = kibi * 1024ULL;
    static constexpr quint64 gibi = mebi * 1024ULL;
    static constexpr quint64 tebi = gibi * 1024ULL;

    QString number;
    QString unit;
    // Below one kibibyte the count is whole; above it, one decimal with no space before the unit:
    // 1536 gives "1.5KiB", 1048576 gives "1.0MiB".
    if (bytes < kibi) {
        number = QString::number(bytes);
        unit = tr("B");
    } else if (bytes < mebi) {
        number = QString::number(double(bytes) / double(kibi), 'f', 1);
        unit = tr("KiB");
    } else if (bytes < gibi) {
        number = QString::number(double(bytes) / double(mebi), 'f', 1);
        unit = tr("MiB");
    } else if (bytes < tebi) {
        number = QString::number(double(bytes) / double(gibi), 'f', 1);
        unit = tr("GiB");
    } else {
        number = QString::number(double(bytes) / double(tebi), 'f', 1);
        unit = tr("TiB");
    }
    return withUnit ? number + unit : number;
}

QString VpnClient::bytesToHumanView(quint64 bytes)
{
    // Zero is shown without a unit.
    if (bytes == 0)
        return QStringLiteral("0");
    return sizeToString(bytes, true);
}

void VpnClient::setAccount(const Account &account)
{
    s_account = account;
}

Account VpnClient::account()
{
    return s_account;
}
