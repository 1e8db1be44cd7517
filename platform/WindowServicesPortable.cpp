// The portable window services, sending side: finding windows, messages and
// restore requests, atoms and starting programs. The receiving side is
// PortableWindow.cpp; where and how both meet is PortableWire.h.

#include "Errors.h"
#include "PortableLocal.h"
#include "PosixFiles.h"
#include "PortableWire.h"
#include "WindowServices.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>

#include <map>
#include <mutex>
#include <vector>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace WindowServices {

namespace {

// How long finding a window may wait for its endpoint to take the
// connection, and how long a restore request may take.
constexpr TBound FindBound{1000};
constexpr TBound RestoreBound{5000};

thread_local std::string lastError;

struct TRegistry
{
    std::mutex Lock;
    std::vector<QString> Paths; // handle = index + 1
    std::map<QString, TWindow::TImpl*> Windows;
};

TRegistry& registry()
{
    static TRegistry r;
    return r;
}

int remainingMs(const QDeadlineTimer& deadline)
{
    if (deadline.isForever())
        return -1;
    return int(std::max<qint64>(0, deadline.remainingTime()));
}

// One request on its own connection, and its answer.
std::optional<std::intptr_t> exchange(const QString& path, const Wire::TRequest& request,
                                      TBound bound)
{
    if (TWindow::TImpl* own = Local::WindowAt(path))
        return Local::Serve(*own, request);

    QDeadlineTimer deadline = bound.count() < 0 ? QDeadlineTimer(QDeadlineTimer::Forever)
                                                : QDeadlineTimer(bound.count());
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(remainingMs(deadline))) {
        Local::SetLastError(u"窗口不在了：" + socket.errorString());
        return std::nullopt;
    }
    socket.write(Wire::EncodeRequest(request));
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(remainingMs(deadline))) {
            Local::SetLastError(deadline.hasExpired() ? QStringLiteral("窗口没有在限定时间内收下")
                                                      : QStringLiteral("窗口没有收下就断开了"));
            return std::nullopt;
        }
    }
    QByteArray answer;
    while (answer.size() < Wire::AnswerSize) {
        if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(remainingMs(deadline))) {
            Local::SetLastError(deadline.hasExpired() ? QStringLiteral("窗口没有在限定时间内应答")
                                                      : QStringLiteral("窗口没有应答就断开了"));
            return std::nullopt;
        }
        answer += socket.read(Wire::AnswerSize - answer.size());
    }
    socket.abort();
    const auto result = Wire::DecodeAnswer(request.Kind, answer);
    if (!result)
        Local::SetLastError(std::string("窗口的应答无法识别"));
    return result;
}

std::optional<QString> checkedPath(THandle window)
{
    QString error;
    if (!Wire::EndpointFolder(&error)) {
        Local::SetLastError(error);
        return std::nullopt;
    }
    auto path = Local::PathOf(window);
    if (!path)
        Local::SetLastError(std::string("没有这个窗口"));
    return path;
}

// ---- Atoms -----------------------------------------------------------------

std::optional<QString> atomFolder()
{
    QString error;
    const auto folder = Wire::EndpointFolder(&error);
    if (!folder) {
        Local::SetLastError(error);
        return std::nullopt;
    }
    const QString atoms = *folder + u"/atoms";
    if (::mkdir(QFile::encodeName(atoms).constData(), 0700) != 0 && errno != EEXIST) {
        Local::SetLastError(atoms + u": 无法创建");
        return std::nullopt;
    }
    if (!Wire::FolderIsPrivate(atoms, true, &error)) {
        Local::SetLastError(error);
        return std::nullopt;
    }
    return atoms;
}

QString atomPath(const QString& atoms, int atom)
{
    return atoms + u"/a" + QString::number(atom, 16).toUpper().rightJustified(4, u'0');
}

bool validAtomText(const QByteArray& text)
{
    return !text.isEmpty() && text.size() <= Wire::MaxAtomText && !text.contains('\0');
}

std::optional<QByteArray> readAtomFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray text = file.read(Wire::MaxAtomText + 1);
    if (!validAtomText(text))
        return std::nullopt;
    return text;
}

} // namespace

// ---- Shared with PortableWindow.cpp ----------------------------------------

namespace Local {

THandle HandleFor(const QString& endpointPath)
{
    TRegistry& r = registry();
    std::lock_guard lock(r.Lock);
    for (std::size_t i = 0; i < r.Paths.size(); ++i)
        if (r.Paths[i] == endpointPath)
            return THandle(i + 1);
    r.Paths.push_back(endpointPath);
    return THandle(r.Paths.size());
}

std::optional<QString> PathOf(THandle window)
{
    TRegistry& r = registry();
    std::lock_guard lock(r.Lock);
    if (window == 0 || window > r.Paths.size())
        return std::nullopt;
    return r.Paths[window - 1];
}

void SetLastError(const std::string& reason)
{
    lastError = reason;
}

void SetLastError(const QString& reason)
{
    lastError = reason.toStdString();
}

void AddWindow(const QString& endpointPath, TWindow::TImpl* window)
{
    TRegistry& r = registry();
    std::lock_guard lock(r.Lock);
    r.Windows[endpointPath] = window;
}

void RemoveWindow(const QString& endpointPath)
{
    TRegistry& r = registry();
    std::lock_guard lock(r.Lock);
    r.Windows.erase(endpointPath);
}

TWindow::TImpl* WindowAt(const QString& endpointPath)
{
    TRegistry& r = registry();
    std::lock_guard lock(r.Lock);
    const auto it = r.Windows.find(endpointPath);
    return it == r.Windows.end() ? nullptr : it->second;
}

} // namespace Local

