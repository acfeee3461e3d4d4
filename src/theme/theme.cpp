/*
 * Keeps the interface's theme as a map of ThemeProperty entries keyed by id, built from a fixed
 * table of light and dark defaults and then overlaid with the [Style] values of an INI file. The
 * constructor and the file watcher read branding.ini in the branding folder; load() first checks a
 * chosen file section by section and key by key, and reads it only when everything passes. save()
 * writes the map back as an INI file with its images as PNG files beside it. After a read or an
 * edit, notifyChanges() re-emits every QML property's notify signal, and themePropertyChanged()
 * feeds single edited entries back in.
 */
#include "theme.h"

#include "utils.h"

#include <QBuffer>
#include <QColor>
#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QMetaProperty>
#include <QSaveFile>
#include <QSet>
#include <QSettings>
#include <QTemporaryDir>
#include <QUrl>
#include <QVector>

#include <algorithm>
#include <memory>
#include <vector>

// Prefix that turns a local path into a URL for QML; updateResourceProperty() also passes through
// values that already start with it unchanged.
const QString Theme::m_fileUrl = QStringLiteral("file:///");
// Written as [Main] version by save(); reading a file only logs whatever version it holds.
const int Theme::m_currentVersion = 1;

// Tool tips shared by several properties.
namespace Td {
const char *const bccs = "Background color in checked state";
const char *const bcps = "Background color when item pressed";
const char *const fc = "Font color";
const char *const tc = "Text color";
const char *const brc = "Border color";
const char *const sc = "Color when item selected";
const char *const ic = "Indicator color";
const char *const iccs = "Indicator color int checked state";
const char *const tcps = "Text color when item pressed";
} // namespace Td

