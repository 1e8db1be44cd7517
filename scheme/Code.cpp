#include "Code.h"

#include <algorithm>

namespace {

bool isBlankByte(char c)
{
    return static_cast<unsigned char>(c) <= 0x20;
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

QString hexByte(unsigned char b)
{
    static constexpr char16_t digits[] = u"0123456789ABCDEF";
    QString s(2, Qt::Uninitialized);
    s[0] = QChar(digits[b >> 4]);
    s[1] = QChar(digits[b & 0xF]);
    return s;
}

} // namespace

CodeWord CodeWordOf(const QByteArray& code)
{
    const QByteArray two = PadCode(code);
    return CodeWord(static_cast<unsigned char>(two[0]) << 8 | static_cast<unsigned char>(two[1]));
}

QByteArray CodeOfWord(CodeWord word)
{
    QByteArray code(2, Qt::Uninitialized);
    code[0] = char(word >> 8);
    code[1] = char(word & 0xFF);
    return code;
}

QByteArray PadCode(const QByteArray& code)
{
    switch (code.size()) {
    case 0:
        return QByteArray(2, ' ');
    case 1:
        return QByteArray(1, ' ') + code;
    default:
        return code;
    }
}

QByteArray TrimCode(const QByteArray& code)
{
    qsizetype begin = 0;
    qsizetype end = code.size();
    while (begin < end && isBlankByte(code[begin]))
        ++begin;
    while (end > begin && isBlankByte(code[end - 1]))
        --end;
    if (begin == 0 && end == code.size())
        return code;
    return code.mid(begin, end - begin);
}

QString TrimWide(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin].unicode() <= 0x20)
        ++begin;
    while (end > begin && text[end - 1].unicode() <= 0x20)
        --end;
    return text.sliced(begin, end - begin).toString();
}

QString CodeToHexText(const QByteArray& code)
{
    const QString display = CodeToHexDisplay(code);
    if (display.size() == 4)
        return display.left(2) + u' ' + display.mid(2);
    return display;
}

QString CodeToHexDisplay(const QByteArray& code)
{
    if (code.isEmpty())
        return QStringLiteral("00 00");
    if (code.size() == 1)
        return u"00 " + hexByte(static_cast<unsigned char>(code[0]));
    return hexByte(static_cast<unsigned char>(code[0])) +
           hexByte(static_cast<unsigned char>(code[1]));
}

bool HexTextToCode(QByteArray& text, QByteArray* fullForm)
{
    if (text.size() != 5 || text[2] != ' ')
        return false;
    const int h1 = hexValue(text[0]), h2 = hexValue(text[1]);
    const int l1 = hexValue(text[3]), l2 = hexValue(text[4]);
    if (h1 < 0 || h2 < 0 || l1 < 0 || l2 < 0)
        return false;
    QByteArray full(2, Qt::Uninitialized);
    full[0] = char(h1 << 4 | h2);
    full[1] = char(l1 << 4 | l2);
    if (fullForm)
        *fullForm = full;
    text = TrimCode(full);
    return true;
}

QByteArray AnsiCellOfWord(CodeWord word)
{
    return TrimCode(CodeOfWord(word));
}

QString WideCellOfWord(CodeWord word)
{
    return word <= 0x20 ? QString() : QString(QChar(char16_t(word)));
}

QByteArray CellCodeOfWord(CodeWord word, bool unicodeColumn)
{
    if (!unicodeColumn)
        return AnsiCellOfWord(word);
    return word <= 0x20 ? QByteArray() : CodeOfWord(word);
}

bool IsBlankCell(const QByteArray& cell)
{
    return std::all_of(cell.begin(), cell.end(), isBlankByte);
}

bool IsBlankCell(const QString& cell)
{
    if (cell.isEmpty())
        return true;
    const char16_t unit = cell.front().unicode();
    return unit <= 0x20 || unit == 0x2020;
}