// ---- The services ------------------------------------------------------------

THandle FindTopWindow(const std::string& className, const std::string& caption)
{
    QString error;
    const auto folder = Wire::EndpointFolder(&error);
    if (!folder) {
        Local::SetLastError(error);
        return 0;
    }
    const QString path = Wire::EndpointPath(*folder, className, caption);
    if (!Local::WindowAt(path)) {
        // A socket file without its owner refuses at once; so does a name
        // that was never taken.
        QLocalSocket socket;
        socket.connectToServer(path);
        if (!socket.waitForConnected(int(FindBound.count()))) {
            Local::SetLastError(socket.errorString());
            return 0;
        }
        socket.abort();
    }
    return Local::HandleFor(path);
}

bool RestoreTopWindow(THandle window)
{
    const auto path = checkedPath(window);
    if (!path)
        return false;
    Wire::TRequest request;
    request.Kind = Wire::KindRestore;
    return exchange(*path, request, RestoreBound).has_value();
}

std::optional<std::intptr_t> SendWindowMessage(THandle window, const TMessage& message,
                                               TBound bound)
{
    const auto path = checkedPath(window);
    if (!path)
        return std::nullopt;
    Wire::TRequest request;
    request.Kind = Wire::KindMessage;
    request.Message = message;
    return exchange(*path, request, bound);
}

std::optional<std::intptr_t> SendWindowData(THandle window, std::uint32_t kind,
                                            const std::string& data, TBound bound)
{
    if (data.size() > MaxWindowData) {
        Local::SetLastError(std::string("要交给窗口的数据太多"));
        return std::nullopt;
    }
    const auto path = checkedPath(window);
    if (!path)
        return std::nullopt;
    Wire::TRequest request;
    request.Kind = Wire::KindData;
    request.DataKind = kind;
    request.Data = QByteArray(data.data(), qsizetype(data.size()));
    return exchange(*path, request, bound);
}

TAtom AddGlobalAtom(const std::string& text)
{
    const QByteArray bytes(text.data(), qsizetype(text.size()));
    if (!validAtomText(bytes)) {
        Local::SetLastError(std::string("原子的文字须为1到255个字节，且不含零字节"));
        return 0;
    }
    const auto atoms = atomFolder();
    if (!atoms)
        return 0;
    lastError.clear();
    const QByteArray hash = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
    const int first = (static_cast<unsigned char>(hash[0]) << 8 | static_cast<unsigned char>(hash[1])) %
                      Wire::AtomCount;

    // Written aside once, then linked in under the first free number: a
    // link never replaces a file, so two programs adding at once cannot
    // overwrite each other's atom.
    QString aside = *atoms + u"/.new-" + QString::number(::getpid()) + u'-' +
                    QString::fromLatin1(hash.toHex().left(16));
    {
        // Written and closed unbuffered, each step checked: on a full disk
        // the bytes fail to reach the file as late as its close, and an
        // empty or cut atom must never be linked in as if it were whole.
        const QByteArray asidePath = QFile::encodeName(aside);
        const int fd = ::open(asidePath.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        int error = fd < 0 ? errno : 0;
        if (fd >= 0) {
            error = PosixFiles::WriteAll(fd, -1, bytes.constData(), bytes.size());
            if (error == FileSystem::WroteNothing)
                error = ENOSPC;
            if (::close(fd) != 0 && error == 0)
                error = errno;
        }
        if (error != 0) {
            Local::SetLastError(aside + u": " + SystemErrorText(error));
            ::unlink(asidePath.constData());
            return 0;
        }
    }
    TAtom found = 0;
    for (int i = 0; i < Wire::AtomCount && found == 0; ++i) {
        const int atom = Wire::FirstAtom + (first + i) % Wire::AtomCount;
        const QString path = atomPath(*atoms, atom);
        if (::link(QFile::encodeName(aside).constData(), QFile::encodeName(path).constData()) == 0) {
            found = TAtom(atom);
            break;
        }
        if (errno != EEXIST) {
            Local::SetLastError(path + u": 无法创建");
            break;
        }
        if (readAtomFile(path) == bytes)
            found = TAtom(atom);
    }
    QFile::remove(aside);
    if (found == 0 && lastError.empty())
        Local::SetLastError(std::string("原子表已满"));
    return found;
}

std::optional<std::string> GlobalAtomText(TAtom atom)
{
    if (atom < Wire::FirstAtom)
        return std::nullopt;
    const auto atoms = atomFolder();
    if (!atoms)
        return std::nullopt;
    const auto text = readAtomFile(atomPath(*atoms, atom));
    if (!text)
        return std::nullopt;
    return text->toStdString();
}

int StartProgram(const std::string& program, const std::vector<std::string>& arguments)
{
    const QString path = QFile::decodeName(QByteArray(program.data(), qsizetype(program.size())));
    QStringList args;
    for (const std::string& a : arguments)
        args << QFile::decodeName(QByteArray(a.data(), qsizetype(a.size())));
    if (path.isEmpty()) {
        Local::SetLastError(std::string("没有给出程序"));
        return 2;
    }
    // QProcess never goes through a shell: every argument arrives as it is.
    if (QProcess::startDetached(path, args))
        return 33;
    const QFileInfo info(path);
    if (path.contains(u'/') && !info.exists()) {
        Local::SetLastError(path + u": 文件不存在");
        return 2; // the classic "file not found"
    }
    Local::SetLastError(path + u": 无法启动");
    return info.exists() && !info.isExecutable() ? 5 : 2;
}

std::string LastError()
{
    return lastError;
}

} // namespace WindowServices
