// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArrayView>

#include <cstddef>

class QsciScintillaBase;

namespace quirna {

class TextArea;

// Scintilla's ILoader, as Scintilla 3.10 declares it in include/ILoader.h (which the Debian
// package does not install): the vtable order and the argument types must stay exactly these.
// AddData's length is a Sci_Position there (ptrdiff_t); pieces stay far below 2 GiB anyway.
// Calls through this interface reach an object of Scintilla's own class, which shares the
// layout but not the type information: UndefinedBehaviorSanitizer's vptr check would take each
// call for a call on the wrong type, so the few functions that make them are left out of it.
#define QUIRNA_SCINTILLA_LOADER_CALLS __attribute__((no_sanitize("vptr")))

class ScintillaLoader {
  public:
    virtual int Release() = 0;
    // 0, or a Scintilla status (SC_STATUS_BADALLOC, SC_STATUS_FAILURE).
    virtual int AddData(const char* data, std::ptrdiff_t length) = 0;
    // The filled document, with the one reference the loader held.
    virtual void* ConvertToDocument() = 0;

  protected:
    ~ScintillaLoader() = default;
};

// A new document for a TextArea, filled piece by piece through Scintilla's loader. The
// document belongs to no view while it fills, so append() may run on one thread other than the
// GUI thread; commit() shows it in the text area. Destroyed without commit(), it frees the
// document and the text area stays as it was.
class TextAreaLoad {
  public:
    enum class Purpose {
        NewDocument, // commit() starts a fresh undo history
        Replace,     // commit() is one undo step, which shows the present document again
    };

    // Documents above this many UTF-8 bytes need Scintilla's large-document mode, whose line
    // positions are 64-bit (and take twice the memory).
    static constexpr qsizetype kLargestNormalDocument = 0x7fffffff - (qsizetype(1) << 20);
    // A load expected above this size is made in large-document mode. The size is an estimate
    // from the text's start, and a normal document cannot grow past its limit: a CP932 log whose
    // first megabyte is plain ASCII and the rest Japanese grows by up to half again in UTF-8. Large
    // mode costs only four more bytes a line in Scintilla's line index.
    static constexpr qsizetype kLargeDocumentFrom = kLargestNormalDocument / 3 * 2;
    // Room reserved beyond the text: Scintilla moves its whole buffer when an insert exactly
    // fills the room it has, and again when the text is read in place (it adds a NUL).
    static constexpr qsizetype kRoomBeyondText = qsizetype(64) * 1024;
    // Text goes to Scintilla in pieces of this size, small enough for its line-end scan to find
    // each one still in the cache.
    static constexpr qsizetype kPieceBytes = qsizetype(4) * 1024 * 1024;

    // sizeHint: the expected number of UTF-8 bytes, or -1. Scintilla reserves (and zero-fills)
    // that much at once, so it must not be far above the real size.
    TextAreaLoad(TextArea& area, qsizetype sizeHint, Purpose purpose);
    ~TextAreaLoad();
    TextAreaLoad(const TextAreaLoad&) = delete;
    TextAreaLoad& operator=(const TextAreaLoad&) = delete;

    static bool needsLargeDocument(qsizetype sizeHint) { return sizeHint > kLargeDocumentFrom; }
    // Appends `utf8` to the document `editor` shows, kPieceBytes at a time.
    static void appendInPieces(QsciScintillaBase& editor, QByteArrayView utf8);
    bool isLarge() const { return large_; }

    // Appends UTF-8 bytes (a piece may end inside a character or between CR and LF). Throws
    // std::bad_alloc when memory runs out, and Failure(kFileTooLarge) past what a document
    // started without large-document mode can hold.
    void append(QByteArrayView utf8);
    // Makes the loaded document the text area's. GUI thread only.
    void commit();

  private:
    TextArea& area_;
    Purpose purpose_;
    ScintillaLoader* loader_ = nullptr;
    bool large_ = false;
    qsizetype loaded_ = 0;
};

} // namespace quirna
