/*
 * Unit tests for Theme, a QObject that takes its values from a built-in table of defaults, lets a
 * branding.ini next to the executable override them, and lets an editor change, save and load them
 * as theme files. Each case writes files first and then builds a fresh Theme, because the
 * constructor reads the branding file. It then checks getters, the property map the editor works
 * on, emitted signals and the files written. init and cleanup empty the branding folder around
 * every case, and save and load cases work in their own temporary folders.
 */
#include "theme.h"

#include <QImageReader>
#include <QtTest>

#include <unistd.h>

namespace {
// Theme::save and Theme::load take URLs rather than paths, so every path handed to them passes
// through here; a space in a name becomes %20.
QString fileUrl(const QString &path)
{
    return QUrl::fromLocalFile(path).toString();
}

// Parent folders are made first so cases can write into branding or temporary subfolders that do
// not exist yet. Truncate makes a shorter rewrite replace the whole earlier content, which the
// live-watching case depends on.
void writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

// Writes a solid 8x8 PNG; later checks read pixel (0,0) to tell which picked image ended up where,
// for example blue against green.
void writeImage(const QString &path, const QColor &color)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage image(8, 8, QImage::Format_ARGB32);
    image.fill(color);
    QVERIFY(image.save(path, "PNG"));
}
} // namespace

// The theme reads <applicationDir>/branding/branding.ini; this test runs from a
// folder of its own and removes the branding folder after every case.
class TestTheme : public QObject
{
    Q_OBJECT

    QString brandingDir() const { return QCoreApplication::applicationDirPath() + "/branding"; }
    QString brandingIni() const { return brandingDir() + "/branding.ini"; }

private slots:
    // Clearing before each case as well keeps leftovers from an aborted earlier run from changing
    // the defaults a case expects.
    void init() { QDir(brandingDir()).removeRecursively(); }
    void cleanup() { QDir(brandingDir()).removeRecursively(); }

    // With no branding folder the expected state is branding enabled and the light style with its
    // defaults. This differs from a branding file that exists but sets no style, which gives the
    // dark defaults (see brandingFile).
    void defaultsWithoutBrandingFolder()
    {
        const Theme theme;
        QVERIFY(theme.brandingEnabled());
        QVERIFY(!theme.darkStyle());
        QCOMPARE(theme.brandingDirPath(), brandingDir());
        QCOMPARE(theme.brandingFileName(), brandingIni());
        QCOMPARE(theme.generalLogoFileName(), QString("qrc:/resources/icons/vpn.png"));
        // This passes when the icon is compiled into the resources, and also when no resources are
        // linked at all, so the path check above does not depend on the build.
        QVERIFY(QFile::exists(":/resources/icons/vpn.png") || !QFile::exists(":/resources"));
        QCOMPARE(theme.generalBackgroundImage(), QString());
        QCOMPARE(theme.generalBackgroundColor(), QString("#f6f7f9"));
        QCOMPARE(theme.generalLabelOpacity(), QString("1.0"));
        QCOMPARE(theme.settingsPageDefaultLabelColor2(), QString("#9a9a9a"));
        QCOMPARE(theme.connectionPageVpnTimerLabelColor(), QString("#2bbd64"));
        QCOMPARE(theme.connectionPageSettingsButtonIconColor(), QString());
        QCOMPARE(theme.generalHeaderActiveColor(), QString());
        QVERIFY(theme.settingsPageShowLogs());
        QCOMPARE(theme.scrollBarWidth(), 4);
        // In the light style a plain icon name gets the _black suffix. With false as second
        // argument the name is used without a style suffix: vpn becomes vpn.png.
        QCOMPARE(theme.iconSource("close"), QString("qrc:/resources/icons/close_black.png"));
        QCOMPARE(theme.iconSource("vpn", false), QString("qrc:/resources/icons/vpn.png"));
        // The map has 52 entries, while the meta-object has 51 text properties. Text-only and
        // map-only entries are matched up in qmlPropertiesMatchTable.
        QCOMPARE(theme.themePropertiesMap().size(), 52);
        QCOMPARE(theme.themePropertiesMap().value("settingsPageShowLogs").data(), QVariant(true));
        // The editor's "Use dark style" shows the light style in use.
        QCOMPARE(theme.themePropertiesMap().value("appPropertyDarkStyle").data(), QVariant(false));
    }