namespace {
// The only two INI sections a theme file may hold; themeFileError() refuses a file with any other
// section.
const QString groupMain = QStringLiteral("Main");
const QString groupStyle = QStringLiteral("Style");
// The only keys allowed in [Main]; dateTime is accepted and written but never read back.
const QString keyVersion = QStringLiteral("version");
const QString keyBrandingEnabled = QStringLiteral("brandingEnabled");
const QString keyDarkStyle = QStringLiteral("darkStyle");
const QString keyDateTime = QStringLiteral("dateTime");
// The two image properties whose local files save() copies into the theme's resources folder.
const QString logoId = QStringLiteral("generalLogoFileName");
const QString backgroundId = QStringLiteral("generalBackgroundImage");
// When a file is read this entry only mirrors m_darkStyle; only an edit through
// themePropertyChanged() makes it steer the style.
const QString darkStyleId = QStringLiteral("appPropertyDarkStyle");

// One row of the property table. Bool properties have no texts: both defaults are true.
struct PropertyDefault
{
    const char *id;
    ThemeProperty::DataType type;
    // A ThemeProperty section value; -1 only for the settings icon colour, the one row that also
    // has no tool tip.
    int section;
    const char *toolTip;
    // Default texts for the light and the dark style; initializePropertiesMap() picks one of the
    // two by m_darkStyle.
    const char *light;
    const char *dark;
};

// clang-format off
const PropertyDefault propertyDefaults[] = {
    {"settingsPageShowLogs", ThemeProperty::Bool, ThemeProperty::AppProperty, "Show logs", nullptr, nullptr},
    {"appPropertyDarkStyle", ThemeProperty::Bool, ThemeProperty::AppProperty, "Use dark style", nullptr, nullptr},
    {"generalBackgroundImage", ThemeProperty::Image, ThemeProperty::ImageSection, "Background image (400x650)", "", ""},
    {"generalLogoFileName", ThemeProperty::Image, ThemeProperty::ImageSection, "Logo image (400x50)", "qrc:/resources/icons/vpn.png", "qrc:/resources/icons/vpn.png"},
    {"generalBackgroundColor", ThemeProperty::Color, ThemeProperty::General, "Background color", "#f6f7f9", "#102847"},
    {"generalHeaderBackgroundColor", ThemeProperty::Color, ThemeProperty::General, "Header background color", "white", "#081c37"},
    {"generalTextFieldBorderColor", ThemeProperty::Color, ThemeProperty::General, "Textfield border color", "#e7e9f2", "#3f5673"},
    {"generalSectionColor", ThemeProperty::Color, ThemeProperty::General, "Section color", "#ffffff", "#133054"},
    {"settingsPageHeaderBackgroundColor", ThemeProperty::Color, ThemeProperty::General, "Settings page, header background color", "white", "white"},
    {"generalListViewItemActiveColor", ThemeProperty::Color, ThemeProperty::ListView, "Active color", "white", "#183254"},
    {"generalListViewItemBackgroundColor", ThemeProperty::Color, ThemeProperty::ListView, "Item background color", "#f7f8fa", "#102847"},
    {"generalListViewSeparatorColor", ThemeProperty::Color, ThemeProperty::ListView, "Separator color", "#e8eaf2", "#1f4571"},
    {"generalDefaultLabelColor", ThemeProperty::Color, ThemeProperty::Label, "Label 1", "black", "white"},
    {"generalBrightLabelColor", ThemeProperty::Color, ThemeProperty::Label, "Label 2", "black", "white"},
    {"settingsPageDefaultLabelColor1", ThemeProperty::Color, ThemeProperty::Label, "Label 3", "#555252", "white"},
    {"generalGreyLabelColor", ThemeProperty::Color, ThemeProperty::Label, "Label 4", "#b2b2b2", "white"},
    {"settingsPageDefaultLabelColor2", ThemeProperty::Color, ThemeProperty::Label, "Label 5", "#9a9a9a", "black"},
    {"generalLabelOpacity", ThemeProperty::Float, ThemeProperty::Label, "Label 3, opacity", "1.0", "0.5"},
    {"generalGreyLabelOpacity", ThemeProperty::Float, ThemeProperty::Label, "Label 4, opacity", "1.0", "0.4"},
    {"generalSmallGreyLabelOpacity", ThemeProperty::Float, ThemeProperty::Label, "Label 5, opacity", "1.0", "0.2"},
    {"generalButtonBackgroundColor", ThemeProperty::Color, ThemeProperty::Button, "Background color", "#35cb73", "#f7f8fa"},
    {"generalButtonBackgroundColorPressed", ThemeProperty::Color, ThemeProperty::Button, Td::bcps, "#000000", "#35cb73"},
    {"generalButtonTextColor", ThemeProperty::Color, ThemeProperty::Button, Td::tc, "white", "black"},
    {"generalButtonTextColorPressed", ThemeProperty::Color, ThemeProperty::Button, Td::tcps, "white", "white"},
    {"generalTabBackgroundColor", ThemeProperty::Color, ThemeProperty::TabButton, "Background color", "white", "#081c37"},
    {"generalTabFontColor", ThemeProperty::Color, ThemeProperty::TabButton, Td::fc, "black", "white"},
    {"generalTabNonSelectedColor", ThemeProperty::Color, ThemeProperty::TabButton, "Non selected item color", "#e7e9f2", "#1c3659"},
    {"generalTabSelectedColor", ThemeProperty::Color, ThemeProperty::TabButton, "Selected item color", "#35cb73", "#35cb73"},
    {"connectionPageSettingsButtonIconColor", ThemeProperty::Color, -1, nullptr, "", ""},
    {"connectionPageSettingsButtonBackgroundColor", ThemeProperty::Color, ThemeProperty::SettingsButton, "Background color", "white", "#f7f8fa"},
    {"connectionPageSettingsButtonBackgroundColorPressed", ThemeProperty::Color, ThemeProperty::SettingsButton, Td::bcps, "white", "#35cb73"},
    {"connectionPageSettingsButtonTextColor", ThemeProperty::Color, ThemeProperty::SettingsButton, Td::tc, "black", "black"},
    {"connectionPageSettingsButtonTextColorPressed", ThemeProperty::Color, ThemeProperty::SettingsButton, Td::tcps, "black", "white"},
    {"generalSwitchBackgroundColor", ThemeProperty::Color, ThemeProperty::Switch, "Background color", "#e7e9f2", "#102847"},
    {"generalSwitchBackgroundColorChecked", ThemeProperty::Color, ThemeProperty::Switch, Td::bccs, "#b4f8d0", "#7aefaa"},
    {"generalSwitchIndicatorColor", ThemeProperty::Color, ThemeProperty::Switch, Td::ic, "#9e9ea2", "#2b568a"},
    {"generalSwitchIndicatorColorChecked", ThemeProperty::Color, ThemeProperty::Switch, Td::iccs, "#35cb73", "#35cb73"},
    {"generalRadioButtonBackgroundColor", ThemeProperty::Color, ThemeProperty::RadioButton, "Background color", "transparent", "transparent"},
    {"generalRadioButtonBorderColor", ThemeProperty::Color, ThemeProperty::RadioButton, Td::brc, "#efefef", "#efefef"},
    {"generalRadioButtonSelectedColor", ThemeProperty::Color, ThemeProperty::RadioButton, Td::sc, "#35cb73", "#35cb73"},
    {"connectionPageCirclesColor", ThemeProperty::Color, ThemeProperty::VpnConnectionButton, "Disconnected state, circles color", "#dedfe1", "#193151"},
    {"connectionPageVpnDisconnectedButtonGradientColor1", ThemeProperty::Color, ThemeProperty::VpnConnectionButton, "Disconnected state, gradient color 1", "#d0d2d5", "#1c3658"},
    {"connectionPageVpnDisconnectedButtonGradientColor2", ThemeProperty::Color, ThemeProperty::VpnConnectionButton, "Disconnected state, gradient color 2", "#eff0f1", "#245698"},
    {"connectionPageVpnDisconnectedButtonGradientColor3", ThemeProperty::Color, ThemeProperty::VpnConnectionButton, "Disconnected state, gradient color 3", "#d0d2d5", "#1d4170"},
    {"connectionPageVpnSwitchBackgroundColor", ThemeProperty::Color, ThemeProperty::VpnConnectionButton, "Disconnected state, switch item, background color", "white", "white"},
    {"connectionPageVpnSwitchLabelColor", ThemeProperty::Color, ThemeProperty::VpnConnectionButton, "Disconnected state, switch item, label color", "#dcdcdc", "#dcdcdc"},
    {"connectionPageVpnConnectedButtonGradientColor1", ThemeProperty::Color, ThemeProperty::VpnConnectionButton, "Connected state, gradient color 1", "#64a9ff", "#64a9ff"},
    {"connectionPageVpnConnectedButtonGradientColor2", ThemeProperty::Color, ThemeProperty::VpnConnectionButton, "Connected state, gradient color 2", "#00ff64", "#00ff64"},
    {"connectionPageVpnConnectedButtonGradientColor3", ThemeProperty::Color, ThemeProperty::VpnConnectionButton, "Connected state, gradient color 3", "#5ebee1", "#5ebee1"},
    {"connectionPageVpnDurationLabelColor", ThemeProperty::Color, ThemeProperty::VpnConnectionButton, "Connected state, duration, label color", "black", "black"},
    {"connectionPageVpnDurationBackgroundColor", ThemeProperty::Color, ThemeProperty::VpnConnectionButton, "Connected state, duration, background color", "#f1f0f0", "#f1f0f0"},
    {"connectionPageVpnTimerLabelColor", ThemeProperty::Color, ThemeProperty::VpnConnectionButton, "Connected state, timer, label color", "#2bbd64", "#2bbd64"},
};
// clang-format on

QString text(const char *value)
{
    // A null row text, as in the bool rows and the icon colour's tool tip, gives a null QString.
    return value ? QString::fromUtf8(value) : QString();
}

// QSettings reads an unquoted value with commas as a list; the theme wants the text.
QString settingsText(const QVariant &value)
{
    // An unquoted value such as a,b comes back as a list of two items and is joined again to a, b;
    // any other value is taken as its text.
    if (value.userType() == QMetaType::QStringList)
        return value.toStringList().join(QStringLiteral(", "));
    return value.toString();
}

// 1024 * 1024 = 1048576 bytes; themeFileError() refuses larger files before opening them.
const qint64 maxThemeFileSize = 1024 * 1024;
const QString settingsIconColorId = QStringLiteral("connectionPageSettingsButtonIconColor");

bool isBoolText(const QString &text)
{
    // Exact lowercase text only, so True, TRUE or 1 are refused.
    return text == QLatin1String("true") || text == QLatin1String("false");
}

// An image file as PNG data: a PNG as it is, any other picture converted.
bool pngData(const QString &fileName, QByteArray *png)
{
    // The reader judges the format from the file's content or name without decoding the picture
    // yet.
    QImageReader reader(fileName);
    // A PNG is copied byte for byte once canRead() confirms it, so it is not decoded and encoded
    // again.
    if (reader.format() == "png") {
        QFile file(fileName);
        if (!reader.canRead() || !file.open(QIODevice::ReadOnly))
            return false;
        *png = file.readAll();
        return true;
    }
    // Any other readable format is decoded here; a null image means it could not be decoded.
    const QImage image = reader.read();
    if (image.isNull())
        return false;
    // The QBuffer writes straight into the caller's array, so on success png holds the re-encoded
    // PNG bytes.
    QBuffer buffer(png);
    return buffer.open(QIODevice::WriteOnly) && image.save(&buffer, "PNG");
}

// Why a value from a theme file does not suit its property, or empty when it does.
QString valueError(const QString &id, ThemeProperty::DataType type, const QString &value,
                   const QString &themeDir)
{
    switch (type) {
    case ThemeProperty::Color:
        // The settings icon names its variant ("auto" tints the white one; none follows the style).
        if (id == settingsIconColorId) {
            // An empty value is allowed and the comparison is case-sensitive, so Auto or BLACK is
            // refused.
            const QStringList allowed
                = {QString(), QStringLiteral("auto"), QStringLiteral("black"), QStringLiteral("white")};
            return allowed.contains(value) ? QString() : QStringLiteral("is not auto, black or white");
        }
        // QColor accepts names such as white or transparent and hex forms such as #rgb or #rrggbb.
        return QColor::isValidColor(value) ? QString() : QStringLiteral("is not a colour");
    case ThemeProperty::Float: {
        bool number = false;
        // Bounds are inclusive: 0 and 1 pass, while 1.5 or a text such as half fails.
        const double opacity = value.toDouble(&number);
        return number && opacity >= 0.0 && opacity <= 1.0 ? QString()
                                                          : QStringLiteral("is not an opacity from 0 to 1");
    }
    case ThemeProperty::Bool:
        return isBoolText(value) ? QString() : QStringLiteral("is not true or false");
    case ThemeProperty::Image: {
        // An empty image value means no image and always passes.
        if (value.isEmpty())
            return QString();
        QString fileName;
        // qrc:/resources/icons/vpn.png becomes the resource path :/resources/icons/vpn.png; a
        // relative name is looked up in the folder of the theme file being checked, the same place
        // save() puts copied images.
        if (value.startsWith(QLatin1String("qrc:")))
            fileName = QLatin1Char(':') + value.mid(4);
        else if (value.startsWith(QLatin1String("file:")))
            fileName = QUrl(value).toLocalFile();
        else if (QDir::isRelativePath(value))
            fileName = themeDir + QLatin1Char('/') + value;
        else
            fileName = value;
        // A folder or a missing file is refused before the reader is asked.
        if (!QFileInfo(fileName).isFile())
            return QStringLiteral("names an image that does not exist");
        // canRead() checks the format the reader detects; the picture itself is not decoded here.
        return QImageReader(fileName).canRead() ? QString()
                                                : QStringLiteral("names a file that is not an image");
    }
    }
    // Reached only for a type outside the four cases, which passes unchecked.
    return QString();
}
} // namespace

