// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/journal/edited_text.h"
#include "core/journal/journal_format.h"
#include "core/platform/ui_services.h"

#include <QString>

namespace quirna {

// The title of the replay's long work.
inline const QString kRecovering = QStringLiteral("変更を復元しています…");

// The text a journal starts from, read again from its base file as long work and checked
// against what the journal knows of it (the file's size and time, its hash, the text's hash):
// Open's reading of the file, Save's bytes decoded, or the empty text of a new document.
// Throws JournalMismatch when the file has changed since, or Failure.
EditedText ReadJournalBase(UiServices& ui, const JournalRecord& base);

// The text Save wrote to the base's file (the text and CR LF, in the document's encoding after
// its byte-order mark), checked against the journaled text's hash. With `fileChecked` the file's
// bytes must also be those of the base. Throws JournalMismatch, or Failure.
EditedText ReadSavedBase(const JournalRecord& base, WorkProgress& progress, bool fileChecked);

} // namespace quirna
