#pragma once

#include <QWidget>

class QLabel;
class QPlainTextEdit;
struct TPreview;

// The preview beside the text list: the beginning of the chosen text before
// and after the chosen scheme, side by side and scrolled together, the
// characters that matched a row on a coloured ground. Its parts are
// Label_Preview, Memo_PreviewBefore and Memo_PreviewAfter.
class TPreviewPanel : public QWidget
{
    Q_OBJECT

public:
    explicit TPreviewPanel(QWidget* parent = nullptr);

    // The ground of a replaced character.
    static QColor MarkColor();

    // Warning, when given, comes first: what is wrong with the text itself.
    void ShowPreview(const QString& fileName, const QString& schemeName, const TPreview& preview,
                     const QString& warning = {});
    // Nothing to show, and why.
    void ShowNotice(const QString& text);

private:
    QLabel* Label_Preview = nullptr;
    QPlainTextEdit* Memo_PreviewBefore = nullptr;
    QPlainTextEdit* Memo_PreviewAfter = nullptr;
};
