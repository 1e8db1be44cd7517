#pragma once

#include <QFont>
#include <QHeaderView>

class QPaintDevice;

// How a number-column text is drawn in a section `width` pixels wide, when
// `margin` is the style's margin on either side. A text that fits is left as
// it is; else the margins narrow (to 2 pixels), then the font is condensed
// (to 75 %), then made smaller (to half its size, 6 pixels at least): the
// first that fits wins. `fits` is false only when even that fails (a column
// far too narrow), and the paint then elides the text. Measured for `device`.
struct HeaderTextFit
{
    QFont font;
    int margin = 0;
    bool fits = true;
};
HeaderTextFit fitHeaderText(const QString& text, const QFont& font, int width, int margin,
                            const QPaintDevice* device);

// A fixed row or column of a grid. Its depth (the width of the number
// column, the height of the header row) is set by the grid, never measured:
// Qt would otherwise measure the text of up to 200 sections every time the
// view lays itself out again, which is after every change of the rows.
class GridHeader : public QHeaderView
{
    Q_OBJECT
public:
    GridHeader(Qt::Orientation orientation, QWidget* parent);

    void setDepth(int depth);

    QSize sizeHint() const override;

protected:
    QSize sectionSizeFromContents(int logicalIndex) const override;
    // The number column fits its texts rather than eliding them: five-digit
    // row numbers are wider than the classic column with the fallback fonts.
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;

private:
    int m_depth = 0;
};
