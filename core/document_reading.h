#pragma once

#include "core/document_decoder.h"
#include "core/text_encoding.h"
#include "core/ui_services.h"
#include "core/whole_file.h"

namespace quirna {

// Open reads a document file this many bytes at a time.
inline constexpr qsizetype kDocumentChunkBytes = qsizetype(4) * 1024 * 1024;

// About how many bytes of UTF-8 the file's text will take, from its size and the growth of its
// first megabyte when decoded (CP932 kana and kanji grow in UTF-8), with 1 % to spare.
qint64 EstimateDocumentUtf8Bytes(ChunkedFileReader& file);

// detectEncoding of the whole file, knowing that every byte before `offset` is ASCII and the
// one there is not: reads ahead only as far as it takes to decide (for a CP932 file, usually a
// few bytes; for UTF-8, to the end).
TextEncoding DetectEncodingAhead(ChunkedFileReader& file, qint64 offset);

// Reads the file to its end a chunk at a time through DocumentDecoder, handing the text to the
// sink; reports the bytes read and stops with Failure::kCancelled between chunks when asked.
// Gives the file's encoding.
TextEncoding ReadDocument(ChunkedFileReader& file, const DocumentDecoder::Sink& sink,
                          WorkProgress& progress, qsizetype chunkBytes = kDocumentChunkBytes);

} // namespace quirna
