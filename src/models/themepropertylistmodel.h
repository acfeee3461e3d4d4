#pragma once

#include "themeproperty.h"

#include <QAbstractListModel>
#include <QList>

// What the theme editor's two lists share: a list of theme properties with
// the list operations the application refreshes them through, and the
// inverted "isEmpty" flag every list view of the interface reads.
class ThemePropertyListModel : public QAbstractListModel
{
    Q_OBJECT
    // True while the model has rows: the list views show the list while it holds.
    Q_PROPERTY(bool isEmpty READ isEmpty NOTIFY isEmptyChanged)

public:
    explicit ThemePropertyListModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;

    bool isEmpty() const { return !m_properties.isEmpty(); }
    QList<ThemeProperty> themeProperties() const { return m_properties; }

    // Removes every row, then fills the model as setThemePropertiesList does.
    void setThemeProperies(const QList<ThemeProperty> &properties);
    // Removes every row and inserts the given properties as rows 0..n-1.
    void setThemePropertiesList(const QList<ThemeProperty> &properties);
    // Takes fresh values after a theme was loaded: nothing happens for the
    // same data; the same number of properties replaces the rows and reports
    // every row changed; another number is refused (logged) and the rows stay.
    void updateThemeProperies(const QList<ThemeProperty> &properties);
    // Removes count rows from row on, announcing exactly those rows; false
    // for a range outside the model.
    bool removeRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;

signals:
    void isEmptyChanged(bool empty);

protected:
    // The first row whose property has that id, or -1.
    int rowOf(const QString &id) const;

    QList<ThemeProperty> m_properties;
};
