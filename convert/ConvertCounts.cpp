#include "ConvertCounts.h"

#include <cstdio>

TCharCode TCharCode::Bytes(const std::uint8_t* p, int n)
{
    TCharCode c;
    c.Form = TForm::Bytes;
    c.Size = std::uint8_t(n);
    for (int i = 0; i < n; ++i)
        c.Value = c.Value << 8 | p[i];
    return c;
}

std::string TCharCode::Utf8() const
{
    char text[16];
    std::string s;
    switch (Form) {
    case TForm::Bytes:
        for (int i = Size - 1; i >= 0; --i) {
            std::snprintf(text, sizeof text, i == Size - 1 ? "%02X" : " %02X",
                          unsigned(Value >> (8 * i) & 0xFF));
            s += text;
        }
        break;
    case TForm::Unicode:
        std::snprintf(text, sizeof text, "U+%04X", unsigned(Value));
        s = text;
        break;
    case TForm::None:
        break;
    }
    return s;
}

void TConvertCounts::Append(const TConvertCounts& next)
{
    const auto add = [this](TCharCount& mine, const TCharCount& theirs) {
        if (mine.Count == 0 && theirs.Count > 0) {
            mine.FirstLine = Lines + theirs.FirstLine;
            mine.FirstCode = theirs.FirstCode;
            mine.FirstChar = theirs.FirstChar;
        }
        mine.Count += theirs.Count;
    };
    add(Replaced, next.Replaced);
    add(Unmapped, next.Unmapped);
    add(Undecodable, next.Undecodable);
    Lines += next.Lines;
    if (ReadAs == Unknown)
        ReadAs = next.ReadAs;
    if (WrittenAs == Unknown)
        WrittenAs = next.WrittenAs;
}

namespace {

std::string formName(std::uint8_t form, const char* unknown)
{
    static const char* const names[] = {nullptr, "GBK", "Big5", "韩码", "日码",
                                        "UTF-8", "UTF-16LE", "UTF-16BE"};
    return form >= 1 && form <= 7 ? names[form] : unknown;
}

void appendUtf8(std::string& s, char32_t c)
{
    if (c < 0x80) {
        s += char(c);
    } else if (c < 0x800) {
        s += char(0xC0 | c >> 6);
        s += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        s += char(0xE0 | c >> 12);
        s += char(0x80 | (c >> 6 & 0x3F));
        s += char(0x80 | (c & 0x3F));
    } else {
        s += char(0xF0 | c >> 18);
        s += char(0x80 | (c >> 12 & 0x3F));
        s += char(0x80 | (c >> 6 & 0x3F));
        s += char(0x80 | (c & 0x3F));
    }
}

} // namespace

std::string LossTextUtf8(const TConvertCounts& counts, bool substituted)
{
    // "第 L 行：<what happened>（CODE），这样的…共 N 个"
    std::string text;
    const auto where = [](const TCharCount& c) { return "第 " + std::to_string(c.FirstLine) + " 行："; };
    if (const TCharCount& c = counts.Unmapped; c.Count > 0) {
        text = where(c);
        // A character that is shown as itself: none of the controls.
        if (c.FirstChar >= 0x20 && c.FirstChar != 0x7F && !(c.FirstChar >= 0x80 && c.FirstChar < 0xA0)) {
            text += "“";
            appendUtf8(text, c.FirstChar);
            text += "” 在 " + formName(counts.WrittenAs, "输出的编码") + " 中没有";
        } else {
            text += "有字符在 " + formName(counts.WrittenAs, "输出的编码") + " 中没有";
        }
        if (substituted)
            text += "，写成了替代字符";
        text += "（" + c.FirstCode.Utf8() + "）";
        if (c.Count > 1)
            text += "，这样的字符共 " + std::to_string(c.Count) + " 个";
    }
    if (const TCharCount& c = counts.Undecodable; c.Count > 0) {
        if (!text.empty())
            text += "；";
        text += where(c) + "有字节不是 " + formName(counts.ReadAs, "输入编码") + " 中的字符（" +
                c.FirstCode.Utf8() + "）";
        if (c.Count > 1)
            text += "，这样的字节共 " + std::to_string(c.Count) + " 处";
    }
    return text;
}
