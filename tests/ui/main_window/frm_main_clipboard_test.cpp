// SPDX-License-Identifier: GPL-3.0-or-later
// Copy, Cut and Paste on the real text area and clipboard, through their accelerators with
// the keyboard focus in the text area.

#include "ui/main_window/frm_main_fixture.h"

#include <QClipboard>
#include <QGuiApplication>

#include <optional>

namespace quirna::test {
namespace {

const QString kText = QStringLiteral("hello world");

// One key press per row; textAfter and clipboardAfter are UTF-8 and are compared with the text
// area and the clipboard after that press.
struct ClipboardCase {
    const char* name;
    Qt::Key key;                   // with Ctrl
    int selectFrom, selectTo;      // selectFrom == selectTo: caret there, nothing selected
    std::optional<QString> before; // the clipboard's text before; nullopt: emptied
    const char* textAfter;
    const char* clipboardAfter;
};

class ClipboardTest : public ::testing::TestWithParam<ClipboardCase> {};

TEST_P(ClipboardTest, KeyRunsTheMenuCommand) {
    const ClipboardCase& c = GetParam();
    RealWindow real;
    real.showWithFocusInText();
    real.text().setText(kText);
    // Equal ends only move the caret, so Copy and Cut run with nothing selected.
    if (c.selectFrom == c.selectTo)
        real.text().setCursorPosition(0, c.selectFrom);
    else
        real.text().setSelection(0, c.selectFrom, 0, c.selectTo);
    QClipboard* clipboard = QGuiApplication::clipboard();
    // A nullopt before clears the clipboard, which is how the paste rows get an empty clipboard.
    if (c.before)
        clipboard->setText(*c.before);
    else
        clipboard->clear();

    // Sent to the focused text area, so the accelerator reaches the window's command; Ctrl+P, not
    // Ctrl+V, is Paste here.
    QTest::keyClick(&real.text(), c.key, Qt::ControlModifier);

    EXPECT_EQ(real.text().wholeText(), QString::fromUtf8(c.textAfter));
    EXPECT_EQ(clipboard->text(), QString::fromUtf8(c.clipboardAfter));
}

// Worked rows: cut_selection takes columns 0 to 6, "hello ", into the clipboard and leaves
// "world"; paste_empty_clipboard_over_selection replaces " world" (5 to 11) with nothing, leaving
// "hello".
const ClipboardCase kCases[] = {
    {"copy_selection", Qt::Key_C, 0, 5, QStringLiteral("old"), "hello world", "hello"},
    // Copy without a selection still empties the clipboard: the old text is gone.
    {"copy_nothing_selected", Qt::Key_C, 3, 3, QStringLiteral("old"), "hello world", ""},
    {"cut_selection", Qt::Key_X, 0, 6, QStringLiteral("old"), "world", "hello "},
    {"cut_nothing_selected", Qt::Key_X, 3, 3, QStringLiteral("old"), "hello world", ""},
    {"paste_over_selection", Qt::Key_P, 0, 5, QStringLiteral("bye"), "bye world", "bye"},
    {"paste_at_caret", Qt::Key_P, 5, 5, QStringLiteral(","), "hello, world", ","},
    {"paste_empty_clipboard_over_selection", Qt::Key_P, 5, 11, std::nullopt, "hello", ""},
    {"paste_empty_clipboard_at_caret", Qt::Key_P, 5, 5, std::nullopt, "hello world", ""},
};

INSTANTIATE_TEST_SUITE_P(Keys, ClipboardTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// With no selection, Copy empties the clipboard (as in copy_nothing_selected), so the following
// Paste inserts nothing and kText stays.
TEST(ClipboardCommands, CopyThenPasteOfNothingLeavesTheText) {
    RealWindow real;
    real.showWithFocusInText();
    real.text().setText(kText);
    QGuiApplication::clipboard()->setText(QStringLiteral("old"));
    real.text().setCursorPosition(0, 2);
    QTest::keyClick(&real.text(), Qt::Key_C, Qt::ControlModifier);
    QTest::keyClick(&real.text(), Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(real.text().wholeText(), kText);
}

// The document starts empty and unchanged; Copy leaves intDocChanged at 0, and Paste sets it to
// -1.
TEST(ClipboardCommands, PasteMarksTheDocumentChangedAndCopyDoesNot) {
    RealWindow real;
    real.showWithFocusInText();
    EXPECT_EQ(real.window->state().intDocChanged, 0);
    QTest::keyClick(&real.text(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(real.window->state().intDocChanged, 0);
    QGuiApplication::clipboard()->setText(QStringLiteral("x"));
    QTest::keyClick(&real.text(), Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(real.text().wholeText(), QStringLiteral("x"));
    EXPECT_EQ(real.window->state().intDocChanged, -1);
}

} // namespace
} // namespace quirna::test
