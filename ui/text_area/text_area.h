// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/journal/edit_place.h"

#include <Qsci/qsciscintilla.h>

#include <QByteArrayView>

#include <memory>
#include <optional>

namespace quirna {

class DocumentHistory;
class LongLineView;
struct Preedit;
class TextAreaLoad;
class TextChangeListener;

// txtEdit: a plain multi-line text area on QScintilla. The text is held as UTF-8 and line ends
// stay exactly as set (CRLF), so text() gives back what setText() got without a conversion
// pass. Typed Enter and pasted text get CRLF. No margins, folding, lexer or wrap; both scroll
// bars always show, the horizontal one as wide as the longest line seen.
//
// The menu accelerators Ctrl+C, Ctrl+X, Ctrl+P, Ctrl+N, Ctrl+O, Ctrl+S, Ctrl+Q and the zoom keys
// Ctrl+0, Ctrl+;, Ctrl++ and Ctrl+- are taken out of QScintilla's key map, so the window's
// actions get them while the text area has the focus.
class TextArea : public QsciScintilla {
    Q_OBJECT
  public:
    explicit TextArea(QWidget* parent = nullptr);
    ~TextArea() override;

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

    // The whole text as UTF-8, in the editor's own buffer (no copy); valid until the text
    // changes. Sizes are 64-bit: past 2 GiB QsciScintilla's length() and lines() overflow.
    QByteArrayView textUtf8() const;
    // Replaces the whole text with UTF-8 bytes as one undo step, like setText().
    void setTextUtf8(QByteArrayView utf8);
    // A new document filled piece by piece (see TextAreaLoad); nothing changes here until its
    // commit(), which shows it with a fresh undo history. Either this or beginReplace() may be
    // called from one thread other than the GUI thread, one load at a time.
    std::unique_ptr<TextAreaLoad> beginLoad(qsizetype sizeHint);
    // The same, but its commit() replaces the whole text as one undo step.
    std::unique_ptr<TextAreaLoad> beginReplace(qsizetype sizeHint);

    // Text that the document's file gained: replaces the last `dropBytes` bytes with `utf8`,
    // as no undo step (see UiServices::ExtendTextUtf8). The caret and the view stay; with
    // `followEnd` a caret on the last line, with nothing selected, goes to the new end, in view.
    // `asEdit`: the change listener is told of it as of a delete and an insert.
    void extendText(qsizetype dropBytes, QByteArrayView utf8, bool followEnd, bool asEdit = false);
    // Who is told of every change of the text, byte by byte (nullptr: nobody). Whole-text
    // replaces are not told: their commands report them (a rewrite) or start afresh (a load).
    void setChangeListener(TextChangeListener* listener) {
        reportPendingEdit();
        listener_ = listener;
    }
    // An edit has begun and is not yet told: Scintilla's end of styling marks its place until
    // then, so nothing else may move it.
    bool editPending() const { return pendingEdit_.has_value(); }

    // Undo and redo, across whole-text replaces too (see DocumentHistory). The key map and the
    // context menu come here as well.
    void undo() override;
    void redo() override;
    bool canUndo() const;
    bool canRedo() const;

    // Edits of the selection (the window's Cut and Paste, the context menu), told of cheaply
    // while no assistive tool listens (see CheapEditNotices), as are keys, compositions, undo, a
    // paste with the middle button and a drop.
    void cut() override;
    void paste() override;
    void removeSelectedText() override;
    void replaceSelectedText(const QString& text) override;

  private:
    friend class TextAreaLoad;

    void replaceAll(QByteArrayView bytes, bool undoable);
    void insertInPieces(QByteArrayView bytes);
    void adoptDocument(void* document);
    void replaceDocument(void* document);
    void showStep(void* document);
    void* createLoader(qsizetype reserve, long options) const;
    void tuneForLongLines();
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
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    // The signs where a long line's drawn stretch ends (see LongLineView).
    void paintEvent(QPaintEvent* event) override;

  private:
    void applyInputMethodEvent(QInputMethodEvent& event);
    qsizetype committedLength() const;
    long preeditStartAfter(const QInputMethodEvent& event) const;
    Preedit shownPreedit() const;

    bool takeHistoryKey(QKeyEvent& event);
    void selectAllText();

    QString preedit_;        // the composition that the document holds, "" when none is open
    long preeditStart_ = -1; // where the document holds it

    // Makes the documents that loads fill. Scintilla 3.10 forgets how many lines the shown
    // document has whenever the editor that shows it creates another document (the view would
    // draw and scroll as if there were one line), so an editor that shows nothing creates them;
    // creating one touches nothing else of that editor, so a worker thread may ask for it.
    std::unique_ptr<QsciScintillaBase> documentMaker_;
    std::unique_ptr<DocumentHistory> history_;
    std::unique_ptr<LongLineView> longLines_;
    bool steppingHistory_ = false; // an undo or redo is changing the text
    TextChangeListener* listener_ = nullptr;
    void reportModification(int position, int type, int length);
    void reportPendingEdit();
    std::optional<EditNotice> pendingEdit_; // an edit begun and not yet told
    void reportOthersForgotten();
};

} // namespace quirna
