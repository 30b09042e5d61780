// SPDX-License-Identifier: GPL-3.0-or-later
// A command started while an input method composition is open (the user clicked a toolbar
// button before pressing Return) works on the committed text: the composition is committed
// first, as a click elsewhere commits it. A composition that leaves the text as it was is no
// change of the document.

#include "ui/main_window/frm_main_fixture.h"
#include "ui/text_area/input_method.h"

#include "support/qt_printers.h"
#include "support/test_files.h"

#include "document/mdl_function.h"

namespace quirna::test {
namespace {

const QString kRule = QString(20, QLatin1Char('-'));

class CompositionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(files.isValid());
        real.showWithFocusInText();
    }

    // An opened, unchanged document holding `text` (UTF-8, so not ASCII alone), the caret at
    // its end.
    void openDocument(const QString& text) {
        doc = files.filePath(QStringLiteral("doc.txt"));
        WriteBytes(doc, text.toUtf8());
        real.window->openFile(doc);
        ASSERT_EQ(real.text().wholeText(), text);
        ASSERT_EQ(state().intDocChanged, kFalse);
        ASSERT_EQ(state().encoding, TextEncoding::Utf8);
        real.text().SendScintilla(QsciScintillaBase::SCI_DOCUMENTEND);
    }

    const mdl_Function& state() { return real.window->state(); }
    TextArea& text() { return real.text(); }

    QTemporaryDir files;
    QString doc;
    RealWindow real;
};

struct TransformCase {
    const char* name;
    const char* button;
    QString expected;
};

void PrintTo(const TransformCase& c, std::ostream* out) {
    *out << c.name;
}

class TransformDuringComposition : public CompositionTest,
                                   public ::testing::WithParamInterface<TransformCase> {};

TEST_P(TransformDuringComposition, TransformsTheCommittedTextAndKeepsTheResult) {
    const TransformCase& c = GetParam();
    openDocument(QStringLiteral("日誌\r\nb"));
    Compose(text(), QStringLiteral("にほんご"));

    ClickToolbarButton(*real.window, QString::fromUtf8(c.button));

    EXPECT_FALSE(text().isComposing());
    EXPECT_EQ(text().wholeText(), c.expected);
    EXPECT_EQ(state().intDocChanged, kTrue);
    // Return, or the input method's word on its ended composition, undoes nothing now.
    CancelComposition(text());
    EXPECT_EQ(text().wholeText(), c.expected);
    // One undo step for the transformation, one for the committed word.
    text().undo();
    EXPECT_EQ(text().wholeText(), QStringLiteral("日誌\r\nbにほんご"));
    text().undo();
    EXPECT_EQ(text().wholeText(), QStringLiteral("日誌\r\nb"));
}

const TransformCase kTransformCases[] = {
    {"reverse", "tb_Reverse", QStringLiteral("bにほんご\r\n日誌\r\n")},
    {"line_insert", "tb_Line",
     QStringLiteral("日誌\r\n") + kRule + QStringLiteral("\r\nbにほんご\r\n") + kRule +
         QStringLiteral("\r\n")},
};

INSTANTIATE_TEST_SUITE_P(Toolbar, TransformDuringComposition, ::testing::ValuesIn(kTransformCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CompositionTest, AWordCommittedBeforeReverseIsReversedInItsLine) {
    openDocument(QStringLiteral("日誌\r\nb"));
    Compose(text(), QStringLiteral("にほんご"));
    Compose(text(), QStringLiteral("日本語"));
    Commit(text(), QStringLiteral("日本語"));
    EXPECT_EQ(state().intDocChanged, kTrue);

    ClickToolbarButton(*real.window, QStringLiteral("tb_Reverse"));

    EXPECT_EQ(text().wholeText(), QStringLiteral("b日本語\r\n日誌\r\n"));
}

TEST_F(CompositionTest, SaveDuringCompositionSavesTheCommittedText) {
    openDocument(QStringLiteral("日誌"));
    Compose(text(), QStringLiteral("にほんご"));

    ModalAnswers answers;
    ClickToolbarButton(*real.window, QStringLiteral("tb_Save"));

    EXPECT_TRUE(answers.dialogClasses.isEmpty());
    EXPECT_FALSE(text().isComposing());
    EXPECT_EQ(ReadBytes(doc), QStringLiteral("日誌にほんご\r\n").toUtf8());
    EXPECT_EQ(state().intDocChanged, kFalse);
    // The saved text is the text shown, and stays so.
    CancelComposition(text());
    EXPECT_EQ(text().wholeText(), QStringLiteral("日誌にほんご"));
    EXPECT_EQ(state().intDocChanged, kFalse);
}

TEST_F(CompositionTest, CancelledCompositionLeavesTheDocumentUnchanged) {
    openDocument(QStringLiteral("日誌"));
    Compose(text(), QStringLiteral("にほんご"));
    Compose(text(), QStringLiteral("日本語"));
    CancelComposition(text());
    EXPECT_EQ(text().wholeText(), QStringLiteral("日誌"));
    EXPECT_EQ(state().intDocChanged, kFalse);

    ModalAnswers answers;
    ClickToolbarButton(*real.window, QStringLiteral("tb_NewDoc"));
    EXPECT_TRUE(answers.dialogClasses.isEmpty()); // no unsaved-changes prompt
    EXPECT_EQ(text().wholeText(), QString());
}

TEST_F(CompositionTest, ClosingDuringCompositionAsksAboutTheCommittedWord) {
    openDocument(QStringLiteral("日誌"));
    Compose(text(), QStringLiteral("にほんご"));
    ModalAnswers answers;
    answers.thenPress(QMessageBox::Cancel);

    EXPECT_FALSE(real.window->close());

    ASSERT_EQ(answers.boxes.size(), 1u);
    EXPECT_EQ(answers.boxes[0].text, QStringLiteral("文書が変更されています。 保存しますか？"));
    EXPECT_EQ(text().wholeText(), QStringLiteral("日誌にほんご"));
    EXPECT_EQ(ReadBytes(doc), QStringLiteral("日誌").toUtf8());
}

} // namespace
} // namespace quirna::test
