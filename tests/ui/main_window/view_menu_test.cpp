// SPDX-License-Identifier: GPL-3.0-or-later
// The view menu on the real window: line numbers in a margin inside the text area, zoom by keys
// and by the wheel, the font dialog, none of which touches the text; and what the program's own
// settings file keeps of them from one run to the next.

#include "ui/main_window/frm_main_fixture.h"

#include "document/settings/view_settings.h"
#include "support/test_files.h"
#include "ui/main_window/view_settings_keeper.h"
#include "ui/text_area/line_number_margin.h"
#include "ui/text_area/text_appearance.h"

#include <QDir>
#include <QFontDialog>
#include <QWheelEvent>

namespace quirna::test {
namespace {

constexpr int kViewMenu = 4;

class ViewMenuTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(real.showWithFocusInText()); }

    frm_Main& window() { return *real.window; }
    QString settingsFile() const { return real.dir.filePath(kViewSettingsFileName); }
    int zoom() { return window().textAppearance().zoom(); }
    int marginWidth() { return window().lineNumbers().width(); }
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::ControlModifier) {
        QTest::keyClick(&real.text(), key, modifiers);
        QApplication::processEvents();
    }
    void chooseLineNumbers() {
        QAction* item = MenuItem(window(), kViewMenu, 0);
        ASSERT_NE(item, nullptr);
        item->trigger();
    }
    // The document as it stands, which nothing in the view menu may change.
    struct Document {
        QString text;
        qint16 changed;
        bool canUndo;
        bool operator==(const Document&) const = default;
    };
    Document document() {
        return {real.text().wholeText(), window().state().intDocChanged, real.text().canUndo()};
    }

    RealWindow real;
};

QString lines(int count) {
    QString text;
    for (int i = 1; i <= count; ++i)
        text += QStringLiteral("line %1\r\n").arg(i);
    text.chop(2);
    return text;
}

