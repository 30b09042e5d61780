// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/files/document_reading.h"
#include "core/files/file_identity.h"
#include "core/platform/ui_services.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace quirna {

// What a document file gained at its end, read as Open would have read it right after the
// bytes before: the same decoding and field rules, going on from the state they left (a
// character, a field or a quote cut short by the writer continues).
struct DocumentGrowth {
    // The UTF-8 that takes the place of the text's unfinished end (continuation.unfinished of
    // the state before): the new fields, and the new unfinished end.
    QByteArray text;
    FileIdentity identity;         // the file as now read
    FileContinuation continuation; // how the text goes on from here
    // The file's encoding once its bytes decide it; nullopt while they are all ASCII.
    std::optional<TextEncoding> encoding;
};

// Reads what the file at `path` gained since `identity` (with `continuation`) last matched it,
// at a cost that depends on the new bytes only. nullopt when it is not that file grown (another
// file there, or its old end changed meanwhile). A UTF-8 sequence that the writer has not
// finished at the end is left for the next growth, unless the file is in another encoding (whose
// decoder carries it). The encoding Open decided stays: bytes that would make a UTF-8 file
// invalid become U+FFFD, as a cut character at the end does, rather than turn the whole log into
// CP932. Throws Failure as Open does (unreadable, a NUL byte outside UTF-16) and
// Failure::kCancelled between chunks when asked.
std::optional<DocumentGrowth> ReadGrowth(const QString& path, const FileIdentity& identity,
                                         const FileContinuation& continuation,
                                         WorkProgress& progress);

} // namespace quirna
