// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/journal/journal_writer.h"

#include "core/journal/guarded_copy.h"
#include "core/journal/journal_format.h"
#include "core/journal/recovery_files.h"
#include "core/platform/failure.h"

#include <QFile>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/mman.h>
#include <unistd.h>

namespace quirna {

namespace {

Failure journalFailure(const QString& path, int error) {
    return Failure(Failure::kDeviceIo,
                   QStringLiteral("復元用の記録を書けません: %1 (%2)")
                       .arg(path, QString::fromLocal8Bit(std::strerror(error))));
}

qint64 pageBytes() {
    static const qint64 bytes = ::sysconf(_SC_PAGESIZE);
    return bytes;
}

} // namespace

std::unique_ptr<JournalWriter> JournalWriter::create(const QString& path) {
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        throw journalFailure(path, errno);
    std::unique_ptr<JournalWriter> writer(new JournalWriter(path, fd, 0));
    if (!writer->append(QByteArrayView(kJournalMagic, kJournalHeaderBytes)))
        throw journalFailure(path, errno);
    return writer;
}

std::unique_ptr<JournalWriter> JournalWriter::resume(const QString& path, qint64 keepBytes) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        throw journalFailure(path, errno);
    if (::ftruncate(fd, keepBytes) != 0) {
        const int error = errno;
        ::close(fd);
        throw journalFailure(path, error);
    }
    return std::unique_ptr<JournalWriter>(new JournalWriter(path, fd, keepBytes));
}

JournalWriter::JournalWriter(QString path, int fd, qint64 end)
    : path_(std::move(path)), fd_(fd), end_(end), syncThread_([this] { syncLoop(); }) {}

// The room allocated beyond the last record goes, so that a journal left behind holds its
// records only.
JournalWriter::~JournalWriter() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    syncThread_.join();
    unmap();
    // A file left longer holds zeros after its records, which the reader takes as their end.
    if (!failed_) {
        [[maybe_unused]] const int cut = ::ftruncate(fd_, end_);
    }
    ::close(fd_);
}

// Only the first record after a sync wakes the thread: the usual record costs its copy.
bool JournalWriter::append(QByteArrayView record) {
    if (failed_)
        return false;
    const bool written = mapFor(record.size()) ? GuardedCopy(mapped_ + (end_ - mappedFrom_),
                                                             record.data(), size_t(record.size()))
                                               : writeAt(record);
    if (!written) {
        failed_ = true;
        return false;
    }
    end_ += record.size();
    if (!dirty_.exchange(true, std::memory_order_acq_rel)) {
        const std::lock_guard lock(mutex_);
        wake_.notify_one();
    }
    return true;
}

// Maps the next stretch of the file from the page that holds the journal's end, once the file
// system has allocated it: a page it had to find later could fail with nothing to tell us but a
// signal. Any failure here leaves the records to pwrite() from then on.
bool JournalWriter::mapFor(qint64 bytes) {
    if (end_ + bytes <= mappedTo_)
        return true;
    if (!mapping_ || bytes > kMappedBytes / 2)
        return false;
    unmap();
    const qint64 from = end_ / pageBytes() * pageBytes();
    if (::fallocate(fd_, 0, from, kMappedBytes) != 0) {
        mapping_ = false;
        return false;
    }
    void* mapped =
        ::mmap(nullptr, size_t(kMappedBytes), PROT_READ | PROT_WRITE, MAP_SHARED, fd_, off_t(from));
    if (mapped == MAP_FAILED) {
        mapping_ = false;
        return false;
    }
    mapped_ = static_cast<char*>(mapped);
    mappedFrom_ = from;
    mappedTo_ = from + kMappedBytes;
    return true;
}

void JournalWriter::unmap() {
    if (mapped_)
        ::munmap(mapped_, size_t(mappedTo_ - mappedFrom_));
    mapped_ = nullptr;
    mappedFrom_ = mappedTo_ = 0;
}

bool JournalWriter::writeAt(QByteArrayView record) {
    const char* data = record.data();
    qint64 at = end_;
    for (qint64 left = record.size(); left > 0;) {
        const ssize_t written = ::pwrite(fd_, data, size_t(left), off_t(at));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        at += written;
        left -= written;
    }
    return true;
}

void JournalWriter::sync() {
    dirty_.store(false, std::memory_order_release);
    ::fdatasync(fd_);
}

// Waits for a record the disk does not hold, lets more gather for a moment, then syncs them
// all. A record written while fdatasync runs sets dirty_ again and is synced in the next round,
// so every record is durable within the delay and two syncs of it.
void JournalWriter::syncLoop() {
    std::unique_lock lock(mutex_);
    while (true) {
        wake_.wait(lock, [this] { return stopping_ || dirty_.load(std::memory_order_acquire); });
        if (stopping_)
            return;
        wake_.wait_for(lock, std::chrono::milliseconds(kSyncDelayMs), [this] { return stopping_; });
        dirty_.store(false, std::memory_order_release);
        lock.unlock();
        ::fdatasync(fd_);
        // A new journal's name must survive a power cut too.
        if (!folderSynced_) {
            SyncFolderOf(path_);
            folderSynced_ = true;
        }
        lock.lock();
    }
}

} // namespace quirna
