#include "ConvertCounts.h"

#include <QStringList>

TCharCode TCharCode::Bytes(const std::uint8_t* p, int n)
{
    TCharCode c;
    c.Form = TForm::Bytes;
    c.Size = std::uint8_t(n);
    for (int i = 0; i < n; ++i)
        c.Value = c.Value << 8 | p[i];
    return c;
}

QString TCharCode::Text() const
{
    switch (Form) {
    case TForm::Bytes: {
        QStringList bytes;
        for (int i = Size - 1; i >= 0; --i)
            bytes << QString::number(Value >> (8 * i) & 0xFF, 16).toUpper().rightJustified(2, u'0');
        return bytes.join(u' ');
    }
    case TForm::Unicode:
        return u"U+" + QString::number(Value, 16).toUpper().rightJustified(4, u'0');
    case TForm::None:
        break;
    }
    return {};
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

QString LossText(const TConvertCounts& counts, bool substituted)
{
    QStringList parts;
    if (counts.Unmapped.Count > 0)
        parts << (substituted ? QStringLiteral("%1 个字符在输出的编码中没有，写成了替代字符（第一个在第 %2 行：%3）")
                              : QStringLiteral("%1 个字符在输出的编码中没有（第一个在第 %2 行：%3）"))
                     .arg(QString::number(counts.Unmapped.Count),
                          QString::number(counts.Unmapped.FirstLine),
                          counts.Unmapped.FirstCode.Text());
    if (counts.Undecodable.Count > 0)
        parts << QStringLiteral("%1 处字节不是输入编码中的字符（第一处在第 %2 行：%3）")
                     .arg(QString::number(counts.Undecodable.Count),
                          QString::number(counts.Undecodable.FirstLine),
                          counts.Undecodable.FirstCode.Text());
    return parts.join(u'；');
}
