#include "CommitGroup.h"

#include "Errors.h"
#include "FileSystem.h"

#include <QDir>

#include <algorithm>

TCommitGroup::TCommitGroup(size_t batch) : m_batch(std::max<size_t>(batch, 1)) {}

TCommitGroup::~TCommitGroup()
{
    std::unique_lock lock(m_mutex);
    m_idle.wait(lock, [this] { return m_committing == 0; });
    // The writers abort as they go: the temporaries removed, the targets kept.
    m_pending.clear();
}

void TCommitGroup::CleanFolder(const QString& folder)
{
    // As named: a folder named in two ways is only looked at twice.
    {
        const std::lock_guard lock(m_mutex);
        if (!m_cleaned.insert(folder).second)
            return;
    }
    // Our own temporaries are held open and locked until they have their
    // names, so that the clean-up never takes one of them.
    RemoveStaleTemporaries(folder);
}

void TCommitGroup::Add(std::unique_ptr<TAtomicFile> file, TDone done)
{
    CleanFolder(file->folder());
    // Its data goes to the disk from now on, while the others are written,
    // so that the group's sync has the least left to wait for (on the
    // thread that wrote it, where the system allots its blocks).
    if (const FileSystem::THandle* handle = file->replacementHandle())
        FileSystem::StartWriteback(*handle, 0, 0);
    std::vector<TPending> full;
    {
        const std::lock_guard lock(m_mutex);
        m_pending.push_back({std::move(file), std::move(done)});
        if (m_pending.size() < m_batch)
            return;
        full.swap(m_pending);
        ++m_committing;
    }
    commit(std::move(full));
}

void TCommitGroup::Finish()
{
    std::vector<TPending> rest;
    {
        std::unique_lock lock(m_mutex);
        rest.swap(m_pending);
        ++m_committing;
    }
    commit(std::move(rest));
    std::unique_lock lock(m_mutex);
    m_idle.wait(lock, [this] { return m_committing == 0; });
}

namespace {

// The entries of Folders on the disk, by one step for each file system
// that holds one of them.
bool syncNamesTogether(const std::vector<QString>& folders)
{
    std::vector<FileSystem::THandle> open(folders.size());
    std::vector<const FileSystem::THandle*> handles;
    for (size_t f = 0; f < folders.size(); ++f) {
        if (FileSystem::Open(folders[f], FileSystem::TOpen::Read, open[f]) != FileSystem::Ok)
            return false;
        handles.push_back(&open[f]);
    }
    return FileSystem::SyncFileSystems(handles) == FileSystem::Ok;
}

} // namespace

void TCommitGroup::commit(std::vector<TPending> pending)
{
    // The data of every replacement first, in one step for each file system
    // where there is one; a file whose data is not known to be on the disk
    // syncs its own as it is committed (and says so when that fails).
    // One file of each folder stands for its file system.
    std::vector<const FileSystem::THandle*> handles;
    std::set<QString> seen;
    bool any = false;
    for (const TPending& p : pending)
        if (const FileSystem::THandle* h = p.File->replacementHandle()) {
            any = true;
            if (seen.insert(p.File->folder()).second)
                handles.push_back(h);
        }
    const bool synced = any && FileSystem::CanSyncFileSystems() &&
                        FileSystem::SyncFileSystems(handles) == FileSystem::Ok;

    // Then the names, and each folder's entries once.
    std::vector<std::exception_ptr> errors(pending.size());
    std::vector<QString> folders;
    std::vector<size_t> folderOf(pending.size(), size_t(-1));
    for (size_t i = 0; i < pending.size(); ++i) {
        TAtomicFile& file = *pending[i].File;
        try {
            if (file.replacementHandle()) {
                file.commitRenamed(synced);
                const auto at = std::find(folders.begin(), folders.end(), file.folder());
                folderOf[i] = size_t(at - folders.begin());
                if (at == folders.end())
                    folders.push_back(file.folder());
            } else {
                file.commit();
            }
        } catch (...) {
            errors[i] = std::current_exception();
        }
    }
    std::vector<std::exception_ptr> folderErrors(folders.size());
    // Where the data went to the disk in one step for each file system, the
    // names do too: a folder's own sync asks the disk to flush its cache
    // every time, even when the journal holds nothing new (a tree of a
    // hundred folders paid it a hundred times a round). Only when that step
    // fails is each folder synced on its own, to tell which.
    const bool namesSynced = synced && syncNamesTogether(folders);
    for (size_t f = 0; !namesSynced && f < folders.size(); ++f) {
        try {
            TAtomicFile::syncFolder(QDir::toNativeSeparators(folders[f]), folders[f]);
        } catch (...) {
            folderErrors[f] = std::current_exception();
        }
    }
    for (size_t i = 0; i < pending.size(); ++i) {
        if (!errors[i] && folderOf[i] != size_t(-1) && folderErrors[folderOf[i]]) {
            // The message names the file, as a single commit's would.
            try {
                std::rethrow_exception(folderErrors[folderOf[i]]);
            } catch (const InOutError& e) {
                errors[i] = std::make_exception_ptr(
                    InOutError(pending[i].File->displayPath(), e.reason()));
            } catch (...) {
                errors[i] = std::current_exception();
            }
        }
    }
    {
        const std::lock_guard lock(m_doneMutex);
        for (size_t i = 0; i < pending.size(); ++i) {
            pending[i].File.reset();
            if (pending[i].Done)
                pending[i].Done(errors[i]);
        }
    }
    {
        const std::lock_guard lock(m_mutex);
        --m_committing;
    }
    m_idle.notify_all();
}
