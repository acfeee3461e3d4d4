/*
 * Declares Theme, the object QML reads colours, opacities and images from; most of its properties
 * are texts looked up by id in m_propertiesMap, with image values turned into loadable URLs on the
 * way. The map is filled at construction from the table of defaults and the branding file,
 * replaced by load() or by a watched file change, changed entry by entry through
 * themePropertyChanged(), and written out by save(). After a read or an edit, notifyChanges()
 * emits every notify signal with its current value, so QML rebinds without Theme tracking which
 * values changed. lastError() reports why the last load() or save() failed.
 */
#pragma once

#include "themeproperty.h"

#include <QFileSystemWatcher>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

// The colours, opacities and images of the interface, published to QML as
// "uiStyle". Each property has a light and a dark default; a reseller
// overrides them with <applicationDir>/branding/branding.ini, the same INI
// format the theme editor loads and saves.
class Theme : public QObject
{
    Q_OBJECT
    // clang-format off
    Q_PROPERTY(QString generalBackgroundImage READ generalBackgroundImage NOTIFY generalBackgroundImageChanged)
    Q_PROPERTY(QString generalLogoFileName READ generalLogoFileName NOTIFY generalLogoFileNameChanged)
    Q_PROPERTY(QString generalBackgroundColor READ generalBackgroundColor NOTIFY generalBackgroundColorChanged)
    Q_PROPERTY(QString generalHeaderBackgroundColor READ generalHeaderBackgroundColor NOTIFY generalHeaderBackgroundColorChanged)
    Q_PROPERTY(QString generalTextFieldBorderColor READ generalTextFieldBorderColor NOTIFY generalTextFieldBorderColorChanged)
    Q_PROPERTY(QString generalSectionColor READ generalSectionColor NOTIFY generalSectionColorChanged)
    Q_PROPERTY(QString settingsPageHeaderBackgroundColor READ settingsPageHeaderBackgroundColor NOTIFY settingsPageHeaderBackgroundColorChanged)
    Q_PROPERTY(QString generalListViewItemActiveColor READ generalListViewItemActiveColor NOTIFY generalListViewItemActiveColorChanged)
    Q_PROPERTY(QString generalListViewItemBackgroundColor READ generalListViewItemBackgroundColor NOTIFY generalListViewItemBackgroundColorChanged)
    Q_PROPERTY(QString generalListViewSeparatorColor READ generalListViewSeparatorColor NOTIFY generalListViewSeparatorColorChanged)
    Q_PROPERTY(QString generalDefaultLabelColor READ generalDefaultLabelColor NOTIFY generalDefaultLabelColorChanged)
    Q_PROPERTY(QString generalBrightLabelColor READ generalBrightLabelColor NOTIFY generalBrightLabelColorChanged)
    Q_PROPERTY(QString settingsPageDefaultLabelColor1 READ settingsPageDefaultLabelColor1 NOTIFY settingsPageDefaultLabelColor1Changed)
    Q_PROPERTY(QString generalGreyLabelColor READ generalGreyLabelColor NOTIFY generalGreyLabelColorChanged)
    Q_PROPERTY(QString settingsPageDefaultLabelColor2 READ settingsPageDefaultLabelColor2 NOTIFY settingsPageDefaultLabelColor2Changed)
    Q_PROPERTY(QString generalLabelOpacity READ generalLabelOpacity NOTIFY generalLabelOpacityChanged)
    Q_PROPERTY(QString generalGreyLabelOpacity READ generalGreyLabelOpacity NOTIFY generalGreyLabelOpacityChanged)
    Q_PROPERTY(QString generalSmallGreyLabelOpacity READ generalSmallGreyLabelOpacity NOTIFY generalSmallGreyLabelOpacityChanged)
    Q_PROPERTY(QString generalButtonBackgroundColor READ generalButtonBackgroundColor NOTIFY generalButtonBackgroundColorChanged)
    Q_PROPERTY(QString generalButtonBackgroundColorPressed READ generalButtonBackgroundColorPressed NOTIFY generalButtonBackgroundColorPressedChanged)
    Q_PROPERTY(QString generalButtonTextColor READ generalButtonTextColor NOTIFY generalButtonTextColorChanged)
    Q_PROPERTY(QString generalButtonTextColorPressed READ generalButtonTextColorPressed NOTIFY generalButtonTextColorPressedChanged)
    Q_PROPERTY(QString generalTabBackgroundColor READ generalTabBackgroundColor NOTIFY generalTabBackgroundColorChanged)
    Q_PROPERTY(QString generalTabFontColor READ generalTabFontColor NOTIFY generalTabFontColorChanged)
    Q_PROPERTY(QString generalTabNonSelectedColor READ generalTabNonSelectedColor NOTIFY generalTabNonSelectedColorChanged)
    Q_PROPERTY(QString generalTabSelectedColor READ generalTabSelectedColor NOTIFY generalTabSelectedColorChanged)
    Q_PROPERTY(QString connectionPageSettingsButtonIconColor READ connectionPageSettingsButtonIconColor NOTIFY connectionPageSettingsButtonIconColorChanged)
    Q_PROPERTY(QString connectionPageSettingsButtonBackgroundColor READ connectionPageSettingsButtonBackgroundColor NOTIFY connectionPageSettingsButtonBackgroundColorChanged)
    Q_PROPERTY(QString connectionPageSettingsButtonBackgroundColorPressed READ connectionPageSettingsButtonBackgroundColorPressed NOTIFY connectionPageSettingsButtonBackgroundColorPressedChanged)
    Q_PROPERTY(QString connectionPageSettingsButtonTextColor READ connectionPageSettingsButtonTextColor NOTIFY connectionPageSettingsButtonTextColorChanged)
    Q_PROPERTY(QString connectionPageSettingsButtonTextColorPressed READ connectionPageSettingsButtonTextColorPressed NOTIFY connectionPageSettingsButtonTextColorPressedChanged)
    Q_PROPERTY(QString generalSwitchBackgroundColor READ generalSwitchBackgroundColor NOTIFY generalSwitchBackgroundColorChanged)
    Q_PROPERTY(QString generalSwitchBackgroundColorChecked READ generalSwitchBackgroundColorChecked NOTIFY generalSwitchBackgroundColorCheckedChanged)
    Q_PROPERTY(QString generalSwitchIndicatorColor READ generalSwitchIndicatorColor NOTIFY generalSwitchIndicatorColorChanged)
    Q_PROPERTY(QString generalSwitchIndicatorColorChecked READ generalSwitchIndicatorColorChecked NOTIFY generalSwitchIndicatorColorCheckedChanged)
    Q_PROPERTY(QString generalRadioButtonBackgroundColor READ generalRadioButtonBackgroundColor NOTIFY generalRadioButtonBackgroundColorChanged)
    Q_PROPERTY(QString generalRadioButtonBorderColor READ generalRadioButtonBorderColor NOTIFY generalRadioButtonBorderColorChanged)
    Q_PROPERTY(QString generalRadioButtonSelectedColor READ generalRadioButtonSelectedColor NOTIFY generalRadioButtonSelectedColorChanged)
    Q_PROPERTY(QString connectionPageCirclesColor READ connectionPageCirclesColor NOTIFY connectionPageCirclesColorChanged)
    Q_PROPERTY(QString connectionPageVpnDisconnectedButtonGradientColor1 READ connectionPageVpnDisconnectedButtonGradientColor1 NOTIFY connectionPageVpnDisconnectedButtonGradientColor1Changed)
    Q_PROPERTY(QString connectionPageVpnDisconnectedButtonGradientColor2 READ connectionPageVpnDisconnectedButtonGradientColor2 NOTIFY connectionPageVpnDisconnectedButtonGradientColor2Changed)
    Q_PROPERTY(QString connectionPageVpnDisconnectedButtonGradientColor3 READ connectionPageVpnDisconnectedButtonGradientColor3 NOTIFY connectionPageVpnDisconnectedButtonGradientColor3Changed)
    Q_PROPERTY(QString connectionPageVpnSwitchBackgroundColor READ connectionPageVpnSwitchBackgroundColor NOTIFY connectionPageVpnSwitchBackgroundColorChanged)
    Q_PROPERTY(QString connectionPageVpnSwitchLabelColor READ connectionPageVpnSwitchLabelColor NOTIFY connectionPageVpnSwitchLabelColorChanged)
    Q_PROPERTY(QString connectionPageVpnConnectedButtonGradientColor1 READ connectionPageVpnConnectedButtonGradientColor1 NOTIFY connectionPageVpnConnectedButtonGradientColor1Changed)
    Q_PROPERTY(QString connectionPageVpnConnectedButtonGradientColor2 READ connectionPageVpnConnectedButtonGradientColor2 NOTIFY connectionPageVpnConnectedButtonGradientColor2Changed)
    Q_PROPERTY(QString connectionPageVpnConnectedButtonGradientColor3 READ connectionPageVpnConnectedButtonGradientColor3 NOTIFY connectionPageVpnConnectedButtonGradientColor3Changed)
    Q_PROPERTY(QString connectionPageVpnDurationLabelColor READ connectionPageVpnDurationLabelColor NOTIFY connectionPageVpnDurationLabelColorChanged)
    Q_PROPERTY(QString connectionPageVpnDurationBackgroundColor READ connectionPageVpnDurationBackgroundColor NOTIFY connectionPageVpnDurationBackgroundColorChanged)
    Q_PROPERTY(QString connectionPageVpnTimerLabelColor READ connectionPageVpnTimerLabelColor NOTIFY connectionPageVpnTimerLabelColorChanged)
    Q_PROPERTY(QString generalHeaderActiveColor READ generalHeaderActiveColor NOTIFY generalHeaderActiveColorChanged)
    Q_PROPERTY(bool brandingEnabled READ brandingEnabled NOTIFY brandingEnabledChanged)
    Q_PROPERTY(bool darkStyle READ darkStyle NOTIFY darkStyleChanged)
    Q_PROPERTY(int scrollBarWidth READ scrollBarWidth NOTIFY scrollBarWidthChanged)
    Q_PROPERTY(bool settingsPageShowLogs READ settingsPageShowLogs CONSTANT)
    // clang-format on

public:
    // Shared by every instance; placed before local paths by updateResourceProperty().
    static const QString m_fileUrl;
    // The version save() writes; files of any version are read alike.
    static const int m_currentVersion;

