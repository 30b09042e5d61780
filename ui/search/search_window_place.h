// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QPoint>
#include <QRect>

class QWidget;

namespace quirna {

class TextArea;

// Where the Find and Replace windows go: beside the text they search, never over a match they
// select. All rectangles are global; `frame` is the search window's frame, `window` the main
// window's frame, `text` the text area's, `screen` the screen's available part.
struct SearchWindowSurroundings {
    QRect window;
    QRect text;
    QRect screen;
};

// The places to try, best first: below the main window, to its right, above it, to its left
// (each where the screen has room), then over the text area's top right corner.
QList<QPoint> SearchWindowPlaces(QSize frame, const SearchWindowSurroundings& around);

// The place for a window just opened: the first of those places that lies on the screen.
QPoint OpeningPlace(QSize frame, const SearchWindowSurroundings& around);

// Where the window at `frame` goes so that it leaves `match` uncovered: where it is when it
// does, else the first place (of those above, then above or below the match) on the screen
// and clear of it; where it is when there is none.
QPoint PlaceClearOf(const QRect& frame, const QRect& match, const SearchWindowSurroundings& around);

// The same for the real widgets: `search` beside `area` in `window` as it opens, and out of the
// way of the area's selection.
void PlaceOpeningSearchWindow(QWidget& search, QWidget& window, TextArea& area);
void MoveSearchWindowOffSelection(QWidget& search, QWidget& window, TextArea& area);

// The selection's rectangle on the screen, clipped to the visible text; empty when nothing is
// selected or it lies out of view.
QRect SelectionOnScreen(TextArea& area);

} // namespace quirna
