// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArrayView>
#include <QString>

namespace quirna {

// A new file that replaces the file at a path as a whole when committed, as QSaveFile's does,
// but without waiting for the disk first (QSaveFile::commit always syncs): for a file that
// nothing but the program reads, right after writing it. A crash may then leave the file short
// or empty, never half old and half new. Dropped uncommitted, it leaves the path as it was.
class ScratchFile {
  public:
    ScratchFile() = default;
    ~ScratchFile();
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;

    // Creates the new file beside the path, with the permissions of the file it is to replace
    // (or those of a new file). Returns 0 or the errno of the failure.
    int open(const QString& path);
    // Returns 0 or the errno of the failure.
    int write(QByteArrayView bytes);
    // Puts the new file in place of the old one. Returns 0 or the errno of the failure; the new
    // file is gone then.
    int commit();
    // Removes the new file; the path keeps its old file.
    void cancel();

  private:
    QByteArray path_;
    QByteArray temporary_;
    int fd_ = -1;
    qint64 size_ = 0; // bytes written so far
};

} // namespace quirna