    // Reads the branding file at once, so the getters have values before QML binds to them.
    explicit Theme(QObject *parent = nullptr);

    // The text properties, read from the table.
    // clang-format off
    QString generalBackgroundImage() const { return updateResourceProperty(textProperty(QStringLiteral("generalBackgroundImage"))); }
    // Both image getters return URLs: an empty value stays empty, a relative one such as logo.png
    // becomes a file URL in brandingDirPath().
    QString generalLogoFileName() const { return updateResourceProperty(textProperty(QStringLiteral("generalLogoFileName"))); }
    // Colour getters return the stored text unchanged, e.g. #f6f7f9 in the light style and #102847
    // in the dark one before any file is read.
    QString generalBackgroundColor() const { return textProperty(QStringLiteral("generalBackgroundColor")); }
    // White in the light style, #081c37 in the dark one by default.
    QString generalHeaderBackgroundColor() const { return textProperty(QStringLiteral("generalHeaderBackgroundColor")); }
    QString generalTextFieldBorderColor() const { return textProperty(QStringLiteral("generalTextFieldBorderColor")); }
    QString generalSectionColor() const { return textProperty(QStringLiteral("generalSectionColor")); }
    // White in both styles by default.
    QString settingsPageHeaderBackgroundColor() const { return textProperty(QStringLiteral("settingsPageHeaderBackgroundColor")); }
    QString generalListViewItemActiveColor() const { return textProperty(QStringLiteral("generalListViewItemActiveColor")); }
    QString generalListViewItemBackgroundColor() const { return textProperty(QStringLiteral("generalListViewItemBackgroundColor")); }
    QString generalListViewSeparatorColor() const { return textProperty(QStringLiteral("generalListViewSeparatorColor")); }
    // Label colours follow the style: black in light and white in dark by default.
    QString generalDefaultLabelColor() const { return textProperty(QStringLiteral("generalDefaultLabelColor")); }
    QString generalBrightLabelColor() const { return textProperty(QStringLiteral("generalBrightLabelColor")); }
    QString settingsPageDefaultLabelColor1() const { return textProperty(QStringLiteral("settingsPageDefaultLabelColor1")); }
    QString generalGreyLabelColor() const { return textProperty(QStringLiteral("generalGreyLabelColor")); }
    QString settingsPageDefaultLabelColor2() const { return textProperty(QStringLiteral("settingsPageDefaultLabelColor2")); }
    // Opacities are texts as well, 1.0 light and 0.5 dark by default; a loaded file may hold any
    // number from 0 to 1.
    QString generalLabelOpacity() const { return textProperty(QStringLiteral("generalLabelOpacity")); }
    QString generalGreyLabelOpacity() const { return textProperty(QStringLiteral("generalGreyLabelOpacity")); }
    QString generalSmallGreyLabelOpacity() const { return textProperty(QStringLiteral("generalSmallGreyLabelOpacity")); }
    // #35cb73 light and #f7f8fa dark by default.
    QString generalButtonBackgroundColor() const { return textProperty(QStringLiteral("generalButtonBackgroundColor")); }
    QString generalButtonBackgroundColorPressed() const { return textProperty(QStringLiteral("generalButtonBackgroundColorPressed")); }
    QString generalButtonTextColor() const { return textProperty(QStringLiteral("generalButtonTextColor")); }
    // White in both styles by default.
    QString generalButtonTextColorPressed() const { return textProperty(QStringLiteral("generalButtonTextColorPressed")); }
    QString generalTabBackgroundColor() const { return textProperty(QStringLiteral("generalTabBackgroundColor")); }
    QString generalTabFontColor() const { return textProperty(QStringLiteral("generalTabFontColor")); }
    QString generalTabNonSelectedColor() const { return textProperty(QStringLiteral("generalTabNonSelectedColor")); }
    // #35cb73 in both styles by default.
    QString generalTabSelectedColor() const { return textProperty(QStringLiteral("generalTabSelectedColor")); }
    // Empty by default; a loaded file may set auto, black or white here instead of a colour.
    QString connectionPageSettingsButtonIconColor() const { return textProperty(QStringLiteral("connectionPageSettingsButtonIconColor")); }
    QString connectionPageSettingsButtonBackgroundColor() const { return textProperty(QStringLiteral("connectionPageSettingsButtonBackgroundColor")); }
    QString connectionPageSettingsButtonBackgroundColorPressed() const { return textProperty(QStringLiteral("connectionPageSettingsButtonBackgroundColorPressed")); }
    QString connectionPageSettingsButtonTextColor() const { return textProperty(QStringLiteral("connectionPageSettingsButtonTextColor")); }
    QString connectionPageSettingsButtonTextColorPressed() const { return textProperty(QStringLiteral("connectionPageSettingsButtonTextColorPressed")); }
    // #e7e9f2 light and #102847 dark by default.
    QString generalSwitchBackgroundColor() const { return textProperty(QStringLiteral("generalSwitchBackgroundColor")); }
    QString generalSwitchBackgroundColorChecked() const { return textProperty(QStringLiteral("generalSwitchBackgroundColorChecked")); }
    QString generalSwitchIndicatorColor() const { return textProperty(QStringLiteral("generalSwitchIndicatorColor")); }
    // #35cb73 in both styles by default.
    QString generalSwitchIndicatorColorChecked() const { return textProperty(QStringLiteral("generalSwitchIndicatorColorChecked")); }
    // transparent by default, a name QColor accepts, so a theme file may use it too.
    QString generalRadioButtonBackgroundColor() const { return textProperty(QStringLiteral("generalRadioButtonBackgroundColor")); }
    QString generalRadioButtonBorderColor() const { return textProperty(QStringLiteral("generalRadioButtonBorderColor")); }
    QString generalRadioButtonSelectedColor() const { return textProperty(QStringLiteral("generalRadioButtonSelectedColor")); }
    QString connectionPageCirclesColor() const { return textProperty(QStringLiteral("connectionPageCirclesColor")); }
    // The disconnected gradient has different defaults per style; the connected gradient below is
    // the same in both.
    QString connectionPageVpnDisconnectedButtonGradientColor1() const { return textProperty(QStringLiteral("connectionPageVpnDisconnectedButtonGradientColor1")); }
    QString connectionPageVpnDisconnectedButtonGradientColor2() const { return textProperty(QStringLiteral("connectionPageVpnDisconnectedButtonGradientColor2")); }
    QString connectionPageVpnDisconnectedButtonGradientColor3() const { return textProperty(QStringLiteral("connectionPageVpnDisconnectedButtonGradientColor3")); }
    QString connectionPageVpnSwitchBackgroundColor() const { return textProperty(QStringLiteral("connectionPageVpnSwitchBackgroundColor")); }
    QString connectionPageVpnSwitchLabelColor() const { return textProperty(QStringLiteral("connectionPageVpnSwitchLabelColor")); }
    QString connectionPageVpnConnectedButtonGradientColor1() const { return textProperty(QStringLiteral("connectionPageVpnConnectedButtonGradientColor1")); }
    QString connectionPageVpnConnectedButtonGradientColor2() const { return textProperty(QStringLiteral("connectionPageVpnConnectedButtonGradientColor2")); }
    QString connectionPageVpnConnectedButtonGradientColor3() const { return textProperty(QStringLiteral("connectionPageVpnConnectedButtonGradientColor3")); }
    QString connectionPageVpnDurationLabelColor() const { return textProperty(QStringLiteral("connectionPageVpnDurationLabelColor")); }
    QString connectionPageVpnDurationBackgroundColor() const { return textProperty(QStringLiteral("connectionPageVpnDurationBackgroundColor")); }
    QString connectionPageVpnTimerLabelColor() const { return textProperty(QStringLiteral("connectionPageVpnTimerLabelColor")); }
    // clang-format on
    // Has no entry in the table, so it always reads empty.
    QString generalHeaderActiveColor() const
    {
        return textProperty(QStringLiteral("generalHeaderActiveColor"));
    }
    // False after reading a file whose [Main] brandingEnabled is false; the properties then hold
    // the defaults.
    bool brandingEnabled() const { return m_brandingEnabled; }
    // Picks the default texts and the icon variant of iconSource(); set by [Main] darkStyle or by
    // an edit of the dark style entry.
    bool darkStyle() const { return m_darkStyle; }
    // Fixed at 4, though notifyChanges() still emits its change signal.
    int scrollBarWidth() const { return 4; }
    // CONSTANT for QML, so bindings already made do not follow later file reads.
    bool settingsPageShowLogs() const;

