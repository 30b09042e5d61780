// SPDX-License-Identifier: GPL-3.0-or-later
// What the text area tells a TextChangeListener: every insert and delete at its place, and never
// a place it cannot be sure of.
#include "support/change_recorder.h"
#include "ui/text_area/text_area.h"

#include <QTest>

#include <gtest/gtest.h>

namespace quirna {
namespace {

using test::ChangeRecorder;

// Keys, the selection's edits and undo within a document, each told where it happened, a delete
// and the insert that replaces it in order.
TEST(TextAreaChanges, EveryEditIsToldAtItsPlace) {
    TextArea area;
    area.show();
    area.setFocus();
    area.setText(QStringLiteral("abcdef"));
    ChangeRecorder recorder;
    area.setChangeListener(&recorder);

    area.SendScintilla(QsciScintillaBase::SCI_SETSEL, 1UL, 3L);
    QTest::keyClick(&area, Qt::Key_X); // "bc" becomes "x": axdef
    area.SendScintilla(QsciScintillaBase::SCI_GOTOPOS, 5UL);
    QTest::keyClick(&area, Qt::Key_Backspace); // axde
    area.SendScintilla(QsciScintillaBase::SCI_SETSEL, 0UL, 1L);
    area.replaceSelectedText(QStringLiteral("日本")); // 日本xde
    area.undo();                                      // axde
    area.SendScintilla(QsciScintillaBase::SCI_INSERTTEXT, 4UL, "!");

    EXPECT_EQ(recorder.told, (std::vector<std::string>{"-1 2", "+1 x", "-4 1", "-0 1", "+0 日本",
                                                       "-0 6", "+0 a", "+4 !"}));
    EXPECT_EQ(area.wholeText(), QStringLiteral("axde!"));
    area.setChangeListener(nullptr);
}

// A notice that the document does not bear out (here one emitted for an edit that was made
// elsewhere) is never told as a place: the whole text is told instead.
TEST(TextAreaChanges, AnEditWhosePlaceIsUncertainIsToldAsTheWholeText) {
    TextArea area;
    area.setText(QStringLiteral("abcdef"));
    ChangeRecorder recorder;
    area.setChangeListener(&recorder);
    const long mask = area.SendScintilla(QsciScintillaBase::SCI_GETMODEVENTMASK);
    area.SendScintilla(QsciScintillaBase::SCI_SETMODEVENTMASK, 0UL);

    emit area.SCN_MODIFIED(5, QsciScintillaBase::SC_MOD_BEFOREINSERT, nullptr, 1, 0, 0, 0, 0, 0, 0);
    area.SendScintilla(QsciScintillaBase::SCI_INSERTTEXT, 2UL, "x");
    emit area.textChanged();
    emit area.SCN_MODIFIED(1, QsciScintillaBase::SC_MOD_BEFOREDELETE, nullptr, 2, 0, 0, 0, 0, 0, 0);
    area.SendScintilla(QsciScintillaBase::SCI_DELETERANGE, 0UL, 1L);
    emit area.textChanged();

    area.SendScintilla(QsciScintillaBase::SCI_SETMODEVENTMASK, static_cast<unsigned long>(mask));
    EXPECT_EQ(recorder.told, (std::vector<std::string>{"whole abxcdef", "whole bxcdef"}));
    area.setChangeListener(nullptr);
}

} // namespace
} // namespace quirna
