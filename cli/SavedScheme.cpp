#include "SavedScheme.h"

#include "Code.h"
#include "Codes.h"
#include "Encoding.h"
#include "Errors.h"
#include "SchemeType.h"

#include <algorithm>

namespace Cli {
namespace {

// A cell as the removal of blank rows sees it.
bool isBlank(const QByteArray& code, bool unicode)
{
    if (!unicode)
        return IsBlankCell(code);
    return code.isEmpty() || CodeWordOf(code) <= 0x20 || CodeWordOf(code) == 0x2020;
}

// The code word a cell is stored as. Once blank rows are removed, an empty
// cell holds a space: the byte-string space pads to 0x2020 like an empty
// cell, the Unicode one is the unit 0x0020.
CodeWord stored(const QByteArray& code, bool unicode, bool spacesFilled)
{
    if (code.isEmpty() && spacesFilled)
        return unicode ? CodeWord(0x0020) : CodeWord(0x2020);
    return CodeWordOf(code);
}

} // namespace

std::unique_ptr<TCodes> SavedScheme(int type, const std::vector<TShownRow>& rows,
                                    const QString& name)
{
    const bool frontWide = SchemeTypes::FrontId(type) == EncodingUnicode;
    const bool backWide = SchemeTypes::BackId(type) == EncodingUnicode;
    const auto blank = [&](const TShownRow& row) {
        return isBlank(row.front, frontWide) && isBlank(row.back, backWide);
    };
    const auto kept = size_t(std::count_if(rows.begin(), rows.end(),
                                           [&](const TShownRow& row) { return !blank(row); }));
    const bool removed = kept < rows.size();
    if (kept > size_t(TCodes::Capacity))
        throw RangeError(name, QStringLiteral("去掉空行后超过 %1 行，方案文件容纳不下")
                                   .arg(TCodes::Capacity));

    auto codes = std::make_unique<TCodes>();
    codes->SchemeType = type;
    size_t k = 0;
    for (const TShownRow& row : rows)
        if (!blank(row))
            codes->Entries[k++] = {stored(row.front, frontWide, removed),
                                   stored(row.back, backWide, removed)};
    if (k == 0) // every row blank: one row stays, its cells holding a space
        codes->Entries[k++] = {stored({}, frontWide, true), stored({}, backWide, true)};
    codes->Count = int(k);
    codes->SortByFront();
    return codes;
}

} // namespace Cli
