#pragma once

// A text converted in pieces on several threads and delivered in its own
// order: the pieces, the threads that convert them, and the loop that keeps
// a few in hand. Internal to the conversion core (ConvertStream.cpp), which
// decides where the pieces come from.

#include "ConvertCounts.h"
#include "TextConverterCore.h"

#include <QtGlobal>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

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
    bool First = false; // it begins the text
    bool Last = false;  // it ends the text
    // Where no cut was found near a piece's end (in a Unicode text, a run
    // of bytes that each go on a character), the piece ends where it
    // would have been cut (perhaps within a character), and the next one
    // Continues: it is converted in order, by the converter that the piece
    // before it left open (Converter), not by a thread of its own.
    bool OpenEnd = false;
    bool Continues = false;
    std::unique_ptr<TTextConverter> Converter;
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
    TPieceRunner(int threads, std::function<void(TPiece&)> work);
    ~TPieceRunner();
    TPieceRunner(const TPieceRunner&) = delete;
    TPieceRunner& operator=(const TPieceRunner&) = delete;

    void submit(TPiece* piece);
    // Whether Piece is converted; if not, converts the next piece that no
    // thread has begun, on the calling thread, and says false. Waits for
    // Piece only when there is none.
    bool readyOrHelp(TPiece* piece);
    // Converts Piece on the calling thread, as a thread of the runner would.
    void runHere(TPiece& piece) { run(&piece); }

private:
    void loop();
    void run(TPiece* piece);

    const int m_threads;
    const std::function<void(TPiece&)> m_work;
    std::mutex m_mutex;
    std::condition_variable m_ready, m_finished;
    std::deque<TPiece*> m_queue;
    bool m_stop = false;
    std::vector<std::thread> m_running;
};

// The pieces that ConvertPiecesInOrder keeps in hand at most: read and not
// yet delivered.
constexpr int PiecesInHand(int threads)
{
    return 2 * threads;
}

// Converts a text's pieces with Convert on Threads threads (the calling
// thread among them, which delivers) and hands each to Deliver in the
// text's order, with no more than PiecesInHand(Threads) pieces in
// hand, so that no thread waits while the output is written and memory
// stays flat. Next readies the next piece (its First already set) and says
// whether there was one, setting the piece's Last on the text's last piece.
// A text of one piece is converted on the calling thread, starting none.
// Once Cancel is set, no piece is read or delivered any more; returns
// whether that happened.
bool ConvertPiecesInOrder(int threads, const std::function<void(TPiece&)>& convert,
                          const std::function<bool(TPiece&)>& next,
                          const std::function<void(TPiece&)>& deliver,
                          const std::atomic<bool>* cancel);
