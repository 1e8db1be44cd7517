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

} // namespace

QByteArrayView CellForExport(QByteArrayView code)
{
    const auto blank = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
    const char* b = code.data();
    const char* e = b + code.size();
    while (b != e && blank(*b))
        ++b;
    while (e != b && blank(e[-1]))
        --e;
    if (b == e)
        return " ";
    return QByteArrayView(b, e - b);
}

void AppendExportLine(QByteArray& out, QByteArrayView frontCode, QByteArrayView backCode)
{
    out += CellForExport(frontCode);
    out += ',';
    out += CellForExport(backCode);
    out += LineEnd;
}

bool StartsWithUtf8Mark(QByteArrayView text)
{
    return text.startsWith(Utf8Mark);
}

QByteArray Utf8FieldForExport(QByteArrayView code, int encoding)
{
    const EncodingInfo& e = Encoding(encoding);
    if (e.id == EncodingUnicode) {
        const QString cell = code.size() < 2 ? QString() : CodeToWideChar(code.toByteArray());
        const QString field = TrimWide(cell);
        if (field.isEmpty())
            return QByteArrayLiteral(" ");
        if (field.front().isSurrogate())
            return {};
        return field.toUtf8();
    }
    const QByteArray bytes = CellForExport(code).toByteArray();
    const QString text = CodePage::toUnicode(e.codePage, bytes);
    if (CodePage::fromUnicode(e.codePage, text) != bytes)
        return {};
    return text.toUtf8();
}

TableTextError::TableTextError(const QString& name, qsizetype line, const QString& reason)
    : TelvoraError(name, QStringLiteral("第 %1 行：%2").arg(line).arg(reason),
                   QStringLiteral("%1: 第 %2 行：%3").arg(name).arg(line).arg(reason))
{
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
    return {field, decodeField(field, ansiCodePage), {}};
}

TImportedCell ImportUtf8Field(QByteArrayView field, int byteCodePage)
{
    TImportedCell cell;
    cell.Wide = QString::fromUtf8(field);
    cell.Bytes = CodePage::fromUnicode(byteCodePage, cell.Wide);
    // Whatever the code page lacks comes out as "?".
    if (CodePage::toUnicode(byteCodePage, cell.Bytes) != cell.Wide) {
        for (qsizetype k = 0; k < cell.Wide.size(); k += cell.Wide[k].isHighSurrogate() ? 2 : 1) {
            const QString c = cell.Wide.mid(k, cell.Wide[k].isHighSurrogate() ? 2 : 1);
            if (CodePage::toUnicode(byteCodePage, CodePage::fromUnicode(byteCodePage, c)) != c) {
                cell.Lacking = c;
                break;
            }
        }
        if (cell.Lacking.isEmpty()) // a sequence the code page only holds apart
            cell.Lacking = cell.Wide;
    }
    return cell;
}

QString LackingCharacter(const QString& lacking, int codePage)
{
    QString name;
    for (const EncodingId id : {EncodingGBK, EncodingBig5, EncodingKorean, EncodingJapanese})
        if (Encoding(id).codePage == codePage)
            name = Encoding(id).menuCaption;
    const char32_t c = lacking.toUcs4().value(0);
    return QStringLiteral("“%1”（U+%2）不是 %3 中的字符")
        .arg(lacking, QString::number(c, 16).toUpper().rightJustified(4, u'0'), name);
}

QByteArray ImportedCode(const QByteArray& field, int encoding, int ansiCodePage)
{
    if (Encoding(encoding).id != EncodingUnicode)
        return field;
    return WideCharToCode(decodeField(field, ansiCodePage));
}
