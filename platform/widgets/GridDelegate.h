#pragma once

#include <QLineEdit>
#include <QPointer>
#include <QStyledItemDelegate>

class TCustomGrid;

// The in-place editor: a line edit that writes its cell on every keystroke,
// so the cell always holds what the editor shows.
class GridDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    GridDelegate(TCustomGrid* grid, QObject* parent);

    QLineEdit* editor() const { return m_editor; }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void destroyEditor(QWidget* editor, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TCustomGrid* m_grid;
    mutable QPointer<QLineEdit> m_editor;
};
