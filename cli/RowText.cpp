#include "RowText.h"

#include "Code.h"
#include "CodeCheck.h"
#include "CodePage.h"
#include "Encoding.h"

using namespace Qt::StringLiterals;

namespace Cli {
namespace {

// A character a person cannot see on a line, or one that would end it.
bool showsNothing(QChar c)
{
    switch (c.category()) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Separator_Space:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return false;
    }
}

} // namespace

QString wordText(std::uint16_t word)
{
    return QString::number(word, 16).toUpper().rightJustified(4, u'0');
}

std::optional<QString> cellCharacter(std::uint16_t word, int encodingId)
{
    const bool unicode = encodingId == EncodingUnicode;
    const QByteArray cell = CellCodeOfWord(word, unicode);
    // 0x2020 is what an empty cell is stored as in either kind of column
    // (a Unicode grid rebuilt from the record shows it as U+2020, but the
    // converter and the removal of blank rows take it for empty).
    if (word == 0x2020 || cell.isEmpty())
        return QString();
    // The code the cell holds, as the table would store it again: a double-
    // byte column shows 0x4120 as the A of 0x2041.
    if (!CodeProblem(CodeWordOf(PadCode(cell)), encodingId).isEmpty())
        return std::nullopt;
    if (unicode)
        return QString(QChar(char16_t(word)));
    return CodePage::toUnicode(Encoding(encodingId).codePage, cell);
}

QString cellForLine(std::uint16_t word, int encodingId)
{
    const std::optional<QString> character = cellCharacter(word, encodingId);
    if (!character)
        return u"（非字符）"_s;
    if (character->isEmpty())
        return u"（空）"_s;
    for (QChar c : *character)
        if (showsNothing(c))
            return u"（U+"_s + wordText(c.unicode()) + u"）"_s;
    return *character;
}

QString rowLine(const TCodePair& entry, int frontId, int backId)
{
    return wordText(entry.Front) + u' ' + wordText(entry.Back) + u' ' +
           cellForLine(entry.Front, frontId) + u" → "_s + cellForLine(entry.Back, backId);
}

} // namespace Cli
