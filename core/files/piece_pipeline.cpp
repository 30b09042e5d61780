// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/files/piece_pipeline.h"

namespace quirna {

PiecePipeline::PiecePipeline(Take take, int depth)
    : take_(std::move(take)), depth_(static_cast<std::size_t>(std::max(depth, 1))) {
    // Room for every buffer that can come back, so that the taker never allocates (a failure
    // there could not reach the making side).
    spare_.reserve(depth_ + 1);
    // The thread starts last, once take_, depth_ and spare_ are set.
    taker_ = std::thread([this] { run(); });
}

PiecePipeline::~PiecePipeline() {
    stop();
    // stop() comes first, so a taker that is waiting for pieces that will never come wakes and
    // returns; otherwise the join would block.
    taker_.join();
}

void PiecePipeline::stop() {
    {
        const std::lock_guard lock(mutex_);
        stopped_ = true;
    }
    changed_.notify_all();
}

void PiecePipeline::put(QByteArray& piece) {
    {
        std::unique_lock lock(mutex_);
        // With depth 2, one piece being taken and one queued make the maker wait. A failure also
        // ends the wait, so the maker never waits for room that a dead taker will not free.
        changed_.wait(lock, [this] { return failure_ || holdsRoom(); });
        rethrowFailure();
        queue_.push_back(std::move(piece));
        piece = QByteArray();
        if (!spare_.empty()) {
            piece.swap(spare_.back());
            spare_.pop_back();
        }
    }
    changed_.notify_all();
    piece.resize(0); // keeps its room
}

void PiecePipeline::finish() {
    std::unique_lock lock(mutex_);
    ended_ = true;
    changed_.notify_all();
    // The taker notifies after each piece. The wait ends once the queue is drained and no piece is
    // still being taken.
    changed_.wait(lock, [this] { return failure_ || (queue_.empty() && !taking_); });
    rethrowFailure();
}

void PiecePipeline::rethrowFailure() {
    if (failure_)
        std::rethrow_exception(failure_);
}

void PiecePipeline::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return stopped_ || ended_ || !queue_.empty(); });
        // A stop drops any pieces still queued. With ended_ set, the taker returns only once the
        // queue is empty.
        if (stopped_ || queue_.empty())
            return;
        QByteArray piece = std::move(queue_.front());
        queue_.pop_front();
        taking_ = true;
        // The lock is released during take_, so put() can queue the next piece meanwhile.
        lock.unlock();
        try {
            take_(piece);
        } catch (...) {
            lock.lock();
            // The taker exits after storing the failure. put() and finish() find failure_ and
            // rethrow it.
            failure_ = std::current_exception();
            taking_ = false;
            changed_.notify_all();
            return;
        }
        lock.lock();
        spare_.push_back(std::move(piece));
        taking_ = false;
        changed_.notify_all();
    }
}

} // namespace quirna