Theme::Theme(QObject *parent) : QObject(parent)
{
    // The object name prefixes every log line this class writes.
    setObjectName(QStringLiteral("Theme"));
    // Registers ThemeProperty with the meta-type system under that name so it can be held in a
    // QVariant and passed through queued signal connections.
    qRegisterMetaType<ThemeProperty>("ThemeProperty");
    // Fills the map before any getter runs; with nothing read yet the file is
    // branding/branding.ini beside the executable.
    readBrandingSettings(brandingFileName());
}

bool Theme::settingsPageShowLogs() const
{
    // The bool row starts as true and becomes the text true or false once a file is read; toBool()
    // reads either. An id missing from the map reads false.
    return m_propertiesMap.value(QStringLiteral("settingsPageShowLogs")).data().toBool();
}

QString Theme::textProperty(const QString &id) const
{
    // QMap::value() gives a default-constructed ThemeProperty for an id not in the map.
    return m_propertiesMap.value(id).data().toString();
}

QString Theme::iconSource(const QString &iconName, bool useStyle) const
{
    // For example settings gives qrc:/resources/icons/settings_white.png in the dark style, and
    // qrc:/resources/icons/settings.png without useStyle.
    if (!useStyle)
        return QStringLiteral("qrc:/resources/icons/%1.png").arg(iconName);
    return QStringLiteral("qrc:/resources/icons/%1_%2.png")
        .arg(iconName, m_darkStyle ? QStringLiteral("white") : QStringLiteral("black"));
}

