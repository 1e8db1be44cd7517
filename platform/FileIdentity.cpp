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

qsizetype InputUnder(const QString& out, const QStringList& inputs)
{
    for (qsizetype i = 0; i < inputs.size(); ++i)
        if (SamePath(out, inputs[i]))
            return i;
    return -1;
}

void RefuseOverInput(const QStringList& inputs, const QString& out)
{
    if (InputUnder(out, inputs) >= 0)
        throw InOutError(out, QStringLiteral("输出文件就是输入文件，不能覆盖输入"));
}

void RefuseOverInput(const QString& in, const QString& out)
{
    RefuseOverInput(QStringList{in}, out);
}
