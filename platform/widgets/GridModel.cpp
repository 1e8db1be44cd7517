#include "GridModel.h"

#include "CodePage.h"

int GridModelBase::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_rows - 1;
}

int GridModelBase::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_cols - 1;
}

QVariant GridModelBase::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return text(index.column() + 1, index.row() + 1);
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    default:
        return {};
    }
}

bool GridModelBase::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::EditRole)
        return false;
    setText(index.column() + 1, index.row() + 1, value.toString());
    return true;
}

QVariant GridModelBase::headerData(int section, Qt::Orientation orientation, int role) const
{
    switch (role) {
    case Qt::DisplayRole:
        if (orientation == Qt::Horizontal)
            return section + 1 < m_cols ? text(section + 1, 0) : QString();
        return section + 1 < m_rows ? text(0, section + 1) : QString();
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    default:
        return {};
    }
}

Qt::ItemFlags GridModelBase::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

void GridModelBase::checkCell(int col, int row) const
{
    checkCol(col);
    if (row < 0 || row >= m_rows)
        throw RangeError(QStringLiteral("第 %1 行超出表格的行 0 到 %2").arg(row).arg(m_rows - 1));
}

void GridModelBase::checkCol(int col) const
{
    if (col < 0 || col >= m_cols)
        throw RangeError(QStringLiteral("第 %1 列超出表格的列 0 到 %2").arg(col).arg(m_cols - 1));
}

void GridModelBase::cellChanged(int col, int row)
{
    if (col == 0 && row == 0) {
        emit cornerChanged();
    } else if (row == 0) {
        emit headerDataChanged(Qt::Horizontal, col - 1, col - 1);
    } else if (col == 0) {
        emit headerDataChanged(Qt::Vertical, row - 1, row - 1);
    } else {
        const QModelIndex i = cellIndex(col, row);
        emit dataChanged(i, i, {Qt::DisplayRole, Qt::EditRole});
    }
}

void GridModelBase::colChanged(int col)
{
    if (col == 0) {
        emit cornerChanged();
        if (m_rows > 1)
            emit headerDataChanged(Qt::Vertical, 0, m_rows - 2);
        return;
    }
    emit headerDataChanged(Qt::Horizontal, col - 1, col - 1);
    if (m_rows > 1)
        emit dataChanged(cellIndex(col, 1), cellIndex(col, m_rows - 1),
                         {Qt::DisplayRole, Qt::EditRole});
}

void GridModelBase::allChanged()
{
    emit cornerChanged();
    if (m_cols > 1)
        emit headerDataChanged(Qt::Horizontal, 0, m_cols - 2);
    if (m_rows > 1)
        emit headerDataChanged(Qt::Vertical, 0, m_rows - 2);
    if (m_rows > 1 && m_cols > 1)
        emit dataChanged(cellIndex(1, 1), cellIndex(m_cols - 1, m_rows - 1),
                         {Qt::DisplayRole, Qt::EditRole});
}

ByteGridModel::ByteGridModel(int cols, int rows, int codePage, QObject* parent)
    : GridModel<QByteArray>(cols, rows, parent), m_codePage(codePage)
{
}

void ByteGridModel::setCodePage(int codePage)
{
    if (codePage == m_codePage)
        return;
    m_codePage = codePage;
    allChanged();
}

QString ByteGridModel::toText(const QByteArray& value) const
{
    return CodePage::toUnicode(m_codePage, value);
}

QByteArray ByteGridModel::fromText(const QString& text) const
{
    return CodePage::fromUnicode(m_codePage, text);
}
