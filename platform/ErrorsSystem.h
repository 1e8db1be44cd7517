#pragma once

// The system side of SystemErrorText (Errors.h), one implementation per
// system: errno's numbers on POSIX systems, GetLastError()'s on Windows.

#include "KnownErrors.h"

#include <QString>

namespace ErrorsSystem {

// The system's own text for Error, empty when it has none.
QString SystemText(int error);

} // namespace ErrorsSystem
