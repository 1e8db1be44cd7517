#pragma once

#include "ConversionTable.h"
#include "Errors.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

class QIODevice;

// A text that is not what its encoding says (invalid UTF-8, a lone
// surrogate, an odd number of bytes in UTF-16). The message names the text
// and its line: "<name>:<line>: <reason>" (on a console, the subject <name>
// and the reason "第 <line> 行：<reason>").
class TextFormatError : public TelvoraError
{
public:
    TextFormatError(const QString& name, qint64 line, const QString& reason);
    qint64 line() const { return m_line; }

private:
    qint64 m_line;
};

struct TConvertOptions
{
    // How a text is read when the front column is Unicode. Auto: UTF-16 with
    // its byte-order mark, UTF-8 otherwise (with or without a mark).
    TUnicodeForm Input = TUnicodeForm::Auto;
    // How it is written when the back column is Unicode. Auto: the form it
    // was read in, UTF-8 when the front column is double-byte.
    TUnicodeForm Output = TUnicodeForm::Auto;
    // Bytes read at a time; memory is a few times this, whatever the text.
    qsizetype ChunkSize = 256 * 1024;
};

// Streams one text through a conversion table, piece by piece: a character
// cut in two by the pieces is put together again. Not thread-safe itself;
// one converter per text, any number of them on one table.
class TTextConverter
{
public:
    // Name stands for the text in error messages.
    TTextConverter(const TConversionTable& table, const TConvertOptions& options, QString name);

    // The room Feed and Finish need in Out for Size bytes of input.
    static qsizetype MaxOutput(qsizetype size) { return 7 * (size + 8) + 16; }

    // Converts the next Size bytes of the text into Out, which has room for
    // MaxOutput(Size) bytes; returns how many were written. Throws
    // TextFormatError.
    qsizetype Feed(const char* data, qsizetype size, char* out);
    // Ends the text: what was held back for the next piece is written or
    // refused (a lead byte alone at the end is a one-byte character).
    qsizetype Finish(char* out);

    // Characters that matched a row (deleted ones included) so far.
    qint64 Replaced() const { return m_replaced; }

private:
    struct Entry
    {
        std::uint8_t Bytes[7];
        std::uint8_t Info; // bits 0-3 the size, bit 7 replaced
    };
    enum class Reading { CodePage, Utf8, Utf16LE, Utf16BE };

    qsizetype start(char* out);
    void buildEntries(TUnicodeForm outForm);
    qsizetype run(const std::uint8_t* p, qsizetype size, std::uint8_t*& o, bool final);
    // Runs a kernel with the lookup of the table in use (compact or full).
    template <typename Run> qsizetype withLookup(Run run);
    template <typename Lookup>
    qsizetype runCodePageWith(const std::uint8_t* p, qsizetype size, std::uint8_t*& o, bool final,
                              Lookup lookup);
    template <typename Lookup>
    qsizetype runUtf8With(const std::uint8_t* p, qsizetype size, std::uint8_t*& o, Lookup lookup);
    template <typename Lookup>
    qsizetype runUtf16With(const std::uint8_t* p, qsizetype size, std::uint8_t*& o, bool little,
                           Lookup lookup);
    // Out-of-line, with the output pointer by value, so that the kernels keep theirs in a register.
    std::uint8_t* writeSupplementary(char32_t codePoint, std::uint8_t* o);
    [[noreturn]] void fail(qint64 lines, const QString& reason);

    const TConversionTable& m_table;
    TConvertOptions m_options;
    QString m_name;
    bool m_started = false;
    Reading m_reading = Reading::CodePage;
    TUnicodeForm m_outForm = TUnicodeForm::Auto; // Unicode back column only
    std::vector<Entry> m_entries;
    // The same table in four bytes an entry (three bytes and the info in
    // the top byte) when no entry is longer: half the cache, and the common
    // case of two code pages.
    std::vector<std::uint32_t> m_compact;
    std::array<std::uint8_t, 256> m_lead{};
    std::uint8_t m_held[8] = {};
    int m_heldSize = 0;
    qint64 m_lines = 0; // line ends passed, for messages
    qint64 m_replaced = 0;
};

struct TConvertResult
{
    qint64 BytesRead = 0;
    qint64 BytesWritten = 0;
    qint64 Replaced = 0; // characters that matched a row, deleted ones included
    bool Cancelled = false;
};

// Reads In to its end, in pieces of Options.ChunkSize, and hands the
// converted text to Write piece by piece (Write throws on failure). Progress,
// when given, gets the bytes read so far after every piece; Cancel, when
// given and set, stops before the next piece with Cancelled set (what was
// written is the caller's to discard). Safe to run off the GUI thread.
TConvertResult ConvertStream(const TConversionTable& table, QIODevice& in, const QString& inName,
                             const std::function<void(const char*, qsizetype)>& write,
                             const TConvertOptions& options = {},
                             const std::function<void(qint64)>& progress = {},
                             const std::atomic<bool>* cancel = nullptr);

class TAtomicFile;

// ConvertStream into an atomic writer, which is committed at the end; an
// error or a cancel aborts it, so the target stays as it was.
TConvertResult ConvertInto(const TConversionTable& table, QIODevice& in, const QString& inName,
                           TAtomicFile& out, const TConvertOptions& options = {},
                           const std::function<void(qint64)>& progress = {},
                           const std::atomic<bool>* cancel = nullptr);

// One file into another, written atomically. Refuses (InOutError) an input
// that is missing or a folder, and an output that is the input itself.
TConvertResult ConvertFile(const TConversionTable& table, const QString& inPath,
                           const QString& outPath, const TConvertOptions& options = {},
                           const std::function<void(qint64)>& progress = {},
                           const std::atomic<bool>* cancel = nullptr);

// Whether two paths name one existing file (hard and symbolic links and relative
// names resolved).
bool IsSameFile(const QString& a, const QString& b);

// Refuses (InOutError naming Out) to write Out when it is the file In: the
// output would overwrite the input while it is read.
void RefuseOverInput(const QString& in, const QString& out);