TEST_F(ViewMenuTest, LineNumbersWidenAsTheLogPassesTenThousandLinesInsideTheTextArea) {
    real.text().setTextForgettingUndo(lines(9'999));
    const QSize areaSize = real.text().size();
    const int viewportWidth = real.text().viewport()->width();
    EXPECT_EQ(marginWidth(), 0); // off by default
    chooseLineNumbers();
    EXPECT_TRUE(MenuItem(window(), kViewMenu, 0)->isChecked());
    const int fourDigits = marginWidth();
    EXPECT_GT(fourDigits, 0);

    // A growing log takes in its 10,000th line as 追従 would.
    real.text().extendText(0, QByteArray("\r\nline 10000"), false);
    QApplication::processEvents();
    const int fiveDigits = marginWidth();
    EXPECT_GT(fiveDigits, fourDigits);
    EXPECT_LT(fiveDigits, fourDigits * 2);

    // Drawn in the text area, which keeps its size; the text's own colour is not the margin's.
    EXPECT_EQ(real.text().size(), areaSize);
    EXPECT_EQ(real.text().viewport()->width(), viewportWidth);
    EXPECT_NE(real.text().SendScintilla(QsciScintillaBase::SCI_STYLEGETFORE,
                                        QsciScintillaBase::STYLE_LINENUMBER),
              real.text().SendScintilla(QsciScintillaBase::SCI_STYLEGETFORE,
                                        QsciScintillaBase::STYLE_DEFAULT));
    press(Qt::Key_Semicolon); // a larger font, a wider margin
    EXPECT_GT(marginWidth(), fiveDigits);

    chooseLineNumbers();
    EXPECT_EQ(marginWidth(), 0);
    EXPECT_FALSE(MenuItem(window(), kViewMenu, 0)->isChecked());
}

TEST_F(ViewMenuTest, ZoomKeysAndTheWheelChangeTheViewAndNeverTheDocument) {
    real.text().setTextForgettingUndo(QStringLiteral("日本語のログ\r\nsecond"));
    const Document before = document();
    press(Qt::Key_Semicolon);
    EXPECT_EQ(zoom(), 1);
    press(Qt::Key_Plus); // Ctrl++: "+" on a key of its own or the keypad
    EXPECT_EQ(zoom(), 2);
    press(Qt::Key_Minus);
    EXPECT_EQ(zoom(), 1);
    press(Qt::Key_0);
    EXPECT_EQ(zoom(), 0);
    for (int i = 0; i < 40; ++i)
        press(Qt::Key_Minus);
    EXPECT_EQ(zoom(), ViewSettings::kMinZoom);
    press(Qt::Key_0);

    // One notch of the wheel with Ctrl is one step; without Ctrl it scrolls.
    QWidget* viewport = real.text().viewport();
    const auto wheel = [viewport](int delta, Qt::KeyboardModifiers modifiers) {
        QWheelEvent event(QPointF(10, 10), viewport->mapToGlobal(QPointF(10, 10)), QPoint(),
                          QPoint(0, delta), Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport, &event);
    };
    wheel(120, Qt::ControlModifier);
    EXPECT_EQ(zoom(), 1);
    wheel(60, Qt::ControlModifier); // half a notch of a fine wheel waits for the other half
    EXPECT_EQ(zoom(), 1);
    wheel(60, Qt::ControlModifier);
    EXPECT_EQ(zoom(), 2);
    wheel(-240, Qt::ControlModifier);
    EXPECT_EQ(zoom(), 0);
    wheel(-120, Qt::NoModifier);
    EXPECT_EQ(zoom(), 0);

    EXPECT_EQ(document(), before);
    EXPECT_EQ(window().windowTitle(), kNewDocumentCaption);
}

TEST_F(ViewMenuTest, TheFontDialogSetsTheTextAreasFontOnlyWhenAccepted) {
    real.text().setTextForgettingUndo(QStringLiteral("text"));
    const Document before = document();
    QFont wanted = real.text().font();
    wanted.setPointSize(wanted.pointSize() + 7);
    {
        ModalAnswers answers;
        answers.thenReject();
        MenuItem(window(), kViewMenu, 6)->trigger();
        EXPECT_TRUE(answers.done());
    }
    EXPECT_NE(window().textAppearance().font(), wanted);
    {
        ModalAnswers answers;
        answers.then([wanted](QWidget& widget) {
            auto* dialog = qobject_cast<QFontDialog*>(&widget);
            ASSERT_NE(dialog, nullptr) << widget.metaObject()->className();
            dialog->setCurrentFont(wanted);
            dialog->accept();
        });
        MenuItem(window(), kViewMenu, 6)->trigger();
        EXPECT_TRUE(answers.done());
        EXPECT_EQ(answers.dialogClasses, QStringList{QStringLiteral("QFontDialog")});
    }
    EXPECT_EQ(window().textAppearance().font().pointSize(), wanted.pointSize());
    EXPECT_EQ(real.text().SendScintilla(QsciScintillaBase::SCI_STYLEGETSIZE,
                                        QsciScintillaBase::STYLE_DEFAULT),
              wanted.pointSize());
    EXPECT_EQ(document(), before);
}

// The family goes to Scintilla as UTF-8, in the text's styles and the margin's alike.
TEST_F(ViewMenuTest, AJapaneseFamilyNameReachesTheTextAndTheMargin) {
    const QString family = QStringLiteral("IPAゴシック");
    window().textAppearance().setFont(QFont(family, 12));
    chooseLineNumbers();
    for (const int style :
         {0, int(QsciScintillaBase::STYLE_DEFAULT), int(QsciScintillaBase::STYLE_LINENUMBER)}) {
        QByteArray name(256, '\0');
        name.resize(real.text().SendScintilla(QsciScintillaBase::SCI_STYLEGETFONT,
                                              static_cast<unsigned long>(style), name.data()));
        EXPECT_EQ(QString::fromUtf8(name), family) << style;
    }
}

// Kept in a file of its own beside QUIRNA.INI, which stays as it was.
TEST_F(ViewMenuTest, RememberedFromOneRunToTheNext) {
    WriteBytes(real.settingsPath(), "/save/here\r\n");
    chooseLineNumbers();
    press(Qt::Key_Semicolon);
    press(Qt::Key_Semicolon);
    QFont font = real.text().font();
    font.setPointSize(font.pointSize() + 3);
    window().textAppearance().setFont(font);
    real.window.reset(); // writes what the last moments changed

    EXPECT_EQ(ReadBytes(real.settingsPath()), QByteArray("/save/here\r\n"));
    const ViewSettings kept = ReadViewSettings(settingsFile());
    EXPECT_TRUE(kept.lineNumbers);
    EXPECT_EQ(kept.zoom, 2);

    RealWindow again(real.dir.path());
    EXPECT_GT(again.window->lineNumbers().width(), 0);
    EXPECT_TRUE(MenuItem(*again.window, kViewMenu, 0)->isChecked());
    EXPECT_EQ(again.window->textAppearance().zoom(), 2);
    EXPECT_EQ(again.window->textAppearance().font().pointSize(), font.pointSize());
}

TEST_F(ViewMenuTest, ADamagedSettingsFileIsPassedOverAndReplacedAtTheNextChange) {
    real.window.reset();
    WriteBytes(settingsFile(), "{\"lineNumbers\": tru");
    RealWindow again(real.dir.path());
    EXPECT_EQ(again.window->lineNumbers().width(), 0);
    EXPECT_EQ(again.window->textAppearance().zoom(), 0);
    again.window->textAppearance().zoomIn();
    again.window->viewSettings().flush();
    EXPECT_EQ(ReadViewSettings(settingsFile()).zoom, 1);
}

// A file that cannot be written is told once a run; the view changes all the same.
TEST_F(ViewMenuTest, ASettingsFileThatCannotBeWrittenIsToldOnce) {
    ASSERT_TRUE(QDir(real.dir.path()).mkdir(kViewSettingsFileName));
    ModalAnswers answers;
    answers.thenPress(QMessageBox::Ok);
    chooseLineNumbers();
    ASSERT_TRUE(QTest::qWaitFor([&] { return answers.done(); }, 5000));
    ASSERT_EQ(answers.boxes.size(), 1u);
    EXPECT_TRUE(answers.boxes[0].text.contains(settingsFile()))
        << answers.boxes[0].text.toStdString();
    MenuItem(window(), kViewMenu, 2)->trigger(); // 拡大
    QTest::qWait(2 * ViewSettingsKeeper::kWriteDelayMs);
    EXPECT_EQ(answers.unexpected, 0);
    EXPECT_EQ(zoom(), 1);
    EXPECT_GT(marginWidth(), 0);
}

} // namespace
} // namespace quirna::test
