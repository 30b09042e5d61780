// SPDX-License-Identifier: GPL-3.0-or-later
// Loading a whole text into the text area piece by piece: a fresh history and the same settings
// when committed, nothing changed when dropped, and when it needs the large-document mode.
#include "support/qt_printers.h"
#include "ui/text_area/text_area.h"

#include "core/platform/failure.h"
#include "ui/text_area/text_area_load.h"

#include <QMainWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <ostream>
#include <thread>

namespace quirna {
namespace {

const QString kCrlfText = QStringLiteral("一行目, first\r\n二行目\r\n\r\nlast");

// A text area whose document is about to be replaced by a load.
class TextAreaLoadTest : public ::testing::Test {
  protected:
    TextAreaLoadTest() {
        area_.resize(300, 200);
        area_.setText(kCrlfText);
        area_.clearUndoHistory();
        area_.setCursorPosition(1, 2);
        area_.setText(kCrlfText + QStringLiteral("\r\nmore")); // one undo step
        area_.setCursorPosition(1, 2);
        QObject::connect(&area_, &QsciScintilla::textChanged, [this] { ++changes_; });
    }
    long send(unsigned int message, unsigned long wParam = 0) const {
        return area_.SendScintilla(message, wParam);
    }
    // Pieces of text cut inside a UTF-8 sequence and between CR and LF.
    static QList<QByteArray> pieces(const QByteArray& text) {
        const qsizetype insideKanji = text.indexOf("行") + 1;
        const qsizetype insideCrlf = text.indexOf("\r\n", insideKanji) + 1;
        return {text.left(insideKanji), text.mid(insideKanji, insideCrlf - insideKanji),
                text.mid(insideCrlf)};
    }

