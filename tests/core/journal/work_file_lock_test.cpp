// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/journal/work_file_lock.h"

#include "core/fields/log_transformations.h"
#include "core/platform/program_folder.h"
#include "core/platform/ui_services.h"
#include "support/fake_ui_services.h"
#include "support/test_files.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <fcntl.h>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

namespace quirna {
namespace {

using test::FakeUiServices;
using test::ReadBytes;

// Whether some holder other than this test has the lock now.
bool lockIsTaken(const QString& workFile) {
    const int fd = ::open(QFile::encodeName(WorkFileLock::lockPath(workFile)).constData(),
                          O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool taken = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);
    return taken;
}

class WorkFileLockTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ui.programFolder = dir.path();
        ui.PresetText(QStringLiteral("b\r\na"));
    }
    QString workFile() const { return JoinProgramFolder(dir.path(), kWorkFileName); }

    QTemporaryDir dir;
    FakeUiServices ui;
    RecordFiles files;
};

// Two holders in one process: the second waits until the first lets go.
TEST_F(WorkFileLockTest, ASecondHolderWaitsForTheFirst) {
    NeverCancelled progress;
    std::optional<WorkFileLock> first;
    first.emplace(workFile(), progress);
    std::atomic<bool> secondHolds = false;
    std::thread second([&] {
        NeverCancelled waiting;
        const WorkFileLock lock(workFile(), waiting);
        secondHolds = true;
    });
    ::usleep(100 * 1000);
    EXPECT_FALSE(secondHolds);
    first.reset();
    second.join();
    EXPECT_TRUE(secondHolds);
}

// A cancel while another copy works on the file changes nothing: no work file, the text as it was.
TEST_F(WorkFileLockTest, ACancelWhileWaitingChangesNothing) {
    NeverCancelled progress;
    const WorkFileLock other(workFile(), progress);
    ui.cancelLongWorkAfter = 3;
    subReverse(ui, files, TextEncoding::Cp932);
    EXPECT_EQ(ui.text, QStringLiteral("b\r\na"));
    EXPECT_EQ(ui.changeCount, 0);
    EXPECT_FALSE(QFile::exists(workFile()));
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(files.OpenCount(), 0);
}

// Another process holds the lock (as another QUIRNA would while it writes and reads the file
// back): the transformation waits for it, then runs.
TEST_F(WorkFileLockTest, WaitsForAnotherProcess) {
    QProcess holder;
    QTemporaryDir elsewhere;
    const QString done = elsewhere.filePath(QStringLiteral("holder-done"));
    holder.start(QStringLiteral("flock"),
                 {WorkFileLock::lockPath(workFile()), QStringLiteral("sh"), QStringLiteral("-c"),
                  QStringLiteral("sleep 0.5; : > \"$0\""), done});
    ASSERT_TRUE(holder.waitForStarted());
    for (int tries = 0; tries < 200 && !lockIsTaken(workFile()); ++tries)
        ::usleep(10 * 1000);
    ASSERT_TRUE(lockIsTaken(workFile()));

    subLineins(ui, files, TextEncoding::Cp932);
    EXPECT_TRUE(QFile::exists(done)); // it ran only once the holder was done
    EXPECT_EQ(ui.text,
              QStringLiteral("b\r\n--------------------\r\na\r\n--------------------\r\n"));
    EXPECT_EQ(ReadBytes(workFile()), QByteArray("b\r\na\r\n"));
    holder.waitForFinished();
}

} // namespace
} // namespace quirna
