// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/encoding/text_encoding.h"
#include "core/files/document_reading.h"
#include "core/files/file_identity.h"
#include "core/files/record_files.h"
#include "core/journal/journal_format.h"
#include "core/platform/ui_services.h"

#include <QByteArray>
#include <QString>

#include <exception>
#include <memory>

namespace quirna {

// The journal cannot give back the text it recorded: its base file has changed since, or a
// rewrite replayed to another result.
class JournalMismatch : public std::exception {
  public:
    explicit JournalMismatch(QString reason) : reason_(std::move(reason)) {}
    const QString& reason() const { return reason_; }
    const char* what() const noexcept override { return "journal mismatch"; }

  private:
    QString reason_;
};

// What a journal gives back: the text, loaded as the text area's next document and shown by
// its Commit, the encoding the document is to be saved in (the base's, or one chosen since),
// and the base file as the document matches it, with how its text goes on with what the file
// gained (see BaseText; unknown for a new document).
struct RecoveredDocument {
    std::unique_ptr<TextLoad> text;
    TextEncoding encoding = TextEncoding::Cp932;
    FileIdentity fileIdentity;
    FileContinuation fileContinuation;
};

// Rebuilds the text that the journal's records left shown: the base read (Open's reading of
// the file, Save's bytes decoded, or the empty text) and checked against the journal, then each
// record applied in turn. Edits go to a text of each document of the history that applies them
// all at once when it is next read whole; rewrites run the transformations themselves on the
// replayed text, through `ui` (whose long work shows progress and キャンセル), with `files` for
// their work file, and their results are checked against the journaled hashes. The text is
// loaded with ui.BeginTextLoad; the last rewrite's result goes there as it is built. Throws
// JournalMismatch, or Failure (Failure::kCancelled when the user cancels, or a file failure); the
// text area then stays as it was.
RecoveredDocument ReplayJournal(UiServices& ui, RecordFiles& files, const JournalContents& journal);

// Whether the work is in a file already: the journal ends with a Save whose file holds exactly
// the text it was to write (the process ended after the file was replaced and before the
// journal was removed).
bool JournalWorkWasSaved(const JournalContents& journal);

// What the user typed or pasted, as the journal holds it: every inserted text in order, one line
// each. For a journal whose base is lost, so the work can be saved in some form.
QByteArray InsertedTexts(const JournalContents& journal);

} // namespace quirna
