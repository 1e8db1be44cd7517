#include "Win32Calls.h"

#include <QDir>
#include <QFileInfo>

Win32Calls::TTable& Win32Calls::Table()
{
    // Filled on first use, so that no file call made while the program's
    // statics are set up can find it empty.
    static TTable table = [] {
        TTable t;
        t.CreateFileW = &::CreateFileW;
        t.CloseHandle = &::CloseHandle;
        t.ReadFile = &::ReadFile;
        t.WriteFile = &::WriteFile;
        t.FlushFileBuffers = &::FlushFileBuffers;
        t.SetFileInformationByHandle = &::SetFileInformationByHandle;
        t.GetFileInformationByHandle = &::GetFileInformationByHandle;
        t.GetFileInformationByHandleEx = &::GetFileInformationByHandleEx;
        t.GetFinalPathNameByHandleW = &::GetFinalPathNameByHandleW;
        t.DeviceIoControl = &::DeviceIoControl;
        t.LockFileEx = &::LockFileEx;
        t.UnlockFileEx = &::UnlockFileEx;
        t.ReplaceFileW = &::ReplaceFileW;
        t.MoveFileExW = &::MoveFileExW;
        t.DeleteFileW = &::DeleteFileW;
        t.GetFileAttributesW = &::GetFileAttributesW;
        t.SetFileAttributesW = &::SetFileAttributesW;
        t.FindFirstFileW = &::FindFirstFileW;
        t.FindNextFileW = &::FindNextFileW;
        t.GetSecurityInfo = &::GetSecurityInfo;
        t.SetSecurityInfo = &::SetSecurityInfo;
        return t;
    }();
    return table;
}

namespace {

// CON, PRN, AUX, NUL, COM1-9, LPT1-9, CONIN$, CONOUT$, with or without an
// extension: names the system gives to its devices in every folder.
bool isDeviceName(QStringView name)
{
    const qsizetype dot = name.indexOf(u'.');
    const QStringView stem = (dot < 0 ? name : name.left(dot)).trimmed();
    for (const char* device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"})
        if (stem.compare(QLatin1StringView(device), Qt::CaseInsensitive) == 0)
            return true;
    return stem.size() == 4 &&
           (stem.left(3).compare(u"COM", Qt::CaseInsensitive) == 0 ||
            stem.left(3).compare(u"LPT", Qt::CaseInsensitive) == 0) &&
           stem[3] >= u'1' && stem[3] <= u'9';
}

} // namespace

std::wstring Win32Calls::SystemPath(const QString& path)
{
    QString native = QDir::toNativeSeparators(path);
    if (native.startsWith(u"\\\\?\\") || native.startsWith(u"\\\\.\\"))
        return native.toStdWString();
    const qsizetype slash = native.lastIndexOf(u'\\');
    if (isDeviceName(slash < 0 ? QStringView(native) : QStringView(native).mid(slash + 1)))
        return native.toStdWString();
    // The long form is taken as it stands: no "." or "..", no relative part.
    native = QDir::toNativeSeparators(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
    if (native.startsWith(u"\\\\"))
        return QString(u"\\\\?\\UNC\\" + native.mid(2)).toStdWString();
    if (native.size() >= 2 && native[1] == u':') {
        // A drive's root keeps its separator ("C:" alone is no path).
        if (native.size() == 2)
            native += u'\\';
        return QString(u"\\\\?\\" + native).toStdWString();
    }
    return native.toStdWString();
}

Win32Calls::TTable* TelvoraWin32FileCalls()
{
    return &Win32Calls::Table();
}
