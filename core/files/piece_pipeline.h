// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace quirna {

// Hands pieces of bytes from the thread that makes them to a second thread that takes them, in
// their order, so that making the next piece and taking the last one overlap on two cores. At
// most `depth` pieces wait or are being taken at any time, so memory stays a few pieces.
// The taker runs on a thread of the pipeline's own, and only there.
// A failure of the taker comes out of the next put() or of finish(); a failure on the making
// side (a cancel, say) ends in the destructor, which stops the taker after the piece it is
// taking and waits for it.
class PiecePipeline {
  public:
    using Take = std::function<void(QByteArrayView)>;

    explicit PiecePipeline(Take take, int depth = 2);
    ~PiecePipeline();
    PiecePipeline(const PiecePipeline&) = delete;
    PiecePipeline& operator=(const PiecePipeline&) = delete;

    // Queues the piece's bytes, waiting while `depth` pieces are held, and leaves in their place
    // the empty buffer of a piece already taken (its room kept), or an empty one. Throws what
    // the taker threw, if it failed.
    void put(QByteArray& piece);
    // Waits until every piece has been taken; throws what the taker threw, if it failed.
    void finish();
    // Takes nothing more after the piece being taken (the destructor's first step).
    void stop();

  private:
    void run();
    bool holdsRoom() const { return queue_.size() + (taking_ ? 1 : 0) < depth_; }
    void rethrowFailure();

    Take take_;
    const std::size_t depth_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<QByteArray> queue_;
    std::vector<QByteArray> spare_; // taken pieces, whose room the next ones reuse
    bool taking_ = false;
    bool ended_ = false;   // no more pieces will come
    bool stopped_ = false; // the maker failed: take nothing more
    std::exception_ptr failure_;
    std::thread taker_;
};

} // namespace quirna
