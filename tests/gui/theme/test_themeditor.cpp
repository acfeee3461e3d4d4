// The theme editor in the Application of the themeditor program, on a virtual
// desktop with a tray and without a network: the window beside the main
// window, the section filter, edits through the colour and file dialogs that
// restyle the main window at once, saving with the picked logo, loading, and
// the failures a user is told about.
#include "application.h"
#include "quickwindows.h"
#include "settings.h"
#include "systemtray.h"
#include "theme.h"
#include "themelistmodel.h"
#include "vpncore.h"

#include <QAction>
#include <QApplication>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QScreen>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {
// Depth-first search of the visual item tree by object name, returning the first match or null. It
// follows childItems, the parent links QML uses to place items.
QQuickItem *findItem(QQuickItem *root, const QString &name)
{
    if (!root)
        return nullptr;
    if (root->objectName() == name)
        return root;
    const QList<QQuickItem *> children = root->childItems();
    for (QQuickItem *child : children) {
        if (QQuickItem *found = findItem(child, name))
            return found;
    }
    return nullptr;
}

// Flattens a subtree into a list, root included, in depth-first order. root must not be null.
void collectItems(QQuickItem *root, QList<QQuickItem *> &items)
{
    items << root;
    const QList<QQuickItem *> children = root->childItems();
    for (QQuickItem *child : children)
        collectItems(child, items);
}

// The visible top-level widget of that type, as a dialog of the windows shows it.
template<typename T> T *visibleWidget()
{
    // Returns the first visible top-level widget of type T, or null. The editor's dialogs appear
    // as widgets, not as QML windows.
    const QWidgetList widgets = QApplication::topLevelWidgets();
    for (QWidget *widget : widgets) {
        if (auto *typed = qobject_cast<T *>(widget); typed && typed->isVisible())
            return typed;
    }
    return nullptr;
}

// Grabs the whole window to read one pixel. The point is in the window's own coordinates.
QColor pixel(QQuickWindow *window, const QPoint &point)
{
    return window->grabWindow().pixelColor(point);
}

// Failures to create the folder or save the image are ignored; the screenshots are only artifacts.
void saveArtifact(QQuickWindow *window, const QString &name)
{
    const QString dir = QStringLiteral(VPN_ARTIFACTS_DIR);
    QDir().mkpath(dir);
    window->grabWindow().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// A solid-colour PNG of the given size. QVERIFY in a void helper returns only from the helper, so
// the calling test goes on after a failed save.
void writeImage(const QString &path, const QColor &color, const QSize &size)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage image(size, QImage::Format_ARGB32);
    image.fill(color);
    QVERIFY(image.save(path, "PNG"));
}

// Types a path into a file dialog's name field and confirms it, as a user does.
void chooseFile(QFileDialog *dialog, const QString &path)
{
    // "fileNameEdit" is the object name of the name field in Qt's own file dialog. The field is
    // found by that name and filled as a user would.
    auto *nameField = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    QVERIFY(nameField);
    nameField->clear();
    QTest::keyClicks(nameField, path);
    // Return accepts the dialog with the typed path, as the accept button would.
    QTest::keyClick(nameField, Qt::Key_Return);
}
} // namespace

