#include "Grid.h"

#include "CodePage.h"
#include "Errors.h"
#include "GridModel.h"
#include "GridView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QResizeEvent>


namespace {

constexpr int defaultCols = 5;
constexpr int defaultRows = 5;
constexpr int defaultColWidth = 64;

int codePageOfCharset(int charset)
{
    const int codePage = CodePage::forCharset(charset);
    return codePage != 0 ? codePage : CodePage::systemAnsiCodePage();
}

// The face asked for may not exist here (the classic Windows faces); these
// draw the glyphs of the character set instead.
QString cjkFallback(int charset)
{
    switch (charset) {
    case 136:
        return QStringLiteral("Noto Sans CJK TC");
    case 129:
        return QStringLiteral("Noto Sans CJK KR");
    case 128:
        return QStringLiteral("Noto Sans CJK JP");
    default:
        return QStringLiteral("Noto Sans CJK SC");
    }
}

// Row 0 first; LF or CR LF ends a line; missing lines are empty, extra ones
// dropped.
template <typename T, typename C> QList<T> splitLines(const T& text, int count, C lf, C cr)
{
    QList<T> lines;
    lines.reserve(count);
    qsizetype start = 0;
    while (lines.size() < count && start < text.size()) {
        const qsizetype end = text.indexOf(lf, start);
        if (end < 0) {
            lines.append(text.mid(start));
            break;
        }
        const qsizetype stop = end > start && text.at(end - 1) == cr ? end - 1 : end;
        lines.append(text.mid(start, stop - start));
        start = end + 1;
    }
    lines.resize(count);
    return lines;
}

} // namespace

TCustomGrid::TCustomGrid(GridModelBase* model, QWidget* parent)
    : QWidget(parent), m_model(model), m_view(nullptr)
{
    m_model->setParent(this);
    m_view = new GridView(this);
    m_view->setModel(m_model);
    m_view->setGeometry(rect());
    setFocusProxy(m_view);

    m_colWidths = QList<int>(m_model->gridColCount(), defaultColWidth);
    m_view->horizontalHeader()->setDefaultSectionSize(defaultColWidth);
    m_view->rowHeader()->setDepth(defaultColWidth);
    applyRowHeight();

    const QFont font = QApplication::font();
    m_fontName = font.family();
    m_fontSize = font.pointSize() > 0 ? font.pointSize() : 9;
    applyFont();

    connect(m_model, &GridModelBase::cornerChanged, this, [this] {
        if (QAbstractButton* corner = m_view->corner())
            corner->update();
    });
    m_view->selectionModel()->setCurrentIndex(m_model->cellIndex(Col(), m_row),
                                              QItemSelectionModel::ClearAndSelect);
}

TCustomGrid::~TCustomGrid()
{
    // The view goes first: it must not outlive the model it draws.
    delete m_view;
}

void TCustomGrid::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_view->setGeometry(rect());
}

int TCustomGrid::RowCount() const
{
    return m_model->gridRowCount();
}

void TCustomGrid::SetRowCount(int count)
{
    if (count < 2)
        throw RangeError(
            QStringLiteral("表格至少要有 2 行（表头和一行数据），不能是 %1 行").arg(count));
    if (count == RowCount())
        return;
    if (m_row >= count) {
        // The current row is about to go: the last remaining row becomes
        // current, through the select-cell event, while the old rows still
        // exist. The move is not refusable, as there is no row to stay on.
        bool canSelect = true;
        if (OnSelectCell)
            OnSelectCell(this, Col(), count - 1, canSelect);
        if (m_row >= count && count <= RowCount())
            moveTo(count - 1);
    }
    m_model->setGridRowCount(count);
}

int TCustomGrid::ColCount() const
{
    return m_model->gridColCount();
}

void TCustomGrid::SetColCount(int count)
{
    if (count < 2)
        throw RangeError(
            QStringLiteral("表格至少要有 2 列（固定列和一列数据），不能是 %1 列").arg(count));
    if (count == ColCount())
        return;
    m_model->setGridColCount(count);
    m_colWidths.resize(count, defaultColWidth);
}

void TCustomGrid::checkDataRow(int row) const
{
    if (row < 1 || row >= RowCount())
        throw RangeError(QStringLiteral("第 %1 行不是表格的数据行（1 到 %2）")
                             .arg(row)
                             .arg(RowCount() - 1));
}

