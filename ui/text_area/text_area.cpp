// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/text_area/text_area.h"

#include "core/journal/text_changes.h"
#include "core/platform/failure.h"
#include "ui/text_area/text_area_accessibility.h"
#include "ui/text_area/text_area_history.h"
#include "ui/text_area/text_area_load.h"
#include "ui/text_area/text_area_long_lines.h"

#include <Qsci/qscicommand.h>
#include <Qsci/qscicommandset.h>

#include <QAccessible>
#include <QApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QScopedValueRollback>

#include <algorithm>
#include <new>
#include <utility>

namespace quirna {

namespace {

// Tells assistive tools of the whole text going or coming, as QScintilla tells them of its own
// edits.
template <typename Event> void announceWholeText(TextArea& area) {
    try {
        Event event(&area, 0, area.wholeText());
        QAccessible::updateAccessibility(&event);
    } catch (const std::bad_alloc&) {
        // Without the memory for a copy of the text they are not told.
    }
}

// Scintilla's own key code for Ctrl and an upper-case letter.
int scintillaCtrlKey(Qt::Key letter) {
    return int(letter) | (QsciScintillaBase::SCMOD_CTRL << 16);
}

} // namespace

TextArea::TextArea(QWidget* parent)
    : QsciScintilla(parent), documentMaker_(std::make_unique<QsciScintillaBase>()),
      history_(
          std::make_unique<DocumentHistory>(*this, [this](void* document) { showStep(document); })),
      longLines_(std::make_unique<LongLineView>(*this)) {
    UseQScintillaAccessibleOnlyForAssistiveTools();
    setUpPlainText();
    releaseMenuKeys();
    // Any change but an undo or redo is an edit, after which nothing later can be redone.
    connect(this, &QsciScintilla::textChanged, this, [this] {
        if (!steppingHistory_)
            history_->forgetLaterDocuments();
    });
    connect(this, &QsciScintillaBase::SCN_MODIFIED, this,
            [this](int position, int type, const char*, int length) {
                if (listener_)
                    reportModification(position, type, length);
            });
    connect(this, &QsciScintilla::textChanged, this, &TextArea::reportPendingEdit);
}

// Scintilla tells every insert and delete with its place, those of undo and redo within a
// document included. The provisional text of an open composition is told too: it is part of the
// text shown. Keys and most other edits turn off the notices sent once an edit is made (see
// CheapEditNotices), so an edit is taken from the notice sent as it begins, and told as soon as
// anything else happens, at the latest when the edit's change is told, before its event returns:
// an insert's bytes are there only then, and a place past 2 GiB is known only then.
//
// The notice's place and length are QScintilla's `int`. The document's length before and after
// gives the length, and Scintilla's end of styling (nothing here is styled, so nothing else moves
// it) the place: set to the document's end as the edit begins, Scintilla lowers it to the place
// it changes. PlaceOfEdit checks the two against the notice.
void TextArea::reportModification(int position, int type, int length) {
    constexpr int kBegins = SC_MOD_BEFOREINSERT | SC_MOD_BEFOREDELETE;
    if (type & (kBegins | SC_MOD_INSERTTEXT | SC_MOD_DELETETEXT))
        reportPendingEdit();
    if (!(type & kBegins))
        return;
    const qint64 documentLength = SendScintilla(SCI_GETLENGTH);
    pendingEdit_ = EditNotice{bool(type & SC_MOD_BEFOREINSERT), position, length, documentLength};
    SendScintilla(SCI_STARTSTYLING, static_cast<unsigned long>(documentLength), 0L);
}

void TextArea::reportPendingEdit() {
    if (!pendingEdit_)
        return;
    const EditNotice notice = *std::exchange(pendingEdit_, std::nullopt);
    if (!listener_)
        return;
    const EditAftermath after{SendScintilla(SCI_GETLENGTH), SendScintilla(SCI_GETENDSTYLED)};
    const std::optional<EditPlace> place = PlaceOfEdit(notice, after);
    if (!place) {
        listener_->EditNotPlaced([this] { return textUtf8(); });
    } else if (notice.insert) {
        const auto* bytes = reinterpret_cast<const char*>(
            SendScintilla(SCI_GETRANGEPOINTER, static_cast<unsigned long>(place->position),
                          static_cast<long>(place->length)));
        listener_->TextInserted(place->position, QByteArrayView(bytes, place->length));
    } else {
        listener_->TextDeleted(place->position, place->length);
    }
}

void TextArea::reportOthersForgotten() {
    reportPendingEdit();
    if (listener_)
        listener_->OtherDocumentsForgotten();
}

// The documents the history keeps go before the editor that may show one of them.
TextArea::~TextArea() {
    history_.reset();
}

const QList<QKeyCombination>& TextArea::menuKeys() {
    static const QList<QKeyCombination> keys = {
        Qt::CTRL | Qt::Key_C,    Qt::CTRL | Qt::Key_X,     Qt::CTRL | Qt::Key_P,
        Qt::CTRL | Qt::Key_N,    Qt::CTRL | Qt::Key_O,     Qt::CTRL | Qt::Key_S,
        Qt::CTRL | Qt::Key_Q,    Qt::CTRL | Qt::Key_0,     Qt::CTRL | Qt::Key_Semicolon,
        Qt::CTRL | Qt::Key_Plus, Qt::CTRL | Qt::Key_Minus,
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
    // QScintilla shows annotations by default; with them shown Scintilla walks every line of
    // the document when one is set or its code page changes (a third of a second for 2 million
    // lines), and nothing here ever annotates.
    setAnnotationDisplay(AnnotationHidden);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Start narrow and let the bar grow to the longest line that has been drawn.
    SendScintilla(SCI_SETSCROLLWIDTH, 1L);
    SendScintilla(SCI_SETSCROLLWIDTHTRACKING, 1L);
    // The application font; Qt falls back to an installed CJK font for Japanese glyphs.
    setFont(QApplication::font());
    tuneForLongLines();
}

// Scintilla lays out a whole line before it draws any of it, at about a microsecond a byte here:
// a line of many megabytes costs seconds each time. By default it keeps only the caret's line
// laid out, so every repaint with such a line on the page (a scroll by one line, a selection)
// would lay it out again; keeping the lines of the page laid out pays for it once. A line of
// many megabytes is drawn in part (see LongLineView).
void TextArea::tuneForLongLines() {
    SendScintilla(SCI_SETLAYOUTCACHE, static_cast<unsigned long>(SC_CACHE_PAGE));
    longLines_->setUpStyles();
}

void TextArea::paintEvent(QPaintEvent* event) {
    QsciScintilla::paintEvent(event);
    QPainter painter(viewport());
    longLines_->paintSigns(painter, event->rect());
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
    return QString::fromUtf8(textUtf8());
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
void TextArea::replaceAll(QByteArrayView bytes, bool undoable) {
    reportPendingEdit(); // its notices, if any, must not be taken for that edit's
    const bool large = SendScintilla(SCI_GETDOCUMENTOPTIONS) & SC_DOCUMENTOPTION_TEXT_LARGE;
    if (!large && bytes.size() > TextAreaLoad::kLargestNormalDocument) {
        throw Failure(Failure::kFileTooLarge,
                      QStringLiteral("文書が大きすぎるため、テキストエリアに入りません。"));
    }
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
    insertInPieces(bytes);
    endUndoAction();
    if (!undoable)
        SendScintilla(SCI_SETUNDOCOLLECTION, 1UL);
    if (quiet) {
        SendScintilla(SCI_SETMODEVENTMASK, static_cast<unsigned long>(eventMask));
        if (changes)
            emit textChanged();
    }
}

// Room for the whole text first: Scintilla would otherwise grow its buffer by a sixth at a time,
// copying all of it each time.
void TextArea::insertInPieces(QByteArrayView bytes) {
    if (bytes.isEmpty())
        return;
    SendScintilla(SCI_ALLOCATE,
                  static_cast<unsigned long>(bytes.size() + TextAreaLoad::kRoomBeyondText));
    TextAreaLoad::appendInPieces(*this, bytes);
}

// Undo collection is off for the change, and the history kept: every step in it lies before the
// end, where nothing moves. Scintilla's room beyond the text (a load reserves some) takes the
// new lines without moving the text, so the cost is that of the new part.
void TextArea::extendText(qsizetype dropBytes, QByteArrayView utf8, bool followEnd, bool asEdit) {
    reportPendingEdit();
    // Not told as the edits Scintilla's notices (while assistive tools listen) would make of it.
    TextChangeListener* const listener = listener_;
    const QScopedValueRollback<TextChangeListener*> quietListener(listener_, nullptr);
    const qsizetype length = SendScintilla(SCI_GETLENGTH);
    dropBytes = std::clamp<qsizetype>(dropBytes, 0, length);
    const bool large = SendScintilla(SCI_GETDOCUMENTOPTIONS) & SC_DOCUMENTOPTION_TEXT_LARGE;
    if (!large && length - dropBytes + utf8.size() > TextAreaLoad::kLargestNormalDocument) {
        throw Failure(Failure::kFileTooLarge,
                      QStringLiteral("文書が大きすぎるため、追記された行を読み込めません。"));
    }
    const long caret = SendScintilla(SCI_GETCURRENTPOS);
    const bool caretOnLastLine =
        SendScintilla(SCI_GETANCHOR) == caret &&
        SendScintilla(SCI_LINEFROMPOSITION, caret) == SendScintilla(SCI_GETLINECOUNT) - 1;
    const bool quiet = !QAccessible::isActive();
    const long eventMask = SendScintilla(SCI_GETMODEVENTMASK);
    if (quiet)
        SendScintilla(SCI_SETMODEVENTMASK, 0UL);
    SendScintilla(SCI_SETUNDOCOLLECTION, 0UL);
    if (dropBytes > 0)
        SendScintilla(SCI_DELETERANGE, static_cast<unsigned long>(length - dropBytes), dropBytes);
    TextAreaLoad::appendInPieces(*this, utf8);
    SendScintilla(SCI_SETUNDOCOLLECTION, 1UL);
    if (asEdit && listener) {
        if (dropBytes > 0)
            listener->TextDeleted(length - dropBytes, dropBytes);
        if (!utf8.isEmpty())
            listener->TextInserted(length - dropBytes, utf8);
    }
    if (quiet) {
        SendScintilla(SCI_SETMODEVENTMASK, static_cast<unsigned long>(eventMask));
        if (dropBytes > 0 || !utf8.isEmpty())
            emit textChanged();
    }
    if (followEnd && caretOnLastLine) {
        SendScintilla(SCI_SETEMPTYSELECTION,
                      static_cast<unsigned long>(SendScintilla(SCI_GETLENGTH)));
        SendScintilla(SCI_SCROLLCARET);
    }
}

void TextArea::clearUndoHistory() {
    SendScintilla(SCI_EMPTYUNDOBUFFER);
    history_->forgetOtherDocuments();
    reportOthersForgotten();
}

QByteArrayView TextArea::textUtf8() const {
    const qsizetype length = SendScintilla(SCI_GETLENGTH);
    if (length <= 0)
        return QByteArrayView();
    // Closes the gap in Scintilla's buffer, which then stays closed until the next edit.
    const auto* bytes = static_cast<const char*>(SendScintillaPtrResult(SCI_GETCHARACTERPOINTER));
    return QByteArrayView(bytes, length);
}

void TextArea::setTextUtf8(QByteArrayView utf8) {
    replaceAll(utf8, true);
}

std::unique_ptr<TextAreaLoad> TextArea::beginLoad(qsizetype sizeHint) {
    return std::make_unique<TextAreaLoad>(*this, sizeHint, TextAreaLoad::Purpose::NewDocument);
}

std::unique_ptr<TextAreaLoad> TextArea::beginReplace(qsizetype sizeHint) {
    return std::make_unique<TextAreaLoad>(*this, sizeHint, TextAreaLoad::Purpose::Replace);
}

// A loader holding one reference to its document, or null when memory ran out.
void* TextArea::createLoader(qsizetype reserve, long options) const {
    return reinterpret_cast<void*>(documentMaker_->SendScintilla(
        SCI_CREATELOADER, static_cast<unsigned long>(std::max<qsizetype>(reserve, 0)), options));
}

// Makes a loaded document (holding one reference, which the editor takes over) a document like
// the present one: code page, line-end mode, tab width and read-only belong to Scintilla's
// document, so they are carried over. A loaded document also comes without undo collection.
// Then shows it with the whole text announced, as a new text in place of the old.
void TextArea::adoptDocument(void* document) {
    replaceDocument(document);
    history_->forgetOtherDocuments();
    reportOthersForgotten();
    SendScintilla(SCI_SETSAVEPOINT);
}

// As adoptDocument, but the present document stays in the history as the step before.
void TextArea::replaceDocument(void* document) {
    reportPendingEdit(); // told of the document it was made in
    document = LongLineView::withStylesIfLong(document, *documentMaker_);
    const unsigned long codePage = SendScintilla(SCI_GETCODEPAGE);
    const unsigned long eolMode = SendScintilla(SCI_GETEOLMODE);
    const unsigned long tabWidth = SendScintilla(SCI_GETTABWIDTH);
    const unsigned long readOnly = SendScintilla(SCI_GETREADONLY);
    history_->replaceWith(document);
    SendScintilla(SCI_SETCODEPAGE, codePage);
    SendScintilla(SCI_SETEOLMODE, eolMode);
    SendScintilla(SCI_SETTABWIDTH, tabWidth);
    SendScintilla(SCI_SETREADONLY, readOnly);
    SendScintilla(SCI_SETUNDOCOLLECTION, 1UL);
    SendScintilla(SCI_EMPTYUNDOBUFFER);
}

// A step of the history: the document shown from the top, the caret at the start, the horizontal
// bar tracking its lines afresh, and Change raised as for any edit.
void TextArea::showStep(void* document) {
    reportPendingEdit();
    const bool wasEmpty = SendScintilla(SCI_GETLENGTH) == 0;
    // Assistive tools learn of the replace as they would of any edit; nobody else pays for it.
    const bool announce = QAccessible::isActive();
    if (announce)
        announceWholeText<QAccessibleTextRemoveEvent>(*this);
    SendScintilla(SCI_SETDOCPOINTER, 0UL, document);
    SendScintilla(SCI_SETSCROLLWIDTH, 1UL);
    // The caret goes to the start without SCI_GOTOPOS, which would lay out the first line at
    // once to find the caret's place on the screen: seconds for a line of many megabytes,
    // which the first paint would then spend again.
    SendScintilla(SCI_SETEMPTYSELECTION, 0UL);
    SendScintilla(SCI_SETFIRSTVISIBLELINE, 0UL);
    SendScintilla(SCI_SETXOFFSET, 0UL);
    if (announce)
        announceWholeText<QAccessibleTextInsertEvent>(*this);
    // A replace is told by the command that made it; undo and redo across one are told here.
    if (listener_ && steppingHistory_)
        listener_->DocumentShown(int(history_->shownIndex()), [this] { return textUtf8(); });
    if (!wasEmpty || SendScintilla(SCI_GETLENGTH) > 0) {
        const QScopedValueRollback stepping(steppingHistory_, true);
        emit textChanged();
    }
}

} // namespace quirna
