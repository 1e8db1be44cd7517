// Code pages through the system's own conversion, the one the scheme files
// were always written against: MultiByteToWideChar and WideCharToMultiByte.

#include "CodePage.h"
#include "CodePageSystem.h"

#include "Errors.h"

#include <windows.h>

#include <climits>

namespace CodePage::System {
namespace {

TelvoraError conversionError(const char16_t* what, int codePage)
{
    const DWORD error = ::GetLastError();
    return TelvoraError(QString::fromUtf16(what).arg(codePage) + u'：' + SystemErrorText(int(error)));
}

int checkedSize(qsizetype size, int codePage)
{
    if (size > INT_MAX / 2)
        throw RangeError(QStringLiteral("代码页 %1 的文本太长（%2 字节）").arg(codePage).arg(size));
    return int(size);
}

// One strict conversion of a piece that may hold an invalid sequence: the
// number of UTF-16 units written, 0 when the piece is not valid.
int decodeStrict(int codePage, const char* bytes, int size, wchar_t* out, int room)
{
    return ::MultiByteToWideChar(UINT(codePage), MB_ERR_INVALID_CHARS, bytes, size, out, room);
}

// Whether Byte may stand second in a two-byte character of the code page:
// 0x40-0x7E and 0x80-0xFE (Shift-JIS: 0x80-0xFC), the ranges of the
// Windows code pages that the Linux build's tables (ICU's) hold to. Another
// byte after a lead byte ends the character there: the lead byte alone is one
// "?", and the byte is read again as the start of the next character.
bool isTrailByte(int codePage, unsigned char byte)
{
    const unsigned char last = codePage == Japanese ? 0xFC : 0xFE;
    return (byte >= 0x40 && byte <= 0x7E) || (byte >= 0x80 && byte <= last);
}

// Strict conversions of many characters at once, each piece at most this
// many bytes: one character with no mapping then costs a piece's worth of
// single conversions, not the whole text's.
constexpr int PieceBytes = 4096;

// Decodes the characters of Bytes[From, To), each well formed (a single byte,
// or a lead byte and a trail byte) but not each one mapped: one that the code
// page has no character for is one "?" for its bytes. Returns the units
// written at Out.
int decodeWellFormed(int codePage, const char* bytes, const std::array<bool, 256>& lead, int from,
                     int to, wchar_t* out)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes);
    int written = 0;
    while (from < to) {
        int end = from;
        while (end < to && end - from < PieceBytes)
            end += lead[p[end]] ? 2 : 1;
        const int n = decodeStrict(codePage, bytes + from, end - from, out + written, end - from);
        if (n > 0) {
            written += n;
            from = end;
            continue;
        }
        for (int i = from; i < end;) {
            const int size = lead[p[i]] ? 2 : 1;
            const int k = decodeStrict(codePage, bytes + i, size, out + written, size);
            if (k > 0)
                written += k;
            else
                out[written++] = L'?';
            i += size;
        }
        from = end;
    }
    return written;
}

} // namespace

QString toUnicode(int codePage, const QByteArray& bytes)
{
    const int size = checkedSize(bytes.size(), codePage);
    // A double-byte code page never yields more UTF-16 units than bytes.
    QString out(size, Qt::Uninitialized);
    auto* wide = reinterpret_cast<wchar_t*>(out.data());
    const int n = decodeStrict(codePage, bytes.constData(), size, wide, size);
    if (n > 0) {
        out.truncate(n);
        return out;
    }
    if (::GetLastError() != ERROR_NO_UNICODE_TRANSLATION)
        throw conversionError(u"无法按代码页 %1 解码", codePage);

    // Something in the text is not a character of the code page. Each
    // sequence that is not one is "?" for its lead byte alone (a lead byte
    // with no byte after it, or one that cannot trail it); what lies between
    // such sequences goes through the system in pieces.
    const std::array<bool, 256> lead = leadBytes(codePage);
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    int written = 0;
    int start = 0;
    for (int i = 0; i < size;) {
        if (!lead[p[i]]) {
            ++i;
            continue;
        }
        if (i + 1 < size && isTrailByte(codePage, p[i + 1])) {
            i += 2;
            continue;
        }
        written += decodeWellFormed(codePage, bytes.constData(), lead, start, i, wide + written);
        wide[written++] = L'?';
        start = ++i;
    }
    written += decodeWellFormed(codePage, bytes.constData(), lead, start, size, wide + written);
    out.truncate(written);
    return out;
}

QByteArray fromUnicode(int codePage, QStringView text)
{
    const int size = checkedSize(text.size(), codePage);
    // A character outside the Basic Multilingual Plane has no code in any of
    // the four, and is one character: one "?", not one for each half.
    QString single;
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i].isHighSurrogate() && text[i + 1].isLowSurrogate()) {
            single.reserve(text.size());
            for (qsizetype k = 0; k < text.size(); ++k) {
                const bool pair = k + 1 < text.size() && text[k].isHighSurrogate() &&
                                  text[k + 1].isLowSurrogate();
                single += pair ? u'?' : text[k];
                k += pair ? 1 : 0;
            }
            break;
        }
    }
    const QStringView from = single.isNull() ? text : QStringView(single);
    const int length = int(from.size());
    const auto* wide = reinterpret_cast<const wchar_t*>(from.utf16());
    // Best fit on, as the system converts for every program; what has no
    // character at all becomes "?".
    static const char question[] = "?";
    QByteArray out(qsizetype(size) * 2, Qt::Uninitialized);
    const int n = ::WideCharToMultiByte(UINT(codePage), 0, wide, length, out.data(),
                                        int(out.size()), question, nullptr);
    if (n <= 0)
        throw conversionError(u"无法按代码页 %1 编码", codePage);
    out.truncate(n);
    return out;
}

std::array<bool, 256> leadBytes(int codePage)
{
    CPINFO info{};
    if (!::GetCPInfo(UINT(codePage), &info))
        throw conversionError(u"无法读取代码页 %1 的前导字节", codePage);
    std::array<bool, 256> lead{};
    for (int r = 0; r + 1 < MAX_LEADBYTES && info.LeadByte[r] != 0; r += 2)
        for (int b = info.LeadByte[r]; b <= info.LeadByte[r + 1]; ++b)
            lead[size_t(b)] = true;
    return lead;
}

int hostAnsiCodePage()
{
    return int(::GetACP());
}

} // namespace CodePage::System

namespace CodePage {

QString libraryVersion()
{
    // No library of ours: the system converts.
    return QStringLiteral("Windows 代码页（MultiByteToWideChar）");
}

} // namespace CodePage