int TCustomGrid::Row() const
{
    return m_row;
}

void TCustomGrid::SetRow(int row)
{
    checkDataRow(row);
    if (row == m_row)
        return;
    bool canSelect = true;
    if (OnSelectCell)
        OnSelectCell(this, Col(), row, canSelect);
    // The handler may have shrunk the grid meanwhile.
    if (canSelect && row < RowCount())
        moveTo(row);
}

void TCustomGrid::moveTo(int row)
{
    m_view->closeOpenEditor(); // leaving the row ends the editing
    m_row = row;
    const QModelIndex index = m_model->cellIndex(Col(), row);
    if (m_view->currentIndex() != index)
        m_view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    m_view->scrollTo(index, QAbstractItemView::EnsureVisible);
}

int TCustomGrid::TopRow() const
{
    m_view->settle();
    // The view scrolls by whole rows: its scroll bar counts data rows.
    return m_view->verticalScrollBar()->value() + 1;
}

void TCustomGrid::SetTopRow(int row)
{
    checkDataRow(row);
    m_view->settle();
    m_view->verticalScrollBar()->setValue(row - 1);
}

int TCustomGrid::Col() const
{
    return 1;
}

int TCustomGrid::ColWidth(int col) const
{
    m_model->checkCol(col);
    return m_colWidths[col];
}

void TCustomGrid::SetColWidth(int col, int width)
{
    m_model->checkCol(col);
    if (width < 0)
        throw RangeError(QStringLiteral("列宽 %1 不能为负").arg(width));
    m_colWidths[col] = width;
    if (col == 0) {
        m_view->rowHeader()->setDepth(width);
        m_view->rowHeader()->setVisible(width > 0);
        return;
    }
    m_view->setColumnHidden(col - 1, width == 0);
    if (width > 0)
        m_view->horizontalHeader()->resizeSection(col - 1, width);
}

int TCustomGrid::DefaultRowHeight() const
{
    return m_rowHeight;
}

void TCustomGrid::SetDefaultRowHeight(int height)
{
    if (height < 1)
        throw RangeError(QStringLiteral("行高 %1 小于 1 像素").arg(height));
    if (height == m_rowHeight)
        return;
    m_rowHeight = height;
    applyRowHeight();
}

void TCustomGrid::applyRowHeight()
{
    m_view->verticalHeader()->setDefaultSectionSize(m_rowHeight);
    m_view->colHeader()->setDepth(m_rowHeight);
    m_view->showCurrent();
}

QString TCustomGrid::FontName() const
{
    return m_fontName;
}

void TCustomGrid::SetFontName(const QString& name)
{
    m_fontName = name;
    applyFont();
}

int TCustomGrid::FontSize() const
{
    return m_fontSize;
}

void TCustomGrid::SetFontSize(int points)
{
    if (points < 1)
        throw RangeError(QStringLiteral("字号 %1 小于 1 磅").arg(points));
    m_fontSize = points;
    applyFont();
}

int TCustomGrid::FontCharset() const
{
    return m_charset;
}

void TCustomGrid::SetFontCharset(int charset)
{
    if (auto* bytes = dynamic_cast<ByteGridModel*>(m_model))
        bytes->setCodePage(codePageOfCharset(charset));
    m_charset = charset;
    applyFont();
}

void TCustomGrid::applyFont()
{
    QFont f = font();
    QStringList families;
    if (!m_fontName.isEmpty())
        families.append(m_fontName);
    families << cjkFallback(m_charset) << QStringLiteral("Noto Serif CJK SC");
    f.setFamilies(families);
    f.setPointSize(m_fontSize);
    setFont(f);
}

int TCustomGrid::Tag() const
{
    return m_tag;
}

void TCustomGrid::SetTag(int tag)
{
    m_tag = tag;
}

TAlign TCustomGrid::Align() const
{
    return AlignOf(this);
}

void TCustomGrid::SetAlign(TAlign align)
{
    ::SetAlign(this, align);
}

void TCustomGrid::SetWidth(int width)
{
    resize(width, height());
}

bool TCustomGrid::Editing() const
{
    return m_editing;
}

void TCustomGrid::SetEditing(bool on)
{
    m_editing = on;
    if (!on)
        m_view->closeOpenEditor();
}

