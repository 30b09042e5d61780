// SPDX-License-Identifier: GPL-3.0-or-later
// Copies into a file mapping that the kernel cannot back: the copy says so, and any other such
// fault still ends the program.
#include "core/journal/guarded_copy.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace quirna::test {
namespace {

constexpr std::size_t kBytes = 2 * 4096;

// A shared mapping of two pages of a file that has been cut to nothing under it.
char* mapCutShort(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(::ftruncate(fd, kBytes), 0);
    void* mapped = ::mmap(nullptr, kBytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    EXPECT_NE(mapped, MAP_FAILED);
    EXPECT_EQ(::ftruncate(fd, 0), 0);
    ::close(fd);
    return static_cast<char*>(mapped);
}

TEST(GuardedCopy, SaysFalseWhereTheFileIsGoneAndCopiesOnAfter) {
    QTemporaryDir dir;
    char* cut = mapCutShort(dir.filePath(QStringLiteral("cut")));
    const std::string bytes(kBytes, 'x');
    char good[kBytes];
    for (int round = 0; round < 2; ++round) {
        EXPECT_FALSE(GuardedCopy(cut, bytes.data(), bytes.size()));
        ASSERT_TRUE(GuardedCopy(good, bytes.data(), bytes.size()));
        EXPECT_EQ(std::string(good, kBytes), bytes);
    }
    ::munmap(cut, kBytes);
}

TEST(GuardedCopyDeathTest, AFaultOutsideACopyStillEndsTheProgram) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("cut"));
    EXPECT_DEATH(
        {
            char one = 0;
            GuardedCopy(&one, "a", 1);
            char* cut = mapCutShort(path);
            *static_cast<volatile char*>(cut) = 'x';
        },
        "");
}

} // namespace
} // namespace quirna::test