    // "qrc:/resources/icons/<name>_white.png" or "_black.png" by the style, or the unstyled icon.
    Q_INVOKABLE QString iconSource(const QString &iconName, bool useStyle = true) const;
    // An image value as a URL QML can load: relative paths are taken from the branding folder.
    Q_INVOKABLE QString updateResourceProperty(const QString &value) const;
    // Reads a theme file given as a URL. A file that is missing, is not a
    // theme file, or holds an unknown key, a value its property cannot take
    // or an image that cannot be read is refused as a whole: false, logged,
    // nothing changed.
    Q_INVOKABLE bool load(const QString &url);
    // Writes the current theme to the file given as a URL, with its images
    // as PNG files in the "resources" folder beside it. Everything is
    // checked and prepared first and replaced in one step at the end, so a
    // failure (logged, false) leaves what was there before.
    Q_INVOKABLE bool save(const QString &url);
    // Why the last load or save failed, for the user; empty after a success.
    Q_INVOKABLE QString lastError() const { return m_lastError; }

    // Folder of the last file read in full, or the branding folder beside the executable before
    // any.
    QString brandingDirPath() const;
    // branding.ini inside brandingDirPath(), also after load() of a file with another name.
    QString brandingFileName() const;
    // Returns a copy; changing it does not change the theme, while themePropertyChanged() does.
    QMap<QString, ThemeProperty> themePropertiesMap() const { return m_propertiesMap; }
    // Every property, sorted by tool tip.
    QList<ThemeProperty> themeProperties() const;
    // One pseudo-property per section in use, sorted by name.
    QList<ThemeProperty> themeSectionProperties() const;

