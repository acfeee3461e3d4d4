/*
 * Holds the shared property list and keeps views in step with it by announcing each insertion,
 * removal and value change through the list-model begin/end calls and dataChanged.
 */
#include "themepropertylistmodel.h"

#include <QDebug>

ThemePropertyListModel::ThemePropertyListModel(QObject *parent) : QAbstractListModel(parent)
{ }

int ThemePropertyListModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat, so any valid parent has no children.
    return parent.isValid() ? 0 : m_properties.size();
}

void ThemePropertyListModel::setThemeProperies(const QList<ThemeProperty> &properties)
{
    removeRows(0, m_properties.size());
    setThemePropertiesList(properties);
}

void ThemePropertyListModel::setThemePropertiesList(const QList<ThemeProperty> &properties)
{
    // The old rows are announced as removed before the new ones are announced as inserted, so
    // views never see both sets at once.
    removeRows(0, m_properties.size());
    if (!properties.isEmpty()) {
        beginInsertRows(QModelIndex(), 0, properties.size() - 1);
        m_properties = properties;
        endInsertRows();
    }
    // This is emitted on every call, even when the state did not change.
    emit isEmptyChanged(!properties.isEmpty());
}

void ThemePropertyListModel::updateThemeProperies(const QList<ThemeProperty> &properties)
{
    if (properties == m_properties)
        return;
    if (properties.size() != m_properties.size()) {
        qCritical().noquote() << objectName()
                + QStringLiteral(": Cannot set theme properties, internal error");
        return;
    }
    m_properties = properties;
    // Two empty lists compare equal and return above, so the list is not empty here and index(0)
    // is valid.
    emit dataChanged(index(0), index(m_properties.size() - 1));
}

bool ThemePropertyListModel::removeRows(int row, int count, const QModelIndex &parent)
{
    if (parent.isValid() || row < 0 || count < 0 || row + count > m_properties.size())
        return false;
    // An empty removal succeeds without any signal.
    if (count == 0)
        return true;
    beginRemoveRows(QModelIndex(), row, row + count - 1);
    m_properties.erase(m_properties.begin() + row, m_properties.begin() + row + count);
    endRemoveRows();
    return true;
}

int ThemePropertyListModel::rowOf(const QString &id) const
{
    for (int row = 0; row < m_properties.size(); ++row) {
        if (m_properties.at(row).id() == id)
            return row;
    }
    return -1;
}