QString Theme::updateResourceProperty(const QString &value) const
{
    // Empty values, resource URLs and values already in file URL form pass unchanged; a relative
    // name such as logo.png is made absolute against brandingDirPath() and then prefixed.
    if (value.isEmpty() || value.startsWith(QLatin1String("qrc:")) || value.startsWith(m_fileUrl))
        return value;
    // QML resolves a bare path against the QML file's own qrc: URL, so every
    // local path, absolute ones included, is handed over as a file URL.
    if (QDir::isRelativePath(value))
        return m_fileUrl + QFileInfo(brandingDirPath() + QLatin1Char('/') + value).absoluteFilePath();
    // An absolute path gets the prefix as it stands.
    return m_fileUrl + value;
}

QString Theme::brandingDirPath() const
{
    // After a file has been read in full this is that file's folder, so relative image names
    // follow the theme that was read.
    if (!m_loadedBrandingFile.isEmpty())
        return QFileInfo(m_loadedBrandingFile).absolutePath();
    // Before any read, the branding folder beside the executable.
    return QCoreApplication::applicationDirPath() + QStringLiteral("/branding");
}

QString Theme::brandingFileName() const
{
    // After load() of a theme in another folder this names branding.ini in that folder, which
    // later calls to seEnableLiveChanges() and onBrandingFileChanged() then use.
    return brandingDirPath() + QStringLiteral("/branding.ini");
}

