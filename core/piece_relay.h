#pragma once

#include <QByteArray>

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace quirna {

// Hands pieces of bytes from the calling thread to a thread of its own that works on them one
// after the other, in order, so that making the next piece and working on the one before run on
// two cores at once. A few pieces wait at most: make() blocks while the worker is behind.
// A failure of the work stops the worker; the caller's next call throws it.
class PieceRelay {
  public:
    using Work = std::function<void(const QByteArray& piece)>;

    explicit PieceRelay(Work work);
    // Stops the worker without working on the pieces still waiting.
    ~PieceRelay();
    PieceRelay(const PieceRelay&) = delete;
    PieceRelay& operator=(const PieceRelay&) = delete;

    // An empty buffer to fill and hand over with push (one the worker has finished with, when
    // there is one, so that its memory is reused rather than faulted in anew). Waits while
    // enough pieces are waiting already.
    QByteArray spare();
    void push(QByteArray piece);
    // Waits until the worker has worked on every piece pushed.
    void finish();

  private:
    void run();
    void throwFailure(); // with the lock held

    static constexpr std::size_t kWaitingPieces = 2;

    Work work_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<QByteArray> waiting_;
    std::vector<QByteArray> spares_;
    bool busy_ = false; // the worker holds a piece
    bool stopping_ = false;
    std::exception_ptr failure_;
    std::thread worker_;
};

} // namespace quirna
