// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/encoding/text_encoding.h"
#include "core/files/whole_file.h"

#include <optional>

namespace quirna {

// detectEncoding for a file read a chunk at a time, in its two steps, each reading only as far
// as it needs to decide.

// Before the first chunk: a byte-order mark, or UTF-16 without one (see unmarkedUtf16); nothing
// for the others.
std::optional<TextEncoding> DetectEncodingAtStart(ChunkedFileReader& file);

// At `offset`, the first byte that is not ASCII or the first ESC, SO or SI (every byte before it
// is ASCII): for those, ISO-2022-JP, or nothing when it starts no ISO-2022-JP text; else UTF-8
// when the rest of the file is valid UTF-8 (read to the end), or CP932 against EUC-JP on the
// next megabyte at most (a CP932 or EUC-JP file usually shows itself in a few bytes).
// With `end` >= 0 the file is taken to end there.
std::optional<TextEncoding> DetectEncodingAhead(ChunkedFileReader& file, qint64 offset,
                                                qint64 end = -1);

// DetectEncodingAhead as Open asks it, reading the file once: UTF-8 once the next kJudgeBytes
// (or the rest of the file, when shorter) are valid UTF-8. The reading then checks the rest as
// it decodes it, and a sequence that is not UTF-8 further on makes the file's encoding
// JudgeCp932OrEucJpAt(file, offset), which is detectEncoding's then.
std::optional<TextEncoding> DetectEncodingForReading(ChunkedFileReader& file, qint64 offset);

// CP932 against EUC-JP on the kJudgeBytes at `offset`, the first byte of 0x80 or more.
TextEncoding JudgeCp932OrEucJpAt(ChunkedFileReader& file, qint64 offset);

} // namespace quirna
