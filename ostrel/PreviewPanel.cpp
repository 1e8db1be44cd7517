#include "PreviewPanel.h"

#include "Preview.h"

#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>

namespace {

QPlainTextEdit* pane(const QString& name, QWidget* parent)
{
    auto* memo = new QPlainTextEdit(parent);
    memo->setObjectName(name);
    memo->setReadOnly(true);
    // Lines stay lines, so that the two sides keep level.
    memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    memo->setUndoRedoEnabled(false);
    return memo;
}

// Line ends as the panes show them: CR LF and a lone CR each one line end.
// AfterCr carries a CR at the end of one piece over to the next.
void appendText(QString& text, QList<bool>& marks, bool& afterCr, const QString& piece, bool marked)
{
    for (const QChar c : piece) {
        const bool lineFeedAfterCr = c == u'\n' && afterCr;
        afterCr = c == u'\r';
        if (lineFeedAfterCr)
            continue;
        text += afterCr ? QChar(u'\n') : c;
        marks.append(marked);
    }
}

void fill(QPlainTextEdit* memo, const QString& text, const QList<bool>& marks)
{
    memo->clear();
    QTextCursor cursor(memo->document());
    QTextCharFormat plain, marked;
    marked.setBackground(TPreviewPanel::MarkColor());
    qsizetype i = 0;
    while (i < text.size()) {
        qsizetype j = i;
        while (j < text.size() && marks[j] == marks[i])
            ++j;
        cursor.insertText(text.mid(i, j - i), marks[i] ? marked : plain);
        i = j;
    }
    memo->moveCursor(QTextCursor::Start);
}

} // namespace

TPreviewPanel::TPreviewPanel(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PreviewPanel"));
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    Label_Preview = new QLabel(this);
    Label_Preview->setObjectName(QStringLiteral("Label_Preview"));
    Label_Preview->setTextFormat(Qt::PlainText);
    Label_Preview->setWordWrap(true);
    layout->addWidget(Label_Preview, 0, 0, 1, 2);
    layout->addWidget(new QLabel(QStringLiteral("转换前"), this), 1, 0);
    layout->addWidget(new QLabel(QStringLiteral("转换后"), this), 1, 1);
    Memo_PreviewBefore = pane(QStringLiteral("Memo_PreviewBefore"), this);
    Memo_PreviewAfter = pane(QStringLiteral("Memo_PreviewAfter"), this);
    layout->addWidget(Memo_PreviewBefore, 2, 0);
    layout->addWidget(Memo_PreviewAfter, 2, 1);
    layout->setRowStretch(2, 1);
    for (const auto& [from, to] : {std::pair{Memo_PreviewBefore, Memo_PreviewAfter},
                                   std::pair{Memo_PreviewAfter, Memo_PreviewBefore}}) {
        connect(from->verticalScrollBar(), &QScrollBar::valueChanged, to->verticalScrollBar(),
                &QScrollBar::setValue);
        connect(from->horizontalScrollBar(), &QScrollBar::valueChanged, to->horizontalScrollBar(),
                &QScrollBar::setValue);
    }
    ShowNotice(QStringLiteral("在文件列表中选中一个文件，这里显示它转换前后的开头部分。"));
}

QColor TPreviewPanel::MarkColor()
{
    return QColor(0xFF, 0xE0, 0x82);
}

void TPreviewPanel::ShowPreview(const QString& fileName, const QString& schemeName,
                                const TPreview& preview, const QString& warning)
{
    QString before, after;
    QList<bool> beforeMarks, afterMarks;
    bool beforeCr = false, afterCr = false;
    for (const TPreviewPiece& piece : preview.Pieces) {
        appendText(before, beforeMarks, beforeCr, piece.Before, piece.Replaced);
        appendText(after, afterMarks, afterCr, piece.After, piece.Replaced);
    }
    fill(Memo_PreviewBefore, before, beforeMarks);
    fill(Memo_PreviewAfter, after, afterMarks);
    QString text =
        QStringLiteral("%1 用“%2”转换：%3%4 行，替换了 %5 个字符（有底色的字符）。")
            .arg(fileName, schemeName,
                 preview.More ? QStringLiteral("开头 ") : QStringLiteral("全文 "),
                 QString::number(preview.Lines), QString::number(preview.Counts.Replaced.Count));
    if (const QString losses = LossText(preview.Counts); !losses.isEmpty())
        text += u'\n' + losses + u'。';
    Label_Preview->setText(warning.isEmpty() ? text : warning + u'\n' + text);
}

void TPreviewPanel::ShowNotice(const QString& text)
{
    Memo_PreviewBefore->clear();
    Memo_PreviewAfter->clear();
    Label_Preview->setText(text);
}
