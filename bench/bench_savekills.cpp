// Saves killed at random moments: each save of a full scheme runs in a child
// process that is sent SIGKILL somewhere between its start and its usual end.
// Afterwards the target must be the old scheme or the new one byte for byte
// (a torn target counts as a fault), and the editor's next start must leave
// none of our temporary files behind. The baseline is the plain save that
// writes into the file itself (open, truncate, write, sync, close), killed
// the same way: it shows what the count of torn files measures. The time of
// a save is the median of the two saves run in turn (each in a fresh child,
// as in the loops), with the fastest and slowest run.
//
// Usage: bench_savekills [KILLS]   (default 1000)

#include "AtomicFile.h"
#include "BenchSupport.h"
#include "Codes.h"
#include "Form1.h"
#include "Global.h"
#include "GridPanel.h"
#include "ScriptedDialogs.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <csignal>
#include <cstdio>
#include <memory>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

namespace {

std::unique_ptr<TCodes> scheme(std::uint16_t seed)
{
    auto c = std::make_unique<TCodes>();
    c->SchemeType = 11;
    c->Count = TCodes::Capacity;
    for (int k = 0; k < TCodes::Capacity; ++k)
        c->Entries[size_t(k)] = {std::uint16_t(seed + k), std::uint16_t(seed ^ k)};
    return c;
}

QByteArray bytesOf(const TCodes& c, const QString& scratch)
{
    c.SaveToFile(scratch);
    QFile f(scratch);
    f.open(QIODevice::ReadOnly);
    const QByteArray b = f.readAll();
    f.close();
    QFile::remove(scratch);
    return b;
}

QByteArray readTarget(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// The baseline: what a save without a temporary file does.
void plainSave(const QString& path, const QByteArray& bytes)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return;
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n <= 0)
            break;
        done += n;
    }
    // On the disk, as the atomic save's data is: the same durability, but
    // in place.
    ::fsync(fd);
    ::close(fd);
}

int ownTemporaries(const QString& folder, bool makeOld)
{
    int n = 0;
    const QStringList names =
        QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString& name : names) {
        if (!TAtomicFile::isOwnTemporaryName(QFile::encodeName(name)))
            continue;
        ++n;
        if (makeOld) {
            // The next start comes later than a minute after the kill.
            const std::time_t t = std::time(nullptr) - 120;
            const utimbuf times{t, t};
            ::utime(QFile::encodeName(folder + name).constData(), &times);
        }
    }
    return n;
}

struct Outcome {
    int oldKept = 0, newInPlace = 0, torn = 0, finished = 0;
};

// Kills Kills saves, alternating two schemes, each after a random delay
// within Window ms of its start.
Outcome killLoop(int kills, double windowMs, const QString& target, const QByteArray& a,
                 const QByteArray& b, const std::function<void(const QByteArray&)>& save)
{
    Outcome o;
    QRandomGenerator rng(14);
    for (int k = 0; k < kills; ++k) {
        const QByteArray before = readTarget(target);
        const QByteArray& next = before == a ? b : a;
        const auto delayUs = useconds_t(rng.bounded(windowMs * 1000.0));
        const pid_t child = ::fork();
        if (child == 0) {
            save(next);
            ::_exit(0);
        }
        ::usleep(delayUs);
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        if (WIFEXITED(status))
            ++o.finished;
        const QByteArray after = readTarget(target);
        if (after == before)
            ++o.oldKept;
        else if (after == next)
            ++o.newInPlace;
        else
            ++o.torn;
    }
    return o;
}

// A save in a fresh child, waited for.
std::function<void()> inChild(const std::function<void()>& save)
{
    return [save] {
        const pid_t child = ::fork();
        if (child == 0) {
            save();
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
    };
}

} // namespace

int main(int argc, char** argv)
{
    const int kills = argc > 1 ? std::max(1, atoi(argv[1])) : 1000;
    // No application object yet: the saves run in forked children, which
    // must not inherit Qt's threads. The folder is the editor's scheme folder.
    const QString folder = QString::fromLocal8Bit(argv[0]).section(u'/', 0, -2) + u"/user/";
    QDir().mkpath(folder);
    const QString target = folder + u"kill-loop.dtt";
    const QString scratch = folder + u"kill-loop-scratch.dtt";
    const auto first = scheme(0x1000), second = scheme(0x8000);
    const QByteArray a = bytesOf(*first, scratch), b = bytesOf(*second, scratch);

    // How long a save takes, in a fresh child as in the loop; the two in turn.
    const std::vector<bench::Timing> times =
        bench::Alternate(15, {{{}, inChild([&] { second->SaveToFile(target); })},
                              {{}, inChild([&] { plainSave(target, a); })}});
    const double atomicMs = times[0].Median, plainMs = times[1].Median;

    first->SaveToFile(target);
    const Outcome atomic = killLoop(kills, atomicMs, target, a, b, [&](const QByteArray& next) {
        (next == a ? *first : *second).SaveToFile(target);
    });
    const int leftBehind = ownTemporaries(folder, true);

    int leftAfterStart = -1;
    {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication app(argc, argv);
        // Whatever the start-up asks is answered No; nothing may wait for a person.
        TScriptedDialogs dialogs;
        for (int k = 0; k < 4; ++k)
            dialogs.Answer(TAnswer::No);
        TForm1 form; // the editor's start-up, which clears old leftovers
        leftAfterStart = ownTemporaries(UserDir(), false) +
                         (QDir(UserDir()) == QDir(folder) ? 0 : ownTemporaries(folder, false));
    }

    plainSave(target, a);
    const Outcome plain = killLoop(kills, plainMs, target, a, b,
                                   [&](const QByteArray& next) { plainSave(target, next); });
    QFile::remove(target);

    std::printf("Saves of a full scheme (88012 bytes) killed at a random moment, %d each\n\n", kills);
    std::printf("%-34s %10s %10s %10s %10s %10s\n", "", "ms/save", "old kept", "new whole",
                "finished", "TORN");
    std::printf("%-34s %10.2f %10d %10d %10d %10d\n", "atomic save (ours)", atomicMs,
                atomic.oldKept, atomic.newInPlace, atomic.finished, atomic.torn);
    std::printf("%-34s %10.2f %10d %10d %10d %10d\n", "baseline: plain, synced, in place",
                plainMs, plain.oldKept, plain.newInPlace, plain.finished, plain.torn);
    std::printf("(ms/save: median of 15 alternating runs; fastest-slowest %.2f-%.2f ms atomic, "
                "%.2f-%.2f ms plain)\n",
                times[0].Fastest, times[0].Slowest, times[1].Fastest, times[1].Slowest);
    std::printf("\nour temporary files left by the killed saves: %d; after the next start: %d\n",
                leftBehind, leftAfterStart);
    std::printf("time ratio atomic/plain: %.2f (both sync the data; the atomic save also writes a "
                "temporary file, puts it in place and syncs the folder)\n",
                atomicMs / plainMs);
    return atomic.torn == 0 && leftAfterStart == 0 ? 0 : 1;
}
