#pragma once

// How a step of the file system layer ended (FileSystem.h): plain C++, for
// the steps that need no Qt (PosixFiles.h).
namespace FileSystem {

// 0, the system's error number (errno on POSIX, GetLastError() on Windows;
// SystemErrorText says it in words), or one of the negative values below,
// which the writer words itself.
using TError = int;
inline constexpr TError Ok = 0;
inline constexpr TError WroteNothing = -1; // a write that wrote 0 bytes and gave no reason
inline constexpr TError Busy = -2;         // someone else holds the lock, also after the wait
inline constexpr TError NoLocks = -3;      // the file system keeps no locks
inline constexpr TError NoReader = -4;     // a FIFO that nobody reads
inline constexpr TError NameTaken = -5;    // something already has the name
// A replace that could neither finish nor be undone (Windows): the new content
// is still in the temporary, the old one under ReplaceBackupFor(temp).
inline constexpr TError Stranded = -6;
// The system or the file system cannot do it: the caller does it another way.
inline constexpr TError NotSupported = -7;

} // namespace FileSystem
