// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>

struct XXH3_state_s;

namespace quirna {

// What a document file was when the document last matched it.
struct FileIdentity {
    bool known = false; // false: no file behind the document (new, or never read)
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 mtimeNs = 0;     // modification time, nanoseconds since the epoch
    QByteArray tail;        // the file's last bytes (up to 4 KiB) as read or written
    QByteArray contentHash; // 16 bytes: XXH3-128 of all of the file's bytes
};

// How many of a file's last bytes FileIdentity keeps: enough that a file rewritten in place to a
// greater length is told from one that grew, read back with one small read.
inline constexpr qsizetype kIdentityTailBytes = 4 * 1024;

// The XXH3-128 hash of a file's bytes, taken a piece at a time as they are read or written, with
// how many there were and the last kIdentityTailBytes of them. A copy goes on from where the
// original stood, so that what a file gains later extends the hash at the cost of the new bytes.
class FileHasher {
  public:
    FileHasher();
    ~FileHasher();
    FileHasher(const FileHasher& other);
    FileHasher& operator=(const FileHasher& other);
    FileHasher(FileHasher&& other) noexcept;
    FileHasher& operator=(FileHasher&& other) noexcept;

    void add(QByteArrayView bytes);
    qint64 size() const { return size_; }
    const QByteArray& tail() const { return tail_; }
    // 16 bytes, the canonical (big-endian) form of the hash of every byte added.
    QByteArray digest() const;

  private:
    struct FreeState {
        void operator()(XXH3_state_s* state) const;
    };
    std::unique_ptr<XXH3_state_s, FreeState> state_;
    qint64 size_ = 0;
    QByteArray tail_;
};

// What stat says of the file at the path now: device, inode, size and modification time, known
// false when nothing is there (or it cannot be asked). Tail and hash stay empty.
FileIdentity StatFileIdentity(const QString& path);
// The same for an open file.
FileIdentity StatOpenFile(int fd);

// The identity of a file whose bytes the hasher has seen, all of them, with what stat said of it
// after the last of them: the size is the hasher's (the file may already have grown since).
FileIdentity IdentityOfHashedFile(FileIdentity stat, const FileHasher& hasher);

// How the file at a path stands to what the document last matched.
enum class FileChange {
    Unchanged, // the same file, size and modification time (or no file is known)
    Appended,  // the same file, longer, and its old end still where it was
    Rewritten, // another file there (replaced, rotated), shorter, or changed in place
    Deleted,   // nothing there any more
};

// The rule CompareWithFile applies, wherever the file lies: `now` is the file's stat (unknown:
// deleted), and `holdsTail` tells whether it still holds `known.tail` where it ended, asked only
// of a file that grew.
FileChange ChangeOfFile(const FileIdentity& known, const FileIdentity& now,
                        const std::function<bool()>& holdsTail);

// Compares with a stat and, only when the file grew, one read of the old tail at its offset: a
// cost that does not depend on the file's size. A remote file whose host cannot be reached is
// Unchanged (nothing is known of it), and `unreachable`, when given, gets why in Japanese; it is
// left empty whenever the file could be looked at.
FileChange CompareWithFile(const FileIdentity& known, const QString& path,
                           QString* unreachable = nullptr);

// Whether two identities name the same file in the same state as stat sees it (device, inode,
// size, modification time): to tell one change of a file from the next.
bool SameStat(const FileIdentity& a, const FileIdentity& b);

} // namespace quirna
