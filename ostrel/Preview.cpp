#include "Preview.h"

#include "CodePage.h"
#include "Errors.h"
#include "FileSystem.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <utility>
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

// How many of the bytes fed from Start to End the converter holds back
// after writing Written: a byte that is no character is written when the
// byte after it shows that, and that byte may begin the next character
// (CA, then the E6 of 我 in UTF-8). Those bytes belong to the next piece.
qsizetype heldBack(const TTextConverter& converter, const TConversionTable& table,
                   const TTextForms& forms, const QByteArray& head, qsizetype start,
                   qsizetype end, const QByteArray& written)
{
    std::vector<char> out(size_t(TTextConverter::MaxOutput(end - start)));
    TTextConverter probe = converter;
    const TConvertCounts before = probe.Counts();
    if (probe.Finish(out.data()) == 0 && sameCounts(probe.Counts(), before))
        return 0;
    // The fewest bytes left out whose conversion alone is what was written.
    for (qsizetype held = 1; held < end - start; ++held) {
        TTextConverter alone(table, forms, false);
        qsizetype n = alone.Feed(head.constData() + start, end - held - start, out.data());
        n += alone.Finish(out.data() + n);
        if (QByteArrayView(out.data(), n) == written)
            return held;
    }
    return 0;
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

    // Each piece's bytes, read and written, decoded once it is complete: a
    // byte that is no character may begin one with the bytes after it (C7 B9
    // after a stray CA is U+01F9 in UTF-8), so the bytes of a character fed
    // in are not always the bytes of a character as the text reads.
    std::vector<std::pair<QByteArray, QByteArray>> bytes;
    const auto add = [&](const QByteArray& in, const QByteArray& written, bool replaced) {
        if (!preview.Pieces.isEmpty() && preview.Pieces.last().Replaced == replaced) {
            bytes.back().first += in;
            bytes.back().second += written;
        } else {
            preview.Pieces.append({{}, {}, replaced});
            bytes.emplace_back(in, written);
        }
        // A line end is never part of another character in any of the forms.
        preview.Lines += int(decode(frontPage, forms.Input, in).count(u'\n'));
    };
    const auto done = [&] {
        for (qsizetype i = 0; i < preview.Pieces.size(); ++i) {
            preview.Pieces[i].Before = decode(frontPage, forms.Input, bytes[size_t(i)].first);
            preview.Pieces[i].After = decode(backPage, forms.Output, bytes[size_t(i)].second);
        }
        preview.Counts = converter.Counts();
    };

    qsizetype start = forms.MarkSize;
    TConvertCounts seen = converter.Counts();
    for (qsizetype at = start; at < head.size(); ++at) {
        const qsizetype n = converter.Feed(head.constData() + at, 1, out.data());
        const TConvertCounts& now = converter.Counts();
        if (n == 0 && sameCounts(now, seen))
            continue; // the character goes on in the next byte
        const QByteArray written(out.data(), n);
        const qsizetype end =
            at + 1 - heldBack(converter, table, forms, head, start, at + 1, written);
        add(head.mid(start, end - start), written, now.Replaced.Count > seen.Replaced.Count);
        seen = now;
        start = end;
        if (preview.Lines >= maxLines) {
            preview.More = start < head.size() || !whole;
            done();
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
    done();
    if (!preview.Pieces.isEmpty() && !preview.Pieces.last().Before.endsWith(u'\n'))
        ++preview.Lines;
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