class TestThemeditor : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(QSystemTrayIcon::isSystemTrayAvailable(), "the test needs a system tray");
        // The temporary folder holds the test's pictures and themes and is removed with the test
        // object.
        QVERIFY(m_work.isValid());
        // The image dialog starts in the pictures folder, Load and Save at first in the documents.
        QDir().mkpath(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation));
        QDir().mkpath(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
        m_application = std::make_unique<Application>(*qApp);
        QVERIFY(m_application->initialized());
        m_main = qobject_cast<QQuickWindow *>(m_application->mainWindow());
        QVERIFY(m_main);
        // The assignment inside QTRY_VERIFY is retried until a window of that name exists.
        QTRY_VERIFY(m_editor = QuickWindows::named(QStringLiteral("themeWindow")));
        // The pixel and screenshot checks need both windows exposed, that is, really shown on the
        // screen.
        QTRY_VERIFY(m_main->isExposed());
        QTRY_VERIFY(m_editor->isExposed());
    }

    void cleanupTestCase() { m_application.reset(); }

    void opensBesideTheMainWindow()
    {
        QVERIFY(Application::themeEditorMode());
        QCOMPARE(Settings::titleName(), QString("Themeditor"));
        QCOMPARE(m_editor->title(), QString("Themeditor"));
        QCOMPARE(m_editor->size(), QSize(1000, 650));
        // Equal minimum and maximum sizes keep the editor from being resized.
        QCOMPARE(m_editor->minimumSize(), m_editor->maximumSize());
        QVERIFY(
            !(m_editor->flags()
              & (Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        QVERIFY(m_editor->flags() & Qt::WindowSystemMenuHint);
        // Beside it, at the same height, both on the screen.
        QCOMPARE(m_editor->x(), m_main->x() + m_main->width() + 10);
        QCOMPARE(m_editor->y(), m_main->y());
        QVERIFY(m_main->x() >= 0);
        QVERIFY(m_editor->x() + m_editor->width() <= m_editor->screen()->geometry().width());
        // It starts on "App property".
        QCOMPARE(m_application->themeListModel()->currentSectionName(), QString("App property"));

        // There is no closing it.
        m_editor->close();
        // Checked without waiting, so the close call itself must leave the window shown.
        QVERIFY(m_editor->isVisible());
    }

    // No connection can be made here: the button, the tray and the banner keep still.
    void connectingIsOff()
    {
        // Named connect, so it hides QObject::connect inside this function.
        QAction *connect = m_application->systemTray()->connectDisconnectAction();
        QCOMPARE(connect->text(), QString("Connect"));
        QVERIFY(!connect->isEnabled());
        QQuickItem *banner = findItem(m_main->contentItem(), QStringLiteral("criticalErrorArea"));
        QVERIFY(banner);
        QVERIFY(!banner->isVisible());

        QSignalSpy errors(m_application->vpnCore(), &VpnCore::vpnConnectionErrorTextChanged);
        QSignalSpy states(m_application->vpnCore(), &VpnCore::connectionStateChanged);
        QQuickItem *circle = findItem(m_main->contentItem(), QStringLiteral("connectButtonCircle"));
        QVERIFY(circle);
        // Tries a mouse click on the button's circle and a direct call of triggerVpnState. Neither
        // may emit an error text or a state change.
        click(m_main, circle);
        m_main->metaObject()->invokeMethod(m_main, "triggerVpnState");
        // Lets queued reactions to the click and the call run before the spies are counted.
        QCoreApplication::processEvents();
        QCOMPARE(errors.count(), 0);
        QCOMPARE(states.count(), 0);
        QCOMPARE(m_application->vpnCore()->connectionState(), ConnectionState::Id::Disconnected);
    }

    void sectionFiltersTheProperties_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QStringList>("visible");
        QTest::addColumn<QString>("preview");
        // Each row lists, already sorted, the property ids that must be visible in that section,
        // because the shown ids are sorted before the comparison.
        QTest::newRow("Label") << "Label" << QStringList {"generalBrightLabelColor",
                                                          "generalDefaultLabelColor",
                                                          "generalGreyLabelColor",
                                                          "generalGreyLabelOpacity",
                                                          "generalLabelOpacity",
                                                          "generalSmallGreyLabelOpacity",
                                                          "settingsPageDefaultLabelColor1",
                                                          "settingsPageDefaultLabelColor2"}
                               << "previewLabel";
        QTest::newRow("VpnConnectionButton")
            << "VpnConnectionButton"
            << QStringList {"connectionPageCirclesColor",
                            "connectionPageVpnConnectedButtonGradientColor1",
                            "connectionPageVpnConnectedButtonGradientColor2",
                            "connectionPageVpnConnectedButtonGradientColor3",
                            "connectionPageVpnDisconnectedButtonGradientColor1",
                            "connectionPageVpnDisconnectedButtonGradientColor2",
                            "connectionPageVpnDisconnectedButtonGradientColor3",
                            "connectionPageVpnDurationBackgroundColor",
                            "connectionPageVpnDurationLabelColor",
                            "connectionPageVpnSwitchBackgroundColor",
                            "connectionPageVpnSwitchLabelColor",
                            "connectionPageVpnTimerLabelColor"}
            << "previewVpnConnectionButton";
        QTest::newRow("Image") << "Image" << QStringList {"generalBackgroundImage", "generalLogoFileName"}
                               << "previewImage";
    }

    void sectionFiltersTheProperties()
    {
        QFETCH(QString, section);
        QFETCH(QStringList, visible);
        QFETCH(QString, preview);
        selectSection(section);
        QCOMPARE(m_application->themeListModel()->currentSectionName(), section);

        QStringList shown;
        int rows = 0;
        QList<QQuickItem *> items;
        collectItems(m_editor->contentItem(), items);
        for (QQuickItem *item : qAsConst(items)) {
            // Rows of other sections stay in the tree. A row that is not shown must also collapse
            // to zero height, so the list leaves no gaps.
            if (!item->objectName().startsWith(QLatin1String("themePropertyRow_")))
                continue;
            ++rows;
            if (item->isVisible() && item->height() > 0)
                shown << item->property("propertyId").toString();
            else
                QCOMPARE(item->height(), 0.0);
        }
        // At least 52 rows exist whatever the section. loadRefreshesTheLists expects exactly 52 in
        // the model.
        QVERIFY(rows >= 52);
        shown.sort();
        QCOMPARE(shown, visible);

        // The marker sits on the chosen section only, and the preview shows its controls.
        for (QQuickItem *item : qAsConst(items)) {
            // Each section row holds a marker, and only the row named after the chosen section may
            // show it.
            if (item->objectName().startsWith(QLatin1String("sectionRow_"))) {
                QQuickItem *marker = findItem(item, QStringLiteral("sectionMarker"));
                QCOMPARE(marker->isVisible(), item->objectName() == "sectionRow_" + section);
            }
        }
        // Each section has its own preview item, e.g. previewLabel for Label.
        QVERIFY(findItem(m_editor->contentItem(), preview)->isVisible());
        saveArtifact(m_editor, "themeditor-" + section.toLower());
    }

    // The preview's connection button switches between its two looks.
    void previewButtonTogglesItsLook()
    {
        selectSection("VpnConnectionButton");
        QQuickItem *button = findItem(m_editor->contentItem(), QStringLiteral("previewConnectButton"));
        QQuickItem *state = findItem(m_editor->contentItem(), QStringLiteral("previewVpnState"));
        QQuickItem *circle = findItem(m_editor->contentItem(), QStringLiteral("previewCircle"));
        QCOMPARE(state->property("text").toString(), QString("Disconnected state"));
        QVERIFY(circle->isVisible());
        click(m_editor, findItem(button, QStringLiteral("connectButtonCircle")));
        // The preview toggles on a click without any connection. Its connected look hides the
        // circle and shows a fixed online time.
        QTRY_COMPARE(state->property("text").toString(), QString("Connected state"));
        QVERIFY(!circle->isVisible());
        QCOMPARE(findItem(button, QStringLiteral("onlineTimeLabel"))->property("text").toString(),
                 QString("00:01:01"));
        saveArtifact(m_editor, "themeditor-vpnconnectionbutton-connected");
        click(m_editor, findItem(button, QStringLiteral("connectButtonCircle")));
        QTRY_COMPARE(state->property("text").toString(), QString("Disconnected state"));
    }

    // The colour dialog starts at the current colour, with alpha; its choice
    // restyles the main window at once, and only where that colour is used.
    void chosenColourRestylesTheMainWindow()
    {
        selectSection("General");
        // body lies low in the window on the general background. header lies near the top, where
        // another colour shows.
        const QPoint body(8, 560);
        const QPoint header(8, 25);
        const QImage before = m_main->grabWindow();
        // Expects the theme's starting background. Later tests rely on this test leaving it at
        // #c03030.
        QCOMPARE(before.pixelColor(body), QColor("#f6f7f9"));

        QQuickItem *row = findItem(m_editor->contentItem(), "themePropertyRow_generalBackgroundColor");
        click(m_editor, findItem(row, QStringLiteral("colorSwatch")));
        QColorDialog *dialog = nullptr;
        QTRY_VERIFY(dialog = visibleWidget<QColorDialog>());
        QCOMPARE(dialog->windowTitle(), QString("Please choose a color"));
        QVERIFY(dialog->testOption(QColorDialog::ShowAlphaChannel));
        QCOMPARE(dialog->currentColor(), QColor("#f6f7f9"));
        // The colour is set on the dialog directly, then confirmed with the dialog's own OK
        // button.
        dialog->setCurrentColor(QColor("#c03030"));
        QPushButton *ok = dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok);
        QTest::mouseClick(ok, Qt::LeftButton);
        QTRY_VERIFY(!dialog->isVisible());

        QTRY_COMPARE(pixel(m_main, body), QColor("#c03030"));
        const QImage after = m_main->grabWindow();
        // The header pixel is unchanged, so only the places that use generalBackgroundColor were
        // restyled.
        QCOMPARE(after.pixelColor(header), before.pixelColor(header));
        // The theme keeps the colour as a "#rrggbb" string.
        QCOMPARE(m_application->theme()->generalBackgroundColor(), QString("#c03030"));
        QCOMPARE(findItem(row, QStringLiteral("colorFill"))->property("color").value<QColor>(),
                 QColor("#c03030"));
        saveArtifact(m_main, "themeditor-main-restyled");

        // Another section closes an open colour dialog.
        click(m_editor, findItem(row, QStringLiteral("colorSwatch")));
        // Reopens the dialog. Switching section must close it without applying a colour, so the
        // background stays #c03030.
        QTRY_VERIFY(dialog = visibleWidget<QColorDialog>());
        selectSection("Label");
        QTRY_VERIFY(!visibleWidget<QColorDialog>());
        QCOMPARE(m_application->theme()->generalBackgroundColor(), QString("#c03030"));
    }

    // The number box shows an opacity as a whole number and stores the tenth.
    void opacityBoxStoresHundredths()
    {
        selectSection("Label");
        QQuickItem *row = findItem(m_editor->contentItem(), "themePropertyRow_generalLabelOpacity");
        QQuickItem *box = findItem(row, QStringLiteral("floatEditor"));
        // The box shows the opacity scaled by 100. Two presses of the down indicator take the
        // theme from "0.9" to "0.8", and the box then reads 80.
        QCOMPARE(box->property("value").toInt(), 100);
        // The down indicator is reached through the box's down property group, since the test
        // gives it no object name to search by.
        auto *down = box->property("down").value<QObject *>();
        QVERIFY(down);
        QQuickItem *downIndicator = down->property("indicator").value<QQuickItem *>();
        click(m_editor, downIndicator);
        QTRY_COMPARE(m_application->theme()->generalLabelOpacity(), QString("0.9"));
        click(m_editor, downIndicator);
        QTRY_COMPARE(m_application->theme()->generalLabelOpacity(), QString("0.8"));
        QCOMPARE(box->property("value").toInt(), 80);
        // The model row holds the same string as the theme.
        QCOMPARE(rowData("generalLabelOpacity"), QString("0.8"));
    }

    // "Use dark style" turns every icon that follows the style to its other variant, in both windows.
    void darkStyleSwitchesTheStyledIcons()
    {
        selectSection("App property");
        // The server list's icons are in the window while it is open.
        QMetaObject::invokeMethod(m_main, "openServerList");
        QObject *serverList = QuickWindows::waitChild(m_main, QStringLiteral("serverListWindow"));
        QVERIFY(serverList);
        QTRY_VERIFY(serverList->property("opened").toBool());
        // In the light style no styled icon uses the white variant, and at least three use the
        // black one.
        QCOMPARE(styledIcons("white"), QStringList());
        const QStringList black = styledIcons("black");
        QVERIFY2(black.size() >= 3, qPrintable(black.join(", ")));

        QQuickItem *row = findItem(m_editor->contentItem(), "themePropertyRow_appPropertyDarkStyle");
        QQuickItem *toggle = findItem(row, QStringLiteral("boolEditor"));
        QVERIFY(!toggle->property("checked").toBool());
        click(m_editor, toggle);
        QTRY_VERIFY(m_application->theme()->darkStyle());
        QCOMPARE(styledIcons("black"), QStringList());
        QStringList white = styledIcons("white");
        // In the dark style each black icon must turn into the white one of the same item.
        // Renaming _white to _black must give back the earlier list exactly.
        white.replaceInStrings("_white", "_black");
        QCOMPARE(white, black);

        saveArtifact(m_main, "themeditor-main-dark-icons");

        click(m_editor, toggle);
        QTRY_VERIFY(!m_application->theme()->darkStyle());
        QCOMPARE(styledIcons("white"), QStringList());
        // Switching back must restore exactly the same black icons.
        QCOMPARE(styledIcons("black"), black);
        QMetaObject::invokeMethod(serverList, "close");
        QTRY_VERIFY(!serverList->property("visible").toBool());
    }

    // A picked logo shows at once and is saved beside the theme as resources/logo.png.
    void pickedLogoIsSavedWithTheTheme()
    {
        const QString picked = m_work.filePath("pictures/brand.png");
        // A 400×50 image in one colour, which is then looked for in the main window's header.
        writeImage(picked, QColor("#2050d0"), QSize(400, 50));
        selectSection("Image");
        QQuickItem *row = findItem(m_editor->contentItem(), "themePropertyRow_generalLogoFileName");
        click(m_editor, findItem(row, QStringLiteral("imageThumbnail")));
        QFileDialog *dialog = nullptr;
        QTRY_VERIFY(dialog = visibleWidget<QFileDialog>());
        QCOMPARE(dialog->windowTitle(), QString("Please choose a file"));
        // The image dialog opens in the pictures folder created in initTestCase. The picked file
        // lies in the temporary folder and is typed as a full path.
        QCOMPARE(dialog->directory().absolutePath(),
                 QStandardPaths::writableLocation(QStandardPaths::PicturesLocation));
        QCOMPARE(dialog->nameFilters(), QStringList {"Image files (*.jpg *.png)"});
        chooseFile(dialog, picked);
        QTRY_VERIFY(!dialog->isVisible());
        // Until the theme is saved, it refers to the picked logo by a file URL.
        QTRY_COMPARE(m_application->theme()->generalLogoFileName(), QUrl::fromLocalFile(picked).toString());
        // The point (200, 25) lies within the logo in the header.
        QTRY_COMPARE(pixel(m_main, QPoint(200, 25)), QColor("#2050d0"));

        const QString saved = m_work.filePath("theme/mytheme.ini");
        // Creates the theme folder so the typed path points into an existing folder.
        QDir().mkpath(QFileInfo(saved).absolutePath());
        // The path is typed without ".ini", and the check below expects mytheme.ini to be written.
        save(m_work.filePath("theme/mytheme"));
        QTRY_VERIFY(QFile::exists(saved));
        QSettings ini(saved, QSettings::IniFormat);
        // On saving, the logo is stored as a path relative to the theme. The file is copied beside
        // the theme byte for byte, as the comparison below checks.
        QCOMPARE(ini.value("Style/generalLogoFileName").toString(), QString("resources/logo.png"));
        // Edits from earlier tests are saved too: the background colour and the label opacity.
        QCOMPARE(ini.value("Style/generalBackgroundColor").toString(), QString("#c03030"));
        QCOMPARE(ini.value("Style/generalLabelOpacity").toString(), QString("0.8"));
        QFile copy(m_work.filePath("theme/resources/logo.png"));
        QFile original(picked);
        QVERIFY(copy.open(QIODevice::ReadOnly) && original.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), original.readAll());
        QCOMPARE(statusText(), "Saved " + saved);
        // The folder is where the next Load or Save starts.
        QCOMPARE(Settings::instance()->themeditorLastOpenedUrl(),
                 QUrl::fromLocalFile(QFileInfo(saved).absolutePath()));
    }

    // Loading re-reads the file: the edits since are gone, both lists show the file.
    void loadRefreshesTheLists()
    {
        const QString saved = m_work.filePath("theme/mytheme.ini");
        ThemeListModel *model = m_application->themeListModel();
        // Changed through the model, so the main window turns green before the load.
        model->updateCurrentThemeProperty("generalBackgroundColor", QColor("#00ff00"));
        QTRY_COMPARE(pixel(m_main, QPoint(8, 560)), QColor("#00ff00"));

        load(saved);
        // The file's colour replaces the unsaved green.
        QTRY_COMPARE(pixel(m_main, QPoint(8, 560)), QColor("#c03030"));
        QCOMPARE(rowData("generalBackgroundColor"), QString("#c03030"));
        QCOMPARE(rowData("generalLogoFileName"), QString("resources/logo.png"));
        // After the load, the relative logo path is resolved against the theme's folder into a
        // file URL.
        QCOMPARE(m_application->theme()->generalLogoFileName(),
                 "file:///" + m_work.filePath("theme/resources/logo.png"));
        // The copy beside the theme is a file of another name: it is loaded anew.
        QTRY_COMPARE(pixel(m_main, QPoint(200, 25)), QColor("#2050d0"));
        QCOMPARE(statusText(), "Loaded " + saved);
        // Exactly 52 properties after the load, the same number sectionFiltersTheProperties takes
        // as its lower bound.
        QCOMPARE(model->rowCount(), 52);
    }

    // A file that is no theme, and a save that cannot be written: the user is
    // told, nothing changes, and the editor goes on.
    void failuresAreToldAndChangeNothing_data()
    {
        QTest::addColumn<bool>("saving");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("text");
        // Rows: a PNG is no theme. An ini with a key the theme does not know is refused as a
        // whole. The save fails because "blocked/resources" is made a plain file, so no resources
        // folder for the images can be created there.
        QTest::newRow("load a picture") << false << "pictures/brand.png"
                                        << "The theme could not be loaded.";
        QTest::newRow("load a theme with an unknown key") << false << "unknown.ini"
                                                          << "The theme could not be loaded.";
        QTest::newRow("save where the images cannot go") << true << "blocked/theme.ini"
                                                         << "The theme could not be saved.";
    }

    void failuresAreToldAndChangeNothing()
    {
        QFETCH(bool, saving);
        QFETCH(QString, file);
        QFETCH(QString, text);
        // The fixture files are written again for every row, and each row uses only its own file.
        QFile unknown(m_work.filePath("unknown.ini"));
        QVERIFY(unknown.open(QIODevice::WriteOnly));
        unknown.write("[Style]\ngeneralBackgroundColor=#000000\nmyColor=#ffffff\n");
        unknown.close();
        QDir().mkpath(m_work.filePath("blocked"));
        QFile blocker(m_work.filePath("blocked/resources"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();

        // A snapshot of every property, compared after the failure. Nothing may change, not even
        // the background colour the unknown file also sets.
        const QMap<QString, ThemeProperty> before = m_application->theme()->themePropertiesMap();
        if (saving)
            save(m_work.filePath(file));
        else
            load(m_work.filePath(file));
        QMessageBox *box = nullptr;
        QTRY_VERIFY(box = visibleWidget<QMessageBox>());
        QCOMPARE(box->text(), text);
        QVERIFY(!box->informativeText().isEmpty());
        // The detail text is the theme's last error, which must not be empty.
        QCOMPARE(box->informativeText(), m_application->theme()->lastError());
        QCOMPARE(box->windowTitle(), QString("Themeditor"));
        // Clicks OK when the box has that button, and otherwise accepts it directly.
        box->button(QMessageBox::Ok) ? box->button(QMessageBox::Ok)->click() : box->accept();
        QTRY_VERIFY(!box->isVisible());

        QCOMPARE(m_application->theme()->themePropertiesMap(), before);
        // The main window keeps the theme loaded before.
        QTRY_COMPARE(pixel(m_main, QPoint(8, 560)), QColor("#c03030"));
        QTRY_COMPARE(pixel(m_main, QPoint(200, 25)), QColor("#2050d0"));
        // A failed save leaves no theme file behind.
        QVERIFY(!QFile::exists(m_work.filePath("blocked/theme.ini")));
        QVERIFY(m_editor->isVisible());
        // The status line is empty after a failure, even though earlier tests left a "Loaded" or
        // "Saved" message in it.
        QCOMPARE(statusText(), QString());
    }

private:
    void click(QQuickWindow *window, QQuickItem *item)
    {
        QVERIFY(item);
        // A hidden item fails the test here instead of being clicked blind.
        QVERIFY2(item->isVisible(), qPrintable(item->objectName()));
        // Clicks the item's centre, mapped to scene coordinates, which the window's mouse events
        // use.
        const QPoint centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
        QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, centre);
    }

    void selectSection(const QString &name)
    {
        QQuickItem *row = findItem(m_editor->contentItem(), "sectionRow_" + name);
        click(m_editor, row);
        // The section changes through QML, so the model's section is polled.
        QTRY_COMPARE(m_application->themeListModel()->currentSectionName(), name);
    }

    // Finds the row whose id role equals id and returns its data role as a string. Gives an empty
    // string when no row has that id.
    QString rowData(const QString &id) const
    {
        const ThemeListModel *model = m_application->themeListModel();
        for (int row = 0; row < model->rowCount(); ++row) {
            if (model->data(model->index(row), ThemeListModel::IdRole).toString() == id)
                return model->data(model->index(row), ThemeListModel::ThemePropertyDataRole).toString();
        }
        return QString();
    }

    QString statusText() const
    {
        return findItem(m_editor->contentItem(), QStringLiteral("statusText"))->property("text").toString();
    }

    // The sources of every image in both windows that is a styled icon in that variant.
    QStringList styledIcons(const QString &variant) const
    {
        // The settings gear follows its own rule (the settings button's).
        const QRegularExpression styled(
            QStringLiteral("^qrc:/resources/icons/(close|droparrow|favorite|search|uparrow)_%1\\.png$")
                .arg(variant));
        // Only these five icon names count as styled. The anchored pattern matches the whole qrc
        // URL, so for "black", "close_black.png" matches but "settings_black.png" does not.
        QStringList sources;
        for (QQuickWindow *window : {m_main, m_editor}) {
            QList<QQuickItem *> items;
            collectItems(window->contentItem(), items);
            for (QQuickItem *item : qAsConst(items)) {
                // Only QML Image items are checked, matched by their C++ class name.
                if (!item->inherits("QQuickImage"))
                    continue;
                const QString source = item->property("source").toUrl().toString();
                if (styled.match(source).hasMatch())
                    sources << item->objectName() + QLatin1Char(' ') + source;
            }
        }
        sources.sort();
        return sources;
    }

    // Load and Save share one file dialog; a user types the path and confirms.
    void useThemeDialog(const char *button, QFileDialog::AcceptMode mode, const QString &path)
    {
        // Load and Save open the same dialog; its accept mode tells them apart.
        click(m_editor, findItem(m_editor->contentItem(), QString::fromLatin1(button)));
        QFileDialog *dialog = nullptr;
        QTRY_VERIFY(dialog = visibleWidget<QFileDialog>());
        QCOMPARE(dialog->windowTitle(), QString("Please choose a file"));
        QCOMPARE(dialog->acceptMode(), mode);
        // The dialog opens in the folder remembered in the settings, which a save updates.
        QCOMPARE(QUrl::fromLocalFile(dialog->directory().absolutePath()),
                 Settings::instance()->themeditorLastOpenedUrl());
        QCOMPARE(dialog->nameFilters(), (QStringList {"Theme files (*.ini)", "All files (*)"}));
        chooseFile(dialog, path);
        QTRY_VERIFY(!dialog->isVisible());
    }

    // Saving and loading differ only in the button clicked and the accept mode expected.
    void save(const QString &path) { useThemeDialog("saveButton", QFileDialog::AcceptSave, path); }
    void load(const QString &path) { useThemeDialog("loadButton", QFileDialog::AcceptOpen, path); }

    // Declared first, so it is destroyed after the Application.
    QTemporaryDir m_work;
    std::unique_ptr<Application> m_application;
    QQuickWindow *m_main = nullptr;
    QQuickWindow *m_editor = nullptr;
};

QTEST_MAIN(TestThemeditor)
#include "test_themeditor.moc"
