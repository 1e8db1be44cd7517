#pragma once

// The system side of SystemErrorText (Errors.h), one implementation per
// system: errno's numbers on POSIX systems, GetLastError()'s on Windows.

#include <QString>

#include <span>

namespace ErrorsSystem {

// An error number that the program words itself, with its symbolic name.
struct TKnown
{
    int Error;
    const char* Name;
    const char16_t* Text;
};

// The errors that saving, reading, converting and the window services meet
// in practice; anything rarer keeps the system's own wording.
std::span<const TKnown> Known();

// The system's own text for Error, empty when it has none.
QString SystemText(int error);

} // namespace ErrorsSystem
