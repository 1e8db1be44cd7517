#include "LineFormat.h"

#include "Code.h"
#include "CodePage.h"
#include "Encoding.h"
#include "Global.h"

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <mutex>

namespace {

// Decoding with the system's code page, for the common fields without a call
// into the converter: a field of two bytes that form one character, and a
// field of ASCII bytes when the code page maps them to themselves. What the
// table holds is what the converter gives for that field on its own (a pair
// is a whole character whatever follows it); other fields go to the converter.
struct TFastDecode
{
    bool AsciiSame = false;
    std::array<char16_t, 65536> Pair{}; // 0: not one character, ask the converter
};

std::unique_ptr<TFastDecode> buildFastDecode(int codePage)
{
    auto d = std::make_unique<TFastDecode>();
    QByteArray ascii(128, Qt::Uninitialized);
    for (int b = 0; b < 128; ++b)
        ascii[b] = char(b);
    d->AsciiSame = CodePage::toUnicode(codePage, ascii) == QString::fromLatin1(ascii);

    // Every pair with a lead byte from 0x81, each followed by a line end,
    // decoded in one call; a line end is never the second byte of a pair.
    QByteArray pairs;
    pairs.reserve(126 * 192 * 3);
    for (int lead = 0x81; lead <= 0xFE; ++lead)
        for (int trail = 0x40; trail <= 0xFE; ++trail)
            pairs.append(char(lead)).append(char(trail)).append('\n');
    const QString text = CodePage::toUnicode(codePage, pairs);
    qsizetype start = 0;
    for (int lead = 0x81; lead <= 0xFE; ++lead)
        for (int trail = 0x40; trail <= 0xFE; ++trail) {
            const qsizetype end = text.indexOf(u'\n', start);
            if (end < 0)
                return d; // not as expected: the converter decodes every pair
            if (end - start == 1)
                d->Pair[size_t(lead << 8 | trail)] = text[start].unicode();
            start = end + 1;
        }
    return d;
}

const TFastDecode& fastDecode(int codePage)
{
    static std::mutex lock;
    static std::map<int, std::unique_ptr<TFastDecode>> tables;
    const std::lock_guard<std::mutex> hold(lock);
    std::unique_ptr<TFastDecode>& table = tables[codePage];
    if (!table)
        table = buildFastDecode(codePage);
    return *table;
}

QString decodeField(const QByteArray& field, int codePage)
{
    if (field.isEmpty())
        return {};
    const TFastDecode& d = fastDecode(codePage);
    if (field.size() == 2) {
        const auto word = size_t(static_cast<unsigned char>(field[0]) << 8 |
                                 static_cast<unsigned char>(field[1]));
        if (const char16_t unit = d.Pair[word])
            return QString(QChar(unit));
    }
    if (d.AsciiSame &&
        std::all_of(field.begin(), field.end(), [](char c) { return (c & 0x80) == 0; }))
        return QString::fromLatin1(field);
    return CodePage::toUnicode(codePage, field);
}

// The field text of a code on export, without a copy: the code with every
// leading and trailing byte of 0x20 or less cut, a space when nothing is left.
void appendExportField(QByteArray& out, QByteArrayView code)
{
    const char* b = code.data();
    const char* e = b + code.size();
    while (b != e && static_cast<unsigned char>(*b) <= 0x20)
        ++b;
    while (e != b && static_cast<unsigned char>(e[-1]) <= 0x20)
        --e;
    if (b == e)
        out += ' ';
    else
        out.append(b, e - b);
}

} // namespace

QByteArray CellForExport(const QByteArray& code)
{
    QByteArray field = TrimCode(code);
    if (field.isEmpty())
        field = QByteArray(1, ' ');
    return field;
}

void AppendExportLine(QByteArray& out, QByteArrayView frontCode, QByteArrayView backCode)
{
    appendExportField(out, frontCode);
    out += ',';
    appendExportField(out, backCode);
    out += LineEnd;
}

void AppendRawLine(QByteArray& out, QByteArrayView frontCode, QByteArrayView backCode)
{
    out += frontCode;
    out += ',';
    out += backCode;
    out += LineEnd;
}

QByteArray SplitCsvField(QByteArrayView line, int field)
{
    const qsizetype comma = line.indexOf(',');
    if (field == 1)
        return comma < 0 ? QByteArray() : line.first(comma).toByteArray();
    return comma < 0 ? line.toByteArray() : line.sliced(comma + 1).toByteArray();
}

QList<QByteArray> SplitLines(QByteArrayView text)
{
    QList<QByteArray> lines;
    ForEachLine(text, [&](QByteArrayView line) { lines.append(line.toByteArray()); });
    return lines;
}

TImportedCell ImportField(const QByteArray& field, int ansiCodePage)
{
    return {field, decodeField(field, ansiCodePage)};
}

QByteArray ImportedCode(const QByteArray& field, int encoding, int ansiCodePage)
{
    if (Encoding(encoding).id != EncodingUnicode)
        return field;
    return WideCharToCode(decodeField(field, ansiCodePage));
}
