// The errors the program words itself on POSIX systems: errno's numbers.

#include "KnownErrors.h"

#include <cerrno>

namespace {

constexpr ErrorsSystem::TKnown known[] = {
    {EPERM, "EPERM", u"不允许的操作"},
    {ENOENT, "ENOENT", u"文件或文件夹不存在"},
    {EIO, "EIO", u"输入/输出错误"},
    {ENXIO, "ENXIO", u"没有这个设备或地址"},
    {EACCES, "EACCES", u"没有权限"},
    {EEXIST, "EEXIST", u"文件已存在"},
    {EXDEV, "EXDEV", u"不能跨文件系统移动"},
    {ENOTDIR, "ENOTDIR", u"路径中有一部分不是文件夹"},
    {EISDIR, "EISDIR", u"是一个文件夹"},
    {EINVAL, "EINVAL", u"参数无效"},
    {EPIPE, "EPIPE", u"管道的读取方已经关闭"},
    {EMFILE, "EMFILE", u"打开的文件太多"},
    {EFBIG, "EFBIG", u"文件太大"},
    {ENOSPC, "ENOSPC", u"磁盘空间不足"},
    {EROFS, "EROFS", u"只读文件系统"},
    {EMLINK, "EMLINK", u"链接太多"},
    {ENAMETOOLONG, "ENAMETOOLONG", u"文件名太长"},
    {ELOOP, "ELOOP", u"符号链接层次太多"},
    {EDQUOT, "EDQUOT", u"超出磁盘配额"},
    {ECONNREFUSED, "ECONNREFUSED", u"连接被拒绝"},
    {ETIMEDOUT, "ETIMEDOUT", u"连接超时"},
};

} // namespace

std::span<const ErrorsSystem::TKnown> ErrorsSystem::Known()
{
    return known;
}
