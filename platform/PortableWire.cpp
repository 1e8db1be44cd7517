#include "PortableWire.h"

#include "Errors.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QStringList>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace WindowServices::Wire {

namespace {

void putLittleEndian(QByteArray& bytes, std::uint64_t value, int size)
{
    for (int i = 0; i < size; ++i)
        bytes.append(char((value >> (8 * i)) & 0xFF));
}

std::uint64_t getLittleEndian(const QByteArray& bytes, int at, int size)
{
    std::uint64_t value = 0;
    for (int i = 0; i < size; ++i)
        value |= std::uint64_t(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    return value;
}

void setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

QString systemError()
{
    return SystemErrorText(errno);
}

} // namespace

QByteArray EncodeRequest(const TRequest& request)
{
    QByteArray bytes;
    bytes.append(char(Version));
    bytes.append(char(request.Kind));
    if (request.Kind == KindMessage) {
        putLittleEndian(bytes, request.Message.Msg, 4);
        putLittleEndian(bytes, std::uint64_t(request.Message.WParam), 8);
        putLittleEndian(bytes, std::uint64_t(request.Message.LParam), 8);
    } else if (request.Kind == KindData) {
        putLittleEndian(bytes, request.DataKind, 4);
        putLittleEndian(bytes, std::uint64_t(request.Data.size()), 4);
        bytes += request.Data;
    }
    return bytes;
}

qsizetype RequestSize(const QByteArray& bytes)
{
    if (bytes.isEmpty() || bytes[0] != char(Version))
        return 1;
    if (bytes.size() < 2)
        return 2;
    switch (static_cast<std::uint8_t>(bytes[1])) {
    case KindMessage:
        return MessageRequestSize;
    case KindRestore:
        return RestoreRequestSize;
    case KindData: {
        if (bytes.size() < DataHeaderSize)
            return DataHeaderSize;
        const std::uint64_t size = getLittleEndian(bytes, 6, 4);
        return size > MaxWindowData ? DataHeaderSize : DataHeaderSize + qsizetype(size);
    }
    default:
        return 2;
    }
}

TDecoded DecodeRequest(const QByteArray& bytes)
{
    if (!bytes.isEmpty() && bytes[0] != char(Version))
        return {true, {}};
    if (bytes.size() < 2)
        return {false, {}};
    const auto kind = static_cast<std::uint8_t>(bytes[1]);
    if (kind != KindMessage && kind != KindRestore && kind != KindData)
        return {true, {}};
    if (kind == KindData && bytes.size() >= DataHeaderSize &&
        getLittleEndian(bytes, 6, 4) > MaxWindowData)
        return {true, {}};
    const qsizetype size = RequestSize(bytes);
    if (bytes.size() < size || (kind == KindData && bytes.size() < DataHeaderSize))
        return {false, {}};
    if (bytes.size() > size)
        return {true, {}};
    TRequest request;
    request.Kind = kind;
    if (kind == KindMessage) {
        request.Message.Msg = std::uint32_t(getLittleEndian(bytes, 2, 4));
        request.Message.WParam = std::uintptr_t(getLittleEndian(bytes, 6, 8));
        request.Message.LParam = std::intptr_t(getLittleEndian(bytes, 14, 8));
    } else if (kind == KindData) {
        request.DataKind = std::uint32_t(getLittleEndian(bytes, 2, 4));
        request.Data = bytes.mid(DataHeaderSize);
    }
    return {true, request};
}

QByteArray EncodeAnswer(std::uint8_t kind, std::intptr_t result)
{
    QByteArray bytes;
    bytes.append(char(Version));
    bytes.append(char(kind | AnswerFlag));
    putLittleEndian(bytes, std::uint64_t(result), 8);
    return bytes;
}

std::optional<std::intptr_t> DecodeAnswer(std::uint8_t kind, const QByteArray& bytes)
{
    if (bytes.size() != AnswerSize || bytes[0] != char(Version) ||
        static_cast<std::uint8_t>(bytes[1]) != (kind | AnswerFlag))
        return std::nullopt;
    return std::intptr_t(getLittleEndian(bytes, 2, 8));
}

bool FolderIsPrivate(const QString& folder, bool strictMode, QString* error)
{
    struct stat st{};
    if (::lstat(QFile::encodeName(folder).constData(), &st) != 0) {
        setError(error, folder + u": " + systemError());
        return false;
    }
    if (S_ISLNK(st.st_mode)) {
        setError(error, folder + u" 是符号链接，拒绝使用");
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        setError(error, folder + u" 不是文件夹");
        return false;
    }
    if (st.st_uid != ::geteuid()) {
        setError(error, folder + u" 不属于当前用户，拒绝使用");
        return false;
    }
    const mode_t forbidden = strictMode ? mode_t(S_IRWXG | S_IRWXO) : mode_t(S_IWGRP | S_IWOTH);
    if (st.st_mode & forbidden) {
        setError(error, folder + u" 的权限允许其他用户访问（" +
                            QString::number(st.st_mode & 07777, 8) + u"），拒绝使用");
        return false;
    }
    return true;
}

namespace {

// Creates Folder (0700) when missing and checks it: the user's own, not a link,
// closed to everybody else.
bool makePrivateFolder(const QString& folder, QString* error)
{
    const QByteArray path = QFile::encodeName(folder);
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) {
        setError(error, folder + u": " + systemError());
        return false;
    }
    return FolderIsPrivate(folder, true, error);
}

// A socket's path must fit the address of a local socket (108 bytes with
// its terminating zero on Linux): the folder, "/w" and 32 hex digits.
bool endpointsFit(const QString& folder, QString* error)
{
    constexpr qsizetype Room = 107 - 2 - 32;
    if (QFile::encodeName(folder).size() <= Room)
        return true;
    setError(error, folder + u" 的路径太长，放不下窗口的端点");
    return false;
}

} // namespace

