#pragma once

#include "themepropertylistmodel.h"

#include <QString>
#include <QVariant>

// The theme editor's property list: every property of the theme, sorted by
// tool tip, with the rows of the chosen section visible. An edit goes to the
// theme at once through themePropertyChanged.
class ThemeListModel : public ThemePropertyListModel
{
    Q_OBJECT
    Q_PROPERTY(QString currentSectionName READ currentSectionName WRITE setCurrentSectionName NOTIFY
                   currentSectionNameChanged)

public:
    enum Roles {
        IdRole = Qt::UserRole,
        ThemePropertyIdRole,
        ThemePropertyDataRole,
        ThemePropertyDataTypeStringRole,
        ThemePropertyToolTipRole,
        VisibleRole
    };

    explicit ThemeListModel(QObject *parent = nullptr);

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    QString currentSectionName() const { return m_currentSectionName; }
    // Every row is reported changed, so the views read "Visible" again.
    void setCurrentSectionName(const QString &sectionName);

    // Stores a new value in the first row with that id and hands it to the
    // theme; an equal value changes nothing. Colours and file URLs are kept
    // as the texts a theme file holds.
    Q_INVOKABLE void updateCurrentThemeProperty(const QString &themePropertyId, const QVariant &data);

signals:
    void currentSectionNameChanged(const QString &sectionName);
    // Carries only the id and the new value.
    void themePropertyChanged(const ThemeProperty &themeProperty);

private:
    QString m_currentSectionName;
};
