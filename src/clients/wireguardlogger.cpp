/*
 * Reads a binary WireGuard log file whenever a QFileSystemWatcher reports a change, and turns its
 * records into text lines. setFile opens the file and makes it the only watched path. Each change
 * calls read, which passes what readAll returns to readBytes. readBytes checks the header and
 * emits the line count. It then decodes fixed-size records, each a little-endian nanosecond
 * timestamp followed by a text field, and emits each as a timestamped line.
 */
#include "wireguardlogger.h"

#include <QDateTime>
#include <QDebug>
#include <QtEndian>

WireGuardLogger::WireGuardLogger() : m_watcher(new QFileSystemWatcher(this))
{
    setObjectName(QStringLiteral("WireGuardLogger"));
    connect(m_watcher, &QFileSystemWatcher::fileChanged, this, &WireGuardLogger::onFileChanged);
}

void WireGuardLogger::setFile(const QString &path)
{
    close();
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::ReadOnly)) {
        qCritical().noquote() << objectName() + QStringLiteral(": Can't open file '%1'!").arg(path);
        return;
    }
    // Any previously watched file is dropped, so only this path is followed.
    const QStringList watched = m_watcher->files();
    if (!watched.isEmpty())
        m_watcher->removePaths(watched);
    m_watcher->addPath(path);
}

void WireGuardLogger::close()
{
    if (m_file.isOpen())
        m_file.close();
}

void WireGuardLogger::read()
{
    if (!m_file.isOpen())
        return;
    const QByteArray data = m_file.readAll();
    if (!data.isEmpty())
        readBytes(data);
}

quint32 WireGuardLogger::bytesToInteger(const QByteArray &data)
{
    if (data.size() < 4)
        return 0;
    return qFromLittleEndian<quint32>(data.constData());
}

bool WireGuardLogger::checkHeader(const QByteArray &data)
{
    // Cleared first, so every rejected header leaves a count of 0.
    m_lineCount = 0;
    if (data.size() <= 3 || bytesToInteger(data) != magic)
        return false;
    if (data.size() < headerReadSize)
        return false;
    // A signed 32-bit little-endian count stored right after the magic value; a negative count is
    // rejected.
    m_lineCount = qFromLittleEndian<qint32>(data.constData() + 4);
    if (m_lineCount < 0) {
        m_lineCount = 0;
        return false;
    }
    return true;
}

bool WireGuardLogger::readBytes(const QByteArray &data)
{
    if (!checkHeader(data)) {
        qCritical().noquote() << objectName() + QStringLiteral(": Cannot read header!");
        return false;
    }
    qInfo().noquote() << objectName()
            + QStringLiteral(": Using filename '%1', total lines: %2")
                  .arg(m_file.fileName(), QString::number(m_lineCount));
    emit lineCount(m_lineCount);

    int offset = headerReadSize;
    // Stops after m_lineCount records or at the last whole record present, whichever comes first,
    // so a short buffer is never read past its end.
    for (int i = 0; i < m_lineCount && data.size() - offset >= recordSize; ++i, offset += recordSize) {
        const qint64 nanoseconds = qFromLittleEndian<qint64>(data.constData() + offset);
        const QByteArray field = data.mid(offset + 8, textSize);
        const int nul = field.indexOf('\0');
        const QString text = QString::fromUtf8(nul >= 0 ? field.left(nul) : field);
        // Integer division drops the sub-second part: 2500000000 ns becomes 2 s.
        const QString time = QDateTime::fromSecsSinceEpoch(nanoseconds / 1000000000)
                                 .toLocalTime()
                                 .toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        const QString line = time + QLatin1Char(' ') + text;
        qInfo().noquote() << objectName() + QStringLiteral(": ") + line;
        emit lineReaded(line);
    }
    return true;
}

void WireGuardLogger::onFileChanged(const QString &path)
{
    qInfo().noquote() << objectName() + QStringLiteral(": File '%1' changed").arg(path);
    read();
}
