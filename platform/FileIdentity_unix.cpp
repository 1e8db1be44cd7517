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

namespace {

// A standard stream that is a regular file: only a file can be an input or
// an output under a name too (a terminal or a pipe is none).
bool streamFile(int fd, struct stat& st)
{
    return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

bool isStream(int fd, const QString& path)
{
    struct stat stream {}, file {};
    return streamFile(fd, stream) && ::stat(QFile::encodeName(path).constData(), &file) == 0 &&
           stream.st_dev == file.st_dev && stream.st_ino == file.st_ino;
}

} // namespace

bool IsStandardOutput(const QString& path)
{
    return isStream(STDOUT_FILENO, path);
}

bool IsStandardInput(const QString& path)
{
    return isStream(STDIN_FILENO, path);
}

bool StandardInputIsOutput()
{
    struct stat in {}, out {};
    return streamFile(STDIN_FILENO, in) && streamFile(STDOUT_FILENO, out) &&
           in.st_dev == out.st_dev && in.st_ino == out.st_ino;
}
