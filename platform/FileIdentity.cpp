#include "FileIdentity.h"

#include "Errors.h"

#include <QDir>
#include <QFileInfo>

namespace {

// Windows' file systems fold letter case, POSIX ones do not.
Qt::CaseSensitivity pathCase()
{
    return QDir(QStringLiteral("A")) == QDir(QStringLiteral("a")) ? Qt::CaseInsensitive
                                                                   : Qt::CaseSensitive;
}

} // namespace

bool SamePath(const QString& a, const QString& b)
{
    const QString ca = QDir::cleanPath(QFileInfo(a).absoluteFilePath());
    const QString cb = QDir::cleanPath(QFileInfo(b).absoluteFilePath());
    return ca.compare(cb, pathCase()) == 0 || SameFile(a, b);
}

void RefuseOverInput(const QString& in, const QString& out)
{
    if (SameFile(in, out))
        throw InOutError(out, QStringLiteral("输出文件就是输入文件，不能覆盖输入"));
}
