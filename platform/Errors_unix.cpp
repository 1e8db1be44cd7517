// The system's error numbers on POSIX systems: errno.

#include "Errors.h"
#include "ErrorsSystem.h"

#include <cerrno>
#include <cstring>

int LastSystemError()
{
    return errno;
}

QString ErrorsSystem::SystemText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}
