// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/journal_writer.h"

#include "core/failure.h"
#include "core/journal_format.h"
#include "core/recovery_files.h"

#include <QFile>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace quirna {

namespace {

Failure journalFailure(const QString& path, int error) {
    return Failure(Failure::kDeviceIo,
                   QStringLiteral("復元用の記録を書けません: %1 (%2)")
                       .arg(path, QString::fromLocal8Bit(std::strerror(error))));
}

bool writeAll(int fd, const char* data, qsizetype size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size_t(size));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        size -= written;
    }
    return true;
}

} // namespace

std::unique_ptr<JournalWriter> JournalWriter::create(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_APPEND, 0600);
    if (fd < 0)
        throw journalFailure(path, errno);
    std::unique_ptr<JournalWriter> writer(new JournalWriter(path, fd));
    if (!writer->append(QByteArrayView(kJournalMagic, kJournalHeaderBytes)))
        throw journalFailure(path, errno);
    return writer;
}

std::unique_ptr<JournalWriter> JournalWriter::resume(const QString& path, qint64 keepBytes) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CLOEXEC | O_APPEND);
    if (fd < 0)
        throw journalFailure(path, errno);
    if (::ftruncate(fd, keepBytes) != 0) {
        const int error = errno;
        ::close(fd);
        throw journalFailure(path, error);
    }
    return std::unique_ptr<JournalWriter>(new JournalWriter(path, fd));
}

JournalWriter::JournalWriter(QString path, int fd)
    : path_(std::move(path)), fd_(fd), syncThread_([this] { syncLoop(); }) {}

JournalWriter::~JournalWriter() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    syncThread_.join();
    ::close(fd_);
}

// Only the first record after a sync wakes the thread: the usual record costs its write().
bool JournalWriter::append(QByteArrayView record) {
    if (failed_)
        return false;
    if (!writeAll(fd_, record.data(), record.size())) {
        failed_ = true;
        return false;
    }
    if (!dirty_.exchange(true, std::memory_order_acq_rel)) {
        const std::lock_guard lock(mutex_);
        wake_.notify_one();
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
