// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/encoding/text_encoding.h"

#include <QByteArrayView>

#include <optional>

namespace quirna {

// Japanese encodings told apart by rules rather than statistics, each rule on a bounded stretch
// of the file so that detection reads little: a file that is ASCII for its first gigabyte is
// not read twice. The order: a byte-order mark; UTF-16 without one; at the first ESC, whether
// it starts an ISO-2022-JP escape sequence in 7-bit text; at the first byte of 0x80 or more,
// valid UTF-8 (to the end of the file, see isUtf8Text); else CP932 against EUC-JP. A text that fits
// several equally (only ASCII, say) is CP932.

// How far the rules look: UTF-16 from the file's start, the others from the byte that asked.
inline constexpr qsizetype kUtf16LookBytes = 64 * 1024;
inline constexpr qsizetype kJudgeBytes = 1024 * 1024;

// The encoding a byte-order mark at the start names.
std::optional<TextEncoding> markedEncoding(QByteArrayView start);

// UTF-16 without a mark, from the file's first kUtf16LookBytes (or fewer, all of a smaller
// file): NUL bytes on every second position in the ASCII parts, on the odd ones for UTF-16LE and
// the even ones for UTF-16BE, at least two such characters and one in 32, and nothing that would
// be binary read so (a NUL character, a control character, a surrogate out of place). A file
// cut inside its last unit or pair (a writer still writing) is UTF-16 all the same, and the cut
// character reads as U+FFFD.
std::optional<TextEncoding> unmarkedUtf16(QByteArrayView start);

// What the file's start alone decides (a mark, UTF-16): the encoding a DocumentDecoder is given
// before the first byte. `start` holds the first kUtf16LookBytes or all of a smaller file.
std::optional<TextEncoding> encodingAtStart(QByteArrayView start);

// From an ESC on: ISO-2022-JP when it starts one of its escape sequences into Japanese
// (ESC $ @, ESC $ B, ESC ( J, ESC ( I), or ESC ( B with one of those later in the bytes given,
// and no byte of 0x80 or more follows in them; false also when the bytes end too early to tell.
bool startsIso2022Jp(QByteArrayView fromEscape);

// From the first byte of 0x80 or more on (at most kJudgeBytes, or to the end when `toEnd`):
// EUC-JP or CP932 by which has invalid sequences, and then by how plausible each reading is
// (half-width katakana where EUC-JP finds kana and kanji are the mark of EUC-JP read as CP932).
TextEncoding judgeCp932OrEucJp(QByteArrayView fromHighByte, bool toEnd);

// Valid UTF-8 to the end, or but for a sequence that the end cuts short (see isCutUtf8Sequence)
// after at least one whole sequence of two or more bytes: a UTF-8 log caught while a character
// was being written, which reads with U+FFFD for the cut character as the other encodings do.
bool isUtf8Text(QByteArrayView bytes);

// ESC, SO or SI: the bytes that switch ISO-2022-JP's sets, or that it refuses (SO, SI).
bool isShift(uchar byte);

// The first byte at or after `from` that asks for a decision: 0x80 or more, or an ESC, SO or SI
// while `escapes` is true (an ISO-2022-JP decoder reads them otherwise than ASCII). size() when
// none.
qsizetype firstAskingByte(QByteArrayView bytes, qsizetype from, bool escapes);

} // namespace quirna
