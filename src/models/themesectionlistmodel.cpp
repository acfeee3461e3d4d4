/*
 * Shows each stored property as a section row, giving QML its id and its value as text through
 * three named roles.
 */
#include "themesectionlistmodel.h"

ThemeSectionListModel::ThemeSectionListModel(QObject *parent) : ThemePropertyListModel(parent)
{
    setObjectName(QStringLiteral("ThemeSectionListModel"));
}

QVariant ThemeSectionListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_properties.size())
        return QVariant();
    const ThemeProperty &property = m_properties.at(index.row());
    switch (role) {
    // Both id roles give the same id, and the value role converts the value to text.
    case IdRole:
    case ThemeSectionIdRole:
        return property.id();
    case ThemeSectionDataRole:
        return property.data().toString();
    default:
        return QVariant();
    }
}

QHash<int, QByteArray> ThemeSectionListModel::roleNames() const
{
    return {
        {IdRole, "Id"}, {ThemeSectionIdRole, "ThemeSectionId"}, {ThemeSectionDataRole, "ThemeSectionData"}};
}
