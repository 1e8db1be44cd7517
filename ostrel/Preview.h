#pragma once

// What a scheme does to the beginning of a text, for the user to see before
// converting hundreds of files: the text before and after, character by
// character through the conversion core, with the characters that matched a
// row marked. No file is written. No widgets.

#include "ConversionTable.h"
#include "TextConverter.h"

#include <QByteArray>
#include <QList>
#include <QString>

// How much of a text a preview reads, and how many of its lines it shows.
inline constexpr qsizetype PreviewBytes = 64 * 1024;
inline constexpr int PreviewLines = 40;

// A run of characters: as read and as converted, and whether they matched a
// row. Neighbouring characters alike in that are one piece.
struct TPreviewPiece
{
    QString Before;
    QString After;
    bool Replaced = false;
};

struct TPreview
{
    QList<TPreviewPiece> Pieces;
    int Lines = 0;         // lines shown (the last may have no line end)
    bool More = false;     // the text goes on after what is shown
    TConvertCounts Counts; // of what is shown
};

// Head is the beginning of a text (the whole text when Whole). The text is
// read and written in the forms Options and its first bytes give, as a
// conversion of the whole text would; at most MaxLines lines are shown, and
// a character cut off at the end of Head is not.
TPreview MakePreview(const TConversionTable& table, const TConvertOptions& options,
                     const QByteArray& head, bool whole, int maxLines = PreviewLines);

// The preview of the first PreviewBytes of a file. Throws InOutError for a
// file that cannot be read (a FIFO or a folder is not read at all).
TPreview PreviewFile(const TConversionTable& table, const TConvertOptions& options,
                     const QString& path);
