// A text streamed through the converter: read in pieces, each converted by
// one of several threads, written in order.

#include "TextConverter.h"

#include "AtomicFile.h"
#include "FileSystem.h"
#include "Global.h"

#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QThread>

#include <algorithm>
#include <cstring>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>


namespace {

// Bytes that grow without being zeroed first: only what is read into them
// is ever touched.
class TBytes
{
public:
    char* data() { return m_data.get(); }
    const char* data() const { return m_data.get(); }
    qsizetype size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    void clear() { m_size = 0; }

    // Room for Size bytes; the first ones kept.
    void resize(qsizetype size)
    {
        if (size > m_capacity) {
            const qsizetype capacity = std::max(size, 2 * m_capacity);
            std::unique_ptr<char[]> grown(new char[size_t(capacity)]);
            // Nothing to keep the first time: memcpy and memmove may not be
            // given the null buffer, even for no bytes.
            if (m_size != 0)
                std::memcpy(grown.get(), m_data.get(), size_t(m_size));
            m_data = std::move(grown);
            m_capacity = capacity;
        }
        m_size = size;
    }
    void assign(const char* from, qsizetype size)
    {
        resize(size);
        if (size != 0)
            std::memmove(m_data.get(), from, size_t(size));
    }
    void swap(TBytes& other) noexcept
    {
        std::swap(m_data, other.m_data);
        std::swap(m_size, other.m_size);
        std::swap(m_capacity, other.m_capacity);
    }

private:
    std::unique_ptr<char[]> m_data;
    qsizetype m_size = 0;
    qsizetype m_capacity = 0;
};

// One piece of a text on its way through a thread: its bytes, and once
// converted, its output and counts.
struct TPiece
{
    TBytes In;
    // The bytes of In that are the piece (the others were read around it).
    qsizetype Begin = 0, End = 0;
    qint64 Index = 0; // the piece's place in the text, for pieces read by position
    std::unique_ptr<char[]> Out;
    qsizetype OutCapacity = 0;
    qsizetype OutSize = 0;
    bool First = false;
    TConvertCounts Counts;
    std::exception_ptr Error;
    bool Done = false;
};

// Threads that convert pieces as they are handed in, in any order; the
// caller waits for each in turn, and converts pieces itself while the one
// it waits for is not ready (so that the caller's core, between writes, is
// not idle). Started on the first piece; stopped and joined when destroyed,
// the pieces in hand finished first.
class TPieceRunner
{
public:
    TPieceRunner(int threads, std::function<void(TPiece&)> work)
        : m_threads(threads), m_work(std::move(work))
    {
    }

    ~TPieceRunner()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_ready.notify_all();
        for (std::thread& t : m_running)
            t.join();
    }

    void submit(TPiece* piece)
    {
        if (m_running.empty())
            for (int i = 0; i < m_threads; ++i)
                m_running.emplace_back([this] { loop(); });
        {
            const std::lock_guard lock(m_mutex);
            piece->Done = false;
            m_queue.push_back(piece);
        }
        m_ready.notify_one();
    }

    // Whether Piece is converted; if not, converts the next piece that no
    // thread has begun, on the calling thread, and says false. Waits for
    // Piece only when there is none.
    bool readyOrHelp(TPiece* piece)
    {
        TPiece* next = nullptr;
        {
            std::unique_lock lock(m_mutex);
            if (m_queue.empty())
                m_finished.wait(lock, [piece] { return piece->Done; });
            if (piece->Done)
                return true;
            next = m_queue.front();
            m_queue.pop_front();
        }
        run(next);
        return false;
    }

private:
    void loop()
    {
        for (;;) {
            TPiece* piece = nullptr;
            {
                std::unique_lock lock(m_mutex);
                m_ready.wait(lock, [this] { return m_stop || !m_queue.empty(); });
                if (m_queue.empty())
                    return;
                piece = m_queue.front();
                m_queue.pop_front();
            }
            run(piece);
        }
    }

    void run(TPiece* piece)
    {
        try {
            m_work(*piece);
        } catch (...) {
            piece->Error = std::current_exception();
        }
        {
            const std::lock_guard lock(m_mutex);
            piece->Done = true;
        }
        m_finished.notify_all();
    }

