#include "ui/text_area.h"

#include <Qsci/qscicommand.h>
#include <Qsci/qscicommandset.h>

#include <QAccessible>
#include <QApplication>

namespace quirna {

namespace {

// Scintilla's own key code for Ctrl and an upper-case letter.
int scintillaCtrlKey(Qt::Key letter) {
    return int(letter) | (QsciScintillaBase::SCMOD_CTRL << 16);
}

} // namespace

TextArea::TextArea(QWidget* parent) : QsciScintilla(parent) {
    setUpPlainText();
    releaseMenuKeys();
}

const QList<QKeyCombination>& TextArea::menuKeys() {
    static const QList<QKeyCombination> keys = {
        Qt::CTRL | Qt::Key_C, Qt::CTRL | Qt::Key_X, Qt::CTRL | Qt::Key_P, Qt::CTRL | Qt::Key_N,
        Qt::CTRL | Qt::Key_O, Qt::CTRL | Qt::Key_S, Qt::CTRL | Qt::Key_Q,
    };
    return keys;
}

// Nothing here is ever styled, so the document keeps no style byte for every text byte: a large
// log then takes half the memory and goes in faster. Code page and line-end mode belong to the
// document, so they are set after this.
void TextArea::useUnstyledDocument() {
    const long document =
        SendScintilla(SCI_CREATEDOCUMENT, 0UL, long(SC_DOCUMENTOPTION_STYLES_NONE));
    if (document == 0)
        return;
    void* pointer = reinterpret_cast<void*>(document);
    SendScintilla(SCI_SETDOCPOINTER, 0UL, pointer);
    // The editor holds its own reference now and releases the document when it goes.
    SendScintilla(SCI_RELEASEDOCUMENT, 0UL, pointer);
}

void TextArea::setUpPlainText() {
    useUnstyledDocument();
    setLexer(nullptr);
    // Without UTF-8 mode QScintilla stores and returns text as Latin-1.
    setUtf8(true);
    setEolMode(EolWindows);
    SendScintilla(SCI_SETPASTECONVERTENDINGS, 1L);
    setFolding(NoFoldStyle);
    for (int margin = 0; margin < margins(); ++margin)
        setMarginWidth(margin, 0);
    setWrapMode(WrapNone);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Start narrow and let the bar grow to the longest line that has been drawn.
    SendScintilla(SCI_SETSCROLLWIDTH, 1L);
    SendScintilla(SCI_SETSCROLLWIDTHTRACKING, 1L);
    // The application font; Qt falls back to an installed CJK font for Japanese glyphs.
    setFont(QApplication::font());
}

void TextArea::releaseMenuKeys() {
    for (const QKeyCombination& combination : menuKeys()) {
        const int key = combination.toCombined();
        for (QsciCommand* command : standardCommands()->commands()) {
            if (command->key() == key)
                command->setKey(0);
            if (command->alternateKey() == key)
                command->setAlternateKey(0);
        }
        // Also drop any binding that Scintilla keeps below QScintilla's command set.
        SendScintilla(SCI_CLEARCMDKEY, scintillaCtrlKey(combination.key()));
    }
}

QString TextArea::wholeText() const {
    const long length = SendScintilla(SCI_GETLENGTH);
    const auto* bytes = static_cast<const char*>(SendScintillaPtrResult(SCI_GETCHARACTERPOINTER));
    if (!bytes || length <= 0)
        return QString();
    return QString::fromUtf8(bytes, qsizetype(length));
}

void TextArea::setText(const QString& text) {
    replaceAll(text.toUtf8(), true);
}

void TextArea::setTextForgettingUndo(const QString& text) {
    replaceAll(text.toUtf8(), false);
    clearUndoHistory();
}

// Every insert and delete is normally reported with its text, and QScintilla turns each report
// into a QString for assistive tools and into a copy of its own: for a whole large document
// that is two conversions and a copy per replace. While no assistive tool listens, the reports
// are switched off for the replace and textChanged is raised here once instead, just as a
// replace that inserts or deletes anything raises it.
void TextArea::replaceAll(const QByteArray& bytes, bool undoable) {
    const bool changes = SendScintilla(SCI_GETLENGTH) > 0 || !bytes.isEmpty();
    const bool quiet = !QAccessible::isActive();
    const long eventMask = SendScintilla(SCI_GETMODEVENTMASK);
    if (quiet)
        SendScintilla(SCI_SETMODEVENTMASK, 0UL);
    // Undo collection off spares Scintilla a copy of the whole text for a step nobody keeps.
    if (!undoable)
        SendScintilla(SCI_SETUNDOCOLLECTION, 0UL);
    beginUndoAction();
    SendScintilla(SCI_CLEARALL);
    SendScintilla(SCI_APPENDTEXT, uintptr_t(bytes.size()), bytes.constData());
    endUndoAction();
    if (!undoable)
        SendScintilla(SCI_SETUNDOCOLLECTION, 1UL);
    if (quiet) {
        SendScintilla(SCI_SETMODEVENTMASK, static_cast<unsigned long>(eventMask));
        if (changes)
            emit textChanged();
    }
}

void TextArea::clearUndoHistory() {
    SendScintilla(SCI_EMPTYUNDOBUFFER);
}

} // namespace quirna
