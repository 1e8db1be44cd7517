#pragma once

// The error numbers that the program words itself (SystemErrorText,
// Errors.h): plain C++, for the steps of the file layer that need no Qt.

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

} // namespace ErrorsSystem