    // When enabled, watches brandingFileName() and rereads on change; disabling stops watching and
    // drops the connection.
    void seEnableLiveChanges(bool enable);
    // Emits the change signal of every QML property; with loaded, also themeDataChanged(true).
    void notifyChanges(bool loaded);

signals:
    // Each change signal is emitted by notifyChanges() with the getter's current value, also when
    // that value did not change.
    void generalBackgroundImageChanged(const QString &value);
    // Carries the URL form the getter returns, not the stored text.
    void generalLogoFileNameChanged(const QString &value);
    void generalBackgroundColorChanged(const QString &value);
    void generalHeaderBackgroundColorChanged(const QString &value);
    void generalTextFieldBorderColorChanged(const QString &value);
    void generalSectionColorChanged(const QString &value);
    void settingsPageHeaderBackgroundColorChanged(const QString &value);
    void generalListViewItemActiveColorChanged(const QString &value);
    void generalListViewItemBackgroundColorChanged(const QString &value);
    void generalListViewSeparatorColorChanged(const QString &value);
    void generalDefaultLabelColorChanged(const QString &value);
    void generalBrightLabelColorChanged(const QString &value);
    void settingsPageDefaultLabelColor1Changed(const QString &value);
    void generalGreyLabelColorChanged(const QString &value);
    void settingsPageDefaultLabelColor2Changed(const QString &value);
    void generalLabelOpacityChanged(const QString &value);
    void generalGreyLabelOpacityChanged(const QString &value);
    void generalSmallGreyLabelOpacityChanged(const QString &value);
    void generalButtonBackgroundColorChanged(const QString &value);
    void generalButtonBackgroundColorPressedChanged(const QString &value);
    void generalButtonTextColorChanged(const QString &value);
    void generalButtonTextColorPressedChanged(const QString &value);
    void generalTabBackgroundColorChanged(const QString &value);
    void generalTabFontColorChanged(const QString &value);
    void generalTabNonSelectedColorChanged(const QString &value);
    void generalTabSelectedColorChanged(const QString &value);
    // Carries the empty text, auto, black or white rather than a colour.
    void connectionPageSettingsButtonIconColorChanged(const QString &value);
    void connectionPageSettingsButtonBackgroundColorChanged(const QString &value);
    void connectionPageSettingsButtonBackgroundColorPressedChanged(const QString &value);
    void connectionPageSettingsButtonTextColorChanged(const QString &value);
    void connectionPageSettingsButtonTextColorPressedChanged(const QString &value);
    void generalSwitchBackgroundColorChanged(const QString &value);
    void generalSwitchBackgroundColorCheckedChanged(const QString &value);
    void generalSwitchIndicatorColorChanged(const QString &value);
    void generalSwitchIndicatorColorCheckedChanged(const QString &value);
    void generalRadioButtonBackgroundColorChanged(const QString &value);
    void generalRadioButtonBorderColorChanged(const QString &value);
    void generalRadioButtonSelectedColorChanged(const QString &value);
    void connectionPageCirclesColorChanged(const QString &value);
    void connectionPageVpnDisconnectedButtonGradientColor1Changed(const QString &value);
    void connectionPageVpnDisconnectedButtonGradientColor2Changed(const QString &value);
    void connectionPageVpnDisconnectedButtonGradientColor3Changed(const QString &value);
    void connectionPageVpnSwitchBackgroundColorChanged(const QString &value);
    void connectionPageVpnSwitchLabelColorChanged(const QString &value);
    void connectionPageVpnConnectedButtonGradientColor1Changed(const QString &value);
    void connectionPageVpnConnectedButtonGradientColor2Changed(const QString &value);
    void connectionPageVpnConnectedButtonGradientColor3Changed(const QString &value);
    void connectionPageVpnDurationLabelColorChanged(const QString &value);
    void connectionPageVpnDurationBackgroundColorChanged(const QString &value);
    void connectionPageVpnTimerLabelColorChanged(const QString &value);
    void generalHeaderActiveColorChanged(const QString &value);
    // Emitted by every notifyChanges(), though only a file read can change the value.
    void brandingEnabledChanged(bool value);
    // Also emitted after an edit of the dark style entry, which changes m_darkStyle.
    void darkStyleChanged(bool value);
    // Always carries 4.
    void scrollBarWidthChanged(int value);
    // Emitted with true after load() and after the watched file changes, never for edits.
    void themeDataChanged(bool loaded);

public slots:
    // Stores an edited entry by its id and re-emits every property signal without
    // themeDataChanged.
    void themePropertyChanged(const ThemeProperty &themeProperty);

protected slots:
    // Called by the watcher; watches a replaced file again and rereads the branding file.
    void onBrandingFileChanged(const QString &fileName);

private:
    // Falls back to the table defaults when the file is missing, unreadable or disabled; otherwise
    // overlays its [Style] values on them.
    void readBrandingSettings(const QString &fileName);
    // Rebuilds the table entries from the defaults of the current style.
    void initializePropertiesMap();
    // Data of the entry with that id, as text.
    QString textProperty(const QString &id) const;
    // Why a file cannot be loaded as a theme, or empty when it can.
    QString themeFileError(const QString &fileName) const;
    // An image value of the theme as a local file, or empty for none or an embedded one.
    QString localImagePath(const QString &value) const;
    // Logs the text and keeps it for lastError().
    void setLastError(const QString &text);

    // Starts true; reading a file without the key keeps the current value.
    bool m_brandingEnabled = true;
    // Starts false, the light style; a branding file without darkStyle switches to dark.
    bool m_darkStyle = false;
    // Keyed by property id; every table row has an entry after construction, plus any id added by
    // themePropertyChanged(), and none is ever removed.
    QMap<QString, ThemeProperty> m_propertiesMap;
    // Watches brandingFileName() while live changes are enabled.
    QFileSystemWatcher m_brandingFileWatcher;
    // Absolute path of the last file read in full; empty until then.
    QString m_loadedBrandingFile;
    // Cleared at the start of each load() and save().
    QString m_lastError;
};
