#include "GridHeader.h"

#include <QFontMetrics>
#include <QPaintDevice>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionHeader>

#include <algorithm>

GridHeader::GridHeader(Qt::Orientation orientation, QWidget* parent)
    : QHeaderView(orientation, parent)
{
    setSectionResizeMode(Fixed);
    setSectionsClickable(false);
    setSectionsMovable(false);
    setHighlightSections(false);
    setMinimumSectionSize(0);
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    if (orientation == Qt::Horizontal)
        setStretchLastSection(false);
}

void GridHeader::setDepth(int depth)
{
    m_depth = depth;
    if (orientation() == Qt::Vertical)
        setFixedWidth(depth);
    else
        setFixedHeight(depth);
    updateGeometry();
}

QSize GridHeader::sizeHint() const
{
    return sectionSizeFromContents(0);
}

QSize GridHeader::sectionSizeFromContents(int) const
{
    // Every section is as deep as the header and as long as the default.
    if (orientation() == Qt::Vertical)
        return QSize(m_depth, defaultSectionSize());
    return QSize(defaultSectionSize(), m_depth);
}

namespace {

// Narrower than this the digits would touch the section's edge lines.
constexpr int tightMargin = 2;
// Condensed further, or smaller than this, the digits stop being legible.
constexpr int narrowestStretch = QFont::Condensed;
constexpr int smallestPixelSize = 6;

int advanceOf(const QString& text, const QFont& font, const QPaintDevice* device)
{
    return QFontMetrics(font, device).horizontalAdvance(text);
}

int pixelSizeOf(const QFont& font, const QPaintDevice* device)
{
    if (font.pixelSize() > 0)
        return font.pixelSize();
    const int dpi = device ? device->logicalDpiY() : 96;
    return std::max(1, qRound(font.pointSizeF() * dpi / 72.0));
}

} // namespace

HeaderTextFit fitHeaderText(const QString& text, const QFont& font, int width, int margin,
                            const QPaintDevice* device)
{
    const int advance = advanceOf(text, font, device);
    if (advance <= width - 2 * margin)
        return {font, margin, true};
    const int tight = std::min(margin, tightMargin);
    const int room = width - 2 * tight;
    if (advance <= room)
        return {font, std::max(tight, (width - advance) / 2), true};
    if (room <= 0)
        return {font, tight, false};

    // Advances do not scale exactly with the stretch (hinting rounds each
    // glyph), so the estimate is only where the search starts.
    QFont condensed = font;
    const int estimate = std::clamp(100 * room / std::max(1, advance), narrowestStretch, 99);
    for (int stretch = estimate; stretch >= narrowestStretch; --stretch) {
        condensed.setStretch(stretch);
        if (advanceOf(text, condensed, device) <= room)
            return {condensed, tight, true};
    }
    // Fonts that cannot be condensed measure the same at any stretch: smaller
    // then, keeping the narrowest stretch for those that can.
    QFont smaller = condensed;
    const int pixels = pixelSizeOf(font, device);
    const int floor = std::min(pixels, std::max(smallestPixelSize, pixels / 2));
    for (int size = pixels - 1; size >= floor; --size) {
        smaller.setPixelSize(size);
        if (advanceOf(text, smaller, device) <= room)
            return {smaller, tight, true};
    }
    return {smaller, tight, false};
}

void GridHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    if (orientation() != Qt::Vertical || !rect.isValid() || !model()) {
        QHeaderView::paintSection(painter, rect, logicalIndex);
        return;
    }
    const QString text = model()->headerData(logicalIndex, Qt::Vertical).toString();
    QStyleOptionHeaderV2 option;
    initStyleOption(&option);
    const int margin = style()->pixelMetric(QStyle::PM_HeaderMargin, &option, this);
    const HeaderTextFit fit = fitHeaderText(text, painter->font(), rect.width(), margin, this);
    if (fit.margin == margin && fit.font == painter->font()) {
        QHeaderView::paintSection(painter, rect, logicalIndex);
        return;
    }

    // The section as Qt draws it, without its text; then the text in the
    // fitted font, between the fitted margins and the style's own top and
    // bottom ones.
    initStyleOptionForIndex(&option, logicalIndex);
    option.rect = rect;
    option.text.clear();
    // The style leaves the painter clipped to what it found, which is an
    // empty region (everything clipped) when nothing was clipped before.
    painter->save();
    style()->drawControl(QStyle::CE_Header, &option, painter, this);
    painter->restore();

    QStyleOptionHeaderV2 label = option;
    const QRect styled = style()->subElementRect(QStyle::SE_HeaderLabel, &option, this);
    label.rect = QRect(rect.left() + fit.margin, styled.top(), rect.width() - 2 * fit.margin,
                       styled.height());
    label.text = text;
    label.fontMetrics = QFontMetrics(fit.font, this);
    label.textElideMode = fit.fits ? Qt::ElideNone : Qt::ElideRight;
    painter->save();
    painter->setClipRect(rect, Qt::IntersectClip);
    painter->setFont(fit.font);
    style()->drawControl(QStyle::CE_HeaderLabel, &label, painter, this);
    painter->restore();
}
