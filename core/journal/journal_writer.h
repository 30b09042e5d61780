// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArrayView>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace quirna {

// Appends framed records to a journal file. Each record is in the kernel's page cache before
// append() returns, so a killed process loses nothing it had shown; a thread of the writer's own
// makes the file durable (fdatasync) within a second of the first record that the disk does not
// yet hold, so a power cut loses at most that second. The calling thread never waits for the disk.
//
// Records are copied into a shared mapping of room the file system has already allocated
// (fallocate), not written with write(): a typed key then costs a copy, not a system call that
// also updates the file's times, which matters most right after the text area has moved a
// gigabyte through the caches. The room past the last record reads as zeros, where a reader
// finds no frame and stops. A record too long for the mapping, or a file system that cannot
// allocate ahead, goes through pwrite().
class JournalWriter {
  public:
    // How long the sync thread lets records gather before it syncs them.
    static constexpr int kSyncDelayMs = 500;
    // The room allocated and mapped at a time; records of over half of it are written instead.
    static constexpr qint64 kMappedBytes = 4 << 20;

    // Creates the file (mode 0600), emptying one that exists, and writes the journal's header.
    // Throws Failure naming the path when it cannot.
    static std::unique_ptr<JournalWriter> create(const QString& path);
    // Opens an existing journal to go on with it after its first `keepBytes` bytes (what reading
    // it found whole); anything after them is cut off. Throws Failure when it cannot.
    static std::unique_ptr<JournalWriter> resume(const QString& path, qint64 keepBytes);

    ~JournalWriter();
    JournalWriter(const JournalWriter&) = delete;
    JournalWriter& operator=(const JournalWriter&) = delete;

    const QString& path() const { return path_; }
    // The bytes of the journal so far (header and records), without the room allocated beyond.
    qint64 size() const { return end_; }
    // Writes one framed record. False once any write has failed: the journal then stops
    // growing, since a record lost in the middle would make the later ones wrong.
    bool append(QByteArrayView record);
    bool failed() const { return failed_; }
    // Makes everything written so far durable now.
    void sync();

  private:
    JournalWriter(QString path, int fd, qint64 end);
    bool mapFor(qint64 bytes);
    void unmap();
    bool writeAt(QByteArrayView record);
    void syncLoop();

    QString path_;
    int fd_ = -1;
    qint64 end_ = 0;
    char* mapped_ = nullptr; // file bytes [mappedFrom_, mappedTo_), allocated on the disk
    qint64 mappedFrom_ = 0;
    qint64 mappedTo_ = 0;
    bool mapping_ = true; // false once the file system would not allocate ahead
    bool failed_ = false;
    std::atomic<bool> dirty_{false};
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    bool folderSynced_ = false; // the sync thread's own: the journal's entry in its folder
    std::thread syncThread_;
};

} // namespace quirna
