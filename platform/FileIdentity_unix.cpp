#include "FileIdentity.h"

#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

bool SameFile(const QString& a, const QString& b)
{
    // A hard link is the same file under a name of its own, which no path
    // comparison sees; the device and inode do.
    struct stat sa {}, sb {};
    return ::stat(QFile::encodeName(a).constData(), &sa) == 0 &&
           ::stat(QFile::encodeName(b).constData(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

QByteArray FileKey(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return QByteArray::number(qulonglong(st.st_dev)) + ':' + QByteArray::number(qulonglong(st.st_ino));
}

bool IsStandardOutput(const QString& path)
{
    struct stat out {}, file {};
    return ::fstat(STDOUT_FILENO, &out) == 0 && S_ISREG(out.st_mode) &&
           ::stat(QFile::encodeName(path).constData(), &file) == 0 && out.st_dev == file.st_dev &&
           out.st_ino == file.st_ino;
}
