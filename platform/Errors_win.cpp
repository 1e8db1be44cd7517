// The system's error numbers on Windows: GetLastError().

#include "Errors.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

int LastSystemError()
{
    return int(::GetLastError());
}

QString SystemErrorText(int error)
{
    struct Known
    {
        DWORD Error;
        const char* Name;
        const char16_t* Text;
    };
    // The errors that saving, reading, converting and the window services meet
    // in practice; anything rarer gets the system's own wording.
    static constexpr Known known[] = {
        {ERROR_FILE_NOT_FOUND, "ERROR_FILE_NOT_FOUND", u"文件不存在"},
        {ERROR_PATH_NOT_FOUND, "ERROR_PATH_NOT_FOUND", u"路径不存在"},
        {ERROR_TOO_MANY_OPEN_FILES, "ERROR_TOO_MANY_OPEN_FILES", u"打开的文件太多"},
        {ERROR_ACCESS_DENIED, "ERROR_ACCESS_DENIED", u"拒绝访问"},
        {ERROR_INVALID_HANDLE, "ERROR_INVALID_HANDLE", u"句柄无效"},
        {ERROR_NOT_ENOUGH_MEMORY, "ERROR_NOT_ENOUGH_MEMORY", u"内存不足"},
        {ERROR_OUTOFMEMORY, "ERROR_OUTOFMEMORY", u"内存不足"},
        {ERROR_INVALID_DRIVE, "ERROR_INVALID_DRIVE", u"驱动器不存在"},
        {ERROR_NOT_SAME_DEVICE, "ERROR_NOT_SAME_DEVICE", u"不能跨驱动器移动"},
        {ERROR_WRITE_PROTECT, "ERROR_WRITE_PROTECT", u"介质写保护"},
        {ERROR_NOT_READY, "ERROR_NOT_READY", u"设备未就绪"},
        {ERROR_WRITE_FAULT, "ERROR_WRITE_FAULT", u"写入设备出错"},
        {ERROR_READ_FAULT, "ERROR_READ_FAULT", u"读取设备出错"},
        {ERROR_SHARING_VIOLATION, "ERROR_SHARING_VIOLATION", u"文件正由另一个程序使用"},
        {ERROR_LOCK_VIOLATION, "ERROR_LOCK_VIOLATION", u"文件的一部分被另一个程序锁定"},
        {ERROR_HANDLE_DISK_FULL, "ERROR_HANDLE_DISK_FULL", u"磁盘空间不足"},
        {ERROR_DISK_FULL, "ERROR_DISK_FULL", u"磁盘空间不足"},
        {ERROR_FILE_EXISTS, "ERROR_FILE_EXISTS", u"文件已存在"},
        {ERROR_ALREADY_EXISTS, "ERROR_ALREADY_EXISTS", u"文件已存在"},
        {ERROR_INVALID_PARAMETER, "ERROR_INVALID_PARAMETER", u"参数无效"},
        {ERROR_INVALID_NAME, "ERROR_INVALID_NAME", u"文件名、文件夹名或卷标语法不正确"},
        {ERROR_FILENAME_EXCED_RANGE, "ERROR_FILENAME_EXCED_RANGE", u"文件名太长"},
        {ERROR_DIRECTORY, "ERROR_DIRECTORY", u"文件夹名无效"},
        {ERROR_DIR_NOT_EMPTY, "ERROR_DIR_NOT_EMPTY", u"文件夹不是空的"},
        {ERROR_BROKEN_PIPE, "ERROR_BROKEN_PIPE", u"管道已结束"},
        {ERROR_NO_DATA, "ERROR_NO_DATA", u"管道正在关闭"},
        {ERROR_UNABLE_TO_REMOVE_REPLACED, "ERROR_UNABLE_TO_REMOVE_REPLACED", u"无法移走被替换的文件"},
        {ERROR_UNABLE_TO_MOVE_REPLACEMENT, "ERROR_UNABLE_TO_MOVE_REPLACEMENT", u"无法把新文件移到原文件的位置"},
        {ERROR_UNABLE_TO_MOVE_REPLACEMENT_2, "ERROR_UNABLE_TO_MOVE_REPLACEMENT_2", u"无法把新文件移到原文件的位置，原文件已改名"},
        {ERROR_NO_UNICODE_TRANSLATION, "ERROR_NO_UNICODE_TRANSLATION", u"有字符不属于该代码页"},
        {ERROR_INVALID_WINDOW_HANDLE, "ERROR_INVALID_WINDOW_HANDLE", u"窗口句柄无效"},
        {ERROR_TIMEOUT, "ERROR_TIMEOUT", u"超时"},
        {ERROR_BAD_EXE_FORMAT, "ERROR_BAD_EXE_FORMAT", u"不是有效的 Windows 程序"},
        {ERROR_NO_ASSOCIATION, "ERROR_NO_ASSOCIATION", u"没有程序与该文件类型关联"},
        {ERROR_MOD_NOT_FOUND, "ERROR_MOD_NOT_FOUND", u"找不到指定的模块"},
        {ERROR_PROC_NOT_FOUND, "ERROR_PROC_NOT_FOUND", u"找不到指定的函数"},
    };
    for (const Known& k : known)
        if (k.Error == DWORD(error))
            return QString::fromUtf16(k.Text) + u'（' + QLatin1StringView(k.Name) + u'）';

    wchar_t* text = nullptr;
    const DWORD n = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                         FORMAT_MESSAGE_IGNORE_INSERTS,
                                     nullptr, DWORD(error), 0, reinterpret_cast<wchar_t*>(&text),
                                     0, nullptr);
    QString system = n && text ? QString::fromWCharArray(text, int(n)).trimmed() : QString();
    if (text)
        ::LocalFree(text);
    if (system.isEmpty())
        system = QStringLiteral("系统错误");
    return system + u'（' + QString::number(error) + u'）';
}