    const int m_threads;
    const std::function<void(TPiece&)> m_work;
    std::mutex m_mutex;
    std::condition_variable m_ready, m_finished;
    std::deque<TPiece*> m_queue;
    bool m_stop = false;
    std::vector<std::thread> m_running;
};

// Where a piece of a text may end: the last place in Bytes (but not the
// very start) where no character is cut, or 0 when there is none.
class TCutter
{
public:
    TCutter(const TConversionTable& table, const TTextForms& forms)
        : m_cutAfter(table.CutAfter()),
          m_reading(!table.FrontIsUnicode() ? Reading::CodePage
                    : forms.Input == TUnicodeForm::Utf16LE ? Reading::Utf16LE
                    : forms.Input == TUnicodeForm::Utf16BE ? Reading::Utf16BE
                                                           : Reading::Utf8)
    {
    }

    qsizetype cut(const char* bytes, qsizetype size) const
    {
        const auto* p = reinterpret_cast<const std::uint8_t*>(bytes);
        switch (m_reading) {
        case Reading::CodePage:
            // After a byte that is neither a lead nor a trail byte: it is a
            // character of its own wherever it stands.
            for (qsizetype i = size - 1; i >= 0; --i)
                if (m_cutAfter[p[i]])
                    return i + 1;
            return 0;
        case Reading::Utf8:
            // Before a byte that is no continuation byte: nothing before it
            // ever takes it.
            for (qsizetype i = size - 1; i >= 1; --i)
                if ((p[i] & 0xC0) != 0x80)
                    return i;
            return 0;
        case Reading::Utf16LE:
        case Reading::Utf16BE: {
            // Between two units, where the first is no high surrogate.
            const int hi = m_reading == Reading::Utf16LE ? 1 : 0;
            for (qsizetype e = size & ~qsizetype(1); e >= 2; e -= 2)
                if (p[e - 2 + hi] < 0xD8 || p[e - 2 + hi] > 0xDB)
                    return e;
            return 0;
        }
        }
        return 0;
    }

    // The first place at or after At where no character is cut, in Bytes
    // that begin at an even offset of the text; -1 when Bytes end before one
    // is found (and the text goes on: its end is always such a place).
    qsizetype cutAtOrAfter(const char* bytes, qsizetype size, qsizetype at, bool textEnds) const
    {
        const auto* p = reinterpret_cast<const std::uint8_t*>(bytes);
        switch (m_reading) {
        case Reading::CodePage:
            for (qsizetype c = std::max<qsizetype>(at, 1); c <= size; ++c)
                if (m_cutAfter[p[c - 1]])
                    return c;
            break;
        case Reading::Utf8:
            for (qsizetype c = std::max<qsizetype>(at, 1); c < size; ++c)
                if ((p[c] & 0xC0) != 0x80)
                    return c;
            break;
        case Reading::Utf16LE:
        case Reading::Utf16BE: {
            const int hi = m_reading == Reading::Utf16LE ? 1 : 0;
            for (qsizetype c = std::max<qsizetype>(at + (at & 1), 2); c <= size; c += 2)
                if (p[c - 2 + hi] < 0xD8 || p[c - 2 + hi] > 0xDB)
                    return c;
            break;
        }
        }
        return textEnds ? size : -1;
    }

private:
    enum class Reading { CodePage, Utf8, Utf16LE, Utf16BE };
    const std::array<bool, 256>& m_cutAfter;
    const Reading m_reading;
};

// Reads a text in pieces that end where no character is cut: each is what
// the last one left over and at least Chunk bytes more, or the rest.
class TPieceReader
{
public:
    TPieceReader(QIODevice& in, const QString& name, qsizetype chunk)
        : m_in(in), m_name(name), m_chunk(chunk)
    {
    }

    // Reads until Bytes holds at least Want bytes or the text ends.
    void fill(TBytes& bytes, qsizetype want)
    {
        while (bytes.size() < want && !m_end) {
            const qsizetype at = bytes.size();
            bytes.resize(want);
            const qint64 n = m_in.read(bytes.data() + at, want - at);
            if (n < 0)
                throw InOutError::readFailed(m_name, m_in);
            m_end = n == 0;
            bytes.resize(at + std::max<qint64>(n, 0));
        }
    }

