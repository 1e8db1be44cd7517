#include "Global.h"

#include "CodePage.h"
#include "Errors.h"
#include "FileSystem.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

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

// Whether this process may create files in Dir, asked the one way that cannot
// be wrong: a file made there and removed at once. A folder's attributes say
// too little: on NTFS the read-only attribute keeps nothing out of a folder,
// while Program Files' access list refuses every user, unseen by
// QFileInfo::isWritable; an immutable folder or a read-only mount refuses
// even root, whose permission bits allow all.
bool canCreateFilesIn(const QString& dir)
{
    QTemporaryFile probe(dir + u".telvora-XXXXXX");
    return probe.open();
}

QString decideDataRoot()
{
    const QString appDir = AppDir();
    const bool installed = QFileInfo(appDir + InstallMarker).exists();
    if (!appDir.isEmpty() && !installed && canCreateFilesIn(appDir))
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

QString StarterDir()
{
    return AppDir() + WritableFolders[1] + PathDelim;
}

QString ExtractNamePart(const QString& path)
{
    return path.mid(path.lastIndexOf(PathDelim) + 1);
}

QString ExtractDirPart(const QString& path)
{
    return path.left(path.lastIndexOf(PathDelim) + 1);
}

QString VersionDetails()
{
    QString qt = QStringLiteral("Qt " QT_VERSION_STR);
    if (qstrcmp(qVersion(), QT_VERSION_STR) != 0)
        qt += QStringLiteral("（运行于 Qt ") + QString::fromLatin1(qVersion()) + u'）';
    return QStringLiteral("版本 ") + ProgramVersion + QStringLiteral("\n构建于 ") + qt + u'、' +
           CodePage::libraryVersion();
}

QString MakerWebPage()
{
    return qEnvironmentVariable("TELVORA_MAKER_URL").trimmed();
}

QStringList ListFiles(const QString& folder, const QString& mask)
{
    QString prefix = folder;
    if (!prefix.endsWith(PathDelim))
        prefix += PathDelim;
    // Hidden and system entries are listed as the classic file search lists
    // them; the file kinds are told apart below, not by the filter.
    const QDir dir(prefix, mask, QDir::Unsorted,
                   QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    QStringList paths;
    for (const QFileInfo& entry : dir.entryInfoList()) {
        if (entry.isDir())
            continue;
        paths.append(prefix + entry.fileName());
    }
    return paths;
}

namespace {

QString numberedName(const QString& base, const QString& ext, quint64 n)
{
    return base + u'_' + QString::number(n) + u'.' + ext;
}

bool nameTaken(const QString& name)
{
    const QFileInfo info(name);
    return info.exists() || info.isSymLink();
}

} // namespace

QString MakeUniqueFileName(const QString& base, const QString& ext)
{
    quint64 n = 1;
    while (nameTaken(numberedName(base, ext, n)))
        ++n;
    return numberedName(base, ext, n);
}

QString CreateUniqueFile(const QString& base, const QString& ext, QFile& file)
{
    for (;;) {
        const QString name = MakeUniqueFileName(base, ext);
        file.setFileName(name);
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return name;
        // Someone else took the name since we looked: take the next one.
        const InOutError failure = InOutError::failed(name, file, QStringLiteral("不能创建"));
        if (nameTaken(name))
            continue;
        throw failure;
    }
}

void WriteAndClose(QFile& file, const QByteArray& bytes)
{
    const QString name = file.fileName();
    qint64 written = 0;
    while (written < bytes.size()) {
        const qint64 n = file.write(bytes.constData() + written, bytes.size() - written);
        if (n <= 0) {
            const InOutError failure = InOutError::writeFailed(name, file);
            file.close();
            throw failure;
        }
        written += n;
    }
    // Buffered bytes reach the disk here; a full disk may only show now.
    if (!file.flush()) {
        const InOutError failure = InOutError::writeFailed(name, file);
        file.close();
        throw failure;
    }
    file.close();
    if (file.error() != QFileDevice::NoError)
        throw InOutError::writeFailed(name, file);
}

TPathKind PathKindOf(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return TPathKind::Missing;
    if (info.isDir())
        return TPathKind::Folder;
    return info.isFile() ? TPathKind::File : TPathKind::Special;
}

void RequireFile(const QString& path, const TFileCheck& check)
{
    switch (PathKindOf(path)) {
    case TPathKind::Missing:
        throw InOutError::fileNotFound(path);
    case TPathKind::Folder:
        if (check.FolderIsMissing)
            throw InOutError::fileNotFound(path);
        if (check.Folder.isEmpty())
            throw InOutError::isFolder(path);
        throw InOutError(path, check.Folder);
    case TPathKind::Special:
        if (!check.Special.isEmpty())
            throw InOutError(path, check.Special);
        return;
    case TPathKind::File:
        return;
    }
}

QByteArray ReadWholeFile(const QString& path)
{
    RequireFile(path, {.Special = QStringLiteral("不是普通文件（设备、管道或套接字），不能读取")});
    QFile file;
    if (const FileSystem::TError error = FileSystem::OpenForReading(path, file))
        throw InOutError(path, SystemErrorText(error));
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw InOutError::readFailed(path, file);
    return bytes;
}
