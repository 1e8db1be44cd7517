#pragma once

#include <QString>

#include <stdexcept>

class QIODevice;

// What the program shows in its standard error box. Every command runs through
// one dispatcher that catches these (and any std::exception) and shows the
// message; no exception crosses the event loop.
class TelvoraError : public std::runtime_error
{
public:
    explicit TelvoraError(const QString& message);
    // An error about one thing the user named (a file, a text, a command):
    // Subject and Reason apart, for a console line "Subject：Reason"; Message
    // is what the error box shows.
    TelvoraError(const QString& subject, const QString& reason, const QString& message);
    QString message() const;

    // Empty for an error that names nothing.
    const QString& subject() const { return m_subject; }
    const QString& reason() const { return m_reason; }

private:
    QString m_subject;
    QString m_reason;
};

// A file could not be created, opened, read, written or closed.
class InOutError : public TelvoraError
{
public:
    // The message names the file and the reason: "<path>: <reason>".
    InOutError(const QString& path, const QString& reason);
    // A message of its own, for the texts the program quotes exactly
    // (a missing scheme file is the path followed by "不存在").
    InOutError(const QString& path, const QString& reason, const QString& message);

    const QString& path() const { return subject(); }

    static InOutError fileNotFound(const QString& path);
    // A folder given where a file is read.
    static InOutError isFolder(const QString& path);
    // A step on Device that has just failed, in words: What ("不能创建"),
    // "：" and the system's reason in the program's language. Called right
    // after the failure, before anything else can change the system's error
    // number; the device's own text stands in when the system kept none.
    static InOutError failed(const QString& path, const QIODevice& device, const QString& what);
    // A read (or seek) that has just failed, as the writes say theirs
    // ("读取失败：输入/输出错误（EIO）"); a write or flush ("写入失败：…").
    static InOutError readFailed(const QString& path, const QIODevice& device);
    static InOutError writeFailed(const QString& path, const QIODevice& device);
};

// A row, a count or an index outside what the table or the record can hold.
class RangeError : public TelvoraError
{
public:
    using TelvoraError::TelvoraError;
    // About the file Subject: "<subject>: <reason>".
    RangeError(const QString& subject, const QString& reason);
};

// The text to show for any exception that reached the dispatcher.
QString errorMessage(const std::exception& e);

// The same for a console line after the program's name: "Subject：Reason"
// for an error that names what it is about, the message otherwise.
QString ConsoleMessage(const std::exception& e);

// The error number of the last failed system call of this thread: errno on
// POSIX systems, GetLastError() on Windows.
int LastSystemError();

// What a failed system call's error number (as LastSystemError gives it) means,
// in the program's language, with the number's symbolic name for a search
// ("磁盘空间不足（ENOSPC）", "文件正由另一个程序使用（ERROR_SHARING_VIOLATION）");
// an error number without a text of ours gives the system's own text and the
// number.
QString SystemErrorText(int error);
