/*
 * Checks that a relay hands each pushed piece to its work function in push order, and that spare()
 * gives empty buffers. It also checks that an exception thrown by the work reaches later push and
 * finish calls and stops further work, and that a relay can be destroyed with pieces still
 * waiting.
 */
#include "core/piece_relay.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace quirna {
namespace {

TEST(PieceRelay, WorksOnEveryPieceInOrderAndReusesTheirBuffers) {
    QByteArray seen;
    PieceRelay relay([&seen](const QByteArray& piece) { seen += piece; });
    QByteArray expected;
    for (int i = 0; i < 1000; ++i) {
        // A spare buffer is always empty, whether it is new or reused.
        QByteArray piece = relay.spare();
        EXPECT_TRUE(piece.isEmpty());
        piece += QByteArray::number(i) + ',';
        expected += piece;
        relay.push(std::move(piece));
    }
    relay.finish();
    EXPECT_EQ(seen, expected);
}

TEST(PieceRelay, TheWorksFailureReachesTheCallerAndStopsTheWork) {
    int worked = 0;
    PieceRelay relay([&worked](const QByteArray& piece) {
        if (piece == "bad")
            throw std::runtime_error("bad piece");
        ++worked;
    });
    relay.push("good");
    relay.push("bad");
    // The exception from "bad" surfaces in a later push or in finish. A second finish throws
    // again, and no "after" piece is ever worked.
    EXPECT_THROW(
        {
            for (int i = 0; i < 100; ++i)
                relay.push("after");
            relay.finish();
        },
        std::runtime_error);
    EXPECT_THROW(relay.finish(), std::runtime_error);
    EXPECT_EQ(worked, 1);
}

TEST(PieceRelay, StopsWithPiecesStillWaiting) {
    int worked = 0;
    {
        PieceRelay relay([&worked](const QByteArray&) { ++worked; });
        for (int i = 0; i < 100; ++i)
            relay.push("piece");
    } // no finish: as when the caller fails or is cancelled
    EXPECT_LE(worked, 100);
}

} // namespace
} // namespace quirna