std::optional<QString> EndpointFolder(QString* error)
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime)) {
        // XDG_RUNTIME_DIR is followed if it is a link, as desktops set it up.
        const QString base = QDir(runtime).canonicalPath();
        if (base.isEmpty()) {
            setError(error, runtime + u" 不存在");
            return std::nullopt;
        }
        if (!FolderIsPrivate(base, false, error))
            return std::nullopt;
        const QString folder = base + u"/telvora-windows";
        if (!makePrivateFolder(folder, error) || !endpointsFit(folder, error))
            return std::nullopt;
        return folder;
    }
    // The shared temporary folder: anyone may have taken our name there
    // first. Then the user's cache folder serves, which only the user can
    // reach; every program of the user decides alike, so they meet there.
    const QString shared = QDir::tempPath() + u"/telvora-windows-" + QString::number(::geteuid());
    QString sharedError;
    if (makePrivateFolder(shared, &sharedError) && endpointsFit(shared, &sharedError))
        return shared;
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    QString cacheError;
    if (!cache.isEmpty() && QDir::isAbsolutePath(cache) && QDir().mkpath(cache)) {
        const QString folder = QDir(cache).canonicalPath() + u"/telvora-windows";
        if (makePrivateFolder(folder, &cacheError) && endpointsFit(folder, &cacheError))
            return folder;
    } else {
        cacheError = cache.isEmpty() ? QStringLiteral("没有用户的缓存文件夹")
                                     : cache + QStringLiteral(" 不能创建");
    }
    setError(error, sharedError + u"；" + cacheError);
    return std::nullopt;
}

QString SessionName(const QString& waylandDisplay, const QString& xDisplay,
                    const QString& sessionId, const QString& qtPlatform)
{
    QString x;
    if (!xDisplay.isEmpty()) {
        // host:display.screen; the screens of one display are one session.
        const qsizetype colon = xDisplay.lastIndexOf(u':');
        QString host = colon >= 0 ? xDisplay.left(colon) : QString();
        QString number = colon >= 0 ? xDisplay.mid(colon + 1) : xDisplay;
        const qsizetype dot = number.indexOf(u'.');
        if (dot >= 0)
            number.truncate(dot);
        if (host == u"unix")
            host.clear();
        x = u"x11:" + host + u':' + number;
    }
    const QString wayland = waylandDisplay.isEmpty() ? QString() : u"wayland:" + waylandDisplay;
    const bool xFirst = qtPlatform.startsWith(u"xcb");
    for (const QString& candidate : xFirst ? QStringList{x, wayland} : QStringList{wayland, x})
        if (!candidate.isEmpty())
            return candidate;
    return sessionId.isEmpty() ? QString() : u"session:" + sessionId;
}

QString GraphicalSession()
{
    return SessionName(qEnvironmentVariable("WAYLAND_DISPLAY"), qEnvironmentVariable("DISPLAY"),
                       qEnvironmentVariable("XDG_SESSION_ID"),
                       qEnvironmentVariable("QT_QPA_PLATFORM"));
}

QString EndpointPath(const QString& folder, const std::string& className,
                     const std::string& caption)
{
    return EndpointPath(folder, GraphicalSession(), className, caption);
}

QString EndpointPath(const QString& folder, const QString& session, const std::string& className,
                     const std::string& caption)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    const QByteArray sessionBytes = session.toUtf8();
    hash.addData(sessionBytes);
    hash.addData(QByteArrayView("\0", 1));
    hash.addData(QByteArrayView(className.data(), qsizetype(className.size())));
    hash.addData(QByteArrayView("\0", 1));
    hash.addData(QByteArrayView(caption.data(), qsizetype(caption.size())));
    return folder + u"/w" + QString::fromLatin1(hash.result().toHex().left(32));
}

} // namespace WindowServices::Wire
