/*
 * Presents the theme editor's property rows to QML through named roles and takes edits back: a
 * value from QML is turned into theme text, stored in its row, reported as changed, and then sent
 * out as a property carrying the new value.
 */
#include "themelistmodel.h"

#include <QColor>
#include <QUrl>

namespace {
// QML hands colours and picked files over as QColor and QUrl; the theme and
// its files hold texts ("#rrggbb", "#aarrggbb" with transparency, a file URL).
QVariant themeValue(const QVariant &data)
{
    // For example, an opaque red gives "#ff0000" and red at alpha 128 gives "#80ff0000"; any other
    // type passes through unchanged.
    switch (data.userType()) {
    case QMetaType::QColor: {
        const QColor color = data.value<QColor>();
        return color.name(color.alpha() == 255 ? QColor::HexRgb : QColor::HexArgb);
    }
    case QMetaType::QUrl:
        return data.toUrl().toString();
    default:
        return data;
    }
}
} // namespace

ThemeListModel::ThemeListModel(QObject *parent) : ThemePropertyListModel(parent)
{
    setObjectName(QStringLiteral("ThemeListModel"));
}

QVariant ThemeListModel::data(const QModelIndex &index, int role) const
{
    // A row past the end gives an empty value; isValid already rules out negative rows.
    if (!index.isValid() || index.row() >= m_properties.size())
        return QVariant();
    const ThemeProperty &property = m_properties.at(index.row());
    switch (role) {
    case IdRole:
    case ThemePropertyIdRole:
        return property.id();
    case ThemePropertyDataRole:
        return property.data().toString();
    case ThemePropertyDataTypeStringRole:
        return property.dataTypeString();
    case ThemePropertyToolTipRole:
        return property.toolTip();
    case VisibleRole:
        // The match is case-sensitive, so a section name differing only in letter case hides the
        // row.
        return property.sections().contains(m_currentSectionName, Qt::CaseSensitive);
    default:
        return QVariant();
    }
}

QHash<int, QByteArray> ThemeListModel::roleNames() const
{
    return {{IdRole, "Id"},
            {ThemePropertyIdRole, "ThemePropertyId"},
            {ThemePropertyDataRole, "ThemePropertyData"},
            {ThemePropertyDataTypeStringRole, "ThemePropertyDataTypeString"},
            {ThemePropertyToolTipRole, "ThemePropertyToolTip"},
            {VisibleRole, "Visible"}};
}

void ThemeListModel::setCurrentSectionName(const QString &sectionName)
{
    // Setting the same name again emits neither signal.
    if (sectionName == m_currentSectionName)
        return;
    m_currentSectionName = sectionName;
    // With no rows there is no valid last index, so no range is reported.
    if (!m_properties.isEmpty())
        emit dataChanged(index(0), index(m_properties.size() - 1));
    emit currentSectionNameChanged(sectionName);
}

void ThemeListModel::updateCurrentThemeProperty(const QString &themePropertyId, const QVariant &data)
{
    const int row = rowOf(themePropertyId);
    if (row < 0)
        return;
    // The comparison runs after the conversion, so a colour equal to the stored text counts as no
    // change.
    const QVariant value = themeValue(data);
    if (m_properties.at(row).data() == value)
        return;
    m_properties[row].setData(value);
    // The row is updated and reported before the theme hears of the edit.
    emit dataChanged(index(row), index(row));

    ThemeProperty changed(themePropertyId, value, -1, QString(), ThemeProperty::Color);
    changed.updateToolTipIfNeeded();
    emit themePropertyChanged(changed);
}
