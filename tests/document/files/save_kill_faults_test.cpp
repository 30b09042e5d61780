// SPDX-License-Identifier: GPL-3.0-or-later
// An editor killed with SIGKILL while it saves a 100 MB document must leave the earlier file
// whole or the new one whole, never a mix. A child process saves with the real commands; the
// parent kills it at delays spread over the measured length of a save, the last ones around
// the commit. Files are compared by size and SHA-1 to keep the run short.
//
// Where the file system offers unnamed temporary files (O_TMPFILE) the unfinished file vanishes
// with the process; elsewhere it stays behind, as nothing can remove it after SIGKILL, and must
// carry the name QSaveFile gives, "<file>.XXXXXX", so it is recognisable and never taken for a
// document.

#include "core/files/record_files.h"
#include "document/files/file_commands.h"
#include "document/mdl_function.h"
#include "support/fake_ui_services.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <iostream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace quirna::test {
namespace {

constexpr qsizetype kDocumentBytes = 100 * 1000 * 1000;

// Lines of one letter, so the earlier and the new document differ in every line.
QByteArray logBytes(char letter, qsizetype size) {
    QByteArray line(78, letter);
    line.append("\r\n");
    QByteArray bytes;
    bytes.reserve(size);
    while (bytes.size() + line.size() <= size)
        bytes.append(line);
    return bytes;
}

struct Fingerprint {
    qint64 size = -1;
    QByteArray sha1;
    bool operator==(const Fingerprint&) const = default;
};

Fingerprint fingerprint(const QByteArray& bytes) {
    return {bytes.size(), QCryptographicHash::hash(bytes, QCryptographicHash::Sha1)};
}

Fingerprint fingerprintOf(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData(&file);
    return {file.size(), hash.result()};
}

class SaveKilled : public ::testing::Test {
  protected:
    void SetUp() override {
        target = QDir(folder.path()).filePath(QStringLiteral("log.txt"));
        pristine = keep.filePath(QStringLiteral("earlier.txt"));
        const QByteArray earlier = logBytes('o', kDocumentBytes);
        earlierPrint = fingerprint(earlier);
        ASSERT_TRUE(writeFile(pristine, earlier));
        // The new document: one line shorter, and saved with CRLF after its last line.
        QByteArray next = logBytes('n', kDocumentBytes - 80);
        next.chop(2);
        text = QString::fromLatin1(next);
        next.append("\r\n");
        newPrint = fingerprint(next);
    }

    static bool writeFile(const QString& path, const QByteArray& bytes) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    }

    void restoreEarlier() {
        QFile::remove(target);
        ASSERT_TRUE(QFile::copy(pristine, target));
    }

    // Starts a child that saves `text` over the target with Save, as the editor does.
    pid_t startSave() {
        const pid_t pid = ::fork();
        if (pid != 0)
            return pid;
        FakeUiServices ui;
        ui.PresetText(text);
        RecordFiles files;
        mdl_Function state;
        state.strFilePath = target;
        state.intDocChanged = kTrue;
        FileCommands commands(ui, files, state);
        commands.subSave(0);
        ::_exit(ui.messages.empty() && state.intDocChanged == kFalse ? 0 : 1);
    }

    static int waitFor(pid_t pid) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        return status;
    }

    // Every entry but the target, which must be QSaveFile's temporary files; removes them.
    QStringList takeLeftovers() {
        QDir dir(folder.path());
        QStringList leftovers =
            dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        leftovers.removeAll(QStringLiteral("log.txt"));
        for (const QString& name : leftovers)
            dir.remove(name);
        return leftovers;
    }

    QTemporaryDir folder, keep;
    QString target, pristine, text;
    Fingerprint earlierPrint, newPrint;
};

TEST_F(SaveKilled, LeavesTheEarlierFileOrTheNewOneWhole) {
    ASSERT_NO_FATAL_FAILURE(restoreEarlier());
    QElapsedTimer timer;
    timer.start();
    const int status = waitFor(startSave());
    const qint64 saveMs = timer.elapsed();
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the undisturbed save failed";
    ASSERT_EQ(fingerprintOf(target), newPrint);
    ASSERT_TRUE(takeLeftovers().isEmpty());
    std::cout << "an undisturbed save of " << kDocumentBytes / 1000000 << " MB took " << saveMs
              << " ms\n";

    const QRegularExpression temporaryName(QStringLiteral("^log\\.txt\\.[A-Za-z0-9]{6}$"));
    // Before the file is opened, while it is written, and around the sync and the rename.
    for (const double share : {0.05, 0.3, 0.6, 0.85, 0.95, 1.0, 1.05, 1.15}) {
        ASSERT_NO_FATAL_FAILURE(restoreEarlier());
        const double jitter = 1.0 + (QRandomGenerator::global()->generateDouble() - 0.5) * 0.1;
        const auto delay = std::chrono::milliseconds(qint64(saveMs * share * jitter));
        const pid_t pid = startSave();
        std::this_thread::sleep_for(delay);
        ::kill(pid, SIGKILL);
        waitFor(pid);

        const Fingerprint found = fingerprintOf(target);
        EXPECT_TRUE(found == earlierPrint || found == newPrint)
            << "a mix after SIGKILL at " << delay.count() << " ms: " << found.size << " bytes";
        const QStringList leftovers = takeLeftovers();
        for (const QString& name : leftovers)
            EXPECT_TRUE(temporaryName.match(name).hasMatch()) << name.toStdString();
        std::cout << "killed after " << delay.count()
                  << " ms: " << (found == newPrint ? "new file" : "earlier file") << ", "
                  << leftovers.size() << " temporary file(s) left\n";
    }
}

} // namespace
} // namespace quirna::test
