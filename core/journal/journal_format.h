// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/encoding/text_encoding.h"
#include "core/files/file_identity.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <vector>

namespace quirna {

// The journal of unsaved work: what was done to a document since its base, so that a crash
// loses none of it. A journal file is a header, a base record, and records that each hold one
// change. Every record is framed by its length and a checksum that covers both, so a record cut
// short by a crash, or damaged on the disk, ends the journal there and the records before it
// still count.
//
// Layout (integers little-endian):
//   header  "QUIRNAJ1"
//   frame   u32 payload length, u32 check (XXH3-64 of the payload seeded with its length, low
//           half), payload
//   payload u8 kind, then the kind's fields (see JournalRecord)
inline constexpr char kJournalMagic[] = "QUIRNAJ1";
inline constexpr qsizetype kJournalHeaderBytes = 8;
inline constexpr qsizetype kJournalFrameBytes = 8;
// The longest payload a frame can hold (a snapshot of a document is the longest record).
inline constexpr qint64 kLargestJournalPayload = 0xffffffffLL - 64;

enum class JournalKind : quint8 {
    Base = 1,     // where the text began: origin, encoding, path, identity, text hash, index
    Insert = 2,   // position, UTF-8 bytes
    Delete = 3,   // position, length
    Rewrite = 4,  // rewrite, result hash, argument
    Show = 5,     // index: undo or redo showed another document of the history
    Snapshot = 6, // index, UTF-8 bytes: a document the journal had not seen, shown whole
    Collapse = 7, // only the shown document is kept; it becomes document 0
    Saving = 8,   // text hash, encoding, path: Save is about to write the shown text there
    Encoding = 9, // encoding: the next Save writes the document in it
};

// Where the base text comes from.
enum class JournalOrigin : quint8 {
    New = 0,    // the empty text
    Opened = 1, // the file read as Open reads it
    Saved = 2,  // the file Save wrote: its bytes decoded, less the final CR LF
};

// The rewrites a journal can replay: the three log transformations, then Replace all and the two
// line filters of the search.
enum class JournalRewrite : quint8 {
    Reverse = 1,
    Tailcut = 2,
    Lineins = 3,
    ReplaceAll = 4,
    KeepLines = 5,
    DropLines = 6,
};

// One record as read; the byte views point into the journal's bytes.
struct JournalRecord {
    JournalKind kind = JournalKind::Base;
    // Base (and Saving: encoding, path, textHash; Encoding: encoding)
    JournalOrigin origin = JournalOrigin::New;
    TextEncoding encoding = TextEncoding::Cp932;
    QString path;
    FileIdentity identity; // tail left empty
    QByteArray textHash;   // Saved and Saving: XXH3-128 of the text; else empty
    qint64 lastEditMs = 0; // Base: when the journal began (ms since the epoch)
    // Insert, Delete
    qint64 position = 0;
    qint64 length = 0;
    // Show, Snapshot, Base (the document the base text is)
    quint32 index = 0;
    // Rewrite
    JournalRewrite rewrite = JournalRewrite::Reverse;
    QByteArray resultHash;
    // Insert and Snapshot: the text; Rewrite: the argument (UTF-8)
    QByteArrayView bytes;
};

struct JournalContents {
    bool valid = false;                 // the header and a base record are there
    std::vector<JournalRecord> records; // the base first
    qsizetype goodBytes = 0;            // header and whole records; the rest is cut off
    bool damaged = false;               // bytes followed the last good record
};

// Reads a journal up to its first damaged or unfinished record. Never fails.
JournalContents ReadJournal(QByteArrayView bytes);

// Builds records into one buffer that keeps its room between records.
class JournalEncoder {
  public:
    void base(JournalOrigin origin, TextEncoding encoding, const QString& path,
              const FileIdentity& identity, QByteArrayView textHash, quint32 index, qint64 nowMs);
    void insert(qint64 position, QByteArrayView utf8);
    void erase(qint64 position, qint64 length);
    void rewrite(JournalRewrite which, QByteArrayView resultHash, QByteArrayView argument);
    void show(quint32 index);
    void snapshot(quint32 index, QByteArrayView utf8);
    void collapse();
    void saving(QByteArrayView textHash, TextEncoding encoding, const QString& path);
    void encoding(TextEncoding encoding);

    // The framed record last built; valid until the next one.
    QByteArrayView record() const { return {buffer_.data(), qsizetype(buffer_.size())}; }

  private:
    void begin(JournalKind kind);
    void u8(quint8 value);
    void u32(quint32 value);
    void u64(quint64 value);
    void bytes(QByteArrayView value);
    void sized(QByteArrayView value); // u32 length, then the bytes
    void end();

    std::vector<char> buffer_;
};

} // namespace quirna
