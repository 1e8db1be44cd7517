#pragma once

// The atomic writer's steps on POSIX systems that need no Qt, for
// FileSystem_unix.cpp. Names are the system's bytes.

#include "FileErrors.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include <csignal>
#include <sys/stat.h>

namespace PosixFiles {

using FileSystem::TError;

// An open file description lock on the whole file, not waited for: Ok, Busy
// (someone holds it), NoLocks (the file system keeps none) or the error.
TError TryLock(int fd, short type);

// All of Size bytes, at Offset, or where the file is when Offset is negative.
TError WriteAll(int fd, std::int64_t offset, const char* data, std::int64_t size);

// ---- Names removed when a signal ends the process --------------------------
//
// A save interrupted by Ctrl-C, a logout or a kill command should not leave
// its temporary file behind. SIGINT, SIGTERM and SIGHUP (unless ignored)
// remove every name on the list, then end the process as they would have.

// Installs the handlers, once per process.
void InstallRemovalOnSignals();
// Puts a copy of Name on the list; the slot it took, -1 when the list is full
// (the name is then left to the clean-up).
int ListForSignal(const char* name);
// Takes the slot's name off the list; Slot becomes -1.
void UnlistForSignal(int& slot);

// Creates Name exclusively for this user alone (0600), never through a link,
// with Name on the list above, and locked for its whole life: Ok with Fd and
// Slot set; NameTaken when the name is taken, or was taken from us by the
// clean-up of another process in the moment before the lock (the caller
// tries another name); otherwise the error. On failure nothing stays open or
// listed, and a file it made is removed again (one the clean-up holds is the
// clean-up's to remove).
TError CreateOwnFile(const char* name, int& fd, int& slot);

// Whether the two are one file (the device and inode).
bool SameFile(const struct stat& a, const struct stat& b);

// The folder of a path ("." for a bare name, "/" at the root), and a name in
// a folder.
std::string FolderOf(std::string_view path);
std::string InFolder(std::string_view folder, std::string_view name);

// Blocks the signals that end the process for its lifetime, so that a file
// is never created without its name on the list.
class TSignalsHeld
{
public:
    TSignalsHeld();
    ~TSignalsHeld();
    TSignalsHeld(const TSignalsHeld&) = delete;
    TSignalsHeld& operator=(const TSignalsHeld&) = delete;

private:
    sigset_t m_saved;
};

// Removes the regular files of this user in Folder whose names Ours accepts
// and that no writer holds (what we can lock, nobody is writing); never
// through a link, never waiting on a FIFO. Returns how many were removed.
int RemoveUnheldFiles(const char* folder, const std::function<bool(std::string_view)>& ours);

} // namespace PosixFiles
