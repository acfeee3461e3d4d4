// The settings window, the language and the update check in the real client,
// on a virtual desktop with a tray and without a network. The program runs
// in a folder of its own, laid out like an installation: a stand-in
// maintenance tool one level above it reports a newer version, and a
// component list gives the installed one.
#include "application.h"
#include "autostart.h"
#include "logger.h"
#include "settings.h"
#include "quickwindows.h"
#include "settingsinput.h"
#include "systemtray.h"
#include "update.h"
#include "vpncore.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QXmlStreamReader>
#include <QtTest>

#include <memory>

namespace {
// Folder for screenshots, fixed at build time. saveScreenshot and answerUpdateQuestion create it
// with mkpath before they write into it.
const QString artifacts = QStringLiteral(VPN_ARTIFACTS_DIR);

// The parent of the program's folder. initTestCase places the component list and the maintenance
// tool script here, where the client finds them as it would in an installation. cleanPath folds
// the "..": "/tmp/build/bin/.." becomes "/tmp/build".
QString installationDir()
{
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/.."));
}

// True only if the file opened and every byte was written. Truncate replaces content left by an
// earlier run instead of appending to it.
bool writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
}

// Gives an empty array both for a missing file and for an empty one, so a comparison against
// expected bytes fails in either case instead of aborting.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Climbs from the content item to its topmost ancestor, so the text walk and item lookups also
// reach items parented above the content item.
QQuickItem *rootItem(QQuickWindow *window)
{
    QQuickItem *item = window->contentItem();
    while (item->parentItem())
        item = item->parentItem();
    return item;
}

// The texts a person sees in a window: every visible item's text.
void collectTexts(QQuickItem *item, QStringList &texts)
{
    // A hidden or fully transparent item hides its whole subtree, so the recursion stops here. An
    // item at opacity 0.1 still counts.
    if (!item->isVisible() || item->opacity() == 0.0)
        return;
    // Items without a text property give an invalid QVariant and are skipped, as are empty texts,
    // but their children are still visited.
    const QVariant text = item->property("text");
    if (text.isValid() && !text.toString().isEmpty())
        texts << text.toString();
    const QList<QQuickItem *> children = item->childItems();
    for (QQuickItem *child : children)
        collectTexts(child, texts);
}

// The order is that of a depth-first walk of the item tree. This is what lets
// languageRetranslatesEveryWindow compare the English list before and after the round trip as
// equal lists.
QStringList visibleTexts(QQuickWindow *window)
{
    QStringList texts;
    collectTexts(rootItem(window), texts);
    return texts;
}

// Source text -> French text, for the texts the French translation changes.
QMap<QString, QString> frenchTranslations()
{
    // Each translation is paired with the most recent source element read before it in the .ts
    // file.
    QMap<QString, QString> translations;
    QXmlStreamReader reader(readFile(QStringLiteral(VPN_SOURCE_DIR "/src/translations/vpnclient_fr.ts")));
    QString source;
    while (!reader.atEnd()) {
        reader.readNext();
        if (!reader.isStartElement())
            continue;
        if (reader.name() == QLatin1String("source")) {
            // readElementText reads through to the end tag, so the next readNext moves on to the
            // following element.
            source = reader.readElementText();
        } else if (reader.name() == QLatin1String("translation")) {
            const QString translation = reader.readElementText();
            // Empty translations and those equal to the English are left out. So a visible text
            // found among the keys is known to look different in French, and a word spelled the
            // same in both languages is never flagged as left in English.
            if (!translation.isEmpty() && translation != source)
                translations.insert(source, translation);
        }
    }
    return translations;
}

// Fails if the folder cannot be created or the image cannot be written, so tests can wrap the call
// in QVERIFY.
bool saveScreenshot(QQuickWindow *window, const QString &name)
{
    return QDir().mkpath(artifacts)
        && window->grabWindow().save(artifacts + QLatin1Char('/') + name + ".png");
}
} // namespace

