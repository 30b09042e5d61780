#pragma once

#include <QString>
#include <QtGlobal>

namespace quirna {

// The largest document file Open takes. A file's text lives several times in memory while it
// is opened (file bytes, decoded fields, the joined text, its UTF-8 copy for the text area and
// the text area's own buffer), and the text area counts positions in 32-bit integers: CP932
// half-width kana grow threefold in UTF-8, so 512 MiB keeps every document below 1.5 GiB there.
inline constexpr qint64 kMaxOpenBytes = qint64(512) * 1024 * 1024;

// Throws Failure(kFileTooLarge) when the file at path is larger than maxBytes. A path that
// cannot be looked up passes: opening it then reports why.
void rejectTooLarge(const QString& path, qint64 maxBytes = kMaxOpenBytes);

// Throws Failure(kBinaryFile) when the text read from path holds a NUL character, which a text
// file never does and which the text area would cut the document at.
void rejectBinary(const QString& path, const QString& text);

} // namespace quirna
