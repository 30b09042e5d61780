// SPDX-License-Identifier: GPL-3.0-or-later
// Where the Find and Replace windows go: beside the text they search when they open, and out of
// the way of every match they select.

#include "ui/main_window/frm_main_fixture.h"

#include "ui/search/find_dialog.h"
#include "ui/search/search_window_place.h"
#include "ui/search/search_windows.h"

#include <QScreen>

namespace quirna::test {
namespace {

// A main window of 611 x 390 with its text area, on a screen of the given size.
SearchWindowSurroundings around(QRect window, QSize screen) {
    return {window, QRect(window.topLeft() + QPoint(8, 78), QSize(593, 297)),
            QRect(QPoint(0, 0), screen)};
}

struct OpeningCase {
    const char* name;
    QRect window;
    QSize screen;
    QPoint expected;
};

TEST(SearchWindowPlace, OpensBesideTheMainWindowWhereTheScreenHasRoom) {
    const QSize frame(300, 150);
    const OpeningCase cases[] = {
        // below, its right edge on the text area's
        {"room below", QRect(100, 50, 611, 390), QSize(1920, 1080), QPoint(401, 444)},
        // no room below: to the right, level with the text area
        {"room right", QRect(0, 300, 611, 390), QSize(1000, 700), QPoint(615, 378)},
        // neither below nor right: above
        {"room above", QRect(0, 300, 611, 390), QSize(700, 700), QPoint(301, 146)},
        // the window fills the screen: over the text area's top right corner
        {"no room", QRect(0, 0, 611, 390), QSize(640, 400), QPoint(301, 78)},
    };
    for (const OpeningCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(OpeningPlace(frame, around(c.window, c.screen)), c.expected);
    }
}

TEST(SearchWindowPlace, MovesOffAMatchItCoversAndStaysWhenItCoversNone) {
    const SearchWindowSurroundings small = around(QRect(0, 0, 611, 390), QSize(640, 400));
    const QRect frame(QPoint(301, 78), QSize(300, 150));
    const QRect clear(QPoint(20, 90), QSize(60, 16));
    EXPECT_EQ(PlaceClearOf(frame, clear, small), frame.topLeft());
    EXPECT_EQ(PlaceClearOf(frame, QRect(), small), frame.topLeft());
    for (const QRect& match :
         {QRect(QPoint(400, 90), QSize(80, 16)), QRect(QPoint(350, 200), QSize(80, 16)),
          QRect(QPoint(310, 360), QSize(200, 16))}) {
        const QRect moved(PlaceClearOf(frame, match, small), frame.size());
        EXPECT_FALSE(moved.intersects(match)) << match.y();
        EXPECT_TRUE(small.screen.contains(moved)) << match.y();
    }
}

// On the real window: the Find window opens clear of the text's first lines, and a match found
// under it where the user dragged it moves it away.
TEST(SearchWindowPlaceOnWindow, TheFindWindowNeverCoversTheMatchItSelects) {
    RealWindow real;
    ASSERT_NO_FATAL_FAILURE(real.showWithFocusInText());
    QString text;
    for (int i = 0; i < 12; ++i)
        text += QStringLiteral("%1 entry needle here\r\n").arg(i);
    real.text().setTextForgettingUndo(text);
    real.text().setSelection(0, 9, 0, 15); // "needle"
    QTest::keyClick(&real.text(), Qt::Key_F, Qt::ControlModifier);
    FindDialog* find = real.window->searchWindows()->findDialog();
    ASSERT_NE(find, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(find));
    const QRect firstLines(real.text().mapToGlobal(QPoint(0, 0)),
                           QSize(real.text().width(), 3 * real.text().textHeight(0)));
    EXPECT_FALSE(find->frameGeometry().intersects(firstLines))
        << find->frameGeometry().x() << "," << find->frameGeometry().y();

    for (int line = 1; line < 8; line += 3) {
        SCOPED_TRACE(line);
        real.text().setCursorPosition(line - 1, 20);
        // Dragged over the next match.
        const QPoint lineTop = real.text().viewport()->mapToGlobal(
            QPoint(0, int(real.text().SendScintilla(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0UL,
                                                    real.text().positionFromLineIndex(line, 0)))));
        find->move(lineTop - QPoint(0, 10));
        QApplication::processEvents();
        ASSERT_TRUE(find->frameGeometry().intersects(
            QRect(lineTop, QSize(real.text().width(), real.text().textHeight(line)))));
        QTest::keyClick(find->searchField(), Qt::Key_Return);
        QApplication::processEvents();
        int lineOfMatch = -1, index = -1;
        real.text().getCursorPosition(&lineOfMatch, &index);
        ASSERT_EQ(lineOfMatch, line);
        const QRect match = SelectionOnScreen(real.text());
        ASSERT_FALSE(match.isEmpty());
        EXPECT_FALSE(find->frameGeometry().intersects(match));
        EXPECT_TRUE(real.window->screen()->availableGeometry().contains(find->frameGeometry()));
    }
}

} // namespace
} // namespace quirna::test
