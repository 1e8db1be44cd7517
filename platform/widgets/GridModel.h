#pragma once

#include "Errors.h"

#include <QAbstractTableModel>
#include <QList>

#include <functional>

#include <stdexcept>

// The cells of one grid, held per column (row 0 included) so that a whole
// column can be handed out and taken back without copying cell by cell.
// The view sees the data cells only: model row i is grid row i + 1 and model
// column j is grid column j + 1. Row 0 is the horizontal header, column 0 the
// vertical header and cell (0, 0) the corner, so they stay put when the view
// scrolls.
class GridModelBase : public QAbstractTableModel
{
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    int gridRowCount() const { return m_rows; }
    int gridColCount() const { return m_cols; }
    // Counts include the fixed row and column; added cells are empty.
    virtual void setGridRowCount(int count) = 0;
    virtual void setGridColCount(int count) = 0;

    // A cell as the user sees it, and what the editor hands back for it.
    virtual QString text(int col, int row) const = 0;
    virtual void setText(int col, int row, const QString& text) = 0;

    QModelIndex cellIndex(int col, int row) const { return index(row - 1, col - 1); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    void checkCell(int col, int row) const;
    void checkCol(int col) const;

signals:
    void cornerChanged();

protected:
    // Tells the view about one cell, wherever it is drawn.
    void cellChanged(int col, int row);
    void colChanged(int col);
    // Everything is drawn afresh (another code page, say).
    void allChanged();

    int m_rows = 0;
    int m_cols = 0;
};

// The storage, shared by the byte-string and the Unicode grid; a subclass
// says how a cell is shown and how typed text is stored.
template <typename T> class GridModel : public GridModelBase
{
public:
    GridModel(int cols, int rows, QObject* parent) : GridModelBase(parent)
    {
        m_cols = cols;
        m_rows = rows;
        m_cells = QList<QList<T>>(cols, QList<T>(rows));
    }

    const T& cell(int col, int row) const
    {
        checkCell(col, row);
        return m_cells[col][row];
    }

    void setCell(int col, int row, const T& value)
    {
        checkCell(col, row);
        T& slot = m_cells[col][row];
        if (slot == value)
            return;
        slot = value;
        cellChanged(col, row);
    }

    const QList<T>& column(int col) const
    {
        checkCol(col);
        return m_cells[col];
    }

    void setColumn(int col, QList<T> cells)
    {
        checkCol(col);
        if (cells.size() != m_rows)
            throw RangeError(QStringLiteral("表格的一列有 %1 个单元格，不是 %2 个")
                                 .arg(m_rows)
                                 .arg(cells.size()));
        m_cells[col] = std::move(cells);
        colChanged(col);
    }

    // Edits a whole column in place, without copying its cells. The edit must
    // keep the column's length; the column is redrawn once afterwards.
    void editColumn(int col, const std::function<void(QList<T>&)>& edit)
    {
        checkCol(col);
        QList<T>& cells = m_cells[col];
        edit(cells);
        const bool sameLength = cells.size() == m_rows;
        if (!sameLength)
            cells.resize(m_rows);
        colChanged(col);
        if (!sameLength)
            throw std::logic_error("列编辑改变了列的长度");
    }

    void setGridRowCount(int count) override
    {
        if (count == m_rows)
            return;
        if (count > m_rows) {
            beginInsertRows({}, m_rows - 1, count - 2);
            for (QList<T>& c : m_cells)
                c.resize(count);
            m_rows = count;
            endInsertRows();
        } else {
            beginRemoveRows({}, count - 1, m_rows - 2);
            for (QList<T>& c : m_cells)
                c.resize(count);
            m_rows = count;
            endRemoveRows();
        }
    }

    void setGridColCount(int count) override
    {
        if (count == m_cols)
            return;
        if (count > m_cols) {
            beginInsertColumns({}, m_cols - 1, count - 2);
            m_cells.resize(count, QList<T>(m_rows));
            m_cols = count;
            endInsertColumns();
        } else {
            beginRemoveColumns({}, count - 1, m_cols - 2);
            m_cells.resize(count);
            m_cols = count;
            endRemoveColumns();
        }
    }

    QString text(int col, int row) const override { return toText(cell(col, row)); }
    void setText(int col, int row, const QString& text) override
    {
        setCell(col, row, fromText(text));
    }

protected:
    virtual QString toText(const T& value) const = 0;
    virtual T fromText(const QString& text) const = 0;

private:
    QList<QList<T>> m_cells;
};

// Bytes in a double-byte code page, shown decoded and stored encoded.
class ByteGridModel : public GridModel<QByteArray>
{
public:
    ByteGridModel(int cols, int rows, int codePage, QObject* parent);
    int codePage() const { return m_codePage; }
    void setCodePage(int codePage);

protected:
    QString toText(const QByteArray& value) const override;
    QByteArray fromText(const QString& text) const override;

private:
    int m_codePage;
};

class WideGridModel : public GridModel<QString>
{
public:
    using GridModel<QString>::GridModel;

protected:
    QString toText(const QString& value) const override { return value; }
    QString fromText(const QString& text) const override { return text; }
};
