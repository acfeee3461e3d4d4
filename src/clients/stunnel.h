#pragma once

#include <QObject>
#include <QProcess>
#include <QString>

class QTimer;

// The local TLS wrapper of Stealth mode: an unprivileged stunnel that accepts
// OpenVPN's TCP connection on 127.0.0.1:1194 and carries it in TLS to port 443
// of the server. started(true) follows stunnel's own report of a good
// configuration; its configuration file is removed as soon as stunnel has
// read it. The wait for that report is bounded: a program that cannot start,
// ends first, or stays silent too long gives started(false), with the reason
// in errorText(). stunnel finds its local port taken only after the report;
// an end of its own after the report gives finished().
class Stunnel : public QObject
{
    Q_OBJECT

public:
    explicit Stunnel(QObject *parent = nullptr);
    ~Stunnel() override;

    bool start(const QString &hostName);
    void stop();
    bool writeConfigFile(const QString &hostName);

    QString appFileName() const;
    QString appFileNamePath() const;
    QString confFileName() const;
    QString confFileNamePath() const;

    QProcess::ProcessState state() const { return m_process->state(); }
    qint64 processId() const { return m_process->processId(); }
    // Why the last start failed (started(false)), for the user.
    QString errorText() const { return m_errorText; }

    // The local endpoint's port (1194), the program and the longest wait for
    // stunnel's report; tests take a free port, a stand-in and a short wait.
    void setLocalPort(quint16 port) { m_localPort = port; }
    void setProgramPath(const QString &path) { m_programPath = path; }
    void setStartTimeout(int milliseconds) { m_startTimeout = milliseconds; }

    static constexpr quint16 defaultLocalPort = 1194;
    static constexpr int defaultStartTimeout = 10000;

signals:
    void finished();
    void started(bool success);

public slots:
    void onReadyRead();
    void onFinished(int exitCode, QProcess::ExitStatus exitStatus);

private:
    void onErrorOccurred(QProcess::ProcessError error);
    void onStartTimeout();
    // The wait for the report ends without it: the reason, the program ended, started(false).
    void fail(const QString &reason);
    // Ends the process without taking its end for one of its own.
    void endProcess();
    // Ends what is left of stunnels started with this client's configuration
    // path (e.g. by an earlier run that crashed); other stunnels are not touched.
    void endLeftoverInstances() const;

    QProcess *m_process = nullptr;
    QTimer *m_startTimer = nullptr;
    // Between start() and the report (or the failure, or stop()).
    bool m_waiting = false;
    // While this object itself ends the process.
    bool m_ending = false;
    // The end of the previous output chunk, so a report split across chunks is still seen.
    QString m_outputTail;
    QString m_programPath;
    QString m_errorText;
    quint16 m_localPort = defaultLocalPort;
    int m_startTimeout = defaultStartTimeout;
};
