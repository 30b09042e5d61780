// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/files/piece_pipeline.h"

#include "core/platform/failure.h"

#include <future>
#include <new>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

using namespace quirna;

namespace {

Failure takeFailure() {
    return Failure(Failure::kFileTooLarge, QStringLiteral("taker"));
}

TEST(PiecePipeline, TakesEveryPieceInOrderOnOneOtherThread) {
    for (const int depth : {1, 3}) {
        QByteArray taken;
        std::thread::id takerThread;
        bool oneThread = true;
        QByteArray expected;
        {
            PiecePipeline pipeline(
                [&](QByteArrayView piece) {
                    if (takerThread == std::thread::id())
                        takerThread = std::this_thread::get_id();
                    oneThread = oneThread && takerThread == std::this_thread::get_id();
                    taken += piece;
                },
                depth);
            for (int i = 0; i < 500; ++i) {
                QByteArray piece = QByteArray::number(i) + ',';
                expected += piece;
                pipeline.put(piece);
                EXPECT_TRUE(piece.isEmpty());
            }
            pipeline.finish();
        }
        EXPECT_EQ(taken, expected);
        EXPECT_TRUE(oneThread);
        EXPECT_NE(takerThread, std::this_thread::get_id());
    }
}

// The taker fails at once while the maker keeps putting into a queue of one: the failure comes
// out of put() or finish(), whichever waits when it happens, and nothing hangs.
TEST(PiecePipeline, ATakerFailureComesOutOfTheMakingSide) {
    PiecePipeline failing([](QByteArrayView) { throw takeFailure(); }, 1);
    EXPECT_THROW(
        {
            for (int i = 0; i < 1000; ++i) {
                QByteArray piece("piece");
                failing.put(piece);
            }
            failing.finish();
        },
        Failure);

    PiecePipeline outOfMemory([](QByteArrayView) { throw std::bad_alloc(); }, 2);
    QByteArray piece("piece");
    outOfMemory.put(piece);
    EXPECT_THROW(outOfMemory.finish(), std::bad_alloc);
}

// After a failure nothing more is taken, and every later call on the making side throws it.
TEST(PiecePipeline, ATakerFailureStopsTheTaking) {
    int taken = 0;
    PiecePipeline pipeline([&taken](QByteArrayView piece) {
        if (piece == "bad")
            throw std::runtime_error("bad piece");
        ++taken;
    });
    QByteArray good("good"), bad("bad");
    pipeline.put(good);
    pipeline.put(bad);
    EXPECT_THROW(
        {
            for (int i = 0; i < 100; ++i) {
                QByteArray after("after");
                pipeline.put(after);
            }
            pipeline.finish();
        },
        std::runtime_error);
    EXPECT_THROW(pipeline.finish(), std::runtime_error);
    EXPECT_EQ(taken, 1);
}

// Destroyed without finish(), as when the making side fails or is cancelled, with pieces still
// waiting: it ends without hanging.
TEST(PiecePipeline, EndsWithPiecesStillWaiting) {
    int taken = 0;
    {
        PiecePipeline pipeline([&taken](QByteArrayView) { ++taken; });
        for (int i = 0; i < 100; ++i) {
            QByteArray piece("piece");
            pipeline.put(piece);
        }
    }
    EXPECT_LE(taken, 100);
}

// A stop (a cancel or a failure on the making side) lets the taker end the piece it is taking
// and take no more, though more wait.
TEST(PiecePipeline, AStopLeavesTheWaitingPiecesUntaken) {
    std::promise<void> started;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    int taken = 0;
    {
        PiecePipeline pipeline(
            [&](QByteArrayView) {
                if (++taken == 1) {
                    started.set_value();
                    released.wait();
                }
            },
            3);
        QByteArray pieces[] = {"first", "second", "third"};
        pipeline.put(pieces[0]);
        started.get_future().wait();
        pipeline.put(pieces[1]);
        pipeline.put(pieces[2]);
        pipeline.stop();
        release.set_value();
    }
    EXPECT_EQ(taken, 1);
}

} // namespace
