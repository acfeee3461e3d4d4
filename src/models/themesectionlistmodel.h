#pragma once

#include "themepropertylistmodel.h"

// The theme editor's section list: one row per section name in use.
class ThemeSectionListModel : public ThemePropertyListModel
{
    Q_OBJECT

public:
    enum Roles { IdRole = Qt::UserRole, ThemeSectionIdRole, ThemeSectionDataRole };

    explicit ThemeSectionListModel(QObject *parent = nullptr);

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;
};