class TestSettingsClient : public QObject
{
    Q_OBJECT

private slots:
    // Order matters: the installation files and the answering timer must exist before the
    // Application is built, because its start-up runs the update check and can show the question.
    void initTestCase()
    {
        QVERIFY2(QSystemTrayIcon::isSystemTrayAvailable(), "the test needs a system tray");
        // The installation around the program: the tool and the component list.
        QVERIFY(writeFile(
            installationDir() + "/components.xml",
            "<Packages><Package><Name>veltranovpn</Name><Version>7.7.7</Version></Package></Packages>\n"));
        // The script appends its arguments to maintenancetool.calls beside itself. It prints an
        // update list naming 9.9.0, higher than the 7.7.7 in components.xml, so the client sees a
        // newer version.
        const QString tool = installationDir() + "/maintenancetool";
        QVERIFY(writeFile(tool,
                          "#!/bin/sh\necho \"$@\" >> \"$(dirname \"$0\")/maintenancetool.calls\"\n"
                          "cat <<'EOF'\n<updates>\n    <update name=\"veltranovpn\" version=\"9.9.0\"/>\n"
                          "</updates>\nEOF\n"));
        // Without the owner's execute bit the client could not run the script.
        QVERIFY(QFile::setPermissions(
            tool, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        // Clears the call log left by an earlier run so tests can compare its whole content, e.g.
        // exactly one "--checkupdates" line after start-up.
        QFile::remove(installationDir() + "/maintenancetool.calls");

        // The question arrives while the client starts: it is answered "Skip".
        m_answer = QStringLiteral("Skip");
        // A polling timer answers the question whenever it appears, also while the message box
        // runs its own modal event loop, where timers keep firing.
        m_answerer.setInterval(50);
        connect(&m_answerer, &QTimer::timeout, this, &TestSettingsClient::answerUpdateQuestion);
        m_answerer.start();

        // The constructor runs the start-up, including the update check, so the timer set above
        // may already answer during this call.
        m_application = std::make_unique<Application>(*qApp);
        QVERIFY(m_application->initialized());
        m_mainWindow = qobject_cast<QQuickWindow *>(m_application->mainWindow());
        QVERIFY(m_mainWindow);
        m_settingsWindow = QuickWindows::waitNamed(QStringLiteral("settingsWindow"));
        QVERIFY(m_settingsWindow);
    }

    void cleanupTestCase()
    {
        m_application.reset();
        m_answerer.stop();
    }

    void startupAsksAboutTheNewVersion()
    {
        // Waits up to 20 s, since the question follows a run of the tool as a separate process.
        QTRY_VERIFY_WITH_TIMEOUT(!m_questions.isEmpty(), 20000);
        // The version in the text comes from the script's update list, not from components.xml.
        QCOMPARE(m_questions.first(), QString("New version found.\nDo you want to update to version 9.9.0?"));
        // Button texts in the order QMessageBox::buttons returned them when the question was
        // answered.
        QCOMPARE(m_questionButtons, QStringList({"Update", "Skip"}));
        QCOMPARE(m_defaultButton, QString("Update"));
        // The tool ran once, with --checkupdates, and never with --updater, because "Skip" was
        // chosen.
        QCOMPARE(readFile(installationDir() + "/maintenancetool.calls"), QByteArray("--checkupdates\n"));
        // Skipped: the client runs on.
        QVERIFY(m_mainWindow->isVisible());

        // The installed version is read from the components.xml written in initTestCase.
        QCOMPARE(Update::currentVersion(), QString("7.7.7"));
        // Log lines can be written after the question is answered, so both checks poll.
        QTRY_VERIFY(readFile(Logger::instance()->appLogFileNamePath())
                        .contains("Application: Veltrano VPN version '7.7.7', date: '"));
        QTRY_VERIFY(
            readFile(Logger::instance()->appLogFileNamePath()).contains("new version is available: 9.9.0"));
    }

    void looksOfBothTabs()
    {
        // The size is checked before the screenshots so they all share the same 600×650 frame.
        openSettings();
        QCOMPARE(m_settingsWindow->size(), QSize(600, 650));
        QVERIFY(saveScreenshot(m_settingsWindow, "client-settings-general"));
        click(item("advancedTab"));
        // Index 1 is the advanced tab. The switch is awaited and settle gives animations time
        // before the grab.
        QTRY_COMPARE(item("settingsTabBar")->property("currentIndex").toInt(), 1);
        settle();
        QVERIFY(saveScreenshot(m_settingsWindow, "client-settings-advanced"));
        click(item("generalTab"));
        closeSettings();
    }

    // Typing a password and closing without the update button leaves the stored password alone, in
    // memory and in the settings file, and the field shows the stored one on reopening.
    void newPasswordWithoutUpdateIsNotStored()
    {
        Settings *settings = Settings::instance();
        settings->setUserName("alice");
        settings->setPassword("alice-pass");
        // Writes the credentials to the file so the QSettings read below finds a value.
        settings->saveGeneralSettings();
        openSettings();
        QCOMPARE(item("passwordField")->property("text").toString(), QString("alice-pass"));
        type(item("passwordField"), "not-stored");
        closeSettings();
        QCOMPARE(settings->password(), QString("alice-pass"));
        QSettings file(settings->fileName(), QSettings::IniFormat);
        // Checks only that the stored value is not empty, whatever form the password takes in the
        // file.
        QVERIFY(!file.value("Settings/password").toString().isEmpty());
        openSettings();
        QCOMPARE(item("passwordField")->property("text").toString(), QString("alice-pass"));
        closeSettings();
    }

    void updateStoresTheLabAccount()
    {
        openSettings();
        // The slash, quotes and backslash check that such characters reach the settings unchanged.
        type(item("usernameField"), "dave/ops");
        type(item("passwordField"), "dave \"ops\" \\pass");
        click(item("updateCredentialsButton"));
        // Read right after the click, without polling, so the button stores the values before the
        // click returns.
        QCOMPARE(Settings::instance()->userName(), QString("dave/ops"));
        QCOMPARE(Settings::instance()->password(), QString("dave \"ops\" \\pass"));
        closeSettings();
    }

    // The local-devices switch follows the kill switch: turning the kill switch off unchecks and
    // disables it, and turning it back on checks and enables it again.
    void killSwitchOffDisablesLocalDevices()
    {
        openSettings();
        QQuickItem *killSwitch = item("killSwitch");
        QQuickItem *local = item("localDevicesSwitch");
        // Turns the kill switch on first, whatever an earlier test left, so the click below is
        // always a change from on to off.
        if (!killSwitch->property("checked").toBool())
            click(killSwitch);
        QVERIFY(local->property("checked").toBool());
        click(killSwitch);
        QVERIFY(!killSwitch->property("checked").toBool());
        QVERIFY(!local->property("checked").toBool());
        QVERIFY(!local->isEnabled());
        // Escape closes and saves.
        QTest::keyClick(m_settingsWindow, Qt::Key_Escape);
        QTRY_VERIFY(!m_settingsWindow->isVisible());
        QVERIFY(!Settings::instance()->killswitchEnabled());
        QVERIFY(!Settings::instance()->allowAccessToLocalDevices());
        // Reads the file itself so the check covers the saved settings, not only the in-memory
        // value.
        QSettings file(Settings::instance()->fileName(), QSettings::IniFormat);
        QCOMPARE(file.value("Settings/killswitchEnabled").toBool(), false);

        openSettings();
        // local is the pointer taken before the window closed. The window's items outlive a close
        // and reopen, and its state is read again.
        click(item("killSwitch"));
        QVERIFY(local->property("checked").toBool() && local->isEnabled());
        closeSettings();
        QVERIFY(Settings::instance()->killswitchEnabled());
    }

    // Per protocol button: whether the IPv6 switch and the port row must be visible once it is
    // picked.
    void protocolRows_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("ipv6");
        QTest::addColumn<bool>("port");
        // WireGuard hides both rows, Stealth shows IPv6 only, and TCP and UDP show both.
        QTest::newRow("WireGuard") << "wireGuardButton" << false << false;
        QTest::newRow("Stealth") << "stealthButton" << true << false;
        QTest::newRow("TCP") << "tcpButton" << true << true;
        QTest::newRow("UDP") << "udpButton" << true << true;
    }

    void protocolRows()
    {
        QFETCH(QString, button);
        QFETCH(bool, ipv6);
        QFETCH(bool, port);
        openSettings();
        click(item("advancedTab"));
        QQuickItem *radio = item(button);
        // The WireGuard button is hidden where WireGuard is unsupported, so that row is skipped
        // instead of failing.
        if (!radio->isVisible())
            QSKIP("WireGuard is not supported here");
        click(radio);
        QVERIFY(radio->property("checked").toBool());
        QCOMPARE(item("ipv6Switch")->isVisible(), ipv6);
        QCOMPARE(item("portRow")->isVisible(), port);
        click(item("generalTab"));
        closeSettings();
        // Each radio button carries its protocol number as a property. Closing the window must
        // store that number as the network protocol.
        QCOMPARE(Settings::instance()->networkProtocol(), radio->property("protocol").toInt());
    }

    // The switch drives the desktop's start-at-login entry.
    void launchAtLogin()
    {
        // Expects no entry at the start. One left by an earlier run stops the test here.
        const QString entry = AutoStart::desktopFilePath();
        QVERIFY(!QFile::exists(entry));
        openSettings();
        QQuickItem *launch = item("launchSwitch");
        QVERIFY(!launch->property("checked").toBool());
        click(launch);
        closeSettings();
        QVERIFY(QFile::exists(entry));
        QVERIFY(AutoStart::enabled());
        QVERIFY(Settings::instance()->launchAppOnStartup());
        // The entry must start this same executable, so its Exec line is matched against the
        // program's own path.
        QVERIFY(readFile(entry).contains("Exec=" + QCoreApplication::applicationFilePath().toUtf8()));

        openSettings();
        QVERIFY(launch->property("checked").toBool());
        click(launch);
        closeSettings();
        // Turning the switch off removes the entry file.
        QVERIFY(!QFile::exists(entry));
        QVERIFY(!AutoStart::enabled());
        QVERIFY(!Settings::instance()->launchAppOnStartup());
    }

    // Picking a language in the settings window translates every window, the
    // tray and the texts the core makes, at once; English comes back the same way.
    void languageRetranslatesEveryWindow()
    {
        // Keys are English source texts and values are their French texts. More than 80 pairs
        // shows the translation file was found and read.
        const QMap<QString, QString> french = frenchTranslations();
        QVERIFY(french.size() > 80);
        QObject *serverList = QuickWindows::waitChild(m_mainWindow, QStringLiteral("serverListWindow"));
        QVERIFY(serverList);
        // Opens the server list so its texts are among the main window's visible texts.
        QMetaObject::invokeMethod(m_mainWindow, "openServerList");
        QTRY_VERIFY(serverList->property("opened").toBool());
        openSettings();
        // Taken with the server list and settings open, so the return to English can be compared
        // with this exact list.
        const QStringList englishMain = visibleTexts(m_mainWindow);
        QVERIFY2(englishMain.contains("Server location"), qPrintable(englishMain.join('|')));

        pickLanguage(QStringLiteral("Français"));
        QCOMPARE(Settings::instance()->language(), QString("fr"));
        settle();

        // For each window, no visible text may be an English source that has a French translation,
        // and at least 8 visible texts must be French translations. A window that stayed English,
        // or shows almost nothing, fails.
        for (QQuickWindow *window : {m_mainWindow, m_settingsWindow}) {
            const QStringList texts = visibleTexts(window);
            QStringList english;
            int translated = 0;
            for (const QString &text : texts) {
                if (french.contains(text))
                    english << text;
                translated += french.values().contains(text) ? 1 : 0;
            }
            QVERIFY2(english.isEmpty(), qPrintable(window->objectName() + ": " + english.join(" | ")));
            QVERIFY2(translated >= 8, qPrintable(texts.join(" | ")));
        }
        const QStringList mainTexts = visibleTexts(m_mainWindow);
        for (const char *text : {"Emplacement du serveur", "Paramètres", "ACTIVER", "Serveurs", "Recommandés",
                                 "Aucun choix", "Actualisation..."})
            QVERIFY2(mainTexts.contains(QString::fromUtf8(text)), text);
        // Checked through the getter and through the Qt property, so texts built in C++ by the
        // core are retranslated too, not only texts in QML.
        QCOMPARE(m_application->vpnCore()->currentIpInfoText(), QString("Actualisation..."));
        QCOMPARE(m_application->vpnCore()->property("currentIpInfoText").toString(),
                 QString("Actualisation..."));

        SystemTray *tray = m_application->systemTray();
        // The menu positions are fixed: 0 is connect, 1 is settings and 3 is quit. Index 2 is not
        // checked.
        const QList<QAction *> actions = tray->menu()->actions();
        QCOMPARE(actions.at(0)->text(), QString("Se connecter"));
        QCOMPARE(actions.at(1)->text(), QString("Paramètres"));
        QCOMPARE(actions.at(3)->text(), QString("Quitter"));
        QCOMPARE(tray->trayIcon()->toolTip(), QString("Déconnecté"));

        // The start-up choice survives the new texts of its list.
        QCOMPARE(item("startMinimizedCombo")->property("currentIndex").toInt(),
                 Settings::instance()->startMinimized());

        // Closes the server list for one screenshot of the main window and reopens it, so the
        // French screenshots show both views.
        QVERIFY(saveScreenshot(m_mainWindow, "client-serverlist-fr"));
        QMetaObject::invokeMethod(serverList, "close");
        QTRY_VERIFY(!serverList->property("visible").toBool());
        QVERIFY(saveScreenshot(m_mainWindow, "client-main-fr"));
        QMetaObject::invokeMethod(serverList, "open");
        QTRY_VERIFY(serverList->property("opened").toBool());
        QVERIFY(saveScreenshot(m_settingsWindow, "client-settings-general-fr"));
        click(item("advancedTab"));
        settle();
        QVERIFY(saveScreenshot(m_settingsWindow, "client-settings-advanced-fr"));
        click(item("generalTab"));

        // Back to English, the main window's visible texts must equal the earlier list, item by
        // item and in order.
        pickLanguage(QStringLiteral("English"));
        QCOMPARE(Settings::instance()->language(), QString("en"));
        settle();
        QCOMPARE(visibleTexts(m_mainWindow), englishMain);
        // actions was read before the switch back, so the same QAction objects are retranslated in
        // place.
        QCOMPARE(actions.at(1)->text(), QString("Settings"));
        QCOMPARE(m_application->vpnCore()->currentIpInfoText(), QString("Updating..."));
        closeSettings();
        QMetaObject::invokeMethod(serverList, "close");
    }

    // "Update" starts the tool as the updater and ends the client.
    void updateStartsTheUpdater()
    {
        // From now on the answering timer clicks "Update" instead of "Skip".
        m_answer = QStringLiteral("Update");
        m_questions.clear();
        // A second check runs the tool again with --checkupdates. Clicking Update then runs it
        // with --updater, so the log holds three lines.
        m_application->update()->check();
        QTRY_VERIFY_WITH_TIMEOUT(!m_questions.isEmpty(), 20000);
        QTRY_COMPARE(readFile(installationDir() + "/maintenancetool.calls"),
                     QByteArray("--checkupdates\n--checkupdates\n--updater\n"));
        // The client logs its closing before it starts the installer.
        QTRY_VERIFY(readFile(Logger::instance()->appLogFileNamePath())
                        .contains("Application: Close app and start installer"));
    }

private:
    void answerUpdateQuestion()
    {
        // Only a visible message box named "updateQuestion" that is the active modal widget is
        // handled. Ticks with any other box, or none, return at once.
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || box->objectName() != QLatin1String("updateQuestion") || !box->isVisible())
            return;
        m_questions << box->text();
        // Refilled for each question, so it holds the buttons of the last one, while m_questions
        // keeps every question text.
        m_questionButtons.clear();
        QAbstractButton *answer = nullptr;
        const QList<QAbstractButton *> buttons = box->buttons();
        for (QAbstractButton *button : buttons) {
            m_questionButtons << button->text();
            if (button->text() == m_answer)
                answer = button;
        }
        // Empty when the box has no default button.
        m_defaultButton = box->defaultButton() ? box->defaultButton()->text() : QString();
        QDir().mkpath(artifacts);
        box->grab().save(artifacts + "/client-update-question.png");
        // If no button carries the text in m_answer, the box stays open and the next tick records
        // it again.
        if (answer)
            answer->click();
    }

