#pragma once

#include "AtomicFile.h"
#include "ConversionTable.h"
#include "ConvertCounts.h"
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

struct TConvertOptions
{
    // How a text is read when the front column is Unicode. Auto: UTF-16 with
    // its byte-order mark, UTF-8 otherwise (with or without a mark).
    TUnicodeForm Input = TUnicodeForm::Auto;
    // How it is written when the back column is Unicode. Auto: the form it
    // was read in, UTF-8 when the front column is double-byte.
    TUnicodeForm Output = TUnicodeForm::Auto;
    // Bytes read at a time, and the size of the pieces that threads convert
    // side by side; memory is a few times this for each thread, whatever the
    // text.
    qsizetype ChunkSize = 256 * 1024;
    // Threads that convert one text, the caller's among them (it writes the
    // output for all and converts between the writes): 0 for
    // DefaultConvertThreads(), 1 for the caller's alone.
    int Threads = 0;
    // A text that loses characters (unmapped or undecodable) is an error
    // (TextLossError) once it has been read to its end, and an atomic output
    // is then not written.
    bool Strict = false;
};

// The forms of one text, known from its first bytes.
struct TTextForms
{
    TUnicodeForm Input = TUnicodeForm::Auto;  // Auto for a double-byte front
    TUnicodeForm Output = TUnicodeForm::Auto; // Auto for a double-byte back
    int MarkSize = 0;       // the byte-order mark read at the start
    bool WriteMark = false; // the output begins with its own mark
};

// The forms of a text that begins with Head (its first three bytes, or all
// of it when it is shorter).
TTextForms DetectForms(const TConversionTable& table, const TConvertOptions& options,
                       const char* head, qsizetype size);

// Streams one text through a conversion table, piece by piece: a character
// cut in two by the pieces is put together again. Nothing in a text is an
// error: what cannot be read or written is counted (Counts) and written as
// the table says. Not thread-safe itself; one converter per text, any
// number of them on one table.
class TTextConverter
{
public:
    TTextConverter(const TConversionTable& table, const TConvertOptions& options);
    // For a text whose forms are known (DetectForms): BeginsText for its
    // first part (its mark is skipped and the output's written), else a part
    // that begins at a character after the mark.
    TTextConverter(const TConversionTable& table, const TTextForms& forms, bool beginsText);

    // The room Feed and Finish need in Out for Size bytes of input.
    static qsizetype MaxOutput(qsizetype size) { return 3 * (size + 8) + 16; }

    // Converts the next Size bytes of the text into Out, which has room for
    // MaxOutput(Size) bytes; returns how many were written.
    qsizetype Feed(const char* data, qsizetype size, char* out);
    // Ends the text: what was held back for the next piece is written (a
    // lead byte alone at the end is a one-byte character; an incomplete
    // Unicode character is undecodable).
    qsizetype Finish(char* out);

    // What was counted so far; the first lines are final once Finish is done.
    const TConvertCounts& Counts() const { return m_counts; }
    qint64 Replaced() const { return m_counts.Replaced.Count; }
    // The forms in use, once the first bytes were read.
    const TTextForms& Forms() const { return m_forms; }

private:
    enum class Reading { CodePage, Utf8, Utf16LE, Utf16BE };
    enum Kind { KindReplaced, KindUnmapped, KindUndecodable };

    qsizetype start(char* out);
    qsizetype writeMark(std::uint8_t* o);
    void useForms(const TTextForms& forms);
    qsizetype run(const std::uint8_t* p, qsizetype size, std::uint8_t*& o, bool final);
    qsizetype runCodePage(const std::uint8_t* p, qsizetype size, std::uint8_t*& o, bool final);
    const std::uint8_t* runCodePageExactly(const std::uint8_t* p, const std::uint8_t* limit,
                                           const std::uint8_t* end, bool final, std::uint8_t*& o);
    qsizetype runUtf8(const std::uint8_t* p, qsizetype size, std::uint8_t*& o, bool final);
    qsizetype runUtf16(const std::uint8_t* p, qsizetype size, std::uint8_t*& o, bool final,
                       bool little);
    qint64 countLines(const std::uint8_t* p, qsizetype size) const;
    // The rare cases, out of line so that the loops keep their registers.
    std::uint32_t note(std::uint32_t entry, std::uint32_t word, const std::uint8_t* at);
    void noteKind(Kind kind, const std::uint8_t* at, const TCharCode& code);
    std::uint8_t* writeSupplementary(char32_t codePoint, const std::uint8_t* at, std::uint8_t* o);
    std::uint8_t* writeUndecodable(const std::uint8_t* at, int size, std::uint8_t* o);

    const TConversionTable& m_table;
    TConvertOptions m_options;
    bool m_started = false;
    TTextForms m_forms;
    Reading m_reading = Reading::CodePage;
    const TEntryTable* m_entries = nullptr;
    // Undecodable bytes go out as read: the output is the input's own form.
    bool m_undecodableAsRead = false;
    int m_skip = 0;            // bytes of the input's mark still to skip
    bool m_markPending = false; // the output's mark is still to write
    std::uint8_t m_held[8] = {};
    int m_heldSize = 0;
    TConvertCounts m_counts;
    // The entry flags that call note(): the first replaced character is
    // noted once, every loss always; a lead byte alone is looked at always.
    std::uint32_t m_watch = TEntryTable::Replaced | TEntryTable::Unmapped |
                            TEntryTable::Undecodable | TEntryTable::LeadAlone;
    // Where in the current run the first of a kind was, until its line is known.
    const std::uint8_t* m_firstAt[3] = {};
    char32_t m_lastSupplementary = 0;
    std::uint16_t m_lastSupplementaryCode = 0;
};

struct TConvertResult
{
    qint64 BytesRead = 0;
    qint64 BytesWritten = 0;
    TConvertCounts Counts;
    bool Cancelled = false;
};

// The threads a conversion uses when not told: one a core of those this
// process may use, but at most DefaultThreadsCap. Each thread holds about a
// megabyte of pieces, so memory stays near 50 MB on any machine, and the
// disk, not the cores, limits well before that many.
constexpr int DefaultThreadsCap = 32;
int DefaultConvertThreads();

// Reads In to its end, in pieces of Options.ChunkSize, and hands the
// converted text to Write piece by piece, in order (Write throws on
// failure). A text of more than one piece is converted by Options.Threads
// threads side by side, each piece cut where no character is cut (after a
// byte that is neither a lead nor a trail byte, before a byte that begins a
// UTF-8 character, between two UTF-16 units that are not a surrogate pair):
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

// SameFile, SamePath and RefuseOverInput are the platform's (FileIdentity.h).

// Refuses (InOutError naming Out) to write a conversion's output over the
// scheme it converts with (under any name, hard links included).
void RefuseOverScheme(const QString& scheme, const QString& out);
