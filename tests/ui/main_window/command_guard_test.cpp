// SPDX-License-Identifier: GPL-3.0-or-later
// What the dispatch makes of a failure that a command lets through.

#include "ui/main_window/command_guard.h"

#include "core/platform/failure.h"
#include "support/fake_ui_services.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

#include <new>

namespace quirna::test {
namespace {

// Each case throws from the command; RunCommand must catch it either way.
TEST(RunCommand, ShowsWhatFailedButPassesOverWhatTheUserCancelled) {
    struct Case {
        const char* name;
        std::function<void()> command;
        QString shown; // "" for no message
    };
    const QString full = QStringLiteral("ディスクの空き容量が足りません。");
    const Case cases[] = {
        {"file dialog cancelled", [] { throw Failure::dialogCancelled(); }, {}},
        {"long work cancelled",
         [] { throw Failure(Failure::kCancelled, QStringLiteral("キャンセルしました。")); },
         {}},
        {"disk full", [&] { throw Failure(Failure::kDiskFull, full); }, full},
        {"out of memory", [] { throw std::bad_alloc(); },
         QStringLiteral("メモリが足りないため、処理を中止しました。")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeUiServices fake;
        // Both kinds of user cancel show nothing. A Failure shows its own description. bad_alloc
        // shows a fixed memory message, and each message has only OK.
        RunCommand(fake, c.command);
        if (c.shown.isEmpty()) {
            EXPECT_TRUE(fake.messages.empty());
        } else {
            // ASSERT stops the case before messages[0] is read from an empty list.
            ASSERT_EQ(fake.messages.size(), 1u);
            EXPECT_EQ(fake.messages[0].text, c.shown);
            EXPECT_EQ(fake.messages[0].style, msg::kOkOnly);
        }
    }
}

} // namespace
} // namespace quirna::test
