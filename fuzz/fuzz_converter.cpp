// The text converter of the command line and the Ostrel program: any scheme
// of a few rows, any options and any text. The text converted in one piece
// and in pieces of any sizes gives the same bytes and the same counts, first
// lines and codes included: a character cut in two by the pieces must come
// out as if it were whole.
#include "Codes.h"
#include "FuzzCheck.h"
#include "TextConverter.h"

#include <QBuffer>
#include <QString>

#include <memory>
#include <vector>

namespace {

struct Outcome {
    QByteArray Bytes;
    TConvertCounts Counts;
};

Outcome convert(const TConversionTable& table, const TConvertOptions& options,
                const QByteArray& text, const std::vector<qsizetype>& pieces)
{
    Outcome o;
    TTextConverter converter(table, options);
    std::vector<char> out;
    qsizetype at = 0;
    std::size_t k = 0;
    while (at < text.size()) {
        const qsizetype n = std::min(text.size() - at, pieces.empty() ? text.size()
                                                                       : pieces[k++ % pieces.size()]);
        out.resize(std::size_t(TTextConverter::MaxOutput(n)));
        const qsizetype written = converter.Feed(text.constData() + at, n, out.data());
        FUZZ_CHECK(written >= 0 && written <= TTextConverter::MaxOutput(n) - 4);
        o.Bytes.append(out.data(), written);
        at += n;
    }
    out.resize(std::size_t(TTextConverter::MaxOutput(0)));
    const qsizetype written = converter.Finish(out.data());
    FUZZ_CHECK(written >= 0 && written <= TTextConverter::MaxOutput(0) - 4);
    o.Bytes.append(out.data(), written);
    o.Counts = converter.Counts();
    FUZZ_CHECK(o.Counts.Lines == text.count('\n') || table.FrontIsUnicode());
    return o;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 4)
        return 0;
    static const int types[] = {11, 12, 13, 14, 15, 21, 22, 23, 24, 25, 31, 32, 33,
                                34, 35, 41, 42, 43, 44, 45, 51, 52, 53, 54, 55};
    auto scheme = std::make_unique<TCodes>();
    scheme->SchemeType = types[data[0] % 25];
    const int rows = 1 + data[1] % 8;
    const bool transcode = data[2] & 1;
    TConvertOptions options;
    const TUnicodeForm forms[] = {TUnicodeForm::Auto, TUnicodeForm::Utf8, TUnicodeForm::Utf16LE,
                                  TUnicodeForm::Utf16BE};
    options.Input = forms[(data[2] >> 1) & 3];
    options.Output = forms[(data[2] >> 3) & 3];
    const int pieceSize = 1 + data[3] % 7;
    data += 4;
    size -= 4;
    scheme->Count = rows;
    for (int r = 0; r < rows; ++r) {
        if (size < 4)
            return 0;
        scheme->Entries[size_t(r)] = {std::uint16_t(data[0] << 8 | data[1]),
                                      std::uint16_t(data[2] << 8 | data[3])};
        data += 4;
        size -= 4;
    }
    const QByteArray text(reinterpret_cast<const char*>(data), qsizetype(size));

    const TConversionTable table(*scheme, QStringLiteral("fuzz"), transcode);
    const Outcome whole = convert(table, options, text, {});
    std::vector<qsizetype> pieces = {pieceSize, 1, qsizetype(pieceSize) * 3, 2};
    const Outcome cut = convert(table, options, text, pieces);
    FUZZ_CHECK(whole.Bytes == cut.Bytes);
    FUZZ_CHECK(whole.Counts == cut.Counts);

    // Cut into pieces of a few bytes for three threads: the same again.
    QByteArray source = text;
    QBuffer in(&source);
    in.open(QIODevice::ReadOnly);
    TConvertOptions threaded = options;
    threaded.Threads = 3;
    threaded.ChunkSize = pieceSize;
    QByteArray out;
    const TConvertResult r = ConvertStream(
        table, in, QStringLiteral("fuzz"), [&](const char* d, qsizetype n) { out.append(d, n); },
        threaded);
    FUZZ_CHECK(out == whole.Bytes);
    FUZZ_CHECK(r.Counts == whole.Counts);
    return 0;
}
