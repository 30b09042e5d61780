// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/fields/utf8_lines.h"

#include "core/encoding/cp932_utf8.h"
#include "core/files/piece_pipeline.h"

#include <cstdint>
#include <cstring>
#include <optional>

namespace quirna {
namespace {

constexpr qsizetype kPieceBytes = qsizetype(1) * 1024 * 1024;

} // namespace

// CP932, EUC-JP, ISO-2022-JP and UTF-16 are encoded on this thread while the pieces before are
// written on another; UTF-8 goes out as it stands.
qsizetype PrintUtf8Line(RecordFiles& files, RecordFiles::Handle handle, QByteArrayView utf8,
                        TextEncoding encoding, WorkProgress& progress, FileHasher* hasher) {
    std::optional<PiecePipeline> writer;
    if (!isUtf8(encoding))
        writer.emplace([&](QByteArrayView piece) { files.PrintEncodedPart(handle, piece); });
    const qsizetype unmappable =
        encodeUtf8InPieces(utf8, encoding, kPieceBytes, [&](QByteArray& piece, qsizetype done) {
            progress.ThrowIfCancelled();
            if (hasher)
                hasher->add(piece);
            if (writer)
                writer->put(piece);
            else
                files.PrintEncodedPart(handle, piece);
            progress.Report(done, utf8.size());
        });
    if (writer)
        writer->finish();
    files.PrintEncodedLine(handle, {});
    if (hasher)
        hasher->add(lineEnd(encoding));
    return unmappable;
}

// Eight bytes at a time, or-ed together: the compiler widens the loop further.
bool IsAscii(QByteArrayView bytes) {
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    std::uint64_t seen = 0;
    for (; end - p >= 8; p += 8) {
        std::uint64_t word;
        std::memcpy(&word, p, sizeof word);
        seen |= word;
    }
    for (; p < end; ++p)
        seen |= static_cast<unsigned char>(*p);
    return (seen & 0x8080808080808080ULL) == 0;
}

} // namespace quirna
