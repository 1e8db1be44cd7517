#pragma once

// Scheme files as fixtures.

#include "Codes.h"

#include <QList>
#include <QString>

#include <algorithm>
#include <memory>
#include <optional>

namespace testkit {

// Writes the scheme file Path of Type whose entries are Rows and whose Count is
// Count, the number of rows unless given (so that a bad Count can be written
// too); returns Path.
inline QString WriteScheme(const QString& path, int type, const QList<TCodePair>& rows,
                           std::optional<int> count = {})
{
    auto codes = std::make_unique<TCodes>();
    codes->SchemeType = type;
    codes->Count = count.value_or(int(rows.size()));
    std::copy_n(rows.begin(), std::min<qsizetype>(rows.size(), TCodes::Capacity),
                codes->Entries.begin());
    codes->SaveToFile(path);
    return path;
}

} // namespace testkit
