// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/encoding/text_encoding.h"

#include <QString>

#include <map>
#include <memory>
#include <optional>

namespace quirna {

// Checks OpenForReading makes before it reads a file whole, for documents chosen by the user;
// the program's own files need none.
struct ReadLimits {
    qint64 maxBytes = -1;      // larger files fail with Failure::kFileTooLarge; -1: no limit
    bool refuseBinary = false; // a file holding a NUL byte fails with Failure::kBinaryFile
};

// How a file written through RecordFiles reaches the disk when CloseAllFiles commits it.
enum class Durability {
    // On the disk before it replaces the old file: a crash right after the close leaves the
    // new content, never an empty file. For the user's documents.
    Durable,
    // Replaces the old file as a whole at once, without waiting for the disk: for scratch files
    // that nothing but the program itself reads, right after writing them.
    Scratch,
};

// Sequential text files behind small numeric handles. A text goes out as one line (its bytes,
// then CR LF); it comes back field by field, a field ending at a comma or a line end.
// Every failing operation throws Failure with a Japanese description naming the path and the
// system's reason. A failure leaves the files open; the next CloseAllFiles closes them all.
class RecordFiles {
  public:
    using Handle = int;
    using ReadLimits = quirna::ReadLimits;

    RecordFiles();
    ~RecordFiles();
    RecordFiles(const RecordFiles&) = delete;
    RecordFiles& operator=(const RecordFiles&) = delete;

    // Creates the file, or empties it when it exists, under the next free handle. The new
    // content replaces the old file only when CloseAllFiles has got all of it to the disk.
    // Utf8Bom writes the byte-order mark first.
    Handle OpenForWriting(const QString& path, TextEncoding encoding = TextEncoding::Cp932,
                          Durability durability = Durability::Durable);

    // Opens an existing file for reading from its first byte. With no encoding given the
    // file's encoding is detected (detectEncoding) and can be asked with EncodingOf.
    Handle OpenForReading(const QString& path,
                          std::optional<TextEncoding> encoding = TextEncoding::Cp932,
                          ReadLimits limits = {});

    // Writes the text, then CR LF. Returns how many characters were written as "?".
    qsizetype PrintLine(Handle handle, QStringView text);
    // Writes bytes already in the file's encoding, then CR LF.
    void PrintEncodedLine(Handle handle, QByteArrayView bytes);
    // Writes bytes already in the file's encoding and no line end: a line written in parts,
    // which PrintEncodedLine ends.
    void PrintEncodedPart(Handle handle, QByteArrayView bytes);

    QString InputField(Handle handle);
    // The next field without a copy; valid until the next call on the handle or its close.
    QStringView InputFieldView(Handle handle);
    // Every field left, joined by the separator; the file's text is released at once.
    QString InputJoinedFields(Handle handle, QStringView separator);
    bool AtEnd(Handle handle) const;
    TextEncoding EncodingOf(Handle handle) const;

    // Closes every open file (writes committed, reads dropped) and frees every handle. Throws
    // the first failure after closing all of them.
    void CloseAllFiles();
    // Drops every open file without committing what was written: the files on disk stay as
    // they were before OpenForWriting.
    void DiscardAllFiles();

    int OpenCount() const { return static_cast<int>(files_.size()); }

    static void RemoveFile(const QString& path);
    // True only for an ordinary file; a folder, a missing path or a hidden name (".x") is false.
    static bool FileExists(const QString& path);

  private:
    struct OpenFile;
    OpenFile& file(Handle handle) const;
    OpenFile& reader(Handle handle) const;
    OpenFile& writer(Handle handle) const;
    Handle nextHandle() const;
    Handle add(std::unique_ptr<OpenFile> openFile);
    static void write(OpenFile& openFile, QByteArrayView bytes);

    std::map<Handle, std::unique_ptr<OpenFile>> files_;
};

} // namespace quirna
