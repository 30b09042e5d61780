#pragma once

#include "core/record_files.h"

#include <QtGlobal>

namespace quirna {

// The largest document file Open takes. While a file is opened its text is held several times
// over (the file's bytes, the decoded text, its UTF-8 copy for the text area and the text
// area's own buffers): measured in the QScintilla text area, a 100 MB CP932 log costs about
// 0.8 GB at the peak of Open and 0.25 GB once shown, so a 512 MiB file needs about 4 GB for a
// moment and fits the memory of an ordinary desktop. The text area
// also counts positions in 32-bit integers: CP932 half-width kana grow threefold in UTF-8, so
// 512 MiB keeps every document below 1.5 GiB there.
inline constexpr qint64 kMaxOpenBytes = qint64(512) * 1024 * 1024;

// What Open asks of a document file before it reads it.
inline constexpr RecordFiles::ReadLimits kDocumentReadLimits{kMaxOpenBytes, true};

} // namespace quirna