QList<ThemeProperty> Theme::themeProperties() const
{
    // QMap hands the values over in id order, the starting order for the sort.
    QList<ThemeProperty> properties = m_propertiesMap.values();
    // Stable sort, so entries with equal tool tips stay in id order.
    std::stable_sort(
        properties.begin(), properties.end(),
        [](const ThemeProperty &a, const ThemeProperty &b) { return a.toolTip() < b.toolTip(); });
    return properties;
}

QList<ThemeProperty> Theme::themeSectionProperties() const
{
    QStringList names;
    for (const ThemeProperty &property : m_propertiesMap) {
        // Only properties with sections contribute; a name used by several properties appears once
        // after removeDuplicates().
        if (property.hasSections())
            names.append(property.sections());
    }
    names.removeDuplicates();
    // A case-sensitive sort puts names starting with an upper-case letter before lower-case ones.
    names.sort(Qt::CaseSensitive);

    QList<ThemeProperty> sections;
    for (const QString &name : qAsConst(names))
        sections.append(ThemeProperty(name, name, -1, QString(), ThemeProperty::Color));
    return sections;
}

void Theme::initializePropertiesMap()
{
    // Inserts or replaces the entry of every table row; entries with ids outside the table, added
    // by themePropertyChanged(), stay as they are.
    for (const PropertyDefault &row : propertyDefaults) {
        // m_darkStyle must already be set, since it picks the dark or light default text; bool
        // rows are true in both styles.
        const QVariant data = row.type == ThemeProperty::Bool
            ? QVariant(true)
            : QVariant(text(m_darkStyle ? row.dark : row.light));
        ThemeProperty property(text(row.id), data, row.section, text(row.toolTip), row.type);
        property.updateToolTipIfNeeded();
        m_propertiesMap.insert(property.id(), property);
    }
    // The editor's "Use dark style" shows, and switches, the style in use.
    m_propertiesMap[darkStyleId].setData(m_darkStyle);
}

void Theme::readBrandingSettings(const QString &fileName)
{
    const QFileInfo file(fileName);
    // A missing file is normal and silent: the defaults of the current style.
    if (!file.exists()) {
        initializePropertiesMap();
        return;
    }
    // A folder or an unreadable file is logged and likewise falls back to the defaults.
    if (!file.isFile() || !file.isReadable()) {
        qWarning().noquote() << objectName()
                + QStringLiteral(": Can't read branding file '%1'").arg(fileName);
        initializePropertiesMap();
        return;
    }

    QSettings settings(fileName, QSettings::IniFormat);
    settings.beginGroup(groupMain);
    // The version is only logged; a file without it shows 0.
    const QString version = settingsText(settings.value(keyVersion, QStringLiteral("0")));
    // The current value is the fallback, so a file without the key keeps the state of the previous
    // read.
    m_brandingEnabled = settings.value(keyBrandingEnabled, m_brandingEnabled).toBool();
    // A disabled file resets the map to the defaults of the style already in use and leaves
    // m_loadedBrandingFile, and with it brandingDirPath(), unchanged.
    if (!m_brandingEnabled) {
        qWarning().noquote() << objectName() + QStringLiteral(": Branding style is not enabled!");
        initializePropertiesMap();
        return;
    }
    // A branding file without darkStyle selects the dark style, unlike the member's starting value
    // false.
    m_darkStyle = settings.value(keyDarkStyle, true).toBool();
    settings.endGroup();
    qInfo().noquote() << objectName()
            + QStringLiteral(": Version '%1', enabled: %2, dark style: %3")
                  .arg(version, Utils::boolString(m_brandingEnabled), Utils::boolString(m_darkStyle));

    // Defaults are rebuilt only after m_darkStyle is set, so they match the file's style before
    // [Style] overrides them.
    initializePropertiesMap();
    settings.beginGroup(groupStyle);
    // Each entry's current text is the fallback, so a key the file lacks keeps its default; bool
    // entries fall back to the text true.
    for (ThemeProperty &property : m_propertiesMap)
        property.setData(settingsText(settings.value(property.id(), property.data().toString())));
    settings.endGroup();
    // [Main] darkStyle decides the style; the entry only shows it.
    m_propertiesMap[darkStyleId].setData(Utils::boolString(m_darkStyle));
    // Recorded only after a full read; from here brandingDirPath() is this file's folder.
    m_loadedBrandingFile = file.absoluteFilePath();
}