int TCustomGrid::GridLineWidth() const
{
    return m_gridLineWidth;
}

void TCustomGrid::SetGridLineWidth(int width)
{
    if (width < 0)
        throw RangeError(QStringLiteral("网格线宽 %1 不能为负").arg(width));
    m_gridLineWidth = width;
    m_view->setShowGrid(width > 0);
}

bool TCustomGrid::BorderSingle() const
{
    return m_borderSingle;
}

void TCustomGrid::SetBorderSingle(bool single)
{
    m_borderSingle = single;
    m_view->setFrameShape(single ? QFrame::StyledPanel : QFrame::NoFrame);
}

QWidget* TCustomGrid::InputWidget() const
{
    return m_view->viewport();
}

QRect TCustomGrid::CellRect(int col, int row) const
{
    if (col < 0 || col >= ColCount() || row < 0 || row >= RowCount())
        return {};
    m_view->settle();
    QWidget* area = nullptr;
    QRect rect;
    if (col > 0 && row > 0) {
        area = m_view->viewport();
        rect = m_view->visualRect(m_model->cellIndex(col, row));
    } else if (col > 0) {
        QHeaderView* header = m_view->horizontalHeader();
        area = header->viewport();
        if (!header->isSectionHidden(col - 1))
            rect = QRect(header->sectionViewportPosition(col - 1), 0, header->sectionSize(col - 1),
                         area->height());
    } else if (row > 0) {
        QHeaderView* header = m_view->verticalHeader();
        area = header->viewport();
        rect = QRect(0, header->sectionViewportPosition(row - 1), area->width(),
                     header->sectionSize(row - 1));
    } else {
        area = m_view->corner();
        if (area)
            rect = area->rect();
    }
    if (!area || !area->isVisibleTo(this))
        return {};
    rect &= area->rect();
    if (rect.isEmpty())
        return {};
    const QPoint topLeft = m_view->viewport()->mapFrom(this, area->mapTo(this, rect.topLeft()));
    return QRect(topLeft, rect.size());
}

bool TCustomGrid::IsEditingCell() const
{
    return m_view->editor() != nullptr;
}

QWidget* TCustomGrid::Editor() const
{
    return m_view->editor();
}

void TCustomGrid::reportInputError(const std::exception& error)
{
    if (OnInputError)
        OnInputError(this, error);
    else
        qWarning("%s", error.what());
}

// What both grids forward to their model.

template <typename Text> GridModel<Text>* TTextGrid<Text>::store() const
{
    return static_cast<GridModel<Text>*>(model());
}

template <typename Text> Text TTextGrid<Text>::Cells(int col, int row) const
{
    return store()->cell(col, row);
}

template <typename Text> void TTextGrid<Text>::SetCells(int col, int row, const Text& text)
{
    store()->setCell(col, row, text);
}

template <typename Text> const QList<Text>& TTextGrid<Text>::Cols(int col) const
{
    return store()->column(col);
}

template <typename Text> void TTextGrid<Text>::SetCols(int col, QList<Text> cells)
{
    store()->setColumn(col, std::move(cells));
}

template <typename Text>
void TTextGrid<Text>::EditCols(int col, const std::function<void(QList<Text>&)>& edit)
{
    store()->editColumn(col, edit);
}

template <typename Text> void TTextGrid<Text>::SetColsText(int col, const Text& lines)
{
    using Char = typename Text::value_type;
    store()->checkCol(col);
    SetCols(col, splitLines(lines, RowCount(), Char(u'\n'), Char(u'\r')));
}

template class TTextGrid<QByteArray>;
template class TTextGrid<QString>;

// The byte-string grid.

namespace {
ByteGridModel* newByteModel()
{
    const int codePage = codePageOfCharset(1); // may throw: nothing allocated yet
    return new ByteGridModel(defaultCols, defaultRows, codePage, nullptr);
}
} // namespace

TStringGrid::TStringGrid(QWidget* parent) : TTextGrid(newByteModel(), parent) {}

int TStringGrid::CodePage() const
{
    return static_cast<ByteGridModel*>(model())->codePage();
}

// The Unicode grid.

TTntStringGrid::TTntStringGrid(QWidget* parent)
    : TTextGrid(new WideGridModel(defaultCols, defaultRows, nullptr), parent)
{
}