    TextArea area_;
    int changes_ = 0;
};

const QByteArray kLoaded = "ロード一行目\r\n二行目\r\n\r\n最後の行";

TEST_F(TextAreaLoadTest, CommittedLoadIsTheTextWithAFreshHistoryAndTheSameSettings) {
    {
        std::unique_ptr<TextAreaLoad> load = area_.beginLoad(kLoaded.size());
        for (const QByteArray& piece : pieces(kLoaded))
            load->append(piece);
        EXPECT_EQ(area_.wholeText(), kCrlfText + QStringLiteral("\r\nmore")) << "before commit";
        EXPECT_EQ(changes_, 0);
        load->commit();
    }
    EXPECT_TRUE(area_.textUtf8() == kLoaded);
    EXPECT_EQ(changes_, 1);
    EXPECT_EQ(send(QsciScintillaBase::SCI_GETLINECOUNT), 4);
    EXPECT_FALSE(area_.isUndoAvailable());
    EXPECT_EQ(send(QsciScintillaBase::SCI_GETCURRENTPOS), 0);
    EXPECT_TRUE(area_.isUtf8());
    EXPECT_EQ(area_.eolMode(), QsciScintilla::EolWindows);
    EXPECT_EQ(send(QsciScintillaBase::SCI_GETDOCUMENTOPTIONS),
              QsciScintillaBase::SC_DOCUMENTOPTION_STYLES_NONE);
    EXPECT_EQ(send(QsciScintillaBase::SCI_GETSCROLLWIDTH), 1);

    // Edits afterwards: typed Enter gives CRLF, and each edit undoes back to the loaded text.
    area_.show();
    area_.setFocus();
    area_.setCursorPosition(0, 0);
    QTest::keyClicks(&area_, QStringLiteral("x"));
    QTest::keyClick(&area_, Qt::Key_Return);
    EXPECT_TRUE(area_.textUtf8() == "x\r\n" + kLoaded);
    area_.setText(QStringLiteral("replaced"));
    area_.undo();
    EXPECT_TRUE(area_.textUtf8() == "x\r\n" + kLoaded);
    while (area_.isUndoAvailable())
        area_.undo();
    EXPECT_TRUE(area_.textUtf8() == kLoaded);
}

// The view shows the document it had, every line of it, with its caret and undo history.
TEST_F(TextAreaLoadTest, DroppedLoadLeavesTheTextAreaAsItWas) {
    const QByteArray before = area_.textUtf8().toByteArray();
    const long lines = send(QsciScintillaBase::SCI_GETLINECOUNT);
    const long caret = send(QsciScintillaBase::SCI_GETCURRENTPOS);
    for (const qsizetype hint : {qsizetype(-1), qsizetype(0), kLoaded.size()}) {
        SCOPED_TRACE(hint);
        std::unique_ptr<TextAreaLoad> load = area_.beginLoad(hint);
        load->append(kLoaded);
        load.reset();
        EXPECT_TRUE(area_.textUtf8() == before);
        EXPECT_EQ(send(QsciScintillaBase::SCI_GETCURRENTPOS), caret);
        EXPECT_EQ(send(QsciScintillaBase::SCI_VISIBLEFROMDOCLINE, lines - 1), lines - 1);
        EXPECT_TRUE(area_.isUndoAvailable());
        EXPECT_EQ(changes_, 0);
    }
    area_.undo();
    EXPECT_EQ(area_.wholeText(), kCrlfText);
}

TEST_F(TextAreaLoadTest, PiecesMayComeFromAnotherThread) {
    QByteArray text;
    for (int line = 0; line < 20000; ++line)
        text += "ログ" + QByteArray::number(line) + "\r\n";
    std::unique_ptr<TextAreaLoad> load = area_.beginLoad(text.size());
    std::thread worker([&] {
        for (qsizetype done = 0; done < text.size(); done += 1001)
            load->append(
                QByteArrayView(text).sliced(done, std::min<qsizetype>(1001, text.size() - done)));
    });
    worker.join();
    load->commit();
    EXPECT_TRUE(area_.textUtf8() == text);
    EXPECT_EQ(send(QsciScintillaBase::SCI_GETLINECOUNT), 20001);
}

// An empty load empties the text, and a hint below the real size only costs time.
TEST_F(TextAreaLoadTest, EmptyLoadsAndShortHints) {
    struct Case {
        QByteArray text;
        qsizetype hint;
    };
    const Case cases[] = {{QByteArray(), 0}, {QByteArray(), -1}, {kLoaded, 3}, {kLoaded, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString() + " hint " + std::to_string(c.hint));
        std::unique_ptr<TextAreaLoad> load = area_.beginLoad(c.hint);
        load->append(c.text);
        load->commit();
        EXPECT_TRUE(area_.textUtf8() == c.text);
    }
}

// Past 2 GiB Scintilla needs its large-document mode; the decision alone is tested, since a
// test cannot spend the memory of such a document.
// Large-document mode starts where a text estimated from its start could still outgrow a
// normal document: half as much again stays within the limit.
TEST(TextAreaLoadDecision, LargeDocumentModeWhereTheEstimateCouldOutgrowTheLimit) {
    const qsizetype gib = qsizetype(1) << 30;
    struct Case {
        qsizetype hint;
        bool large;
    };
    const Case cases[] = {
        {-1, false},
        {0, false},
        {100 * 1024 * 1024, false},
        {gib + gib / 4, false},
        {gib + gib / 2, true},
        {2 * gib, true},
        {3 * gib, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TextAreaLoad::needsLargeDocument(c.hint), c.large) << c.hint;
    const qsizetype from = TextAreaLoad::kLargeDocumentFrom;
    EXPECT_FALSE(TextAreaLoad::needsLargeDocument(from));
    EXPECT_TRUE(TextAreaLoad::needsLargeDocument(from + 1));
    EXPECT_LE(from + from / 2, TextAreaLoad::kLargestNormalDocument);
    // What Scintilla counts in 32 bits must still hold the whole normal document.
    EXPECT_LT(TextAreaLoad::kLargestNormalDocument, qsizetype(0x7fffffff));
}

TEST(TextAreaLoadDecision, ANormalLoadRefusesToGrowPastItsLimit) {
    TextArea area;
    TextAreaLoad load(area, 16, TextAreaLoad::Purpose::NewDocument);
    EXPECT_FALSE(load.isLarge());
    // A view whose size exceeds the limit; its bytes are never read.
    const char byte = 'x';
    const QByteArrayView tooLong(&byte, TextAreaLoad::kLargestNormalDocument + 1);
    try {
        load.append(tooLong);
        ADD_FAILURE() << "no failure";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.number(), Failure::kFileTooLarge);
    }
}

} // namespace
} // namespace quirna
