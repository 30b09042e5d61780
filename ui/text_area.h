#pragma once

#include <Qsci/qsciscintilla.h>

namespace quirna {

// txtEdit: a plain multi-line text area on QScintilla. The text is held as UTF-8 and line ends
// stay exactly as set (CRLF), so text() gives back what setText() got without a conversion
// pass. Typed Enter and pasted text get CRLF. No margins, folding, lexer or wrap; both scroll
// bars always show, the horizontal one as wide as the longest line seen.
//
// The menu accelerators Ctrl+C, Ctrl+X, Ctrl+P, Ctrl+N, Ctrl+O, Ctrl+S and Ctrl+Q are taken out
// of QScintilla's key map, so the window's actions get them while the text area has the focus.
class TextArea : public QsciScintilla {
    Q_OBJECT
  public:
    explicit TextArea(QWidget* parent = nullptr);

    // The keys that belong to the window's menus and never to the text area.
    static const QList<QKeyCombination>& menuKeys();

    // The whole text, read straight from the editor's buffer.
    QString wholeText() const;
    // Replaces the whole text as one undo step. Unlike QsciScintilla::setText() the undo
    // history is kept, so a command that rewrites the text can be undone; embedded NUL
    // characters are kept too.
    void setText(const QString& text) override;
    // Replaces the whole text and forgets every undo step, without recording the replace.
    void setTextForgettingUndo(const QString& text);
    // Forgets every undo step.
    void clearUndoHistory();

  private:
    void replaceAll(const QByteArray& bytes, bool undoable);
    void useUnstyledDocument();
    void setUpPlainText();
    void releaseMenuKeys();

    // Input method composition. QScintilla keeps the text being composed (the preedit) in the
    // document as provisional text until the input method commits or cancels it; only a commit
    // changes the text and raises textChanged, once.
  public:
    // Whether a composition is open.
    bool isComposing() const { return !preedit_.isEmpty(); }
    // Ends an open composition as the platform does when the user clicks elsewhere: through the
    // input method, or, where the input method leaves it open, by committing the preedit here.
    void commitComposition();

  protected:
    void inputMethodEvent(QInputMethodEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void applyInputMethodEvent(QInputMethodEvent& event);
    qsizetype committedLength() const;

    QString preedit_; // the composition that the document holds, "" when none is open
};

} // namespace quirna
