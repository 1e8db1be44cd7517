// The system's error numbers on Windows: GetLastError().

#include "Errors.h"
#include "ErrorsSystem.h"

#include <windows.h>

int LastSystemError()
{
    return int(::GetLastError());
}

namespace {

constexpr ErrorsSystem::TKnown known[] = {
    {int(ERROR_FILE_NOT_FOUND), "ERROR_FILE_NOT_FOUND", u"文件不存在"},
    {int(ERROR_PATH_NOT_FOUND), "ERROR_PATH_NOT_FOUND", u"路径不存在"},
    {int(ERROR_TOO_MANY_OPEN_FILES), "ERROR_TOO_MANY_OPEN_FILES", u"打开的文件太多"},
    {int(ERROR_ACCESS_DENIED), "ERROR_ACCESS_DENIED", u"拒绝访问"},
    {int(ERROR_INVALID_HANDLE), "ERROR_INVALID_HANDLE", u"句柄无效"},
    {int(ERROR_NOT_ENOUGH_MEMORY), "ERROR_NOT_ENOUGH_MEMORY", u"内存不足"},
    {int(ERROR_OUTOFMEMORY), "ERROR_OUTOFMEMORY", u"内存不足"},
    {int(ERROR_INVALID_DRIVE), "ERROR_INVALID_DRIVE", u"驱动器不存在"},
    {int(ERROR_NOT_SAME_DEVICE), "ERROR_NOT_SAME_DEVICE", u"不能跨驱动器移动"},
    {int(ERROR_WRITE_PROTECT), "ERROR_WRITE_PROTECT", u"介质写保护"},
    {int(ERROR_NOT_READY), "ERROR_NOT_READY", u"设备未就绪"},
    {int(ERROR_WRITE_FAULT), "ERROR_WRITE_FAULT", u"写入设备出错"},
    {int(ERROR_READ_FAULT), "ERROR_READ_FAULT", u"读取设备出错"},
    {int(ERROR_SHARING_VIOLATION), "ERROR_SHARING_VIOLATION", u"文件正由另一个程序使用"},
    {int(ERROR_LOCK_VIOLATION), "ERROR_LOCK_VIOLATION", u"文件的一部分被另一个程序锁定"},
    {int(ERROR_HANDLE_DISK_FULL), "ERROR_HANDLE_DISK_FULL", u"磁盘空间不足"},
    {int(ERROR_DISK_FULL), "ERROR_DISK_FULL", u"磁盘空间不足"},
    {int(ERROR_FILE_EXISTS), "ERROR_FILE_EXISTS", u"文件已存在"},
    {int(ERROR_ALREADY_EXISTS), "ERROR_ALREADY_EXISTS", u"文件已存在"},
    {int(ERROR_INVALID_PARAMETER), "ERROR_INVALID_PARAMETER", u"参数无效"},
    {int(ERROR_INVALID_NAME), "ERROR_INVALID_NAME", u"文件名、文件夹名或卷标语法不正确"},
    {int(ERROR_FILENAME_EXCED_RANGE), "ERROR_FILENAME_EXCED_RANGE", u"文件名太长"},
    {int(ERROR_DIRECTORY), "ERROR_DIRECTORY", u"文件夹名无效"},
    {int(ERROR_DIR_NOT_EMPTY), "ERROR_DIR_NOT_EMPTY", u"文件夹不是空的"},
    {int(ERROR_BROKEN_PIPE), "ERROR_BROKEN_PIPE", u"管道已结束"},
    {int(ERROR_NO_DATA), "ERROR_NO_DATA", u"管道正在关闭"},
    {int(ERROR_UNABLE_TO_REMOVE_REPLACED), "ERROR_UNABLE_TO_REMOVE_REPLACED", u"无法移走被替换的文件"},
    {int(ERROR_UNABLE_TO_MOVE_REPLACEMENT), "ERROR_UNABLE_TO_MOVE_REPLACEMENT", u"无法把新文件移到原文件的位置"},
    {int(ERROR_UNABLE_TO_MOVE_REPLACEMENT_2), "ERROR_UNABLE_TO_MOVE_REPLACEMENT_2", u"无法把新文件移到原文件的位置，原文件已改名"},
    {int(ERROR_NO_UNICODE_TRANSLATION), "ERROR_NO_UNICODE_TRANSLATION", u"有字符不属于该代码页"},
    {int(ERROR_INVALID_WINDOW_HANDLE), "ERROR_INVALID_WINDOW_HANDLE", u"窗口句柄无效"},
    {int(ERROR_TIMEOUT), "ERROR_TIMEOUT", u"超时"},
    {int(ERROR_BAD_EXE_FORMAT), "ERROR_BAD_EXE_FORMAT", u"不是有效的 Windows 程序"},
    {int(ERROR_NO_ASSOCIATION), "ERROR_NO_ASSOCIATION", u"没有程序与该文件类型关联"},
    {int(ERROR_MOD_NOT_FOUND), "ERROR_MOD_NOT_FOUND", u"找不到指定的模块"},
    {int(ERROR_PROC_NOT_FOUND), "ERROR_PROC_NOT_FOUND", u"找不到指定的函数"},
};

} // namespace

std::span<const ErrorsSystem::TKnown> ErrorsSystem::Known()
{
    return known;
}

QString ErrorsSystem::SystemText(int error)
{
    wchar_t* text = nullptr;
    const DWORD n = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                         FORMAT_MESSAGE_IGNORE_INSERTS,
                                     nullptr, DWORD(error), 0, reinterpret_cast<wchar_t*>(&text),
                                     0, nullptr);
    const QString system = n && text ? QString::fromWCharArray(text, int(n)).trimmed() : QString();
    if (text)
        ::LocalFree(text);
    return system;
}
