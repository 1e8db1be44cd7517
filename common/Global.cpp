#include "Global.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

QByteArray WideCharToCode(QStringView text)
{
    if (text.isEmpty())
        return {};
    const char16_t u = text.front().unicode();
    QByteArray code(2, Qt::Uninitialized);
    code[0] = char(u >> 8);
    code[1] = char(u & 0xFF);
    return code;
}

QString CodeToWideChar(const QByteArray& code)
{
    if (code.size() < 2)
        return {};
    const auto hi = static_cast<unsigned char>(code[0]);
    const auto lo = static_cast<unsigned char>(code[1]);
    return QString(QChar(char16_t(hi << 8 | lo)));
}

QString AppDir()
{
    const QString dir = QDir::toNativeSeparators(QCoreApplication::applicationDirPath());
    if (dir.isEmpty() || dir.endsWith(PathDelim))
        return dir;
    return dir + PathDelim;
}

namespace {

constexpr QStringView WritableFolders[] = {u"user", u"custom", u"temp"};

QString withDelim(const QString& dir)
{
    return dir.endsWith(PathDelim) ? dir : dir + PathDelim;
}

QString decideDataRoot()
{
    const QString appDir = AppDir();
    if (!appDir.isEmpty() && QFileInfo(appDir).isWritable())
        return appDir;
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    const QString root = withDelim(QDir::toNativeSeparators(base + u'/' + ProgramName.toLower()));
    // What cannot be created here shows up as the failing command's own error
    // (a save, an extraction), which names the path.
    for (QStringView folder : WritableFolders)
        QDir().mkpath(root + folder);
    return root;
}

} // namespace

QString DataRoot()
{
    static const QString root = decideDataRoot();
    return root;
}

QString UserDir()
{
    return DataRoot() + WritableFolders[0] + PathDelim;
}

QString CustomDir()
{
    return DataRoot() + WritableFolders[1] + PathDelim;
}

QString TempDir()
{
    return DataRoot() + WritableFolders[2] + PathDelim;
}

QString ExtractNamePart(const QString& path)
{
    return path.mid(path.lastIndexOf(PathDelim) + 1);
}

QString ExtractDirPart(const QString& path)
{
    return path.left(path.lastIndexOf(PathDelim) + 1);
}

QString MakerWebPage()
{
    const QString url = qEnvironmentVariable("TELVORA_MAKER_URL").trimmed();
    return url.isEmpty() ? DefaultMakerWebPage.toString() : url;
}
