// The whole client as a user drives it, in the lab's client namespace with
// the real vpn-service, engines and tools, on a virtual desktop with a tray.
//
// Most cases build the real Application in this process and act through
// mouse and key events on its window, finding every item by its object name.
// The last case starts the real vpnclient program and clicks its button with
// real X input (xdotool).
#include "application.h"
#include "labprobe.h"
#include "logger.h"
#include "quickwindows.h"
#include "serverlistmodel.h"
#include "settings.h"
#include "systemtray.h"
#include "vpncore.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QtTest>

#include <csignal>
#include <memory>

using namespace LabProbe;

namespace {
const QString amsterdam = QStringLiteral("10.200.3.1");
const QString vpnDns = QStringLiteral("172.16.0.1");
constexpr int connectTimeout = 40000;

// Builds the PNG path for a screenshot in the artifact folder and creates the folder on every
// call; for example, "lab-main-connected" becomes "<dir>/lab-main-connected.png".
QString artifactPath(const QString &name)
{
    const QString dir = QStringLiteral(VPN_ARTIFACT_DIR);
    QDir().mkpath(dir);
    return dir + QLatin1Char('/') + name + QStringLiteral(".png");
}

// Walks the tree depth first from the item through every child item and appends each item whose
// object name matches. A parent lands before its children in the list. The item passed in must not
// be null.
void collectItems(QQuickItem *item, const QString &name, QList<QQuickItem *> &found)
{
    if (item->objectName() == name)
        found << item;
    const QList<QQuickItem *> children = item->childItems();
    for (QQuickItem *child : children)
        collectItems(child, name, found);
}
} // namespace

class TestClientLab : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void chooseCountryConnectAndDisconnect();
    void favoriteAppearsInRecentTab();
    void searchExpandsAndFilters();
    void killSwitchNoticeAfterEngineCrash();
    void quittingWhileConnectedDisconnectsFirst();
    // Last: one client per user at a time, as in real life (the service
    // reports a user's programs to every session of that user).
    void realClientWithRealInput();

private:
    QQuickWindow *window() const { return m_window; }
    // Every item of that name in the window and its popups.
    QList<QQuickItem *> items(const QString &name) const;
    // Returns the first visible match, so hidden copies with the same name are passed over. If
    // every match is hidden it returns the first hidden one, and it returns null when no item has
    // the name.
    QQuickItem *item(const QString &name) const;
    // The first visible server row of a list whose label holds the text.
    QQuickItem *row(const QString &list, const QString &label) const;
    // The default point (-1, -1) means the centre of the target, because click() replaces any
    // point with a negative x.
    void click(QQuickItem *target, QPointF at = QPointF(-1, -1));
    void clickNamed(const QString &name) { click(item(name)); }
    void openServerList(const QString &tab);
    void closeServerList();
    bool saveScreenshot(const QString &name);
    // Looks up a model by its context property name in the window's QML context. It returns null
    // when the window has no context or the property is not a ServerListModel.
    ServerListModel *model(const char *name) const;

    // Owns the client. The quit case resets it, and the case with the separate program requires it
    // to be gone.
    std::unique_ptr<Application> m_application;
    QQuickWindow *m_window = nullptr;
    // Borrowed from the application. The quit case clears it together with the application, so
    // cleanupTestCase never touches a destroyed core.
    VpnCore *m_core = nullptr;
    // The resolver configuration before any connection. Every disconnect and the quit must bring
    // it back byte for byte.
    QByteArray m_userResolver;
    // Window coordinates of the connect button, taken from this process's window and later used
    // for xdotool clicks on the separate program's window. This relies on both windows placing the
    // button at the same spot.
    QPoint m_buttonCentre;
};