    // The next piece into Bytes; false when it is the last (or there is
    // none: Bytes is then empty).
    bool next(TBytes& bytes, const TCutter& cutter)
    {
        // Copied, so that each piece keeps its own buffer from one use to
        // the next: nothing is allocated, or faulted in, again.
        bytes.assign(m_rest.data(), m_rest.size());
        m_rest.clear();
        qsizetype want = std::max(bytes.size(), m_chunk);
        for (;;) {
            fill(bytes, want);
            if (m_end)
                return false;
            if (const qsizetype at = cutter.cut(bytes.data(), bytes.size()); at > 0) {
                m_rest.assign(bytes.data() + at, bytes.size() - at);
                bytes.resize(at);
                return true;
            }
            want += m_chunk; // no place to cut yet: read on
        }
    }

    // Bytes read ahead that the next piece begins with.
    void unread(TBytes& bytes) { m_rest.swap(bytes); }

private:
    QIODevice& m_in;
    const QString& m_name;
    const qsizetype m_chunk;
    TBytes m_rest;
    bool m_end = false;
};

void convertPiece(const TConversionTable& table, const TTextForms& forms, TPiece& piece)
{
    const qsizetype size = piece.End - piece.Begin;
    const qsizetype room = TTextConverter::MaxOutput(size);
    if (piece.OutCapacity < room) {
        piece.Out.reset(new char[size_t(room)]);
        piece.OutCapacity = room;
    }
    TTextConverter converter(table, forms, piece.First);
    piece.OutSize = converter.Feed(piece.In.data() + piece.Begin, size, piece.Out.get());
    piece.OutSize += converter.Finish(piece.Out.get() + piece.OutSize);
    piece.Counts = converter.Counts();
}

void deliverPiece(TPiece& piece, const std::function<void(const char*, qsizetype)>& write,
                  const std::function<void(qint64)>& progress, TConvertResult& result)
{
    if (piece.Error)
        std::rethrow_exception(piece.Error);
    if (piece.OutSize > 0)
        write(piece.Out.get(), piece.OutSize);
    result.BytesWritten += piece.OutSize;
    result.BytesRead += piece.End - piece.Begin;
    result.Counts.Append(piece.Counts);
    if (progress)
        progress(result.BytesRead);
}

TConvertResult convertSerially(const TConversionTable& table, QIODevice& in, const QString& inName,
                               const std::function<void(const char*, qsizetype)>& write,
                               const TConvertOptions& options,
                               const std::function<void(qint64)>& progress,
                               const std::atomic<bool>* cancel)
{
    TTextConverter converter(table, options);
    const qsizetype chunk = std::max<qsizetype>(options.ChunkSize, 1);
    // Left uninitialised: only what a text really fills is ever touched.
    const std::unique_ptr<char[]> input(new char[size_t(chunk)]);
    const std::unique_ptr<char[]> output(new char[size_t(TTextConverter::MaxOutput(chunk))]);
    TConvertResult result;
    for (;;) {
        if (cancel && cancel->load(std::memory_order_relaxed)) {
            result.Cancelled = true;
            result.Counts = converter.Counts();
            return result;
        }
        const qint64 n = in.read(input.get(), chunk);
        if (n < 0)
            throw InOutError::readFailed(inName, in);
        if (n == 0)
            break;
        result.BytesRead += n;
        const qsizetype m = converter.Feed(input.get(), n, output.get());
        if (m > 0)
            write(output.get(), m);
        result.BytesWritten += m;
        if (progress)
            progress(result.BytesRead);
    }
    const qsizetype m = converter.Finish(output.get());
    if (m > 0)
        write(output.get(), m);
    result.BytesWritten += m;
    result.Counts = converter.Counts();
    return result;
}

