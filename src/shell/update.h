#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QProcess;

// The update check. The client is installed with a maintenance tool in the
// installer-framework layout: "<applicationDir>/../maintenancetool", with the
// installed components listed in "components.xml" beside it. check() runs the
// tool with "--checkupdates" and reports the newest version it offers;
// updateApp() starts it with "--updater" as a process of its own. Main thread only.
class Update : public QObject
{
    Q_OBJECT

public:
    explicit Update(QObject *parent = nullptr);

    // Runs the tool in check mode; newVersionIsAvailable() follows when it
    // ends normally within the limit. A missing tool, one that cannot start,
    // crashes or is killed at the limit reports nothing.
    void check();
    // True while the tool runs in check mode.
    bool isChecking() const;
    // Starts the tool in update mode, detached from the client.
    void updateApp();

    // The installed version from the component list, read once and kept
    // for the process; empty while the list cannot be read.
    static QString currentVersion();
    // The text of the last "Version" element of a component list; what was
    // read before a fault in the XML counts.
    static QString versionFromComponentList(const QByteArray &xml);
    // The version the tool's check output offers: the first
    // version="digits, dots and commas" attribute, unless the output says
    // there are no updates. The output counts up to its first NUL byte.
    static QString versionFromOutput(const QByteArray &output);

    QString maintenanceToolFileName() const;
    QString maintenanceToolPath() const;
    static QString componentListPath();

    // For tests: another tool, another component list (which also forgets
    // the version read before), a shorter limit for the check.
    void setMaintenanceToolPath(const QString &path) { m_toolPath = path; }
    static void setComponentListPath(const QString &path);
    void setCheckTimeout(int milliseconds) { m_checkTimeout = milliseconds; }
    int checkTimeout() const { return m_checkTimeout; }

signals:
    // Declared for the installer's flow; never emitted.
    void appUpdated();
    // Empty when there is nothing to install.
    void newVersionIsAvailable(const QString &newVersion);

public slots:
    void checkForUpdatesProcessFinished();

private:
    void info(const QString &text) const;
    void warning(const QString &text) const;

    QPointer<QProcess> m_checkProcess;
    QString m_toolPath;
    int m_checkTimeout = 20000;
};
