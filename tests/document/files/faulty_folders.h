// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The faults of file_faults_test, each a folder that refuses writes in its own way: a full disk
// and a read-only folder (mounts file_faults.sh makes), a file-size limit of this process, and a
// folder this process may not write.

#include "document/document_session.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <csignal>
#include <memory>
#include <sys/resource.h>

namespace quirna::test {

enum class Fault {
    FullDisk,
    ReadOnlyFolder,
    FileSizeLimit,
    LockedFolder,
    LockedFolderAndSizeLimit
};

// Longer than the file-size limit, so every write runs into it.
constexpr rlim_t kFileSizeLimit = 16;

// Whether this process can create a file in a folder whose permissions forbid it.
inline bool overridesFolderPermissions() {
    QTemporaryDir probe;
    QFile::setPermissions(probe.path(), QFile::ReadOwner | QFile::ExeOwner);
    QFile file(probe.filePath(QStringLiteral("probe")));
    const bool created = file.open(QIODevice::WriteOnly);
    file.close();
    file.remove();
    QFile::setPermissions(probe.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return created;
}

// A folder with the fault, and a writable view of it to put the earlier files in.
class FaultyFolder {
  public:
    virtual ~FaultyFolder() = default;
    // Why the fault cannot be made here, or "" when it can.
    virtual QString unavailable() const { return QString(); }
    virtual QString path() const = 0;
    virtual QString writableView() const { return path(); }
    // The fault holds between arm and disarm; the test's own files are written before.
    virtual void arm() {}
    virtual void disarm() {}

    void put(const QString& name, const QByteArray& bytes) {
        WriteBytes(QDir(writableView()).filePath(name), bytes);
    }
    void clear() {
        for (const QString& name : DocumentSession::entries(writableView()))
            QFile::remove(QDir(writableView()).filePath(name));
    }
};

class MountedFolder : public FaultyFolder {
  public:
    MountedFolder(const char* pathVariable, const char* viewVariable)
        : path_(qEnvironmentVariable(pathVariable)),
          view_(viewVariable ? qEnvironmentVariable(viewVariable) : path_),
          variable_(QString::fromLatin1(pathVariable)) {}
    ~MountedFolder() override {
        if (unavailable().isEmpty())
            clear(); // the next case starts with an empty mount
    }
    QString unavailable() const override {
        return path_.isEmpty() || view_.isEmpty()
                   ? variable_ + QStringLiteral(" is not set: run through file_faults.sh")
                   : QString();
    }
    QString path() const override { return path_; }
    QString writableView() const override { return view_; }

  private:
    QString path_, view_, variable_;
};

// Fills the tmpfs up to its last page, so that no other file can take a byte.
class FullDisk : public MountedFolder {
  public:
    FullDisk() : MountedFolder("QUIRNA_FULL_DIR", nullptr) {}
    void arm() override {
        QFile filler(QDir(path()).filePath(QStringLiteral("filler")));
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        for (const qsizetype chunk : {qsizetype(64 * 1024), qsizetype(4096), qsizetype(1)}) {
            const QByteArray bytes(chunk, 'x');
            while (filler.write(bytes) == chunk) {
            }
        }
    }
};

class ReadOnlyFolder : public MountedFolder {
  public:
    ReadOnlyFolder() : MountedFolder("QUIRNA_RO_DIR", "QUIRNA_RO_SOURCE") {}
};

// Files of this process may not grow past kFileSizeLimit while armed.
class SizeLimit {
  public:
    void arm() {
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved_), 0);
        // The default action of SIGXFSZ ends the process; ignored, the write fails with EFBIG.
        savedHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = saved_;
        limited.rlim_cur = kFileSizeLimit;
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
        armed_ = true;
    }
    void disarm() {
        if (!armed_)
            return;
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, savedHandler_);
        armed_ = false;
    }
    ~SizeLimit() { disarm(); }

  private:
    rlimit saved_{};
    void (*savedHandler_)(int) = SIG_DFL;
    bool armed_ = false;
};

class FileSizeLimit : public FaultyFolder {
  public:
    QString path() const override { return dir_.path(); }
    void arm() override { limit_.arm(); }
    void disarm() override { limit_.disarm(); }

  private:
    QTemporaryDir dir_;
    SizeLimit limit_;
};

// With `sizeLimit`, a write that got past the folder would also fail half-way: writing the
// earlier file in place would then destroy it.
class LockedFolder : public FaultyFolder {
  public:
    explicit LockedFolder(bool sizeLimit) : sizeLimit_(sizeLimit) {}
    QString unavailable() const override {
        return overridesFolderPermissions()
                   ? QStringLiteral("this process may write any folder (cap_dac_override): run "
                                    "through file_faults.sh or as an ordinary user")
                   : QString();
    }
    QString path() const override { return dir_.path(); }
    void arm() override {
        setFolderWritable(false);
        if (sizeLimit_)
            limit_.arm();
    }
    void disarm() override {
        limit_.disarm();
        setFolderWritable(true);
    }
    ~LockedFolder() override { disarm(); }

  private:
    void setFolderWritable(bool writable) {
        QFile::Permissions permissions = QFile::ReadOwner | QFile::ExeOwner;
        if (writable)
            permissions |= QFile::WriteOwner;
        QFile::setPermissions(dir_.path(), permissions);
    }
    QTemporaryDir dir_;
    bool sizeLimit_;
    SizeLimit limit_;
};

inline std::unique_ptr<FaultyFolder> makeFolder(Fault fault) {
    switch (fault) {
    case Fault::FullDisk:
        return std::make_unique<FullDisk>();
    case Fault::ReadOnlyFolder:
        return std::make_unique<ReadOnlyFolder>();
    case Fault::FileSizeLimit:
        return std::make_unique<FileSizeLimit>();
    case Fault::LockedFolder:
        return std::make_unique<LockedFolder>(false);
    case Fault::LockedFolderAndSizeLimit:
        return std::make_unique<LockedFolder>(true);
    }
    return nullptr;
}

} // namespace quirna::test