void TestClientLab::initTestCase()
{
    // A QSKIP in initTestCase skips every case of the class, so nothing runs outside the lab.
    if (qgetenv("VPNLAB") != "1")
        QSKIP("runs only inside the lab");
    QVERIFY2(QSystemTrayIcon::isSystemTrayAvailable(), "the test needs a system tray");
    // Captured before the Application exists, so it holds the user's own DNS and not the tunnel's.
    m_userResolver = resolverConfiguration();

    // The settings are saved before the Application is constructed, so the client starts with
    // these credentials, UDP on the first port, kill switch off and reconnection on.
    Settings *settings = Settings::instance();
    settings->setUserName(QStringLiteral("alice"));
    settings->setPassword(QStringLiteral("alice-pass"));
    settings->setNetworkProtocol(Settings::Udp);
    settings->setUdpPortIndex(0);
    settings->setKillswitchEnabled(false);
    settings->setAutoReconnectionOnError(true);
    settings->setShowNotifications(true);
    settings->saveGeneralSettings();

    m_application = std::make_unique<Application>(*qApp);
    QVERIFY(m_application->initialized());
    // Waits for the service check to finish first; asking serviceIsRunning earlier could read a
    // state that is not known yet.
    QTRY_VERIFY(!m_application->serviceCheckPending());
    QVERIFY2(m_application->serviceIsRunning(), "the vpn-service of the test's folder must run");
    m_window = qobject_cast<QQuickWindow *>(m_application->mainWindow());
    QVERIFY(m_window);
    m_core = m_application->vpnCore();
    QTRY_VERIFY(m_window->isExposed());
    // The server list arrives asynchronously, and it gets up to 20 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(model("serverListModel")->rowCount() > 0, 20000);
    QVERIFY(!item(QStringLiteral("criticalErrorArea"))->isVisible());
    QVERIFY(item(QStringLiteral("connectButton"))->isEnabled());
}

void TestClientLab::cleanupTestCase()
{
    // Disconnects only when a case left a connection up. After the quit case m_core is null and
    // this is skipped.
    if (m_core && !m_core->vpnDisconnected()) {
        m_core->disconnectFromVpn();
        QTRY_VERIFY_WITH_TIMEOUT(m_core->vpnDisconnected(), 20000);
    }
    // After the quit case the pointer is already empty and reset does nothing.
    m_application.reset();
}

QList<QQuickItem *> TestClientLab::items(const QString &name) const
{
    QList<QQuickItem *> found;
    // The search starts at the window's content item, so only items under it are found.
    collectItems(m_window->contentItem(), name, found);
    return found;
}

QQuickItem *TestClientLab::item(const QString &name) const
{
    const QList<QQuickItem *> found = items(name);
    for (QQuickItem *candidate : found) {
        if (candidate->isVisible())
            return candidate;
    }
    return found.isEmpty() ? nullptr : found.first();
}

QQuickItem *TestClientLab::row(const QString &list, const QString &label) const
{
    // A list's view has the list name with "View" appended, for example "allList" becomes
    // "allListView".
    QQuickItem *view = item(list + QStringLiteral("View"));
    if (!view)
        return nullptr;
    QList<QQuickItem *> rows;
    collectItems(view, QStringLiteral("serverRow"), rows);
    for (QQuickItem *candidate : qAsConst(rows)) {
        QList<QQuickItem *> labels;
        collectItems(candidate, QStringLiteral("rowLabel"), labels);
        // A row counts only if it is visible, has a height above zero and the text of its first
        // "rowLabel" contains the label as a substring. So "Berlin" matches any label holding that
        // word, and rows folded to zero height are ignored.
        if (candidate->isVisible() && candidate->height() > 0 && !labels.isEmpty()
            && labels.first()->property("text").toString().contains(label))
            return candidate;
    }
    return nullptr;
}

void TestClientLab::click(QQuickItem *target, QPointF at)
{
    // A failing QVERIFY here returns only from click(). The failure is recorded, but the calling
    // case keeps running.
    QVERIFY(target);
    if (at.x() < 0)
        at = QPointF(target->width() / 2, target->height() / 2);
    // For a window's scene, scene coordinates are the window coordinates that QTest::mouseClick
    // expects.
    const QPoint point = target->mapToScene(at).toPoint();
    QTest::mouseClick(m_window, Qt::LeftButton, Qt::NoModifier, point);
}

void TestClientLab::openServerList(const QString &tab)
{
    // The list is a popup over the window, not an item of it.
    QObject *popup = QuickWindows::waitChild(m_window, QStringLiteral("serverListWindow"));
    QVERIFY(popup);
    // The tab is clicked only after the popup reports itself opened, so the click cannot land
    // before the tabs exist on screen.
    clickNamed(QStringLiteral("serverLocation"));
    QTRY_VERIFY(popup->property("opened").toBool());
    clickNamed(tab);
}

