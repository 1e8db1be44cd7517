#include "PieceRunner.h"

TPieceRunner::TPieceRunner(int threads, std::function<void(TPiece&)> work)
    : m_threads(threads), m_work(std::move(work))
{
}

TPieceRunner::~TPieceRunner()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_ready.notify_all();
    for (std::thread& t : m_running)
        t.join();
}

void TPieceRunner::submit(TPiece* piece)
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

bool TPieceRunner::readyOrHelp(TPiece* piece)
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

void TPieceRunner::loop()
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

void TPieceRunner::run(TPiece* piece)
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

bool ConvertPiecesInOrder(int threads, const std::function<void(TPiece&)>& convert,
                          const std::function<bool(TPiece&)>& next,
                          const std::function<void(TPiece&)>& deliver,
                          const std::atomic<bool>* cancel)
{
    const auto cancelled = [cancel] { return cancel && cancel->load(std::memory_order_relaxed); };
    const size_t window = size_t(PiecesInHand(threads));
    // Declared before the runner, so that the pieces it still holds when an
    // error ends the text outlive its threads.
    std::vector<std::unique_ptr<TPiece>> pieces;
    std::vector<TPiece*> free;
    std::deque<TPiece*> inHand;
    TPieceRunner runner(threads - 1, convert);
    bool more = true, first = true;
    for (;;) {
        while (more && inHand.size() < window) {
            if (cancelled())
                return true;
            if (free.empty()) {
                pieces.push_back(std::make_unique<TPiece>());
                free.push_back(pieces.back().get());
            }
            TPiece* piece = free.back();
            piece->First = first;
            piece->Last = false;
            if (!next(*piece)) {
                more = false;
                break;
            }
            free.pop_back();
            more = !piece->Last;
            if (first && piece->Last) {
                // One piece: no thread is worth starting.
                runner.runHere(*piece);
                deliver(*piece);
                return false;
            }
            first = false;
            runner.submit(piece);
            inHand.push_back(piece);
        }
        if (inHand.empty())
            return false;
        TPiece* piece = inHand.front();
        if (!runner.readyOrHelp(piece))
            continue; // another piece converted meanwhile: read on, then look again
        inHand.pop_front();
        if (cancelled())
            return true;
        deliver(*piece);
        free.push_back(piece);
    }
}
