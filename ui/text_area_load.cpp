#include "ui/text_area_load.h"

#include "core/failure.h"
#include "ui/text_area.h"

#include <algorithm>
#include <new>

namespace quirna {

namespace {

// Room beyond the hint: Scintilla moves its whole buffer when an insert exactly fills the
// reserved space, and again when the text is read in place (it adds a NUL).
constexpr qsizetype kAllocationSlack = qsizetype(64) * 1024;

// Pieces small enough for Scintilla's line-end scan to find them still in the cache.
constexpr qsizetype kPieceBytes = qsizetype(4) * 1024 * 1024;

} // namespace

TextAreaLoad::TextAreaLoad(TextArea& area, qsizetype sizeHint)
    : area_(area), large_(needsLargeDocument(sizeHint)) {
    const qsizetype reserve = sizeHint > 0 ? sizeHint + kAllocationSlack : 0;
    long options = QsciScintillaBase::SC_DOCUMENTOPTION_STYLES_NONE;
    if (large_)
        options |= QsciScintillaBase::SC_DOCUMENTOPTION_TEXT_LARGE;
    loader_ = reinterpret_cast<ScintillaLoader*>(area_.SendScintilla(
        QsciScintillaBase::SCI_CREATELOADER, static_cast<unsigned long>(reserve), options));
    area_.repairLineMap();
    if (!loader_)
        throw std::bad_alloc();
}

TextAreaLoad::~TextAreaLoad() {
    if (loader_)
        loader_->Release();
}

void TextAreaLoad::append(QByteArrayView utf8) {
    if (!large_ && loaded_ + utf8.size() > kLargestNormalDocument) {
        throw Failure(Failure::kFileTooLarge,
                      QStringLiteral("文書が大きすぎるため、テキストエリアに読み込めません。"));
    }
    for (qsizetype done = 0; done < utf8.size(); done += kPieceBytes) {
        const qsizetype piece = std::min(kPieceBytes, utf8.size() - done);
        if (loader_->AddData(utf8.data() + done, piece) != 0)
            throw std::bad_alloc();
        loaded_ += piece;
    }
}

void TextAreaLoad::commit() {
    void* document = loader_->ConvertToDocument();
    loader_ = nullptr;
    area_.adoptDocument(document);
}

} // namespace quirna
