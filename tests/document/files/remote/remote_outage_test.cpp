// SPDX-License-Identifier: GPL-3.0-or-later
#include "document/files/remote/remote_outage.h"

#include <gtest/gtest.h>

namespace quirna::test {
namespace {

using namespace std::chrono_literals;

// Told once the host stays down for several looks over the time, never again until it came back.
TEST(RemoteOutage, ToldOnceWhenItStaysDownAndAgainOnlyAfterItCameBack) {
    const QString log = QStringLiteral("host:/var/log/app.log");
    const RemoteOutage::Clock::time_point start{};
    RemoteOutage outage;
    // Three quick looks are not yet ten seconds; a fourth after them is.
    EXPECT_FALSE(outage.failed(log, start));
    EXPECT_FALSE(outage.failed(log, start + 1s));
    EXPECT_FALSE(outage.failed(log, start + 2s));
    EXPECT_TRUE(outage.failed(log, start + 10s));
    EXPECT_FALSE(outage.failed(log, start + 60s));

    // Back, then down again: a new count.
    outage.reached();
    EXPECT_FALSE(outage.failed(log, start + 70s));
    // Ten seconds of one long look are not several looks.
    EXPECT_FALSE(outage.failed(log, start + 90s));
    EXPECT_TRUE(outage.failed(log, start + 91s));

    // Another log's host counts afresh.
    EXPECT_FALSE(outage.failed(QStringLiteral("other:/x.log"), start + 92s));
}

} // namespace
} // namespace quirna::test
