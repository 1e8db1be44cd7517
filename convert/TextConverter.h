#pragma once

#include "AtomicFile.h"
#include "CommitGroup.h"
#include "TextConverterCore.h"
#include "Errors.h"
#include "FileIdentity.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>

class QIODevice;

// A text that lost characters on the way, where that is refused (Strict):
// the message names the text, how many were lost of each kind, and where the
// first was.
class TextLossError : public TelvoraError
{
public:
    TextLossError(const QString& name, const TConvertCounts& counts);
    const TConvertCounts& counts() const { return m_counts; }

private:
    TConvertCounts m_counts;
};

struct TConvertResult
{
    qint64 BytesRead = 0;
    qint64 BytesWritten = 0;
    TConvertCounts Counts;
    bool Cancelled = false;
};

// The cores a conversion may use: one a core of those this process may use,
// but at most ConvertCoresCap (Ostrel's batch converts that many files at
// once). Each thread holds about a megabyte of pieces, so memory stays near
// 50 MB on any machine.
constexpr int ConvertCoresCap = 32;
int ConvertCores();
// The threads that convert one text when not told: ConvertCores(), but at
// most TextThreadsCap. One thread writes the text's output in order, and that
// writer is the limit: beyond about eight, more threads only contend with it
// (100 MB of GBK into a synced file on 15 cores: 88 ms with 4 to 8 threads,
// 103 ms with 15; of UTF-8 through a Unicode scheme: 70 ms against 87 ms).
constexpr int TextThreadsCap = 8;
int DefaultConvertThreads();

// Reads In to its end, in pieces of Options.ChunkSize, and hands the
// converted text to Write piece by piece, in order (Write throws on
// failure). A text of more than one piece is converted by Options.Threads
// threads side by side, each piece cut where no character is cut: in a
// double-byte text after a byte that is no lead byte, else where its pairs
// end counted from where a character surely begins (PieceCutter.h); before a
// byte that begins a UTF-8 character; between two UTF-16 units that are not
// a surrogate pair (a Unicode piece with no such place near its end goes on
// in order with the converter of the one before it):
// the output and the counts are the same whatever the threads. Progress, when
// given, gets the bytes whose output was written so far after every piece;
// Cancel, when given and set, stops before the next piece with Cancelled set
// (what was written is the caller's to discard). Throws TextLossError at the
// end under Options.Strict.
//
// Threads: may be called from any thread; its own threads are joined before
// it returns or throws. Write and Progress are called on the calling thread
// only.
TConvertResult ConvertStream(const TConversionTable& table, QIODevice& in, const QString& inName,
                             const std::function<void(const char*, qsizetype)>& write,
                             const TConvertOptions& options = {},
                             const std::function<void(qint64)>& progress = {},
                             const std::atomic<bool>* cancel = nullptr);

// ConvertStream into an atomic writer, which is committed at the end; an
// error, a refused loss or a cancel aborts it, so the target stays as it was.
TConvertResult ConvertInto(const TConversionTable& table, QIODevice& in, const QString& inName,
                           TAtomicFile& out, const TConvertOptions& options = {},
                           const std::function<void(qint64)>& progress = {},
                           const std::atomic<bool>* cancel = nullptr);

// One file into another, written atomically. Refuses (InOutError) an input
// that is missing or a folder, and an output that is the input itself.
// Naming says whether the output's name was made up by the program (then
// never followed as a link, and taken only while free).
TConvertResult ConvertFile(const TConversionTable& table, const QString& inPath,
                           const QString& outPath, const TConvertOptions& options = {},
                           const std::function<void(qint64)>& progress = {},
                           const std::atomic<bool>* cancel = nullptr,
                           TAtomicFile::TNaming naming = TAtomicFile::TNaming::Given);

// ConvertFile for one of many outputs: once converted, the output is handed
// to Group, which commits it with the others and then calls Done; a cancelled
// or failed one is dropped here (and Done is not called).
TConvertResult ConvertFileInto(TCommitGroup& group, TCommitGroup::TDone done,
                               const TConversionTable& table, const QString& inPath,
                               const QString& outPath, const TConvertOptions& options = {},
                               const std::function<void(qint64)>& progress = {},
                               const std::atomic<bool>* cancel = nullptr,
                               TAtomicFile::TNaming naming = TAtomicFile::TNaming::Given);

// SameFile, SamePath and RefuseOverInput are the platform's (FileIdentity.h).

// Refuses (InOutError naming Out) to write a conversion's output over the
// scheme it converts with (under any name, hard links included).
void RefuseOverScheme(const QString& scheme, const QString& out);
// The same with the scheme's FileKey (FileIdentity.h) looked up once, for
// the many outputs of one run.
void RefuseOverScheme(const QByteArray& schemeKey, const QString& out);
