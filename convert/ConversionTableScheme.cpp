// A conversion table from a scheme record, whose type and count are checked
// first and named in the message.

#include "ConversionTable.h"

#include "Codes.h"

#include <QString>

namespace {

const TCodes& checked(const TCodes& scheme, const QString& source)
{
    scheme.RequireValidCount(source);
    scheme.RequireValidType(source);
    return scheme;
}

} // namespace

TConversionTable::TConversionTable(const TCodes& scheme, const QString& source, bool transcode)
    : TConversionTable(checked(scheme, source).SchemeType,
                       std::span(scheme.Entries.data(), size_t(scheme.Count)), transcode)
{
}