void Theme::notifyChanges(bool loaded)
{
    // Every QML property that can change has a notify signal carrying its value.
    const QMetaObject *meta = metaObject();
    // Starting at propertyOffset() skips properties inherited from QObject, such as objectName.
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        // settingsPageShowLogs is CONSTANT and has no notify signal, so it is skipped.
        if (!property.hasNotifySignal())
            continue;
        // The value comes through the getter, so image signals carry the URL form; its type name
        // (QString, bool or int) matches the signal's single parameter.
        const QVariant value = property.read(this);
        // Invoking the signal method directly emits it to every receiver, whether the value
        // changed or not.
        property.notifySignal().invoke(this, Qt::DirectConnection,
                                       QGenericArgument(value.typeName(), value.constData()));
    }
    // Only file reads pass true; edits through themePropertyChanged() pass false.
    if (loaded)
        emit themeDataChanged(true);
}

void Theme::themePropertyChanged(const ThemeProperty &themeProperty)
{
    // Replaces the whole entry, section and tool tip included; an id not in the map is added.
    m_propertiesMap.insert(themeProperty.id(), themeProperty);
    // Here the entry steers the style: true or the text true sets it, false, the text false or an
    // empty text clears it. Other entries keep their texts, since the defaults are not rebuilt for
    // the new style.
    if (themeProperty.id() == darkStyleId)
        m_darkStyle = themeProperty.data().toBool();
    notifyChanges(false);
}

bool Theme::load(const QString &url)
{
    // Cleared first so that lastError() is empty after a success.
    m_lastError.clear();
    const QString path = Utils::urlToLocalFile(url);
    // An empty path, when the URL yields no local file, is reported with the URL itself.
    if (path.isEmpty() || !QFile::exists(path)) {
        setLastError(QStringLiteral("File '%1' does not exist!").arg(path.isEmpty() ? url : path));
        return false;
    }
    // Everything is checked before the map is touched, so a refused file changes nothing.
    const QString error = themeFileError(path);
    if (!error.isEmpty()) {
        setLastError(QStringLiteral("Can't load theme '%1': %2").arg(path, error));
        return false;
    }
    // Reads the file itself, not branding.ini; brandingDirPath() then follows its folder.
    readBrandingSettings(path);
    notifyChanges(true);
    return true;
}

QString Theme::themeFileError(const QString &fileName) const
{
    const QFileInfo info(fileName);
    if (!info.isFile() || !info.isReadable())
        return QStringLiteral("it is not a readable file");
    // Far more than any theme needs; keeps a wrongly picked file out of memory.
    if (info.size() > maxThemeFileSize)
        return QStringLiteral("it is too large to be a theme file");
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("it is not a readable file");
    // A file holding any NUL byte is refused as not being INI text.
    if (file.readAll().contains('\0'))
        return QStringLiteral("it is not an INI file");
    // Closed before QSettings opens the same file by name.
    file.close();

    QSettings settings(fileName, QSettings::IniFormat);
    // QSettings reports FormatError for INI text it cannot parse.
    if (settings.status() != QSettings::NoError)
        return QStringLiteral("it is not an INI file");
    const QStringList groups = settings.childGroups();
    const QStringList topKeys = settings.childKeys();
    // Keys outside any section, and those of a [General] section, which QSettings lists at the top
    // level, are refused.
    if (!topKeys.isEmpty())
        return QStringLiteral("unknown key '%1'").arg(topKeys.first());
    for (const QString &group : groups) {
        if (group != groupMain && group != groupStyle)
            return QStringLiteral("unknown section '%1'").arg(group);
    }
    // A file with no section at all, an empty file included, holds no theme.
    if (groups.isEmpty())
        return QStringLiteral("it holds no theme");

    settings.beginGroup(groupMain);
    const QStringList mainKeys = settings.childKeys();
    // Each key must be one of the four; brandingEnabled and darkStyle must also be the exact text
    // true or false.
    for (const QString &key : mainKeys) {
        if (key != keyVersion && key != keyBrandingEnabled && key != keyDarkStyle && key != keyDateTime)
            return QStringLiteral("unknown key '%1/%2'").arg(groupMain, key);
        const QString value = settingsText(settings.value(key));
        if ((key == keyBrandingEnabled || key == keyDarkStyle) && !isBoolText(value))
            return QStringLiteral("'%1/%2' is not true or false").arg(groupMain, key);
    }
    settings.endGroup();

    settings.beginGroup(groupStyle);
    const QStringList styleKeys = settings.childKeys();
    // Relative image names in [Style] are checked against the theme file's own folder.
    const QString themeDir = info.absolutePath();
    for (const QString &key : styleKeys) {
        // The table, not the live values: an edited property carries no type.
        const auto row
            = std::find_if(std::begin(propertyDefaults), std::end(propertyDefaults),
                           [&key](const PropertyDefault &entry) { return key == QLatin1String(entry.id); });
        // A key is accepted only when a table row has exactly that id, compared case-sensitively.
        if (row == std::end(propertyDefaults))
            return QStringLiteral("unknown key '%1/%2'").arg(groupStyle, key);
        const QString value = settingsText(settings.value(key));
        // The first bad value ends the check; for example generalLabelOpacity=2 gives
        // 'Style/generalLabelOpacity' is not an opacity from 0 to 1.
        const QString problem = valueError(key, row->type, value, themeDir);
        if (!problem.isEmpty())
            return QStringLiteral("'%1/%2' %3").arg(groupStyle, key, problem);
    }
    settings.endGroup();
    // Empty: every section, key and value passed.
    return QString();
}

