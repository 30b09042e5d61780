// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/encoding/text_encoding.h"
#include "core/files/detection_ahead.h"
#include "core/files/document_decoder.h"
#include "core/files/file_identity.h"
#include "core/files/whole_file.h"
#include "core/platform/ui_services.h"

#include <functional>
#include <optional>

namespace quirna {

// Open reads a document file this many bytes at a time: few enough that the decoded pieces
// waiting for the text area stay a few megabytes.
inline constexpr qsizetype kDocumentChunkBytes = qsizetype(2) * 1024 * 1024;

// About how many bytes of UTF-8 the file's text will take, from its size and the growth of its
// first megabyte when decoded in the encoding (given, or detected on that megabyte: CP932 kana
// and kanji grow in UTF-8, UTF-16's ASCII shrinks), with 1 % to spare.
qint64 EstimateDocumentUtf8Bytes(ChunkedFileReader& file,
                                 std::optional<TextEncoding> encoding = std::nullopt);

// How a document's text stands to its file's bytes at their end, so that bytes the file gains
// later continue the text as if Open had read them too (see ReadGrowth).
struct FileContinuation {
    FileHasher hasher;                      // every byte of the file so far
    std::optional<DocumentDecoder> decoder; // the reading after them, unfinished, no callbacks
    QByteArray unfinished; // the end of the text that the finish wrote, which later bytes replace
};

// How a text goes on from a file that Save wrote (the text, then a line end), whose bytes the
// hasher has seen: bytes the file gains start a new field. A mark or UTF-16's NULs tell a reader
// the encoding even of ASCII text; ASCII text alone leaves it for the new bytes to decide.
FileContinuation ContinuationAfterSave(FileHasher hasher, TextEncoding encoding, bool asciiText);

// Where reading a document file ended.
struct DocumentFileEnd {
    FileIdentity identity; // stat of the file after its last byte read; size: the bytes read
    FileContinuation continuation;
};

// Thrown by ReadDocument when a file it took for UTF-8 (its first kJudgeBytes after the ASCII
// start were) holds bytes further on that are not UTF-8: the text handed to the sink is void,
// and the file is read again from its start in `encoding`, detectEncoding's for it.
struct NotUtf8AfterAll {
    TextEncoding encoding;
};

// Files of this size or more are decoded on one thread while the text goes to the sink on
// another; below it a second thread gains less than it costs.
inline constexpr qint64 kOverlapFromBytes = qint64(8) * 1024 * 1024;

// Reads the file to its end a chunk at a time through DocumentDecoder, handing the text to the
// sink; reports the bytes read and stops with Failure::kCancelled between chunks when asked.
// Gives the file's encoding: `chosen` when given, else detectEncoding's (see
// DetectEncodingForReading in encoding/detection_ahead.h), or throws NotUtf8AfterAll: each
// byte is read once, but for that case. A file read as UTF-16 may hold NUL bytes. With `end`, also
// how the reading ended, the hash of every byte (a byte-order mark too) taken in the same pass.
// From overlapFrom bytes on, the sink runs on a second thread (PiecePipeline): always the same
// one, with the pieces in order, each in a buffer that the next chunks' decoding leaves alone. Its
// failure comes out of ReadDocument, and a failure or cancel on the reading side stops it after
// the piece it is taking.
TextEncoding ReadDocument(ChunkedFileReader& file, const std::function<void(QByteArrayView)>& sink,
                          WorkProgress& progress, qsizetype chunkBytes = kDocumentChunkBytes,
                          qint64 overlapFrom = kOverlapFromBytes, DocumentFileEnd* end = nullptr,
                          std::optional<TextEncoding> chosen = std::nullopt);

} // namespace quirna
