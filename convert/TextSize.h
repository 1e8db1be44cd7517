#pragma once

// Sizes and counts of texts in the conversion core. The core is plain C++;
// this is the type Qt
// calls qsizetype and qint64 on every system we build for, so that the two
// mix freely (ConvertStream.cpp checks that they are one type).
using TTextSize = long long;
