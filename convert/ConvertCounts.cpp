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
        }
        mine.Count += theirs.Count;
    };
    add(Replaced, next.Replaced);
    add(Unmapped, next.Unmapped);
    add(Undecodable, next.Undecodable);
    Lines += next.Lines;
}

std::string LossTextUtf8(const TConvertCounts& counts, bool substituted)
{
    // "N 个…（第一个在第 L 行：CODE）"
    const auto part = [](const char* words, const TCharCount& c) {
        return std::to_string(c.Count) + words + std::to_string(c.FirstLine) + " 行：" +
               c.FirstCode.Utf8() + "）";
    };
    std::string text;
    if (counts.Unmapped.Count > 0)
        text = part(substituted ? " 个字符在输出的编码中没有，写成了替代字符（第一个在第 "
                                : " 个字符在输出的编码中没有（第一个在第 ",
                    counts.Unmapped);
    if (counts.Undecodable.Count > 0) {
        if (!text.empty())
            text += "；";
        text += part(" 处字节不是输入编码中的字符（第一处在第 ", counts.Undecodable);
    }
    return text;
}
