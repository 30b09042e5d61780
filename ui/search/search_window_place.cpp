// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/search/search_window_place.h"

#include "ui/text_area/text_area.h"

#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace quirna {

namespace {

constexpr int kGap = 4; // between the search window and what it stands beside

QRect at(QPoint topLeft, QSize size) {
    return QRect(topLeft, size);
}

// Moves `place` sideways into the screen where it would stick out, keeping its height.
QPoint intoScreenSideways(QPoint place, QSize frame, const QRect& screen) {
    // Clamps x between the screen's left edge and the last x where the frame still fits. The
    // std::max keeps the upper bound from falling below the lower one when the frame is wider than
    // the screen, in which case it pins to the left edge. For example, on a 0..1919 screen, a
    // frame 400 wide at x 1700 moves to 1520.
    place.setX(std::clamp(place.x(), screen.left(),
                          std::max(screen.left(), screen.right() + 1 - frame.width())));
    return place;
}

QPoint intoScreenUpright(QPoint place, QSize frame, const QRect& screen) {
    place.setY(std::clamp(place.y(), screen.top(),
                          std::max(screen.top(), screen.bottom() + 1 - frame.height())));
    return place;
}

// When the window has no screen, `screen` stays an empty QRect, which the callers treat as "every
// place fits".
SearchWindowSurroundings surroundingsOf(QWidget& window, TextArea& area) {
    SearchWindowSurroundings around;
    around.window = window.frameGeometry();
    around.text = QRect(area.mapToGlobal(QPoint(0, 0)), area.size());
    if (QScreen* screen = window.screen())
        around.screen = screen->availableGeometry();
    return around;
}

QSize frameSize(QWidget& search) {
    // A hidden window is sized to its contents first, so the measurement matches what will be
    // shown.
    if (!search.isVisible())
        search.adjustSize();
    // Before its first showing a window knows no frame: its own size serves.
    return search.frameGeometry().size().expandedTo(search.size());
}

void moveFrameTo(QWidget& search, QPoint place) {
    // move() places the frame of a window, as frameGeometry() tells it.
    search.move(place);
}

} // namespace

QList<QPoint> SearchWindowPlaces(QSize frame, const SearchWindowSurroundings& around) {
    const QRect& window = around.window;
    const QRect& screen = around.screen;
    // Beside the main window, lined up with the text area's right edge or top.
    const int rightAligned = around.text.right() + 1 - frame.width();
    // The order is the order of preference. The last place is not clamped and lies over the text
    // area.
    return {
        intoScreenSideways(QPoint(rightAligned, window.bottom() + 1 + kGap), frame, screen),
        intoScreenUpright(QPoint(window.right() + 1 + kGap, around.text.top()), frame, screen),
        intoScreenSideways(QPoint(rightAligned, window.top() - kGap - frame.height()), frame,
                           screen),
        intoScreenUpright(QPoint(window.left() - kGap - frame.width(), around.text.top()), frame,
                          screen),
        QPoint(rightAligned, around.text.top()),
    };
}

QPoint OpeningPlace(QSize frame, const SearchWindowSurroundings& around) {
    const QList<QPoint> places = SearchWindowPlaces(frame, around);
    for (const QPoint& place : places)
        if (around.screen.isEmpty() || around.screen.contains(at(place, frame)))
            return place;
    return places.back();
}

QPoint PlaceClearOf(const QRect& frame, const QRect& match,
                    const SearchWindowSurroundings& around) {
    // A window that covers no match stays where it is.
    if (match.isEmpty() || !frame.intersects(match))
        return frame.topLeft();
    QList<QPoint> places = SearchWindowPlaces(frame.size(), around);
    // Besides the usual places, tries just above and just below the match, keeping the window's x.
    places << QPoint(frame.left(), match.top() - kGap - frame.height())
           << QPoint(frame.left(), match.bottom() + 1 + kGap);
    for (const QPoint& place : places) {
        const QRect moved = at(place, frame.size());
        if ((around.screen.isEmpty() || around.screen.contains(moved)) && !moved.intersects(match))
            return place;
    }
    // When no place is both on the screen and clear of the match, the window stays, even over the
    // match.
    return frame.topLeft();
}

void PlaceOpeningSearchWindow(QWidget& search, QWidget& window, TextArea& area) {
    moveFrameTo(search, OpeningPlace(frameSize(search), surroundingsOf(window, area)));
}

void MoveSearchWindowOffSelection(QWidget& search, QWidget& window, TextArea& area) {
    // A hidden window is not moved.
    if (!search.isVisible())
        return;
    const QRect frame = search.frameGeometry();
    const QPoint place = PlaceClearOf(frame, SelectionOnScreen(area), surroundingsOf(window, area));
    // Moves only when the place differs from where the window already is.
    if (place != frame.topLeft())
        moveFrameTo(search, place);
}

QRect SelectionOnScreen(TextArea& area) {
    // Positions are Scintilla byte offsets; the pixel points below are relative to the viewport.
    const long start = area.SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART);
    const long end = area.SendScintilla(QsciScintillaBase::SCI_GETSELECTIONEND);
    // With nothing selected, the rectangle is empty, so PlaceClearOf leaves the window where it
    // is.
    if (start == end)
        return {};
    const auto pointOf = [&area](long position) {
        const auto at = static_cast<unsigned long>(position);
        return QPoint(int(area.SendScintilla(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0UL, at)),
                      int(area.SendScintilla(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0UL, at)));
    };
    const QPoint first = pointOf(start);
    const QPoint last = pointOf(end);
    const long line = area.SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION,
                                         static_cast<unsigned long>(end));
    // Uses the height of the selection's last line.
    const int height = int(
        area.SendScintilla(QsciScintillaBase::SCI_TEXTHEIGHT, static_cast<unsigned long>(line)));
    // A match never crosses a line end; a wider selection is taken as the lines it spans.
    QRect rect = first.y() == last.y()
                     ? QRect(first, QPoint(std::max(first.x(), last.x()), last.y() + height - 1))
                     : QRect(QPoint(0, first.y()),
                             QPoint(area.viewport()->width() - 1, last.y() + height - 1));
    // Clipping to the viewport empties a selection that is scrolled out of view. For example, a
    // same-line selection from (120,40) to (300,40) with height 16 gives x 120..300 and y 40..55.
    rect = rect.intersected(area.viewport()->rect());
    if (rect.isEmpty())
        return {};
    // Made global, like the frame rectangles it is compared with.
    return QRect(area.viewport()->mapToGlobal(rect.topLeft()), rect.size());
}

} // namespace quirna