TConvertResult convertInPieces(const TConversionTable& table, QIODevice& in, const QString& inName,
                               const std::function<void(const char*, qsizetype)>& write,
                               const TConvertOptions& options,
                               const std::function<void(qint64)>& progress,
                               const std::atomic<bool>* cancel, int threads)
{
    const qsizetype chunk = std::max<qsizetype>(options.ChunkSize, 1);
    TPieceReader reader(in, inName, chunk);
    TConvertResult result;

    // The forms come from the first bytes; the cuts depend on them.
    TBytes head;
    reader.fill(head, std::max<qsizetype>(chunk, 4));
    const TTextForms forms = DetectForms(table, options, head.data(), head.size());
    const TCutter cutter(table, forms);

    const auto convert = [&table, &forms](TPiece& piece) {
        piece.Begin = 0;
        piece.End = piece.In.size();
        convertPiece(table, forms, piece);
    };
    const auto deliver = [&](TPiece& piece) { deliverPiece(piece, write, progress, result); };

    // Enough pieces in hand that no thread waits while the output is
    // written, and no more: memory stays a few pieces a thread.
    const size_t window = size_t(2 * threads);
    std::vector<std::unique_ptr<TPiece>> pieces;
    std::vector<TPiece*> free;
    std::deque<TPiece*> inHand;
    TPieceRunner runner(threads - 1, convert);

    reader.unread(head);
    bool more = true, first = true;
    for (;;) {
        while (more && inHand.size() < window) {
            if (cancel && cancel->load(std::memory_order_relaxed)) {
                result.Cancelled = true;
                more = false;
                break;
            }
            if (free.empty()) {
                pieces.push_back(std::make_unique<TPiece>());
                free.push_back(pieces.back().get());
            }
            TPiece* piece = free.back();
            free.pop_back();
            more = reader.next(piece->In, cutter);
            if (!more && piece->In.empty() && !first) {
                free.push_back(piece);
                break;
            }
            piece->First = first;
            if (first && !more) {
                // One piece: no thread is worth starting.
                convert(*piece);
                deliver(*piece);
                return result;
            }
            first = false;
            runner.submit(piece);
            inHand.push_back(piece);
        }
        if (inHand.empty())
            break;
        TPiece* piece = inHand.front();
        if (!runner.readyOrHelp(piece))
            continue; // another piece converted meanwhile: read on, then look again
        inHand.pop_front();
        if (cancel && cancel->load(std::memory_order_relaxed)) {
            result.Cancelled = true;
            more = false;
        }
        if (!result.Cancelled)
            deliver(*piece);
        free.push_back(piece);
    }
    return result;
}

// A file that can be read at any place: each thread reads its own piece
// (one read at a time, under a lock) and finds where it begins and ends from
// the bytes themselves, so that the calling thread only writes. Piece k is
// what lies between the first cuts at or after k × Chunk and (k + 1) × Chunk.
TConvertResult convertFileInPieces(const TConversionTable& table, QFile& in, qint64 size,
                                   const QString& inName,
                                   const std::function<void(const char*, qsizetype)>& write,
                                   const TConvertOptions& options,
                                   const std::function<void(qint64)>& progress,
                                   const std::atomic<bool>* cancel, int threads)
{
    // Even, so that every piece of a UTF-16 text is read from a unit.
    const qint64 chunk = std::max<qint64>(2, (options.ChunkSize + 1) & ~qint64(1));
    std::mutex reading;
    const auto readAt = [&](TBytes& bytes, qint64 from, qint64 to) {
        const std::lock_guard lock(reading);
        bytes.resize(qsizetype(to - from));
        qsizetype got = 0;
        if (!in.seek(from))
            throw InOutError::readFailed(inName, in);
        while (got < bytes.size()) {
            const qint64 n = in.read(bytes.data() + got, bytes.size() - got);
            if (n < 0)
                throw InOutError::readFailed(inName, in);
            if (n == 0)
                break; // the file became shorter: what is there is converted
            got += qsizetype(n);
        }
        bytes.resize(got);
    };

    TBytes head;
    readAt(head, 0, std::min<qint64>(size, 4));
    const TTextForms forms = DetectForms(table, options, head.data(), head.size());
    const TCutter cutter(table, forms);

    const auto convert = [&](TPiece& piece) {
        const qint64 start = piece.Index * chunk, stop = start + chunk;
        // Two bytes before the piece: what the first cut depends on, and an
        // even offset.
        const qint64 base = piece.Index == 0 ? 0 : start - 2;
        // A little beyond it, where its last cut usually is.
        qint64 to = std::min(size, stop + std::min<qint64>(chunk, 4096) + 16);
        for (;;) {
            readAt(piece.In, base, to);
            const bool ends = base + piece.In.size() >= size;
            const qsizetype begin = piece.Index == 0 ? 0 : cutter.cutAtOrAfter(piece.In.data(), piece.In.size(), qsizetype(start - base), ends);
            const qsizetype end = stop >= size ? piece.In.size() : cutter.cutAtOrAfter(piece.In.data(), piece.In.size(), qsizetype(stop - base), ends);
            if (begin >= 0 && end >= 0) {
                piece.Begin = begin;
                piece.End = end;
                break;
            }
            to = std::min(size, to + std::max<qint64>(chunk, 64)); // no place to cut yet: read on
        }
        convertPiece(table, forms, piece);
    };

    TConvertResult result;
    const qint64 count = (size + chunk - 1) / chunk;
    const size_t window = size_t(2 * threads);
    std::vector<std::unique_ptr<TPiece>> pieces;
    std::vector<TPiece*> free;
    std::deque<TPiece*> inHand;
    TPieceRunner runner(threads - 1, convert);
    qint64 next = 0;
    for (;;) {
        while (next < count && inHand.size() < window && !result.Cancelled) {
            if (free.empty()) {
                pieces.push_back(std::make_unique<TPiece>());
                free.push_back(pieces.back().get());
            }
            TPiece* piece = free.back();
            free.pop_back();
            piece->Index = next++;
            piece->First = piece->Index == 0;
            runner.submit(piece);
            inHand.push_back(piece);
        }
        if (inHand.empty())
            break;
        TPiece* piece = inHand.front();
        if (!runner.readyOrHelp(piece))
            continue;
        inHand.pop_front();
        if (cancel && cancel->load(std::memory_order_relaxed))
            result.Cancelled = true;
        if (!result.Cancelled)
            deliverPiece(*piece, write, progress, result);
        free.push_back(piece);
    }
    return result;
}

} // namespace

