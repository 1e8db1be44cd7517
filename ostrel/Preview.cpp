#include "Preview.h"

#include "CodePage.h"
#include "Errors.h"
#include "FileSystem.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <vector>

namespace {

// Whole characters in one encoding as text: a code page, or a Unicode form.
QString decode(int codePage, TUnicodeForm form, const QByteArray& bytes)
{
    if (codePage != 0)
        return CodePage::toUnicode(codePage, bytes);
    QStringDecoder decoder(form == TUnicodeForm::Utf16LE   ? QStringConverter::Utf16LE
                           : form == TUnicodeForm::Utf16BE ? QStringConverter::Utf16BE
                                                           : QStringConverter::Utf8,
                           QStringConverter::Flag::Stateless);
    return decoder.decode(bytes);
}

bool sameCounts(const TConvertCounts& a, const TConvertCounts& b)
{
    return a.Replaced.Count == b.Replaced.Count && a.Unmapped.Count == b.Unmapped.Count &&
           a.Undecodable.Count == b.Undecodable.Count;
}

} // namespace

TPreview MakePreview(const TConversionTable& table, const TConvertOptions& options,
                     const QByteArray& head, bool whole, int maxLines)
{
    TPreview preview;
    const TTextForms forms =
        DetectForms(table, options, head.constData(), std::min<qsizetype>(head.size(), 3));
    // A converter for the text after its mark, fed a byte at a time: each
    // time it writes something (or counts a character it deletes), the bytes
    // fed since are one character, and what it wrote is what became of it.
    TTextConverter converter(table, forms, false);
    const int frontPage = table.FrontCodePage(), backPage = table.BackCodePage();
    // What one byte may complete: a character held back and this byte.
    std::vector<char> out(size_t(TTextConverter::MaxOutput(1)));

    const auto add = [&](const QByteArray& in, const QByteArray& written, bool replaced) {
        const QString before = decode(frontPage, forms.Input, in);
        const QString after = decode(backPage, forms.Output, written);
        if (!preview.Pieces.isEmpty() && preview.Pieces.last().Replaced == replaced) {
            preview.Pieces.last().Before += before;
            preview.Pieces.last().After += after;
        } else {
            preview.Pieces.append({before, after, replaced});
        }
        preview.Lines += int(before.count(u'\n'));
    };

    qsizetype start = forms.MarkSize;
    TConvertCounts seen = converter.Counts();
    for (qsizetype at = start; at < head.size(); ++at) {
        const qsizetype n = converter.Feed(head.constData() + at, 1, out.data());
        const TConvertCounts& now = converter.Counts();
        if (n == 0 && sameCounts(now, seen))
            continue; // the character goes on in the next byte
        add(head.mid(start, at + 1 - start), QByteArray(out.data(), n),
            now.Replaced.Count > seen.Replaced.Count);
        seen = now;
        start = at + 1;
        if (preview.Lines >= maxLines) {
            preview.More = start < head.size() || !whole;
            preview.Counts = converter.Counts();
            return preview;
        }
    }
    if (whole) {
        // What was held back at the end is a character of its own.
        const qsizetype n = converter.Finish(out.data());
        if (start < head.size())
            add(head.mid(start), QByteArray(out.data(), n),
                converter.Counts().Replaced.Count > seen.Replaced.Count);
    } else {
        preview.More = true;
    }
    if (!preview.Pieces.isEmpty() && !preview.Pieces.last().Before.endsWith(u'\n'))
        ++preview.Lines;
    preview.Counts = converter.Counts();
    return preview;
}

TPreview PreviewFile(const TConversionTable& table, const TConvertOptions& options,
                     const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        throw InOutError::fileNotFound(path);
    if (info.isDir())
        throw InOutError::isFolder(path);
    // Opening a FIFO would wait for a writer.
    if (!info.isFile())
        throw InOutError(path, QStringLiteral("不是普通文件"));
    QFile file;
    if (const FileSystem::TError error = FileSystem::OpenForReading(path, file))
        throw InOutError(path, SystemErrorText(error));
    QByteArray head(PreviewBytes, Qt::Uninitialized);
    const qint64 got = file.read(head.data(), PreviewBytes);
    if (got < 0)
        throw InOutError::readFailed(path, file);
    head.truncate(got);
    return MakePreview(table, options, head, file.read(1).isEmpty());
}