void TestClientLab::closeServerList()
{
    // Uses plain findChild, not waitChild, so closing passes even when the popup was never
    // created.
    QObject *popup = m_window->findChild<QObject *>(QStringLiteral("serverListWindow"));
    QQuickItem *close = item(QStringLiteral("serverListCloseButton"));
    // The close button is clicked only on an open popup; otherwise the method just checks that the
    // popup is hidden.
    if (popup && popup->property("opened").toBool() && close)
        click(close);
    QTRY_VERIFY(!popup || !popup->property("visible").toBool());
}

bool TestClientLab::saveScreenshot(const QString &name)
{
    return m_window->grabWindow().save(artifactPath(name));
}

ServerListModel *TestClientLab::model(const char *name) const
{
    QQmlContext *context = QQmlEngine::contextForObject(m_window);
    return context ? qobject_cast<ServerListModel *>(
               context->contextProperty(QString::fromLatin1(name)).value<QObject *>())
                   : nullptr;
}

void TestClientLab::chooseCountryConnectAndDisconnect()
{
    openServerList(QStringLiteral("allTab"));
    QQuickItem *netherlands = nullptr;
    // The assignment inside QTRY_VERIFY keeps the row found on the successful try. The double
    // parentheses mark the assignment as intended.
    QTRY_VERIFY((netherlands = row(QStringLiteral("allList"), QStringLiteral("Netherlands"))));
    saveScreenshot(QStringLiteral("lab-serverlist-all"));
    QList<QQuickItem *> areas;
    collectItems(netherlands, QStringLiteral("rowArea"), areas);
    QVERIFY(!areas.isEmpty());
    // Clicking the row's area chooses the whole country. The next checks expect the "Best in NL"
    // label and a server picked by the controller.
    click(areas.first());

    // The main window shows the country; the controller probes and picks the fastest server.
    QTRY_COMPARE(item(QStringLiteral("locationFlag"))->property("text").toString(),
                 QStringLiteral("Best in NL"));
    QTRY_COMPARE_WITH_TIMEOUT(m_core->vpnServerIp(), amsterdam, 15000);
    closeServerList();

    // The same hit area connects or disconnects depending on the state. This case presses it
    // twice, once for each.
    click(item(QStringLiteral("connectButtonHitArea")));
    QTRY_COMPARE_WITH_TIMEOUT(m_core->connectionState(), ConnectionState::Id::Connected, connectTimeout);
    QTRY_VERIFY(item(QStringLiteral("switchOffLabel"))->isVisible());
    QCOMPARE(item(QStringLiteral("switchOffLabel"))->property("text").toString(),
             QStringLiteral("SWITCH OFF"));
    QTRY_COMPARE_WITH_TIMEOUT(item(QStringLiteral("currentIpFlag"))->property("text").toString(), amsterdam,
                              20000);
    QVERIFY(item(QStringLiteral("currentIpFlag"))
                ->property("source")
                .toString()
                .endsWith(QLatin1String("/nl.png")));
    // Captures the online time once, then expects the label to change within 5 seconds to show
    // that the timer runs.
    const QString startTime = item(QStringLiteral("onlineTimeLabel"))->property("text").toString();
    QTRY_VERIFY_WITH_TIMEOUT(
        item(QStringLiteral("onlineTimeLabel"))->property("text").toString() != startTime, 5000);

    SystemTray *tray = m_application->systemTray();
    QCOMPARE(tray->connectDisconnectAction()->text(), QStringLiteral("Disconnect"));
    QVERIFY(tray->connectDisconnectAction()->isEnabled());
    QVERIFY(!tray->isFlashing());
    // Comparing cache keys checks that the tray shows exactly the normal icon's pixmap, not just a
    // similar one.
    QCOMPARE(tray->trayIcon()->icon().cacheKey(), tray->normalIcon().cacheKey());
    QVERIFY(tray->trayIcon()->toolTip().startsWith(QLatin1String("Connected: ")));
    QVERIFY(resolverConfiguration().contains(vpnDns.toUtf8()));
    QVERIFY(saveScreenshot(QStringLiteral("lab-main-connected")));

    click(item(QStringLiteral("connectButtonHitArea")));
    QTRY_COMPARE_WITH_TIMEOUT(m_core->connectionState(), ConnectionState::Id::Disconnected, 20000);
    QTRY_VERIFY(item(QStringLiteral("switchOnLabel"))->isVisible());
    QCOMPARE(tray->connectDisconnectAction()->text(), QStringLiteral("Connect"));
    QCOMPARE(tray->trayIcon()->icon().cacheKey(), tray->greyIcon().cacheKey());
    // Disconnecting must hand the user's original DNS back, compared with the value captured in
    // initTestCase.
    QTRY_COMPARE_WITH_TIMEOUT(resolverConfiguration(), m_userResolver, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(item(QStringLiteral("currentIpFlag"))->property("text").toString(),
                              QStringLiteral("192.168.77.2"), 20000);
    QVERIFY(saveScreenshot(QStringLiteral("lab-main-disconnected")));
    // The server of the connection is now a recent one.
    QTRY_VERIFY(model("recentServersModel")->rowCount() > 0);
}

void TestClientLab::favoriteAppearsInRecentTab()
{
    openServerList(QStringLiteral("allTab"));
    QQuickItem *germany = nullptr;
    QTRY_VERIFY((germany = row(QStringLiteral("allList"), QStringLiteral("Germany"))));
    QList<QQuickItem *> arrows;
    // The arrow expands the country, so its cities show up as rows that row() can find.
    collectItems(germany, QStringLiteral("rowArrow"), arrows);
    QVERIFY(!arrows.isEmpty());
    click(arrows.first());
    QQuickItem *berlin = nullptr;
    QTRY_VERIFY((berlin = row(QStringLiteral("allList"), QStringLiteral("Berlin"))));
    QList<QQuickItem *> stars;
    collectItems(berlin, QStringLiteral("rowStar"), stars);
    QVERIFY(!stars.isEmpty());
    click(stars.first());
    // The star must reach the saved favorites, which hold the server's id and not its label.
    QTRY_VERIFY(Settings::instance()->favorites().join(QLatin1Char(' ')).contains(QLatin1String("de-ber-1")));

    // The Recent tab keeps favorites under a heading that opens on a click.
    clickNamed(QStringLiteral("recentTab"));
    QQuickItem *heading = nullptr;
    QTRY_VERIFY((heading = row(QStringLiteral("recentList"), QStringLiteral("Favorite Servers"))));
    QList<QQuickItem *> headingAreas;
    collectItems(heading, QStringLiteral("rowArea"), headingAreas);
    QVERIFY(!headingAreas.isEmpty());
    // The heading may already be open, so it is clicked only while Berlin is not shown. Clicking
    // an open heading again could fold it.
    if (!row(QStringLiteral("recentList"), QStringLiteral("Berlin")))
        click(headingAreas.first());
    QTRY_VERIFY(row(QStringLiteral("recentList"), QStringLiteral("Berlin")));
    QVERIFY(saveScreenshot(QStringLiteral("lab-serverlist-recent")));
    closeServerList();
}

void TestClientLab::searchExpandsAndFilters()
{
    openServerList(QStringLiteral("allTab"));
    click(item(QStringLiteral("searchField")));
    // toLatin1 selects the char overload of keyClick, which types each ASCII letter of "amster"
    // into the focused field.
    for (const QChar character : QStringLiteral("amster"))
        QTest::keyClick(m_window, character.toLatin1());
    // Countries open by themselves; those without a match step aside.
    QTRY_VERIFY(row(QStringLiteral("allList"), QStringLiteral("Amsterdam")));
    QVERIFY(row(QStringLiteral("allList"), QStringLiteral("Netherlands")));
    QTRY_VERIFY(!row(QStringLiteral("allList"), QStringLiteral("Germany")));
    QTRY_VERIFY(!row(QStringLiteral("allList"), QStringLiteral("Japan")));
    QVERIFY(saveScreenshot(QStringLiteral("lab-serverlist-search")));
    // Six backspaces remove the six letters typed above, so the full list, Germany included, comes
    // back.
    for (int i = 0; i < 6; ++i)
        QTest::keyClick(m_window, Qt::Key_Backspace);
    QTRY_VERIFY(row(QStringLiteral("allList"), QStringLiteral("Germany")));
    closeServerList();
}

void TestClientLab::killSwitchNoticeAfterEngineCrash()
{
    // The kill switch is turned on only for this case and turned off again at its end.
    Settings::instance()->setKillswitchEnabled(true);
    // Without reconnection the notice stays until the user dismisses it.
    m_core->setAutoReconnectionOnError(false);
    click(item(QStringLiteral("connectButtonHitArea")));
    QTRY_COMPARE_WITH_TIMEOUT(m_core->connectionState(), ConnectionState::Id::Connected, connectTimeout);
    // Waits until the lab probe reports the kill-switch table, so the crash happens while the kill
    // switch is active.
    QTRY_VERIFY_WITH_TIMEOUT(killSwitchTable(), 10000);

    // pgrep -f matches the full command line of the engine beside the test binary. Exactly one
    // must run, so SIGKILL hits the engine of this connection.
    const QStringList pids
        = run(QStringLiteral("pgrep"),
              {QStringLiteral("-f"),
               QCoreApplication::applicationDirPath() + QStringLiteral("/openvpn/bin/openvpn")})
              .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(pids.size(), 1);
    ::kill(pid_t(pids.first().toLongLong()), SIGKILL);

    QObject *dialog = QuickWindows::waitChild(m_window, QStringLiteral("killSwitchDialog"));
    QVERIFY(dialog);
    // The notice may take up to 15 seconds after the crash. While it shows, the kill switch must
    // still hold and the main window must stay visible.
    QTRY_VERIFY_WITH_TIMEOUT(dialog->property("visible").toBool(), 15000);
    QVERIFY(killSwitchTable());
    QVERIFY(m_window->isVisible());

    // The notice is a dialog of its own: find its button and press it.
    const auto visibleNotice = []() -> QWidget * {
        const QWidgetList widgets = QApplication::topLevelWidgets();
        for (QWidget *widget : widgets) {
            // The notice is found by its window title among the visible top-level widgets.
            if (widget->isVisible() && widget->windowTitle() == QLatin1String("Killswitch event"))
                return widget;
        }
        return nullptr;
    };
    QTRY_VERIFY(visibleNotice());
    QWidget *notice = visibleNotice();
    QVERIFY(QTest::qWaitForWindowExposed(notice));
    notice->grab().save(artifactPath(QStringLiteral("lab-killswitch-dialog")));
    QPushButton *ok = nullptr;
    const QList<QPushButton *> buttons = notice->findChildren<QPushButton *>();
    // Keeps the last visible push button it finds and presses that one.
    for (QPushButton *button : buttons) {
        if (button->isVisible())
            ok = button;
    }
    QVERIFY(ok);
    QTest::mouseClick(ok, Qt::LeftButton);
    QTRY_VERIFY(!dialog->property("visible").toBool());
    QTRY_VERIFY_WITH_TIMEOUT(!killSwitchTable(), 10000);
    // With reconnection off, dismissing the notice leaves the client disconnected instead of
    // connecting again.
    QCOMPARE(m_core->connectionState(), ConnectionState::Id::Disconnected);
    // Restores the state from initTestCase, so the later cases start with the kill switch off and
    // reconnection on.
    Settings::instance()->setKillswitchEnabled(false);
    m_core->setAutoReconnectionOnError(true);
}

void TestClientLab::quittingWhileConnectedDisconnectsFirst()
{
    // The button's place in the window, for the real program's window later.
    QQuickItem *hitArea = item(QStringLiteral("connectButtonHitArea"));
    // Recorded before the application is destroyed, because realClientWithRealInput needs this
    // point after the window is gone.
    m_buttonCentre = hitArea->mapToScene(QPointF(hitArea->width() / 2, hitArea->height() / 2)).toPoint();

    click(hitArea);
    // On timeout the message shows the state number, the error text and the server, to explain a
    // failed connect.
    QTRY_VERIFY2_WITH_TIMEOUT(m_core->connectionState() == ConnectionState::Id::Connected,
                              qPrintable(QStringLiteral("state %1, error '%2', server '%3'")
                                             .arg(int(m_core->connectionState()))
                                             .arg(m_core->vpnConnectionErrorText(), m_core->vpnServerIp())),
                              connectTimeout);
    // Waits for the tunnel's DNS, so the quit below really has to undo a live connection.
    QTRY_VERIFY_WITH_TIMEOUT(resolverConfiguration().contains(vpnDns.toUtf8()), 10000);

    // The quit sequence waits for the disconnection, at most about 5 seconds.
    QElapsedTimer timer;
    timer.start();
    // Destroying the application runs the quit sequence, which disconnects first; the timer
    // measures that teardown.
    m_application.reset();
    // The core belonged to the destroyed application and must not be used again.
    m_core = nullptr;
    // The 7000 ms limit leaves a margin over the roughly 5 seconds the quit sequence may wait.
    QVERIFY2(timer.elapsed() < 7000, qPrintable(QString::number(timer.elapsed())));
    // With no client object left, the tun device going away is the sign that the tunnel was
    // closed.
    QTRY_VERIFY_WITH_TIMEOUT(!deviceExists(QStringLiteral("tun")), 10000);
    // The user's DNS was asked for before the end; the service carries it out.
    QTRY_COMPARE_WITH_TIMEOUT(resolverConfiguration(), m_userResolver, 10000);
}

void TestClientLab::realClientWithRealInput()
{
    QVERIFY2(!m_application, "the client of this process has quit");
    const QPoint buttonCentre = m_buttonCentre;

    // The next start restores the chosen country and connects there on a click.
    Settings::instance()->saveCurrentServerId(QStringLiteral("nl"));
    // Written to the settings file, which the newly started program reads on its start.
    Settings::instance()->saveGeneralSettings();

    QProcess client;
    // The program's output goes straight into the test's own output.
    client.setProcessChannelMode(QProcess::ForwardedChannels);
    client.start(QCoreApplication::applicationDirPath() + QStringLiteral("/vpnclient"), QStringList());
    QVERIFY(client.waitForStarted(10000));
    // xdotool looks for visible windows whose name equals the client's title exactly, because the
    // pattern is anchored with ^ and $.
    const QStringList search {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                              QStringLiteral("--name"),
                              QStringLiteral("^") + Settings::titleName() + QStringLiteral("$")};
    const auto clientWindow = [&search]() {
        // Keeps only the first line of xdotool's output, the id of the first matching window.
        return run(QStringLiteral("xdotool"), search).section(QLatin1Char('\n'), 0, 0).trimmed();
    };
    QTRY_VERIFY_WITH_TIMEOUT(!clientWindow().isEmpty(), 20000);
    const QString windowId = clientWindow();
    // Give the program the time to learn the servers and probe the country:
    // its log says when the choice is made.
    const QString ownLog = Logger::instance()->appLogFileNamePath();
    // Searches every *-app.log under XDG_DATA_HOME but skips this process's log. This process
    // logged a choice of its own earlier, which would match at once.
    const auto choiceLogged = [&ownLog]() {
        QDirIterator logs(qEnvironmentVariable("XDG_DATA_HOME"), {QStringLiteral("*-app.log")}, QDir::Files,
                          QDirIterator::Subdirectories);
        while (logs.hasNext()) {
            const QString path = logs.next();
            QFile file(path);
            if (path != ownLog && file.open(QIODevice::ReadOnly)
                && file.readAll().contains("From ping, selected"))
                return true;
        }
        return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT(choiceLogged(), 30000);

    // mousemove with --window places the pointer relative to the client's window, then click 1
    // presses the left button. The same arguments are used twice, first to connect and then to
    // disconnect.
    const QStringList clickArguments {QStringLiteral("mousemove"),
                                      QStringLiteral("--window"),
                                      windowId,
                                      QString::number(buttonCentre.x()),
                                      QString::number(buttonCentre.y()),
                                      QStringLiteral("click"),
                                      QStringLiteral("1")};
    int code = -1;
    // run() writes xdotool's exit code through the pointer, and zero means the input was sent.
    run(QStringLiteral("xdotool"), clickArguments, &code);
    QCOMPARE(code, 0);
    QTRY_VERIFY_WITH_TIMEOUT(deviceExists(QStringLiteral("tun")), connectTimeout);
    QTRY_VERIFY_WITH_TIMEOUT(resolverConfiguration().contains(vpnDns.toUtf8()), 15000);
    // Grabs the whole screen (window id 0), because the client's window belongs to another
    // process.
    QGuiApplication::primaryScreen()->grabWindow(0).save(
        artifactPath(QStringLiteral("lab-real-client-connected")));

    run(QStringLiteral("xdotool"), clickArguments, &code);
    QCOMPARE(code, 0);
    // After the second click the tunnel must close and the user's DNS must return, as with the
    // in-process client.
    QTRY_VERIFY_WITH_TIMEOUT(!deviceExists(QStringLiteral("tun")), 20000);
    QTRY_COMPARE_WITH_TIMEOUT(resolverConfiguration(), m_userResolver, 10000);

    // terminate() asks the program to quit, on Unix with SIGTERM, and the case then waits up to 10
    // seconds for it to end.
    client.terminate();
    QVERIFY(client.waitForFinished(10000));
}

// QTEST_MAIN creates the application object that qApp points to, and the Application in
// initTestCase is built on it.
QTEST_MAIN(TestClientLab)
#include "test_client_lab.moc"