QString Theme::localImagePath(const QString &value) const
{
    // Empty values and embedded resources have no file to copy.
    if (value.isEmpty() || value.startsWith(QLatin1String("qrc:")))
        return QString();
    // A file URL becomes a local path; a relative name is made absolute against brandingDirPath();
    // an absolute path passes as it is.
    if (value.startsWith(QLatin1String("file:")))
        return QUrl(value).toLocalFile();
    if (QDir::isRelativePath(value))
        return QFileInfo(brandingDirPath() + QLatin1Char('/') + value).absoluteFilePath();
    return value;
}

void Theme::setLastError(const QString &text)
{
    // Logged with the object name as prefix and kept for lastError().
    qWarning().noquote() << objectName() + QStringLiteral(": ") + text;
    m_lastError = text;
}

bool Theme::save(const QString &url)
{
    m_lastError.clear();
    const QString path = Utils::urlToLocalFile(url);
    // A URL that yields no local path fails before anything is read or written.
    if (path.isEmpty()) {
        setLastError(QStringLiteral("Can't save theme to '%1'").arg(url));
        return false;
    }
    // The INI file, and the resources folder with the copied images, go into this folder.
    const QString themeDir = QFileInfo(path).absolutePath();

    // The images first: a theme is written only with every image it names.
    struct ThemeImage
    {
        // Absolute destination of the PNG file.
        QString target;
        // The bytes to write there, held until every file is prepared.
        QByteArray png;
    };
    QVector<ThemeImage> images;
    // The [Style] content: the text of every entry by id; bool data turns into true or false, and
    // image values are rewritten below to their new relative paths.
    QMap<QString, QString> values;
    for (const ThemeProperty &property : qAsConst(m_propertiesMap))
        values.insert(property.id(), property.data().toString());
    // Only the logo and the background are copied as images.
    for (const QString &id : {logoId, backgroundId}) {
        const QString source = localImagePath(values.value(id));
        // Empty or qrc: values keep their text and need no file.
        if (source.isEmpty())
            continue;
        const QString relativePath = id == logoId ? QStringLiteral("resources/logo.png")
                                                  : QStringLiteral("resources/background.png");
        const QString target = themeDir + QLatin1Char('/') + relativePath;
        // The saved theme names the copy, for example resources/logo.png, which valueError()
        // resolves against the theme file's folder when it is loaded again.
        values.insert(id, relativePath);
        // A named image that no longer exists fails the whole save before anything is written.
        if (!QFileInfo(source).isFile()) {
            setLastError(QStringLiteral("Image '%1' does not exist!").arg(source));
            return false;
        }
        // Saving over the theme the image came from.
        if (QFileInfo(source).canonicalFilePath() == QFileInfo(target).canonicalFilePath())
            continue;
        // Reached when the target is a different file or does not exist yet; canonicalFilePath()
        // of a missing file is empty, so it never matches the existing source.
        QByteArray png;
        // A file that is not a readable picture fails the save.
        if (!pngData(source, &png)) {
            setLastError(QStringLiteral("Image '%1' cannot be read").arg(source));
            return false;
        }
        images.append({target, png});
    }

    // The INI text, made by QSettings in a folder of its own.
    QTemporaryDir scratch;
    // The scratch folder and its file are removed when scratch goes out of scope at the end of
    // save().
    if (!scratch.isValid()) {
        setLastError(QStringLiteral("Can't write theme file '%1'").arg(path));
        return false;
    }
    QByteArray ini;
    {
        // QSettings only writes to files, so the INI text is produced here and read back as bytes
        // for QSaveFile.
        const QString scratchFile = scratch.filePath(QStringLiteral("theme.ini"));
        QSettings settings(scratchFile, QSettings::IniFormat);
        settings.beginGroup(groupMain);
        // Local time in the form yyyy-MM-dd hh:mm:ss; reading accepts the key but does not use it.
        settings.setValue(keyDateTime,
                          QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
        settings.setValue(keyVersion, m_currentVersion);
        // Always true, so the saved theme is applied when it is read again.
        settings.setValue(keyBrandingEnabled, true);
        // The style in use, which an edit through themePropertyChanged() may have switched.
        settings.setValue(keyDarkStyle, m_darkStyle);
        settings.endGroup();
        settings.beginGroup(groupStyle);
        // Every entry is written as text, unchanged table defaults included.
        for (auto value = values.cbegin(); value != values.cend(); ++value)
            settings.setValue(value.key(), value.value());
        settings.endGroup();
        // sync() writes the file now so its status and content can be checked.
        settings.sync();
        QFile file(scratchFile);
        if (settings.status() != QSettings::NoError || !file.open(QIODevice::ReadOnly)) {
            setLastError(QStringLiteral("Can't write theme file '%1'").arg(path));
            return false;
        }
        // ini now holds the complete INI text; the scratch file is not needed further.
        ini = file.readAll();
    }

    // Every file is written beside its target and replaces it only once all are written.
    const QString resourcesDir = themeDir + QStringLiteral("/resources");
    // Only a folder this call creates is removed again on failure, and rmdir() leaves a folder
    // that is not empty.
    const bool resourcesCreated = !images.isEmpty() && !QFileInfo::exists(resourcesDir);
    if (!images.isEmpty())
        QDir().mkpath(resourcesDir);
    std::vector<std::unique_ptr<QSaveFile>> files;
    // Each QSaveFile writes to a temporary file beside its target; the target stays untouched
    // until commit().
    auto prepare = [&files](const QString &target, const QByteArray &content) {
        auto file = std::make_unique<QSaveFile>(target);
        // A short write counts as a failure.
        const bool written = file->open(QIODevice::WriteOnly) && file->write(content) == content.size();
        // Kept even on failure so the cleanup below reaches it.
        files.push_back(std::move(file));
        return written;
    };
    bool prepared = true;
    // && stops preparing after the first failure; images come first, the INI file last.
    for (const ThemeImage &image : qAsConst(images))
        prepared = prepared && prepare(image.target, image.png);
    prepared = prepared && prepare(path, ini);
    if (!prepared) {
        // cancelWriting() and destroying the QSaveFile objects discard their temporary files.
        for (auto &file : files)
            file->cancelWriting();
        files.clear();
        if (resourcesCreated)
            QDir().rmdir(resourcesDir);
        setLastError(QStringLiteral("Can't write theme file '%1'").arg(path));
        return false;
    }
    // Commits in the order prepared, images before the INI file; the first failure ends the loop
    // and names that file, and files after it are discarded with the vector.
    for (auto &file : files) {
        if (!file->commit()) {
            setLastError(QStringLiteral("Can't write theme file '%1'").arg(file->fileName()));
            return false;
        }
    }
    return true;
}

void Theme::seEnableLiveChanges(bool enable)
{
    // The file watched or released is the one brandingFileName() names at this call.
    const QString fileName = brandingFileName();
    if (enable) {
        // addPath() returns false when the file does not exist or is already watched.
        const bool added = m_brandingFileWatcher.addPath(fileName);
        qInfo().noquote() << objectName()
                + QStringLiteral(": Set monitoring changes for '%1', status: '%2'")
                      .arg(QFileInfo(fileName).fileName(), Utils::boolString(added));
        // UniqueConnection keeps repeated enabling from connecting the slot twice.
        connect(&m_brandingFileWatcher, &QFileSystemWatcher::fileChanged, this, &Theme::onBrandingFileChanged,
                Qt::UniqueConnection);
    } else {
        m_brandingFileWatcher.removePath(fileName);
        // Removes every connection from the watcher to this object.
        m_brandingFileWatcher.disconnect(this);
    }
}

void Theme::onBrandingFileChanged(const QString &fileName)
{
    qInfo().noquote() << objectName() + QStringLiteral(": Branding file has changed");
    // Editors that save by replacing the file make the watcher drop it.
    if (!m_brandingFileWatcher.files().contains(fileName) && QFile::exists(fileName))
        m_brandingFileWatcher.addPath(fileName);
    // Rereads brandingFileName(), not the path the watcher reported, then tells QML with loaded
    // true.
    readBrandingSettings(brandingFileName());
    notifyChanges(true);
}