TConvertResult ConvertStream(const TConversionTable& table, QIODevice& in, const QString& inName,
                             const std::function<void(const char*, qsizetype)>& write,
                             const TConvertOptions& options,
                             const std::function<void(qint64)>& progress,
                             const std::atomic<bool>* cancel)
{
    // One a core, the calling thread's among them: it writes the output
    // (and reads a stream) for all of them, and converts in between.
    const int threads =
        options.Threads > 0 ? options.Threads : std::max(1, QThread::idealThreadCount());
    TConvertResult result;
    auto* file = dynamic_cast<QFile*>(&in);
    const qint64 size = file && !file->isSequential() && file->pos() == 0 ? file->size() : -1;
    if (threads == 1)
        result = convertSerially(table, in, inName, write, options, progress, cancel);
    else if (size > options.ChunkSize)
        result = convertFileInPieces(table, *file, size, inName, write, options, progress, cancel,
                                     threads);
    else
        result = convertInPieces(table, in, inName, write, options, progress, cancel, threads);
    if (options.Strict && !result.Cancelled && !result.Counts.Lossless())
        throw TextLossError(inName, result.Counts);
    return result;
}

TConvertResult ConvertInto(const TConversionTable& table, QIODevice& in, const QString& inName,
                           TAtomicFile& out, const TConvertOptions& options,
                           const std::function<void(qint64)>& progress,
                           const std::atomic<bool>* cancel)
{
    const TConvertResult result = ConvertStream(
        table, in, inName, [&out](const char* data, qsizetype n) { out.write(data, n); }, options,
        progress, cancel);
    if (result.Cancelled)
        out.abort();
    else
        out.commit();
    return result;
}

void RefuseOverScheme(const QString& scheme, const QString& out)
{
    if (SameFile(scheme, out))
        throw InOutError(out, QStringLiteral("输出文件就是所用的方案文件，不能覆盖方案"));
}

TConvertResult ConvertFile(const TConversionTable& table, const QString& inPath,
                           const QString& outPath, const TConvertOptions& options,
                           const std::function<void(qint64)>& progress,
                           const std::atomic<bool>* cancel, TAtomicFile::TNaming naming)
{
    RequireFile(inPath);
    RefuseOverInput(inPath, outPath);
    QFile in;
    if (const FileSystem::TError error = FileSystem::OpenForReading(inPath, in))
        throw InOutError(inPath, SystemErrorText(error));
    TAtomicFile out(outPath, naming);
    return ConvertInto(table, in, inPath, out, options, progress, cancel);
}
