// The counts' texts for the Qt side: the same words as the core's UTF-8.

#include "ConvertCounts.h"

#include <QString>

QString TCharCode::Text() const
{
    return QString::fromStdString(Utf8());
}

QString LossText(const TConvertCounts& counts, bool substituted)
{
    return QString::fromStdString(LossTextUtf8(counts, substituted));
}
