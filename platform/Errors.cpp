#include "Errors.h"

#include "ErrorsSystem.h"

#include <QDir>
#include <QIODevice>

namespace {

// A path in a message is written as the system writes it: with backslashes
// on Windows (Qt's own form has slashes: Z:/tmp/... for Z:\tmp\...).
QString shown(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

} // namespace

TelvoraError::TelvoraError(const QString& message) : std::runtime_error(message.toStdString()) {}

TelvoraError::TelvoraError(const QString& subject, const QString& reason, const QString& message)
    : std::runtime_error(message.toStdString()), m_subject(subject), m_reason(reason)
{
}

QString TelvoraError::message() const
{
    return QString::fromUtf8(what());
}

InOutError::InOutError(const QString& path, const QString& reason)
    : InOutError(path, reason, shown(path) + u": " + reason)
{
}

InOutError::InOutError(const QString& path, const QString& reason, const QString& message)
    : TelvoraError(path, reason, message)
{
}

RangeError::RangeError(const QString& subject, const QString& reason)
    : TelvoraError(subject, reason, shown(subject) + u": " + reason)
{
}

InOutError InOutError::fileNotFound(const QString& path)
{
    return InOutError(path, QStringLiteral("不存在"), shown(path) + u"不存在");
}

InOutError InOutError::isFolder(const QString& path)
{
    return InOutError(path, QStringLiteral("是文件夹，不是文件"));
}

InOutError InOutError::failed(const QString& path, const QIODevice& device, const QString& what)
{
    const int error = LastSystemError();
    const QString reason = error != 0 ? SystemErrorText(error) : device.errorString();
    return InOutError(path, reason.isEmpty() ? what : what + u'：' + reason);
}

InOutError InOutError::readFailed(const QString& path, const QIODevice& device)
{
    return failed(path, device, QStringLiteral("读取失败"));
}

InOutError InOutError::writeFailed(const QString& path, const QIODevice& device)
{
    return failed(path, device, QStringLiteral("写入失败"));
}

QString errorMessage(const std::exception& e)
{
    // Everything we throw carries UTF-8; so do the standard library's own texts.
    return QString::fromUtf8(e.what());
}

QString ConsoleMessage(const std::exception& e)
{
    if (const auto* own = dynamic_cast<const TelvoraError*>(&e); own && !own->subject().isEmpty())
        return shown(own->subject()) + u'：' + own->reason();
    return errorMessage(e);
}

QString SystemErrorText(int error)
{
    for (const ErrorsSystem::TKnown& k : ErrorsSystem::Known())
        if (k.Error == error)
            return QString::fromUtf16(k.Text) + u'（' + QLatin1StringView(k.Name) + u'）';
    QString system = ErrorsSystem::SystemText(error);
    if (system.isEmpty())
        system = QStringLiteral("系统错误");
    return system + u'（' + QString::number(error) + u'）';
}
