#pragma once

// The conversion of one text through a table, in pieces: plain C++, without
// Qt. TextConverter.h adds the streaming of files and devices.

#include "ConversionTable.h"
#include "ConvertCounts.h"
#include "TextSize.h"

#include <cstdint>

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
    TTextSize ChunkSize = 256 * 1024;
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
                       const char* head, TTextSize size);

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
    static TTextSize MaxOutput(TTextSize size) { return 3 * (size + 8) + 16; }

    // Converts the next Size bytes of the text into Out, which has room for
    // MaxOutput(Size) bytes; returns how many were written.
    TTextSize Feed(const char* data, TTextSize size, char* out);
    // Ends the text: what was held back for the next piece is written (a
    // lead byte alone at the end is a one-byte character; an incomplete
    // Unicode character is undecodable).
    TTextSize Finish(char* out);

    // What was counted so far; the first lines are final once Finish is done.
    const TConvertCounts& Counts() const { return m_counts; }
    TTextSize Replaced() const { return m_counts.Replaced.Count; }

private:
    enum class Reading { CodePage, Utf8, Utf16LE, Utf16BE };
    enum Kind { KindReplaced, KindUnmapped, KindUndecodable };

    TTextSize start(char* out);
    TTextSize writeMark(std::uint8_t* o);
    void useForms(const TTextForms& forms);
    TTextSize run(const std::uint8_t* p, TTextSize size, std::uint8_t*& o, bool final);
    TTextSize runCodePage(const std::uint8_t* p, TTextSize size, std::uint8_t*& o, bool final);
    const std::uint8_t* runCodePageExactly(const std::uint8_t* p, const std::uint8_t* limit,
                                           const std::uint8_t* end, bool final, std::uint8_t*& o);
    TTextSize runUtf8(const std::uint8_t* p, TTextSize size, std::uint8_t*& o, bool final);
    TTextSize runUtf16(const std::uint8_t* p, TTextSize size, std::uint8_t*& o, bool final,
                       bool little);
    TTextSize countLines(const std::uint8_t* p, TTextSize size) const;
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
