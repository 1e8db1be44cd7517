#pragma once

// Many outputs of one run committed together, so that a batch of thousands
// of small files costs about what copying them and one sync cost. Each output
// keeps the atomic writer's promise (AtomicFile.h): afterwards it is the old
// file or the whole new one, and it is on the disk before it is said to be
// done. What is shared: the temporaries, written by any number of threads,
// are synced together (one step for a whole file system where the system
// has one), then given their names, then the names are synced (that step
// again, else each folder once); the leftovers of interrupted saves are
// looked for once in each folder of the run, not after every file.
//
// A kill at any moment leaves each target old or new, and at most
// temporaries of our own name pattern that the next run (or any save into
// that folder) removes (a new output under a made-up name has no name at all
// until it is complete: AtomicFile.h).
//
// Threads: Add, CleanFolder and Finish may be called from any thread. Done
// callbacks run on the thread that commits, one at a time, never under the
// group's lock (a callback may Add).

#include "AtomicFile.h"

#include <QString>

#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

class TCommitGroup
{
public:
    // What becomes of one output: null once it is committed, the exception
    // (InOutError naming it) when it could not be.
    using TDone = std::function<void(std::exception_ptr)>;

    // Outputs waiting for their commit before the next commit starts.
    static constexpr size_t DefaultBatch = 512;
    explicit TCommitGroup(size_t batch = DefaultBatch);
    // What was not committed is dropped, its targets as they were.
    ~TCommitGroup();
    TCommitGroup(const TCommitGroup&) = delete;
    TCommitGroup& operator=(const TCommitGroup&) = delete;

    // Takes a written output; Done is called once it is committed or failed.
    void Add(std::unique_ptr<TAtomicFile> file, TDone done);
    // Removes what interrupted saves left in Folder, the first time it is
    // asked for that folder in this group (an output added there asks too).
    void CleanFolder(const QString& folder);
    // Commits all that was added; returns once every Done has been called.
    void Finish();

private:
    struct TPending
    {
        std::unique_ptr<TAtomicFile> File;
        TDone Done;
    };
    void commit(std::vector<TPending> pending);

    const size_t m_batch;
    std::mutex m_mutex;
    std::vector<TPending> m_pending;
    std::set<QString> m_cleaned;
    int m_committing = 0;
    std::condition_variable m_idle;
    std::mutex m_doneMutex;
};
