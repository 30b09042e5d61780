// SPDX-License-Identifier: GPL-3.0-or-later
// A log with a line of a few megabytes, opened in the real window: the line is drawn in part,
// yet the caret, Find, the selection, Copy and Save reach every byte of it; an ordinary log
// keeps its document without style bytes.

#include "ui/main_window/frm_main_fixture.h"

#include "support/change_recorder.h"
#include "support/test_files.h"

#include "ui/search/find_dialog.h"
#include "ui/search/search_windows.h"
#include "ui/text_area/text_area_long_lines.h"

#include <QClipboard>
#include <QGuiApplication>

namespace quirna::test {
namespace {

using Sci = QsciScintillaBase;

const QByteArray kMark = QByteArrayLiteral("\xe7\xb5\x82\xe7\xab\xaf"); // 終端, once in the log

// About 3 MB of Japanese text and ASCII without a line end, `kMark` near its end.
QByteArray longLine() {
    const QByteArray piece =
        QByteArrayLiteral("12:00:00 \xe5\x87\xa6\xe7\x90\x86 id=42 \xe3\x81\x82\xe3\x81\x84 | ");
    QByteArray line = piece.repeated(3 * 1024 * 1024 / piece.size());
    return line + kMark + QByteArrayLiteral(" tail");
}

class LongLineTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(files.isValid());
        log = files.filePath(QStringLiteral("long.log"));
        ASSERT_NO_FATAL_FAILURE(real.showWithFocusInText());
    }
    void open(const QByteArray& bytes) {
        WriteBytes(log, bytes);
        real.window->openFile(log);
        real.text().setFocus();
        settle();
    }
    void settle() {
        real.text().viewport()->repaint();
        QApplication::processEvents();
    }
    long send(unsigned int message, unsigned long w = 0, long l = 0) {
        return real.text().SendScintilla(message, w, l);
    }
    bool drawn(long position) { return send(Sci::SCI_GETSTYLEAT, position) == 0; }
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(&real.text(), key, modifiers);
        settle();
    }

    QTemporaryDir files;
    QString log;
    RealWindow real;
};

TEST_F(LongLineTest, CaretFindSelectionCopyAndSaveReachEveryByte) {
    const QByteArray line = longLine();
    open("before\r\n" + line + "\r\nafter\r\n");
    const long start = send(Sci::SCI_POSITIONFROMLINE, 1);
    const long end = send(Sci::SCI_GETLINEENDPOSITION, 1);
    ASSERT_EQ(end - start, line.size());
    // Drawn from its start, the rest not.
    EXPECT_TRUE(drawn(start));
    EXPECT_FALSE(drawn(end - 1));

    // The caret goes to the line's end, and the drawn stretch with it.
    send(Sci::SCI_GOTOLINE, 1);
    press(Qt::Key_End);
    EXPECT_EQ(send(Sci::SCI_GETCURRENTPOS), end);
    EXPECT_TRUE(drawn(end - 1));
    EXPECT_FALSE(drawn(start));

    // Find from the top selects the mark near the end, drawn.
    press(Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClick(&real.text(), Qt::Key_F, Qt::ControlModifier);
    FindDialog* find = real.window->searchWindows()->findDialog();
    ASSERT_NE(find, nullptr);
    find->searchField()->setText(QString::fromUtf8(kMark));
    emit find->searchField()->textEdited(find->searchField()->text());
    QTest::keyClick(find->searchField(), Qt::Key_Return);
    settle();
    const long markAt = start + line.indexOf(kMark);
    EXPECT_EQ(send(Sci::SCI_GETSELECTIONSTART), markAt);
    EXPECT_EQ(send(Sci::SCI_GETSELECTIONEND), markAt + kMark.size());
    EXPECT_TRUE(drawn(markAt));
    find->close();
    real.window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(real.window.get()));
    real.text().setFocus();

    // The whole line selected and copied.
    send(Sci::SCI_GOTOLINE, 1);
    press(Qt::Key_End, Qt::ShiftModifier);
    QTest::keyClick(&real.text(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text().toUtf8(), line);

    // Typed at the end of the line, where it was not drawn at first, and saved whole.
    press(Qt::Key_End);
    QTest::keyClicks(&real.text(), QStringLiteral("!"));
    QTest::keyClick(&real.text(), Qt::Key_S, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_EQ(ReadBytes(log), "before\r\n" + line + "!\r\nafter\r\n");
}

TEST_F(LongLineTest, AnOrdinaryLogKeepsItsDocumentWithoutStyles) {
    open(QByteArray("12:00 a\r\n").repeated(LongLineView::kLongLine / 4));
    EXPECT_TRUE(send(Sci::SCI_GETDOCUMENTOPTIONS) & Sci::SC_DOCUMENTOPTION_STYLES_NONE);
    open(longLine());
    EXPECT_FALSE(send(Sci::SCI_GETDOCUMENTOPTIONS) & Sci::SC_DOCUMENTOPTION_STYLES_NONE);
}

// The styles that hide most of the long line never stand in for an edit's place: keys beside it
// and at its end, each followed by a paint that moves the drawn stretch, are told where they were
// typed, never as the whole text.
TEST_F(LongLineTest, KeysBesideAndOnTheLongLineAreToldAtTheirPlaces) {
    const QByteArray line = longLine();
    open("first\r\n" + line + "\r\nlast\r\n");
    ChangeRecorder recorder;
    real.text().setChangeListener(&recorder);
    const long lineEnd = 1 + 7 + line.size(); // after the key typed on the first line
    press(Qt::Key_X);                         // at the start of the first line
    send(Sci::SCI_GOTOPOS, lineEnd);
    settle();
    press(Qt::Key_Y); // at the long line's end, its stretch moved there
    press(Qt::Key_Down);
    press(Qt::Key_Home);
    press(Qt::Key_Z); // at the start of the last line
    real.text().setChangeListener(nullptr);
    const std::string end = std::to_string(lineEnd);
    EXPECT_EQ(recorder.told, (std::vector<std::string>{"+0 x", "+" + end + " y",
                                                       "+" + std::to_string(lineEnd + 3) + " z"}));
}

} // namespace
} // namespace quirna::test
