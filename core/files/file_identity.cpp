// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/files/file_identity.h"

#include "core/files/remote/remote_files.h"

#include <QFile>

#include <xxhash.h>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace quirna {
namespace {

// Throws rather than returning null, so a hasher only lacks a state after it is moved from.
XXH3_state_s* newState() {
    XXH3_state_t* state = XXH3_createState();
    if (!state)
        throw std::bad_alloc();
    return state;
}

// known is set here, so every stat that succeeds gives a known identity. E.g. st_mtim of 2 s and 5
// ns gives mtimeNs 2000000005.
FileIdentity fromStat(const struct stat& info) {
    FileIdentity identity;
    identity.known = true;
    identity.device = static_cast<quint64>(info.st_dev);
    identity.inode = static_cast<quint64>(info.st_ino);
    identity.size = static_cast<qint64>(info.st_size);
    identity.mtimeNs = qint64(info.st_mtim.tv_sec) * 1000000000 + qint64(info.st_mtim.tv_nsec);
    return identity;
}

// Whether the file still holds `tail` just before `end`.
bool holdsTailAt(const QString& path, const QByteArray& tail, qint64 end) {
    // An empty tail (the file was empty) is held by any file.
    if (tail.isEmpty())
        return true;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    QByteArray bytes(tail.size(), Qt::Uninitialized);
    qsizetype filled = 0;
    // Reads tail.size() bytes that end at `end`: a 4096-byte tail with end 10000 is read from
    // offset 5904. Reads interrupted by a signal are retried. An error or the file's end stops the
    // loop, and a short read counts as not held.
    while (filled < bytes.size()) {
        const ssize_t got = ::pread(fd, bytes.data() + filled, size_t(bytes.size() - filled),
                                    end - tail.size() + filled);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        filled += got;
    }
    ::close(fd);
    return filled == bytes.size() && bytes == tail;
}

} // namespace

void FileHasher::FreeState::operator()(XXH3_state_s* state) const {
    XXH3_freeState(state);
}

FileHasher::FileHasher() : state_(newState()) {
    XXH3_128bits_reset(state_.get());
}

FileHasher::~FileHasher() = default;

// The copy gets its own state holding the same progress, so both can go on hashing apart. Copying
// a moved-from hasher starts afresh.
FileHasher::FileHasher(const FileHasher& other)
    : state_(newState()), size_(other.size_), tail_(other.tail_) {
    if (other.state_)
        XXH3_copyState(state_.get(), other.state_.get());
    else
        XXH3_128bits_reset(state_.get());
}

// Builds the copy first, so a failed allocation leaves *this as it was.
FileHasher& FileHasher::operator=(const FileHasher& other) {
    if (this != &other)
        *this = FileHasher(other);
    return *this;
}

// A moved-from hasher has no state; it makes a fresh one when it is used again.
FileHasher::FileHasher(FileHasher&& other) noexcept
    : state_(std::move(other.state_)), size_(std::exchange(other.size_, 0)),
      tail_(std::move(other.tail_)) {}

// Leaves `other` as the move constructor does: no state, size 0, empty tail.
FileHasher& FileHasher::operator=(FileHasher&& other) noexcept {
    state_ = std::move(other.state_);
    size_ = std::exchange(other.size_, 0);
    tail_ = std::move(other.tail_);
    other.tail_.clear();
    return *this;
}

// The tail keeps the last kIdentityTailBytes bytes seen across calls. E.g. with 4000 kept and 200
// added, keep = min(4000, 3896) = 3896: the oldest 104 bytes go and the new 200 follow, giving
// 4096.
void FileHasher::add(QByteArrayView bytes) {
    if (bytes.isEmpty())
        return;
    if (!state_) {
        state_.reset(newState());
        XXH3_128bits_reset(state_.get());
    }
    XXH3_128bits_update(state_.get(), bytes.data(), size_t(bytes.size()));
    size_ += bytes.size();
    if (bytes.size() >= kIdentityTailBytes) {
        tail_ = bytes.last(kIdentityTailBytes).toByteArray();
        return;
    }
    const qsizetype keep = std::min(tail_.size(), kIdentityTailBytes - bytes.size());
    tail_.remove(0, tail_.size() - keep);
    tail_.append(bytes);
}

// A hasher without a state gives the hash of no bytes, as a fresh one would.
QByteArray FileHasher::digest() const {
    XXH128_canonical_t canonical;
    XXH128_canonicalFromHash(&canonical,
                             state_ ? XXH3_128bits_digest(state_.get()) : XXH3_128bits(nullptr, 0));
    return QByteArray(reinterpret_cast<const char*>(canonical.digest), sizeof canonical.digest);
}

// Remote locations are asked through their own stat. An empty path or a failed stat gives an
// unknown identity, which ChangeOfFile reads as deleted.
FileIdentity StatFileIdentity(const QString& path) {
    if (const auto where = parseRemoteLocation(path))
        return StatRemoteFile(*where);
    struct stat info;
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &info) != 0)
        return {};
    return fromStat(info);
}

FileIdentity StatOpenFile(int fd) {
    struct stat info;
    if (::fstat(fd, &info) != 0)
        return {};
    return fromStat(info);
}

// An unknown stat stays unknown. The size is taken from the hasher, not from stat, so tail and
// hash describe exactly the bytes counted.
FileIdentity IdentityOfHashedFile(FileIdentity stat, const FileHasher& hasher) {
    if (!stat.known)
        return {};
    stat.size = hasher.size();
    stat.tail = hasher.tail();
    stat.contentHash = hasher.digest();
    return stat;
}

// With nothing known there is nothing to compare, hence Unchanged. The tail is read only if
// ChangeOfFile calls the lambda.
FileChange CompareWithFile(const FileIdentity& known, const QString& path, QString* unreachable) {
    if (!known.known)
        return FileChange::Unchanged;
    if (const auto where = parseRemoteLocation(path))
        return CompareWithRemoteFile(known, *where, unreachable);
    return ChangeOfFile(known, StatFileIdentity(path),
                        [&] { return holdsTailAt(path, known.tail, known.size); });
}

// Order matters. A missing file is Deleted, and another device or inode is Rewritten. At equal
// size, the modification time decides. Only a file that grew and still holds the old tail at the
// old end is Appended. A shorter file is Rewritten, as is a longer one whose old tail moved.
FileChange ChangeOfFile(const FileIdentity& known, const FileIdentity& now,
                        const std::function<bool()>& holdsTail) {
    if (!now.known)
        return FileChange::Deleted;
    if (now.device != known.device || now.inode != known.inode)
        return FileChange::Rewritten;
    if (now.size == known.size)
        return now.mtimeNs == known.mtimeNs ? FileChange::Unchanged : FileChange::Rewritten;
    if (now.size > known.size && holdsTail())
        return FileChange::Appended;
    return FileChange::Rewritten;
}

// Tail and hash are not compared, so two identities differing only there count as the same.
bool SameStat(const FileIdentity& a, const FileIdentity& b) {
    return a.known == b.known && a.device == b.device && a.inode == b.inode && a.size == b.size &&
           a.mtimeNs == b.mtimeNs;
}

} // namespace quirna