    // Every text property of the table is a QML property of the same name, and
    // every QML text property but generalHeaderActiveColor has a table entry.
    void qmlPropertiesMatchTable()
    {
        const Theme theme;
        const QMap<QString, ThemeProperty> map = theme.themePropertiesMap();
        const QMetaObject *meta = theme.metaObject();
        QStringList textProperties;
        // Starting at propertyOffset skips the properties inherited from QObject, such as
        // objectName, so only Theme's own properties are counted.
        for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
            const QMetaProperty property = meta->property(i);
            if (property.userType() == QMetaType::QString) {
                textProperties.append(property.name());
                QVERIFY2(property.hasNotifySignal(), property.name());
                // For a property named generalBackgroundColor this expects the signal
                // generalBackgroundColorChanged.
                QCOMPARE(property.notifySignal().name(), QByteArray(property.name()) + "Changed");
            }
        }
        // This count of text properties and the map size differ. generalHeaderActiveColor is text
        // without a table entry, and bool entries such as settingsPageShowLogs are in the table
        // without being text properties.
        QCOMPARE(textProperties.size(), 51);
        for (const QString &name : qAsConst(textProperties)) {
            if (name != "generalHeaderActiveColor")
                QVERIFY2(map.contains(name), qPrintable(name));
        }
        for (const ThemeProperty &property : map) {
            // Only non-bool entries must have a text property of the same name; the switch-like
            // bool entries are exempt.
            if (property.dataType() != ThemeProperty::Bool)
                QVERIFY2(textProperties.contains(property.id()), qPrintable(property.id()));
            // Exactly one section each, except the settings button icon colour.
            if (property.id() == "connectionPageSettingsButtonIconColor") {
                // This entry alone has no section, and its tool tip falls back to its id.
                QVERIFY(!property.hasSections());
                QCOMPARE(property.toolTip(), property.id());
            } else {
                QCOMPARE(property.sections().size(), 1);
            }
        }
    }

    // Each row gives branding.ini content and the values a Theme built on it must show. loaded
    // tells whether the file's values were taken, which decides whether appPropertyDarkStyle holds
    // text or a bool.
    void brandingFile_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("brandingEnabled");
        QTest::addColumn<bool>("darkStyle");
        QTest::addColumn<QString>("backgroundColor");
        QTest::addColumn<QString>("labelColor");
        QTest::addColumn<bool>("showLogs");
        QTest::addColumn<bool>("loaded");

        // A file that enables branding but names no style gives the dark defaults: background
        // #102847 and white labels.
        QTest::newRow("only enabled")
            << QByteArray("[Main]\nbrandingEnabled=true\n") << true << true << "#102847"
            << "white" << true << true;
        QTest::newRow("light with overrides")
            << QByteArray("[Main]\nversion=1\nbrandingEnabled=true\ndarkStyle=false\n"
                          "[Style]\ngeneralBackgroundColor=#123456\nsettingsPageShowLogs=false\n")
            << true << false << "#123456"
            << "black" << false << true;
        // brandingEnabled=false makes the constructor ignore darkStyle=true and every Style
        // override, so the light defaults stay.
        QTest::newRow("disabled ignores the rest")
            << QByteArray("[Main]\nbrandingEnabled=false\ndarkStyle=true\n[Style]\n"
                          "generalBackgroundColor=#123456\nsettingsPageShowLogs=false\n")
            << false << false << "#f6f7f9"
            << "black" << true << false;
        // The constructor does not check values. "yes" still counts as enabled, darkStyle=0 reads
        // as light, the bad colour is kept as given, and an empty key gives an empty label colour.
        // Load is stricter, as loadChecksTheWholeFile shows.
        QTest::newRow("garbage values as given")
            << QByteArray("[Main]\nversion=abc\nbrandingEnabled=yes\ndarkStyle=0\n[Style]\n"
                          "generalBackgroundColor=not a colour\ngeneralDefaultLabelColor=\n")
            << true << false << "not a colour" << QString("") << true << true;
        // Unquoted commas make QSettings read a list; the expected value is that list joined with
        // ", ", so "1,2, 3" becomes "1, 2, 3".
        QTest::newRow("unquoted commas kept as text")
            << QByteArray("[Main]\ndarkStyle=false\n[Style]\ngeneralBackgroundColor=1,2, 3\n") << true
            << false << "1, 2, 3"
            << "black" << true << true;
        // A readable file without Main or Style groups behaves like one that only enables
        // branding: the dark defaults.
        QTest::newRow("missing groups") << QByteArray("[Other]\nkey=value\n") << true << true << "#102847"
                                        << "white" << true << true;
        QTest::newRow("empty file") << QByteArray() << true << true << "#102847"
                                    << "white" << true << true;
        // 4096 bytes from a fixed formula, used only as content no INI parser would take as keys;
        // the expected result equals the empty file.
        QByteArray binary;
        for (int i = 0; i < 4096; ++i)
            binary.append(char((i * 7919 + 13) % 256));
        QTest::newRow("binary") << binary << true << true << "#102847"
                                << "white" << true << true;
    }
    void brandingFile()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, brandingEnabled);
        QFETCH(bool, darkStyle);
        QFETCH(QString, backgroundColor);
        QFETCH(QString, labelColor);
        QFETCH(bool, showLogs);
        QFETCH(bool, loaded);

        // The file has to exist before the Theme is constructed, since the constructor is what
        // reads it.
        writeFile(brandingIni(), content);
        const Theme theme;
        QCOMPARE(theme.brandingEnabled(), brandingEnabled);
        QCOMPARE(theme.darkStyle(), darkStyle);
        QCOMPARE(theme.generalBackgroundColor(), backgroundColor);
        QCOMPARE(theme.generalDefaultLabelColor(), labelColor);
        QCOMPARE(theme.settingsPageShowLogs(), showLogs);
        // The icon suffix follows the resolved style: search_white.png when dark, search_black.png
        // when light.
        QCOMPARE(theme.iconSource("search"),
                 QString("qrc:/resources/icons/search_%1.png").arg(darkStyle ? "white" : "black"));
        QCOMPARE(theme.themePropertiesMap().size(), 52);
        QCOMPARE(theme.generalHeaderActiveColor(), QString());
        // The folder of a file read with branding enabled is the branding folder.
        QCOMPARE(theme.brandingDirPath(), brandingDir());
        // The editor's "Use dark style" shows the style in use, read as text like every value.
        if (loaded)
            QCOMPARE(theme.themePropertiesMap().value("appPropertyDarkStyle").data(),
                     QVariant(darkStyle ? "true" : "false"));
        else
            QCOMPARE(theme.themePropertiesMap().value("appPropertyDarkStyle").data(), QVariant(darkStyle));
    }

    // Branding switched off must also print a warning from the constructor.
    void disabledBrandingWarns()
    {
        writeFile(brandingIni(), "[Main]\nbrandingEnabled=false\n");
        // ignoreMessage is registered before construction because the warning comes from the
        // constructor; if it is never printed, the test fails.
        QTest::ignoreMessage(QtWarningMsg, "Theme: Branding style is not enabled!");
        const Theme theme;
        QVERIFY(!theme.brandingEnabled());
    }

    void unreadableBrandingFileGivesDefaults()
    {
        // root ignores file permissions, so the read below would succeed and the case would test
        // nothing.
        if (::geteuid() == 0)
            QSKIP("root reads every file");
        writeFile(brandingIni(), "[Main]\ndarkStyle=true\n");
        // With no permissions the file exists but cannot be opened. The expected result is the
        // light defaults of a missing file, not the dark defaults of an empty readable one.
        QFile::setPermissions(brandingIni(), QFileDevice::Permissions());
        QTest::ignoreMessage(QtWarningMsg,
                             qPrintable(QString("Theme: Can't read branding file '%1'").arg(brandingIni())));
        const Theme theme;
        QVERIFY(!theme.darkStyle());
        QCOMPARE(theme.generalBackgroundColor(), QString("#f6f7f9"));
    }

    // Each row gives an image value in branding.ini and the URL Theme must make of it. Relative
    // values resolve against the branding folder, and ".." parts are removed.
    void imagePaths_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expected");
        const QString dir = QCoreApplication::applicationDirPath() + "/branding";
        QTest::newRow("relative") << "resources/logo.png"
                                  << "file:///" + dir + "/resources/logo.png";
        QTest::newRow("relative with dots") << "../branding/resources/logo.png"
                                            << "file:///" + dir + "/resources/logo.png";
        // qrc: and file: URLs are expected to pass through unchanged.
        QTest::newRow("qrc") << "qrc:/resources/icons/vpn.png"
                             << "qrc:/resources/icons/vpn.png";
        QTest::newRow("file url") << "file:///tmp/logo.png"
                                  << "file:///tmp/logo.png";
        // An absolute path is turned into a URL even when the file does not exist.
        QTest::newRow("absolute") << "/nonexistent/dir/logo.png"
                                  << "file:////nonexistent/dir/logo.png";
        // An empty value stays empty instead of becoming a URL of the folder.
        QTest::newRow("empty") << QString("") << QString("");
    }
    void imagePaths()
    {
        QFETCH(QString, value);
        QFETCH(QString, expected);
        // The image is written so that the relative rows name a real file, which the check at the
        // end requires.
        writeImage(brandingDir() + "/resources/logo.png", Qt::red);
        // The value is quoted so QSettings keeps it as one string even when it holds commas.
        writeFile(brandingIni(),
                  QString("[Main]\ndarkStyle=false\n[Style]\ngeneralLogoFileName=\"%"
                          "1\"\ngeneralBackgroundImage=\"%1\"\n")
                      .arg(value)
                      .toUtf8());
        const Theme theme;
        QCOMPARE(theme.generalLogoFileName(), expected);
        QCOMPARE(theme.generalBackgroundImage(), expected);
        // updateResourceProperty is expected to give the same mapping when called directly as when
        // the constructor applies it.
        QCOMPARE(theme.updateResourceProperty(value), expected);
        // The URL names the file the branding folder holds.
        if (value.startsWith("resources") || value.startsWith(".."))
            QVERIFY(QFile::exists(QUrl(expected).toLocalFile()));
    }

    void saveAndLoadRoundTrip()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // The space in the picked name tests the URL-to-path step, and the name itself is not
        // kept: the theme stores the image as resources/logo.png.
        const QString pickedLogo = dir.filePath("picked/my logo.png");
        writeImage(pickedLogo, Qt::blue);

        Theme theme;
        ThemeProperty background = theme.themePropertiesMap().value("generalBackgroundColor");
        background.setData("#abcdef");
        // themePropertiesMap returns a copy, so setData changes only the local ThemeProperty;
        // themePropertyChanged is what applies it to the theme.
        theme.themePropertyChanged(background);
        ThemeProperty logo = theme.themePropertiesMap().value("generalLogoFileName");
        logo.setData(fileUrl(pickedLogo));
        theme.themePropertyChanged(logo);
        // A JPEG background is kept as a PNG, as its name in the theme says.
        const QString pickedBackground = dir.filePath("picked/background.jpg");
        {
            QImage jpeg(16, 16, QImage::Format_RGB32);
            jpeg.fill(Qt::red);
            QVERIFY(jpeg.save(pickedBackground, "JPEG"));
        }
        ThemeProperty image = theme.themePropertiesMap().value("generalBackgroundImage");
        image.setData(fileUrl(pickedBackground));
        theme.themePropertyChanged(image);
        ThemeProperty dark = theme.themePropertiesMap().value("appPropertyDarkStyle");
        dark.setData(false);
        theme.themePropertyChanged(dark);

        const QString saved = dir.filePath("theme/mytheme.ini");
        // The test makes the theme folder itself; save is only expected to make the resources
        // folder under it.
        QDir().mkpath(QFileInfo(saved).absolutePath());
        QVERIFY(theme.save(fileUrl(saved)));
        QVERIFY(theme.lastError().isEmpty());

        {
            // The saved INI is read back in its own scope so the QSettings object is gone before
            // the theme is loaded again.
            QSettings ini(saved, QSettings::IniFormat);
            QCOMPARE(ini.value("Main/version").toInt(), 1);
            QCOMPARE(ini.value("Main/brandingEnabled").toBool(), true);
            QCOMPARE(ini.value("Main/darkStyle").toBool(), false);
            QVERIFY(QDateTime::fromString(ini.value("Main/dateTime").toString(), "yyyy-MM-dd hh:mm:ss")
                        .isValid());
            // Picked images are stored relative to the INI under resources, named after the
            // property, not after the picked file.
            QCOMPARE(ini.value("Style/generalLogoFileName").toString(), QString("resources/logo.png"));
            QCOMPARE(ini.value("Style/generalBackgroundImage").toString(),
                     QString("resources/background.png"));
            QCOMPARE(ini.value("Style/generalBackgroundColor").toString(), QString("#abcdef"));
            ini.beginGroup("Style");
            // Style gets all 52 table entries, bools included, not only the edited ones.
            QCOMPARE(ini.childKeys().size(), 52);
        }
        // The picked images travel with the theme.
        QCOMPARE(QImage(dir.filePath("theme/resources/logo.png")).pixelColor(0, 0), QColor(Qt::blue));
        // Reading the stored background checks that the JPEG was turned into a PNG of the picked
        // 16x16 size, not just copied under a new name.
        QImageReader savedBackground(dir.filePath("theme/resources/background.png"));
        QCOMPARE(savedBackground.format(), QByteArray("png"));
        QCOMPARE(savedBackground.read().size(), QSize(16, 16));
        // The theme folder holds only the INI: images go into resources, and no temporary or
        // backup file is left beside it.
        QCOMPARE(QDir(dir.filePath("theme")).entryList(QDir::Files), QStringList {"mytheme.ini"});

        Theme loaded;
        // Spies are attached before load so the signals emitted during loading are counted.
        QSignalSpy dataChanged(&loaded, &Theme::themeDataChanged);
        QSignalSpy backgroundChanged(&loaded, &Theme::generalBackgroundColorChanged);
        QVERIFY(loaded.load(fileUrl(saved)));
        // One themeDataChanged with argument true, plus each property's own change signal once
        // with its new value.
        QCOMPARE(dataChanged.count(), 1);
        QCOMPARE(dataChanged.first().first().toBool(), true);
        QCOMPARE(backgroundChanged.count(), 1);
        QCOMPARE(backgroundChanged.first().first().toString(), QString("#abcdef"));
        QCOMPARE(loaded.generalBackgroundColor(), QString("#abcdef"));
        QVERIFY(!loaded.darkStyle());
        // After loading, the branding folder is the loaded file's folder, so relative image values
        // resolve there.
        QCOMPARE(loaded.brandingDirPath(), QFileInfo(saved).absolutePath());
        QCOMPARE(loaded.generalLogoFileName(), "file:///" + dir.filePath("theme/resources/logo.png"));

        // Every value comes back as text.
        const QMap<QString, ThemeProperty> before = theme.themePropertiesMap();
        const QMap<QString, ThemeProperty> after = loaded.themePropertiesMap();
        QCOMPARE(after.keys(), before.keys());
        for (const ThemeProperty &property : after) {
            // Image entries are skipped: after loading they hold URLs under the theme folder, not
            // the picked paths.
            if (property.dataType() == ThemeProperty::Image)
                continue;
            // Values are compared as text because the loaded map holds text where the edited map
            // held bools or numbers.
            QCOMPARE(property.data().toString(), before.value(property.id()).data().toString());
            QCOMPARE(property.toolTip(), before.value(property.id()).toolTip());
        }

        // Saving again over the loaded theme keeps the copied logo.
        QVERIFY(loaded.save(fileUrl(saved)));
        QCOMPARE(QImage(dir.filePath("theme/resources/logo.png")).pixelColor(0, 0), QColor(Qt::blue));

        // Saved elsewhere, the loaded theme takes its images along.
        const QString elsewhere = dir.filePath("copy/theme.ini");
        QDir().mkpath(QFileInfo(elsewhere).absolutePath());
        // Saving the loaded theme to a new folder copies its images from the old resources folder
        // into the new one.
        QVERIFY(loaded.save(fileUrl(elsewhere)));
        QCOMPARE(QImage(dir.filePath("copy/resources/logo.png")).pixelColor(0, 0), QColor(Qt::blue));
        QVERIFY(QFile::exists(dir.filePath("copy/resources/background.png")));
        Theme copy;
        QVERIFY(copy.load(fileUrl(elsewhere)));
        QCOMPARE(copy.generalLogoFileName(), "file:///" + dir.filePath("copy/resources/logo.png"));
    }

    // A failed save leaves what was there: no theme file pointing at images
    // that were never written, and an earlier theme untouched.
    void failedSaveWritesNothing_data()
    {
        QTest::addColumn<QString>("logo");
        QTest::addColumn<bool>("blockResources");
        QTest::addColumn<QString>("message");
        // The patterns begin with "^Theme: ", which is eight characters. lastError carries the
        // message without that prefix, so mid(8) yields the pattern it must match.
        QTest::newRow("picked logo gone")
            << "gone.png" << false << "^Theme: Image '.*gone.png' does not exist!$";
        QTest::newRow("picked logo not an image")
            << "text.png" << false << "^Theme: Image '.*text.png' cannot be read$";
        // A plain file named resources blocks the images folder; the failure is then reported as
        // failing to write theme.ini.
        QTest::newRow("resources folder cannot be made")
            << "logo.png" << true << "^Theme: Can't write theme file '.*theme.ini'$";
    }

    void failedSaveWritesNothing()
    {
        QFETCH(QString, logo);
        QFETCH(bool, blockResources);
        QFETCH(QString, message);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        writeImage(dir.filePath("picked/logo.png"), Qt::green);
        writeFile(dir.filePath("picked/text.png"), "no picture here");
        const QString target = dir.filePath("theme/theme.ini");
        // An earlier theme is written first so the case can show that a failed save leaves its
        // bytes unchanged.
        writeFile(target, "[Main]\nbrandingEnabled=true\n");
        if (blockResources)
            writeFile(dir.filePath("theme/resources"), "a file where the folder would go");

        Theme theme;
        ThemeProperty property = theme.themePropertiesMap().value("generalLogoFileName");
        // Only the picked logo varies between rows; green logo.png is valid, text.png is not an
        // image, and gone.png does not exist.
        property.setData(fileUrl(dir.filePath("picked/" + logo)));
        theme.themePropertyChanged(property);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(message));
        QVERIFY(!theme.save(fileUrl(target)));
        QVERIFY(QRegularExpression(message.mid(8)).match(theme.lastError()).hasMatch());

        QFile earlier(target);
        QVERIFY(earlier.open(QIODevice::ReadOnly));
        QCOMPARE(earlier.readAll(), QByteArray("[Main]\nbrandingEnabled=true\n"));
        // Hidden entries are listed as well, so a leftover temporary file would also fail the
        // comparison.
        QStringList expected {"theme.ini"};
        if (blockResources)
            expected.prepend("resources");
        QCOMPARE(
            QDir(dir.filePath("theme")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
            expected);
    }

    // Load refuses a file as a whole when any part of it is wrong; a file
    // with only some of the keys is a theme.
    void loadChecksTheWholeFile_data()
    {
        // reason is the text expected after "Can't load theme '<path>': ", and it is empty for a
        // file that must load.
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("reason");

        // A real PNG is built in memory so the first row is binary image data rather than text.
        QByteArray png;
        {
            QImage image(4, 4, QImage::Format_ARGB32);
            image.fill(Qt::red);
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, "PNG");
        }
        // Binary content is reported as not INI, while text that parses to no known keys is
        // reported as holding no theme.
        QTest::newRow("picture") << png << "it is not an INI file";
        QTest::newRow("empty") << QByteArray() << "it holds no theme";
        QTest::newRow("JSON") << QByteArray("{\"generalBackgroundColor\": \"#ffffff\"}\n")
                              << "it holds no theme";
        QTest::newRow("shell script") << QByteArray("#!/bin/sh\nrm -rf /tmp/x\n") << "it holds no theme";
        // A key before any section is reported by its bare name, not as Main or Style.
        QTest::newRow("key outside a section")
            << QByteArray("generalBackgroundColor=#ffffff\n") << "unknown key 'generalBackgroundColor'";
        QTest::newRow("unknown section")
            << QByteArray("[Colors]\nred=#ff0000\n") << "unknown section 'Colors'";
        QTest::newRow("unknown style key") << QByteArray("[Style]\ngeneralBackgroundColour=#ffffff\n")
                                           << "unknown key 'Style/generalBackgroundColour'";
        QTest::newRow("unknown main key")
            << QByteArray("[Main]\nbranding=true\n") << "unknown key 'Main/branding'";
        QTest::newRow("main flag not bool")
            << QByteArray("[Main]\ndarkStyle=yes\n") << "'Main/darkStyle' is not true or false";
        QTest::newRow("invalid colour") << QByteArray("[Style]\ngeneralBackgroundColor=#12345\n")
                                        << "'Style/generalBackgroundColor' is not a colour";
        QTest::newRow("empty colour")
            << QByteArray("[Style]\ngeneralTabFontColor=\n") << "'Style/generalTabFontColor' is not a colour";
        QTest::newRow("opacity above 1") << QByteArray("[Style]\ngeneralLabelOpacity=2\n")
                                         << "'Style/generalLabelOpacity' is not an opacity from 0 to 1";
        QTest::newRow("opacity not a number") << QByteArray("[Style]\ngeneralLabelOpacity=half\n")
                                              << "'Style/generalLabelOpacity' is not an opacity from 0 to 1";
        QTest::newRow("switch not bool") << QByteArray("[Style]\nsettingsPageShowLogs=1\n")
                                         << "'Style/settingsPageShowLogs' is not true or false";
        QTest::newRow("settings icon without picture")
            << QByteArray("[Style]\nconnectionPageSettingsButtonIconColor=red\n")
            << "'Style/connectionPageSettingsButtonIconColor' is not auto, black or white";
        // A relative image value is checked against the theme file's own folder, which here has no
        // resources.
        QTest::newRow("missing image") << QByteArray("[Style]\ngeneralLogoFileName=resources/logo.png\n")
                                       << "'Style/generalLogoFileName' names an image that does not exist";
        QTest::newRow("missing embedded image")
            << QByteArray("[Style]\ngeneralLogoFileName=qrc:/resources/icons/nothing.png\n")
            << "'Style/generalLogoFileName' names an image that does not exist";
        // theme.ini exists in the same folder, so this row separates "does not exist" from "not an
        // image".
        QTest::newRow("image not a picture")
            << QByteArray("[Style]\ngeneralBackgroundImage=theme.ini\n")
            << "'Style/generalBackgroundImage' names a file that is not an image";
        // A valid partial theme: an 8-digit ARGB colour, the named colour transparent, auto for
        // the settings icon and an existing embedded logo are all accepted.
        QTest::newRow("partial theme")
            << QByteArray("[Main]\ndarkStyle=false\n[Style]\ngeneralLabelOpacity=0.5\n"
                          "generalBackgroundColor=#80ff0000\n"
                          "generalRadioButtonBackgroundColor=transparent\n"
                          "connectionPageSettingsButtonIconColor=auto\n"
                          "generalLogoFileName=qrc:/resources/icons/vpn.png\n")
            << QString();
    }

    void loadChecksTheWholeFile()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString file = dir.filePath("theme.ini");
        writeFile(file, content);

        Theme theme;
        // An edit is applied first so that a refused load can be seen to leave the edited value
        // (0.3) in place.
        ThemeProperty edited = theme.themePropertiesMap().value("generalLabelOpacity");
        edited.setData(0.3);
        theme.themePropertyChanged(edited);
        const QMap<QString, ThemeProperty> before = theme.themePropertiesMap();
        QSignalSpy dataChanged(&theme, &Theme::themeDataChanged);
        QSignalSpy colourChanged(&theme, &Theme::generalBackgroundColorChanged);
        if (reason.isEmpty()) {
            QVERIFY(theme.load(fileUrl(file)));
            QCOMPARE(dataChanged.count(), 1);
            QCOMPARE(theme.generalLabelOpacity(), QString("0.5"));
            QCOMPARE(theme.generalBackgroundColor(), QString("#80ff0000"));
            QVERIFY(!theme.darkStyle());
            return;
        }
        // The path is escaped because temporary folder names can hold characters special to
        // regular expressions.
        const QString expected
            = QString("^Theme: Can't load theme '%1': %2$").arg(QRegularExpression::escape(file), reason);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(expected));
        QVERIFY(!theme.load(fileUrl(file)));
        QVERIFY(QRegularExpression(expected.mid(8)).match(theme.lastError()).hasMatch());
        QCOMPARE(dataChanged.count(), 0);
        QCOMPARE(colourChanged.count(), 0);
        // A refused load must change no entry and no folder: the map compares equal and
        // brandingDirPath is still the branding folder.
        QCOMPARE(theme.themePropertiesMap(), before);
        QCOMPARE(theme.brandingDirPath(), brandingDir());
    }

    void loadRefusesWhatIsNoFile()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        Theme theme;
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("^Theme: Can't load theme '.*': it is not a readable file$"));
        // A folder is refused as not being a readable file.
        QVERIFY(!theme.load(fileUrl(dir.path())));

        const QString large = dir.filePath("large.ini");
        // Over 2 MiB of '#' after a valid header is refused as too large.
        writeFile(large, "[Main]\n" + QByteArray(2 * 1024 * 1024, '#'));
        QTest::ignoreMessage(
            QtWarningMsg,
            QRegularExpression("^Theme: Can't load theme '.*': it is too large to be a theme file$"));
        QVERIFY(!theme.load(fileUrl(large)));
    }

    void saveToUnwritablePlaceFails()
    {
        Theme theme;
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Theme: Can't write theme file"));
        // The folder under /proc cannot be created, so writing fails.
        QVERIFY(!theme.save(fileUrl("/proc/no-such-dir/theme.ini")));
        // Text that is not a file URL is refused with its own message.
        QTest::ignoreMessage(QtWarningMsg, "Theme: Can't save theme to 'not a url'");
        QVERIFY(!theme.save("not a url"));
    }

    void loadMissingFileChangesNothing()
    {
        Theme theme;
        QSignalSpy dataChanged(&theme, &Theme::themeDataChanged);
        const QMap<QString, ThemeProperty> before = theme.themePropertiesMap();
        // A missing file gets a message of its own, without the "Can't load theme" prefix.
        QTest::ignoreMessage(QtWarningMsg, "Theme: File '/nonexistent/theme.ini' does not exist!");
        QVERIFY(!theme.load("file:///nonexistent/theme.ini"));
        QCOMPARE(theme.lastError(), QString("File '/nonexistent/theme.ini' does not exist!"));
        QCOMPARE(dataChanged.count(), 0);
        QCOMPARE(theme.themePropertiesMap(), before);
        QCOMPARE(theme.brandingDirPath(), brandingDir());
    }

    void notifyChanges()
    {
        Theme theme;
        QSignalSpy dataChanged(&theme, &Theme::themeDataChanged);
        QSignalSpy logo(&theme, &Theme::generalLogoFileNameChanged);
        QSignalSpy header(&theme, &Theme::generalHeaderActiveColorChanged);
        QSignalSpy dark(&theme, &Theme::darkStyleChanged);
        QSignalSpy width(&theme, &Theme::scrollBarWidthChanged);
        QSignalSpy timer(&theme, &Theme::connectionPageVpnTimerLabelColorChanged);

        // notifyChanges(false) emits each property's change signal once with its current value but
        // no themeDataChanged.
        theme.notifyChanges(false);
        QCOMPARE(dataChanged.count(), 0);
        QCOMPARE(logo.count(), 1);
        QCOMPARE(logo.first().first().toString(), QString("qrc:/resources/icons/vpn.png"));
        QCOMPARE(header.count(), 1);
        QCOMPARE(header.first().first().toString(), QString());
        QCOMPARE(dark.count(), 1);
        QCOMPARE(dark.first().first().toBool(), false);
        QCOMPARE(width.first().first().toInt(), 4);
        QCOMPARE(timer.first().first().toString(), QString("#2bbd64"));

        // With true, themeDataChanged is emitted as well, and the property signals are sent again,
        // so the logo spy reaches 2.
        theme.notifyChanges(true);
        QCOMPARE(dataChanged.count(), 1);
        QCOMPARE(logo.count(), 2);
    }

    void liveEditSwitchesIconStyle()
    {
        Theme theme;
        QSignalSpy dark(&theme, &Theme::darkStyleChanged);
        // Switching the style in the editor takes effect at once for darkStyle and for icon
        // suffixes.
        ThemeProperty property = theme.themePropertiesMap().value("appPropertyDarkStyle");
        property.setData(true);
        theme.themePropertyChanged(property);
        QVERIFY(theme.darkStyle());
        QCOMPARE(dark.last().first().toBool(), true);
        QCOMPARE(theme.iconSource("uparrow"), QString("qrc:/resources/icons/uparrow_white.png"));
        // The defaults are not recomputed by the switch.
        QCOMPARE(theme.generalBackgroundColor(), QString("#f6f7f9"));
    }

    void themeSectionProperties()
    {
        const Theme theme;
        // One placeholder per section, in alphabetical order. Each is Color-typed, has no tool
        // tip, and holds its own name as data.
        const QList<ThemeProperty> sections = theme.themeSectionProperties();
        QStringList ids;
        for (const ThemeProperty &section : sections) {
            ids.append(section.id());
            QCOMPARE(section.data().toString(), section.id());
            QVERIFY(!section.hasSections());
            QVERIFY(section.toolTip().isEmpty());
            QCOMPARE(section.dataType(), ThemeProperty::Color);
        }
        QCOMPARE(
            ids,
            (QStringList {"App property", "Button", "General", "Image", "Label", "ListView", "RadioButton",
                          "SettingsButton", "Switch", "TabButton", "VpnConnectionButton"}));
    }

    void themePropertiesSortedByToolTip()
    {
        const Theme theme;
        // The editor list is ordered by tool tip. Equal tool tips may sit next to each other, so
        // the loop checks only that no entry sorts before the one above it.
        const QList<ThemeProperty> properties = theme.themeProperties();
        QCOMPARE(properties.size(), 52);
        for (int i = 1; i < properties.size(); ++i)
            QVERIFY(!(properties.at(i).toolTip() < properties.at(i - 1).toolTip()));
        QCOMPARE(properties.first().toolTip(), QString("Active color"));
    }

    void liveWatchingRereadsTheFile()
    {
        writeFile(brandingIni(), "[Main]\ndarkStyle=false\n[Style]\ngeneralBackgroundColor=#a\n");
        // Each write changes the size: QSettings caches a file whose size and
        // time stamp look unchanged, and these writes come within a millisecond.
        Theme theme;
        QCOMPARE(theme.generalBackgroundColor(), QString("#a"));
        // The info message is registered before the call that prints it; seEnableLiveChanges keeps
        // its name as declared.
        QTest::ignoreMessage(QtInfoMsg, "Theme: Set monitoring changes for 'branding.ini', status: 'true'");
        theme.seEnableLiveChanges(true);
        // The spy starts after the watch is switched on, so only rereads caused by the writes
        // below are counted.
        QSignalSpy dataChanged(&theme, &Theme::themeDataChanged);

        writeFile(brandingIni(), "[Main]\ndarkStyle=false\n[Style]\ngeneralBackgroundColor=#bb\n");
        // The file may be seen half-written first; the last change wins.
        QTRY_COMPARE_WITH_TIMEOUT(theme.generalBackgroundColor(), QString("#bb"), 5000);
        // At least one, because a half-written file can cause extra rereads before the final one.
        QVERIFY(dataChanged.count() >= 1);

        // A file replaced by rename (as editors save) is still watched.
        const QString replacement = brandingDir() + "/branding.ini.new";
        writeFile(replacement, "[Main]\ndarkStyle=false\n[Style]\ngeneralBackgroundColor=#ccc\n");
        // Removing and renaming puts a new file at the watched path. The next two checks expect
        // both that replacement and a later in-place write to be picked up.
        QFile::remove(brandingIni());
        QVERIFY(QFile::rename(replacement, brandingIni()));
        QTRY_COMPARE_WITH_TIMEOUT(theme.generalBackgroundColor(), QString("#ccc"), 5000);
        dataChanged.clear();
        writeFile(brandingIni(), "[Main]\ndarkStyle=false\n[Style]\ngeneralBackgroundColor=#dddd\n");
        QTRY_COMPARE_WITH_TIMEOUT(theme.generalBackgroundColor(), QString("#dddd"), 5000);

        theme.seEnableLiveChanges(false);
        dataChanged.clear();
        writeFile(brandingIni(), "[Main]\ndarkStyle=false\n[Style]\ngeneralBackgroundColor=#eeeee\n");
        // With watching off, 300 ms pass without themeDataChanged, and the value stays at the last
        // one read.
        QVERIFY(!dataChanged.wait(300));
        QCOMPARE(theme.generalBackgroundColor(), QString("#dddd"));
    }
};

// A QCoreApplication is enough here, since images are only built and saved. applicationDirPath is
// the test binary's folder, where the branding folder is made.
QTEST_GUILESS_MAIN(TestTheme)
#include "test_theme.moc"
