// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/text_area/text_area_load.h"

#include "core/platform/failure.h"
#include "ui/text_area/text_area.h"

#include <algorithm>
#include <new>

namespace quirna {

TextAreaLoad::TextAreaLoad(TextArea& area, qsizetype sizeHint, Purpose purpose)
    : area_(area), purpose_(purpose), large_(needsLargeDocument(sizeHint)) {
    // A hint of zero or less reserves nothing. Any other hint reserves the text plus
    // kRoomBeyondText.
    const qsizetype reserve = sizeHint > 0 ? sizeHint + kRoomBeyondText : 0;
    long options = QsciScintillaBase::SC_DOCUMENTOPTION_STYLES_NONE;
    if (large_)
        options |= QsciScintillaBase::SC_DOCUMENTOPTION_TEXT_LARGE;
    loader_ = static_cast<ScintillaLoader*>(area_.createLoader(reserve, options));
    // A loader that could not be made is reported as an allocation failure.
    if (!loader_)
        throw std::bad_alloc();
}

QUIRNA_SCINTILLA_LOADER_CALLS TextAreaLoad::~TextAreaLoad() {
    if (loader_)
        loader_->Release();
}

QUIRNA_SCINTILLA_LOADER_CALLS void TextAreaLoad::append(QByteArrayView utf8) {
    // The limit is checked for the whole chunk before any byte is added, so a rejected append
    // leaves the load unchanged. large_ was fixed by the size hint and cannot grow.
    if (!large_ && loaded_ + utf8.size() > kLargestNormalDocument) {
        throw Failure(Failure::kFileTooLarge,
                      QStringLiteral("文書が大きすぎるため、テキストエリアに読み込めません。"));
    }
    // Each piece is kPieceBytes, except the last, which takes the remainder. An empty chunk adds
    // nothing.
    for (qsizetype done = 0; done < utf8.size(); done += kPieceBytes) {
        const qsizetype piece = std::min(kPieceBytes, utf8.size() - done);
        // loaded_ counts only the pieces that were added.
        if (loader_->AddData(utf8.data() + done, piece) != 0)
            throw std::bad_alloc();
        loaded_ += piece;
    }
}

void TextAreaLoad::appendInPieces(QsciScintillaBase& editor, QByteArrayView utf8) {
    // These are the same pieces, appended to a live editor, with no size limit.
    for (qsizetype done = 0; done < utf8.size(); done += kPieceBytes) {
        const qsizetype piece = std::min(kPieceBytes, utf8.size() - done);
        editor.SendScintilla(QsciScintillaBase::SCI_APPENDTEXT, static_cast<unsigned long>(piece),
                             utf8.data() + done);
    }
}

QUIRNA_SCINTILLA_LOADER_CALLS void TextAreaLoad::commit() {
    void* document = loader_->ConvertToDocument();
    // The loader has become the document, so the destructor must not Release it as well.
    loader_ = nullptr;
    if (purpose_ == Purpose::Replace)
        area_.replaceDocument(document);
    else
        area_.adoptDocument(document);
}

} // namespace quirna
