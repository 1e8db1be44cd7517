#pragma once

#include <QByteArray>
#include <QString>

// Files as fixtures: what a suite writes before a command and reads back
// after it. A fixture that cannot be written throws std::runtime_error, which
// QtTest reports as a failure of the test.
namespace testkit {

// The whole content of a file, or "<unreadable>" when it cannot be opened, so
// that a missing file never passes for an empty one.
QByteArray FileBytes(const QString& path);

// Writes Bytes as the whole content of the file, replacing what was there.
void WriteFile(const QString& path, const QByteArray& bytes);

// The file's immutable flag (chattr +i) set for the life of the guard: it
// cannot be written, renamed or deleted then, by root neither. ok() is false
// where it could not be set (not root, or a file system without the flag).
class TImmutable
{
public:
    explicit TImmutable(const QString& path);
    ~TImmutable();
    TImmutable(const TImmutable&) = delete;
    TImmutable& operator=(const TImmutable&) = delete;

    bool ok() const { return FOk; }

private:
    QByteArray FPath;
    bool FOk = false;
};

} // namespace testkit
