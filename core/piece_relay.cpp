/*
 * Moves byte buffers from the calling thread to one worker thread through a queue under one mutex
 * and condition variable. spare and push block while kWaitingPieces pieces wait. The worker runs
 * the work unlocked, in order, and keeps finished buffers for reuse. A stored work failure is
 * rethrown by each later call.
 */
#include "core/piece_relay.h"

namespace quirna {

// worker_ is declared last, so every other member is initialised before the thread starts run().
PieceRelay::PieceRelay(Work work) : work_(std::move(work)), worker_([this] { run(); }) {}

PieceRelay::~PieceRelay() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    worker_.join();
}

QByteArray PieceRelay::spare() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return failure_ || waiting_.size() < kWaitingPieces; });
    throwFailure();
    if (spares_.empty())
        return {};
    QByteArray piece = std::move(spares_.back());
    spares_.pop_back();
    piece.resize(0); // keeps the allocation
    return piece;
}

void PieceRelay::push(QByteArray piece) {
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return failure_ || waiting_.size() < kWaitingPieces; });
        throwFailure();
        waiting_.push_back(std::move(piece));
    }
    changed_.notify_all();
}

void PieceRelay::finish() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return failure_ || (waiting_.empty() && !busy_); });
    throwFailure();
}

void PieceRelay::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
        if (stopping_)
            return;
        QByteArray piece = std::move(waiting_.front());
        waiting_.pop_front();
        // Set before unlocking, so finish cannot see an empty queue while this piece is still in
        // hand.
        busy_ = true;
        lock.unlock();
        changed_.notify_all();
        std::exception_ptr failure;
        try {
            work_(piece);
        } catch (...) {
            failure = std::current_exception();
        }
        lock.lock();
        busy_ = false;
        if (failure) {
            failure_ = failure;
            changed_.notify_all();
            // Idles until the destructor, so no later piece is worked on; failure_ is never
            // cleared.
            changed_.wait(lock, [this] { return stopping_; });
            return;
        }
        // Keeps at most three buffers (kWaitingPieces + 1); any other is freed here.
        if (spares_.size() <= kWaitingPieces)
            spares_.push_back(std::move(piece));
        changed_.notify_all();
    }
}

void PieceRelay::throwFailure() {
    if (failure_)
        std::rethrow_exception(failure_);
}

} // namespace quirna
