/*
 * Offers a fixed list of port numbers to QML, read once at construction from the TCP or UDP table
 * in Settings. Each row answers the id, text and value roles, and retranslateUi re-announces the
 * text role of every row so the automatic-choice label follows the language.
 */
#include "comboboxlistmodel.h"

#include "settings.h"

ComboBoxListModel::ComboBoxListModel(bool tcp, QObject *parent)
    : QAbstractListModel(parent), m_ports(tcp ? Settings::allowedTcpPorts() : Settings::allowedUdpPorts())
{
    setObjectName(QStringLiteral("ComboBoxListModel"));
}

int ComboBoxListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_ports.size();
}

QVariant ComboBoxListModel::data(const QModelIndex &index, int role) const
{
    // Qt's own roles (display, size hint, ...) carry typed values: this model has none.
    if (role < Qt::UserRole)
        return QVariant();
    const QString undefined = QStringLiteral("Undefined");
    if (!index.isValid() || index.row() >= m_ports.size())
        return undefined;
    const quint16 port = m_ports.at(index.row());
    switch (role) {
    case ValueRole:
        return int(port);
    case TextRole:
        // Port 0 reads as the translated automatic-choice name and any other port as its decimal
        // number, so 443 gives "443".
        return port == 0 ? Settings::nameForAutoPortSelection() : QString::number(port);
    case Id:
        return index.row();
    default:
        return undefined;
    }
}

QHash<int, QByteArray> ComboBoxListModel::roleNames() const
{
    return {{Id, "id"}, {TextRole, "text"}, {ValueRole, "value"}};
}

void ComboBoxListModel::retranslateUi()
{
    if (!m_ports.isEmpty())
        emit dataChanged(index(0), index(m_ports.size() - 1), {TextRole});
}