    // Looks in the window's own QObject children first, then under the topmost item of its tree.
    // Logs a warning and returns null when neither finds the name. Without a window it searches
    // the settings window.
    QQuickItem *item(const QString &name, QQuickWindow *window = nullptr)
    {
        QQuickWindow *in = window ? window : m_settingsWindow;
        auto *found = in->findChild<QQuickItem *>(name);
        if (!found)
            found = rootItem(in)->findChild<QQuickItem *>(name);
        if (!found)
            qWarning() << "no item" << name;
        return found;
    }

    // A fixed 300 ms pause for animations and layout before the window is read or grabbed.
    void settle() { QTest::qWait(300); }

    void openSettings()
    {
        // Called through the meta-object, so raiseSettingsWindow must be a slot or invokable
        // function of the QML main window.
        QMetaObject::invokeMethod(m_mainWindow, "raiseSettingsWindow");
        QTRY_VERIFY(m_settingsWindow->isVisible());
        // The window must be active because keys such as Escape, the arrows and Return are sent to
        // it.
        m_settingsWindow->requestActivate();
        QTRY_VERIFY(m_settingsWindow->isActive());
        settle();
    }

    void closeSettings()
    {
        // The tests read saved values right after this, so closing is what stores the window's
        // changes.
        m_settingsWindow->close();
        QTRY_VERIFY(!m_settingsWindow->isVisible());
    }

