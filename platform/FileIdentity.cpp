#include "FileIdentity.h"

#include "Errors.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace {

// Windows' file systems fold letter case, POSIX ones do not. (Asking Qt,
// by comparing two folders, looks at the disk every time.)
constexpr Qt::CaseSensitivity pathCase()
{
#ifdef Q_OS_WIN
    return Qt::CaseInsensitive;
#else
    return Qt::CaseSensitive;
#endif
}

} // namespace

bool SamePath(const QString& a, const QString& b)
{
    const QString ca = QDir::cleanPath(QFileInfo(a).absoluteFilePath());
    const QString cb = QDir::cleanPath(QFileInfo(b).absoluteFilePath());
    return ca.compare(cb, pathCase()) == 0 || SameFile(a, b);
}

namespace {

// The cleaned absolute path, from the current folder as it was when the
// index was made (asked once, not for every name).
QString nameKey(const QString& path, const QString& current)
{
    const QString clean =
        QDir::cleanPath(QDir::isAbsolutePath(path) ? path : current + u'/' + path);
    return pathCase() == Qt::CaseInsensitive ? clean.toCaseFolded() : clean;
}

} // namespace

TInputIndex::TInputIndex(const QStringList& inputs) : m_current(QDir::currentPath())
{
    for (const QString& in : inputs)
        add(in);
}

qsizetype TInputIndex::add(const QString& path)
{
    const qsizetype index = m_size++;
    // The first entry under each key stays.
    if (const QString name = nameKey(path, m_current); !m_names.contains(name))
        m_names.insert(name, index);
    if (const QByteArray key = FileKey(path); !key.isEmpty() && !m_keys.contains(key))
        m_keys.insert(key, index);
    return index;
}

qsizetype TInputIndex::find(const QString& out) const
{
    const qsizetype byName = m_names.value(nameKey(out, m_current), -1);
    const QByteArray key = FileKey(out);
    const qsizetype byKey = key.isEmpty() ? -1 : m_keys.value(key, -1);
    if (byName < 0 || byKey < 0)
        return std::max(byName, byKey);
    return std::min(byName, byKey);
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
