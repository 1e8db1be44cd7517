#include "FileIdentity.h"

#include <QFile>

#include <sys/stat.h>

bool SameFile(const QString& a, const QString& b)
{
    // A hard link is the same file under a name of its own, which no path
    // comparison sees; the device and inode do.
    struct stat sa {}, sb {};
    return ::stat(QFile::encodeName(a).constData(), &sa) == 0 &&
           ::stat(QFile::encodeName(b).constData(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}