    static void click(QQuickItem *target) { SettingsInput::click(target); }
    static void type(QQuickItem *inputField, const QString &text) { SettingsInput::type(inputField, text); }

    // As a person does: open the list, walk to the language, take it.
    void pickLanguage(const QString &name)
    {
        QQuickItem *combo = item("languageCombo");
        // The index in the language list must match the combo's index. With the highlight at 0 and
        // a target of 2: two Down presses, then Return.
        const int index = Settings::instance()->languageList().indexOf(name);
        QVERIFY(index >= 0);
        click(combo);
        auto *popup = qvariant_cast<QObject *>(combo->property("popup"));
        QTRY_VERIFY(popup->property("opened").toBool());
        const int current = combo->property("highlightedIndex").toInt();
        // At most one of the two loops runs. When the highlight already sits on the target,
        // neither runs and Return takes it.
        for (int i = current; i < index; ++i)
            QTest::keyClick(m_settingsWindow, Qt::Key_Down);
        for (int i = current; i > index; --i)
            QTest::keyClick(m_settingsWindow, Qt::Key_Up);
        QTest::keyClick(m_settingsWindow, Qt::Key_Return);
        QTRY_VERIFY(!popup->property("visible").toBool());
        QCOMPARE(combo->property("currentIndex").toInt(), index);
    }

    std::unique_ptr<Application> m_application;
    // Owned by the Application. Both pointers are valid only while m_application lives.
    QQuickWindow *m_mainWindow = nullptr;
    QQuickWindow *m_settingsWindow = nullptr;
    QTimer m_answerer;
    // Button text the answering timer clicks: "Skip" at start-up, "Update" in the last test.
    QString m_answer;
    QStringList m_questions;
    QStringList m_questionButtons;
    QString m_defaultButton;
};

QTEST_MAIN(TestSettingsClient)
#include "test_settings_client.moc"
