// A text streamed through the converter: read in pieces, each converted by
// one of several threads, written in order.

#include "TextConverter.h"

#include "AtomicFile.h"
#include "FileSystem.h"
#include "Global.h"
#include "PieceCutter.h"
#include "PieceRunner.h"

#include <QFile>
#include <QIODevice>
#include <QScopeGuard>
#include <QThread>

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

static_assert(std::is_same_v<TTextSize, qsizetype> && std::is_same_v<TTextSize, qint64>,
              "the conversion core's sizes are Qt's");

TextLossError::TextLossError(const QString& name, const TConvertCounts& counts)
    : TelvoraError(name, LossText(counts, false), name + u'：' + LossText(counts, false)),
      m_counts(counts)
{
}


namespace {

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

    // The next piece into Piece's bytes, up to its End (the bytes after it
    // are the next piece's first); false when it is the last (or there is
    // none: its bytes are then empty). From is where its characters begin
    // (after the mark, in the first). OpenEnd, when there is no place to cut
    // in it (or only one that would leave more than a chunk for the next
    // piece): it ends where its bytes end, and the next goes on from there.
    // A double-byte text always has one, so that every piece begins where a
    // character does. Each byte is read and looked at once, whatever the
    // text.
    bool next(TPiece& piece, const TCutter& cutter, qsizetype from, bool& openEnd)
    {
        TBytes& bytes = piece.In;
        // Copied, so that each piece keeps its own buffer from one use to
        // the next: nothing is allocated, or faulted in, again.
        bytes.assign(m_rest.data(), m_rest.size());
        m_rest.clear();
        openEnd = false;
        fill(bytes, std::max(bytes.size(), m_chunk));
        piece.Begin = 0;
        piece.End = bytes.size();
        if (m_end)
            return false;
        qsizetype at = cutter.cut(bytes.data(), bytes.size(), from);
        if (at == 0 || bytes.size() - at > m_chunk) {
            // Whole units, so that the next piece's cuts fall between them.
            at = cutter.wholeUnits(bytes.size());
            openEnd = true;
        }
        m_rest.assign(bytes.data() + at, bytes.size() - at);
        piece.End = at;
        return true;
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

// The boundaries that pieces read by position tell the pieces after them,
// by the index of the piece that begins there. Only the pieces in hand tell
// or wait, so that a few places, reused in turn, hold them all.
class TBoundaries
{
public:
    explicit TBoundaries(int places) : m_told(size_t(places), {-1, 0}) {}

    void tell(qint64 index, qint64 at)
    {
        {
            const std::lock_guard lock(m_mutex);
            m_told[size_t(index % qint64(m_told.size()))] = {index, at};
        }
        m_changed.notify_all();
    }
    // Waits until the piece before Index has told where Index begins.
    qint64 told(qint64 index)
    {
        const auto& place = m_told[size_t(index % qint64(m_told.size()))];
        // In a text without a place to cut every piece waits for the one
        // before, which tells a moment after it starts: a thread put to
        // sleep and woken for each of thousands of pieces would make them
        // one chain of wake-ups. A few microseconds of asking first.
        for (int spin = 0; spin < 256; ++spin) {
            {
                const std::lock_guard lock(m_mutex);
                if (place.first == index)
                    return place.second;
            }
            std::this_thread::yield();
        }
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return place.first == index; });
        return place.second;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::pair<qint64, qint64>> m_told; // index, boundary
};

void makeRoom(TPiece& piece, qsizetype size)
{
    const qsizetype room = TTextConverter::MaxOutput(size);
    if (piece.OutCapacity < room) {
        piece.Out.reset(new char[size_t(room)]);
        piece.OutCapacity = room;
    }
}

// Feeds the piece to Converter; ends the text there unless the piece is
// open-ended, and then its counts are the whole run's since Converter began.
// A piece whose bytes go on with a byte that the converter is to see too
// (TCutter::readsOn) is fed it, and ends without Finish: the converter
// holds that byte back, and is dropped with it.
void feedPiece(TTextConverter& converter, TPiece& piece, const TCutter& cutter)
{
    const qsizetype size = piece.End - piece.Begin;
    const bool readOn = !piece.OpenEnd && piece.End < piece.In.size() &&
                        cutter.readsOn(piece.In.data()[piece.End]);
    makeRoom(piece, size + readOn);
    piece.OutSize = converter.Feed(piece.In.data() + piece.Begin, size + readOn, piece.Out.get());
    if (!piece.OpenEnd) {
        if (!readOn)
            piece.OutSize += converter.Finish(piece.Out.get() + piece.OutSize);
        piece.Counts = converter.Counts();
    }
}

// On any thread. A piece that continues the one before it waits for its
// turn (deliverPiece).
void convertPiece(const TConversionTable& table, const TTextForms& forms, const TCutter& cutter,
                  TPiece& piece)
{
    if (piece.Continues)
        return;
    piece.Converter = std::make_unique<TTextConverter>(table, forms, piece.First);
    feedPiece(*piece.Converter, piece, cutter);
    if (!piece.OpenEnd)
        piece.Converter.reset();
}

// On the calling thread, in the text's order. Carried is the converter of
// a run of pieces that could not be cut apart: the text's one sequential
// reader, which goes on where the last open-ended piece stopped.
void deliverPiece(TPiece& piece, std::unique_ptr<TTextConverter>& carried,
                  const TConversionTable& table, const TTextForms& forms, const TCutter& cutter,
                  const std::function<void(const char*, qsizetype)>& write,
                  const std::function<void(qint64)>& progress, TConvertResult& result)
{
    if (piece.Error)
        std::rethrow_exception(piece.Error);
    if (piece.Continues) {
        // None left open before it: a file that became shorter between the
        // reads of the two. What there is of it is converted on its own.
        if (!carried)
            carried = std::make_unique<TTextConverter>(table, forms, false);
        feedPiece(*carried, piece, cutter);
    } else if (piece.OpenEnd) {
        carried = std::move(piece.Converter);
    }
    if (!piece.OpenEnd) {
        carried.reset();
        result.Counts.Append(piece.Counts);
    }
    if (piece.OutSize > 0)
        write(piece.Out.get(), piece.OutSize);
    result.BytesWritten += piece.OutSize;
    result.BytesRead += piece.End - piece.Begin;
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
    // Two bytes at least: an open-ended piece of UTF-16 keeps whole units.
    const qsizetype chunk = std::max<qsizetype>(options.ChunkSize, 2);
    TPieceReader reader(in, inName, chunk);
    TConvertResult result;

    // The forms come from the first bytes; the cuts depend on them.
    TBytes head;
    reader.fill(head, std::max<qsizetype>(chunk, 4));
    const TTextForms forms = DetectForms(table, options, head.data(), head.size());
    const TCutter cutter(table, forms);

    const auto convert = [&](TPiece& piece) { convertPiece(table, forms, cutter, piece); };
    reader.unread(head);
    bool continues = false;
    const auto next = [&](TPiece& piece) {
        bool openEnd = false;
        const bool more = reader.next(piece, cutter, piece.First ? forms.MarkSize : 0, openEnd);
        // An empty text is one empty piece; a text that ends at a cut has
        // no empty piece after it (one that ends within a run still ends it).
        if (!more && piece.In.empty() && !piece.First && !continues)
            return false;
        piece.Last = !more;
        piece.Continues = continues;
        piece.OpenEnd = openEnd;
        continues = openEnd;
        return true;
    };
    std::unique_ptr<TTextConverter> carried;
    result.Cancelled = ConvertPiecesInOrder(
        threads, convert, next,
        [&](TPiece& piece) {
            deliverPiece(piece, carried, table, forms, cutter, write, progress, result);
        },
        cancel);
    return result;
}

// A file that can be read at any place: each thread reads its own piece
// and finds where it begins and ends from the bytes themselves, so that the
// calling thread only writes. Piece k is what lies between the first cuts at
// or after k × Chunk and (k + 1) × Chunk. The threads read at their own
// offsets all at once through the file's descriptor; only a file without
// one is read a piece at a time under a lock, as its read and seek share one
// position. Either way the file's position is of no use afterwards.
TConvertResult convertFileInPieces(const TConversionTable& table, QFile& in, qint64 size,
                                   const QString& inName,
                                   const std::function<void(const char*, qsizetype)>& write,
                                   const TConvertOptions& options,
                                   const std::function<void(qint64)>& progress,
                                   const std::atomic<bool>* cancel, int threads)
{
    // Even, so that every piece of a UTF-16 text is read from a unit.
    const qint64 chunk = std::max<qint64>(2, (options.ChunkSize + 1) & ~qint64(1));
    const FileSystem::THandle handle = FileSystem::HandleOf(in);
    std::mutex reading;
    const auto readSome = [&](char* into, qint64 from, qint64 count) -> qint64 {
        if (handle.IsOpen()) {
            std::int64_t got = 0;
            if (const FileSystem::TError error = FileSystem::ReadAt(handle, from, into, count, got))
                throw InOutError(inName, QStringLiteral("读取失败：") + SystemErrorText(error));
            return got;
        }
        const std::lock_guard lock(reading);
        const qint64 n = in.seek(from) ? in.read(into, count) : -1;
        if (n < 0)
            throw InOutError::readFailed(inName, in);
        return n;
    };
    // Bytes from From to To; Keep of them are there already.
    const auto readAt = [&](TBytes& bytes, qint64 from, qint64 to, qsizetype keep = 0) {
        bytes.resize(qsizetype(to - from));
        qsizetype got = keep;
        while (got < bytes.size()) {
            const qint64 n = readSome(bytes.data() + got, from + got, bytes.size() - got);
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

    // Piece k lies between the boundaries at k × Chunk and (k + 1) × Chunk:
    // the first cut within Near bytes of that place, found alike by the two
    // pieces that meet there. When there is none so near, a double-byte
    // text's characters are pairs from the last place before it where one
    // surely begins (TCutter::pairsFrom): the earlier piece finds that one
    // looking back over its own bytes, or else from its own beginning, and
    // tells the later one (Boundaries). Any other text stops open-ended
    // there, and the later piece continues it in order. Each boundary is
    // looked for once and only that far, so that the cost is linear
    // whatever the text. A boundary within the byte-order mark is the
    // mark's end, which the first piece skips whole.
    const qint64 near = std::min({chunk, chunk / 4 + 16, qint64(64 * 1024)});
    constexpr qint64 None = -1, More = -2, Failed = -3;
    const qint64 mark = forms.MarkSize;
    // The boundary at Place from Bytes, which begin at Base.
    const auto boundary = [&](const TBytes& bytes, qint64 base, qint64 place) -> qint64 {
        if (place <= mark)
            return mark;
        const qint64 limit = std::min(size, place + near + 1);
        const qint64 have = base + bytes.size();
        const bool all = have >= limit;
        const qsizetype n = qsizetype(std::min(have, limit) - base);
        const qsizetype c = cutter.cutAtOrAfter(bytes.data(), n, qsizetype(place - base),
                                                all && limit == size);
        return c >= 0 ? base + c : all ? None : More;
    };
    const qint64 count = (size + chunk - 1) / chunk;
    TBoundaries boundaries(PiecesInHand(threads) + 1);
    const auto convert = [&](TPiece& piece) {
        const qint64 start = piece.Index * chunk, stop = std::min(size, start + chunk);
        // Whatever happens to this piece, the next one must not wait for
        // ever: it is told at once, and told of the failure, if any.
        bool told = piece.Index + 1 >= count;
        const auto tell = [&](qint64 at) {
            if (!told)
                boundaries.tell(piece.Index + 1, at);
            told = true;
        };
        const auto failed = qScopeGuard([&] { tell(Failed); });
        // Two bytes before the piece: what the first cut depends on, and an
        // even offset.
        const qint64 base = piece.Index == 0 ? 0 : start - 2;
        // A little beyond it, where its last cut usually is; once more up
        // to the boundary's end if it is not there.
        qint64 to = std::min(size, stop + std::min<qint64>(near, 4096) + 16);
        readAt(piece.In, base, to);
        qint64 end = stop >= size ? size : boundary(piece.In, base, stop);
        if (end == More) {
            readAt(piece.In, base, std::min(size, stop + near + 1), piece.In.size());
            end = boundary(piece.In, base, stop);
        }
        // The bytes up to Stop + Near are in hand: Bytes[Stop] among them.
        bool fromBegin = false;
        if (end == None && cutter.pairs()) {
            const qsizetype r = cutter.lastSureStart(piece.In.data(), std::max(start, mark) - base,
                                                     stop - base);
            if (r >= 0)
                end = TCutter::pairsFrom(base + r, stop);
            else
                fromBegin = true;
        }
        if (!fromBegin)
            tell(end);
        qint64 begin = piece.Index == 0 ? 0 : boundary(piece.In, base, start);
        if (begin == None && cutter.pairs()) {
            begin = boundaries.told(piece.Index);
            if (begin == Failed)
                throw std::runtime_error("the piece before failed"); // its own error is the text's
        }
        if (fromBegin) {
            // None surely begins in the piece: its characters are pairs from
            // its beginning (unknown when it continues a piece that could
            // not be cut, which only a file that became shorter gives).
            end = begin < 0 ? None : TCutter::pairsFrom(std::max(begin, mark), stop);
            tell(end);
        }
        // Still More: the file became shorter, and what is there is converted.
        piece.Continues = begin < 0;
        piece.OpenEnd = end < 0 && base + piece.In.size() > stop;
        if (piece.Continues)
            begin = start;
        if (end < 0)
            end = stop;
        const qint64 have = base + piece.In.size();
        piece.Begin = qsizetype(std::min(begin, have) - base);
        piece.End = qsizetype(std::max(std::min(end, have), std::min(begin, have)) - base);
        convertPiece(table, forms, cutter, piece);
    };

    TConvertResult result;
    qint64 index = 0;
    const auto next = [&](TPiece& piece) {
        if (index >= count)
            return false;
        piece.Index = index++;
        piece.Last = index == count;
        return true;
    };
    std::unique_ptr<TTextConverter> carried;
    result.Cancelled = ConvertPiecesInOrder(
        threads, convert, next,
        [&](TPiece& piece) {
            deliverPiece(piece, carried, table, forms, cutter, write, progress, result);
        },
        cancel);
    return result;
}

} // namespace

int ConvertCores()
{
    return std::clamp(QThread::idealThreadCount(), 1, ConvertCoresCap);
}

int DefaultConvertThreads()
{
    return std::min(ConvertCores(), TextThreadsCap);
}

TConvertResult ConvertStream(const TConversionTable& table, QIODevice& in, const QString& inName,
                             const std::function<void(const char*, qsizetype)>& write,
                             const TConvertOptions& options,
                             const std::function<void(qint64)>& progress,
                             const std::atomic<bool>* cancel)
{
    // The calling thread is among them: it writes the output (and reads a
    // stream) for all of them, and converts in between.
    const int threads = options.Threads > 0 ? options.Threads : DefaultConvertThreads();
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
    RefuseOverScheme(FileKey(scheme), out);
}

void RefuseOverScheme(const QByteArray& schemeKey, const QString& out)
{
    if (!schemeKey.isEmpty() && FileKey(out) == schemeKey)
        throw InOutError(out, QStringLiteral("输出文件就是所用的方案文件，不能覆盖方案"));
}

namespace {

// A file's conversion into a writer of OutPath (Naming), which Finish
// commits or hands on; a cancel or an error aborts it.
TConvertResult convertFileWith(const TConversionTable& table, const QString& inPath,
                               const QString& outPath, const TConvertOptions& options,
                               const std::function<void(qint64)>& progress,
                               const std::atomic<bool>* cancel, TAtomicFile::TNaming naming,
                               const std::function<void(std::unique_ptr<TAtomicFile>)>& finish)
{
    RequireFile(inPath);
    RefuseOverInput(inPath, outPath);
    QFile in;
    if (const FileSystem::TError error = FileSystem::OpenForReading(inPath, in))
        throw InOutError(inPath, SystemErrorText(error));
    auto out = std::make_unique<TAtomicFile>(outPath, naming);
    const TConvertResult result = ConvertStream(
        table, in, inPath, [&out](const char* data, qsizetype n) { out->write(data, n); }, options,
        progress, cancel);
    if (result.Cancelled)
        out->abort();
    else
        finish(std::move(out));
    return result;
}

} // namespace

TConvertResult ConvertFile(const TConversionTable& table, const QString& inPath,
                           const QString& outPath, const TConvertOptions& options,
                           const std::function<void(qint64)>& progress,
                           const std::atomic<bool>* cancel, TAtomicFile::TNaming naming)
{
    return convertFileWith(table, inPath, outPath, options, progress, cancel, naming,
                           [](std::unique_ptr<TAtomicFile> out) { out->commit(); });
}

TConvertResult ConvertFileInto(TCommitGroup& group, TCommitGroup::TDone done,
                               const TConversionTable& table, const QString& inPath,
                               const QString& outPath, const TConvertOptions& options,
                               const std::function<void(qint64)>& progress,
                               const std::atomic<bool>* cancel, TAtomicFile::TNaming naming)
{
    return convertFileWith(table, inPath, outPath, options, progress, cancel, naming,
                           [&](std::unique_ptr<TAtomicFile> out) { group.Add(std::move(out), done); });
}
