// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/files/document_reading.h"
#include "core/files/file_identity.h"
#include "core/journal/edited_text.h"
#include "core/journal/journal_format.h"
#include "core/platform/ui_services.h"

#include <QString>

namespace quirna {

// The title of the replay's long work.
inline const QString kRecovering = QStringLiteral("変更を復元しています…");

// A journal's base read again: its text, and for a base file the file as the document then
// matches it (the identity the journal knows, with its last bytes) and how the text goes on with
// bytes the file gained.
struct BaseText {
    EditedText text;
    FileIdentity identity;
    FileContinuation continuation;
};

// The text a journal starts from, read again from its base file as long work and checked
// against what the journal knows of it (the file's size and time, its hash, the text's hash):
// Open's reading of the file, Save's bytes decoded, or the empty text of a new document. A file
// that only grew since (a log another program appends to) is read up to the size the journal
// knows, when the hash of those bytes is known and still theirs: the rest is growth to take in.
// Throws JournalMismatch when the file has changed otherwise, or Failure.
BaseText ReadJournalBase(UiServices& ui, const JournalRecord& base);

// The text Save wrote to the base's file (the text and CR LF, in the document's encoding after
// its byte-order mark), checked against the journaled text's hash. With `fileChecked` the file's
// bytes, the first `base.identity.size` of them when `grown`, must also be those of the base, and
// the identity and continuation are given. Throws JournalMismatch, or Failure.
BaseText ReadSavedBase(const JournalRecord& base, WorkProgress& progress, bool fileChecked,
                       bool grown = false);

} // namespace quirna
