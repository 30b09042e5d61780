// SPDX-License-Identifier: GPL-3.0-or-later
// Kills the real editor at random moments and checks that its journal brings back the text it
// showed last. A child process runs frm_Main offscreen on a CP932 or UTF-8 log and makes a
// seeded random sequence of edits (typing, pastes, deletions, cuts, undo and redo, the three
// rewrites, saves), telling the parent through a pipe a hash of the text after each step; the
// parent sends SIGKILL at a random moment, replays the journal the child left as recovery does,
// and compares. A kill that lands after some of a step's journal records and before its report
// is judged by running the same seed again to that step: the recovered journal must then begin
// the journal of that step, so the text is one the step passed through.
//
//     journal_kill_bench [KILLS] [SEED] [MB]     (default 1000 kills; exit status 1 on any loss)
//
// With MB, the log is a generated CP932 log of MB megabytes instead of the two 48 KB ones. Where
// its text goes beyond 2 GiB (MB of 2,000 or more), every edit is made at a place beyond 2 GiB,
// where QScintilla's notices give places as `int`, and the steps are the edits alone (typing,
// pastes, deletions, cuts, undo and redo): the rewrites and Save of such a log are another
// benchmark's matter. Run it under flock /tmp/quirna-bench.lock.

#include "core/encoding/text_encoding.h"
#include "core/encoding/utf8_decoding.h"
#include "core/files/document_decoder.h"
#include "core/journal/content_hash.h"
#include "core/journal/journal_format.h"
#include "core/journal/recovery_files.h"
#include "core/platform/failure.h"
#include "document/journal/journal_replay.h"
#include "document/journal/unsaved_work.h"
#include "journal/journal_kill/journal_kill.h"
#include "support/log_generator.h"
#include "support/measure.h"
#include "support/utf8_memory_ui.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace quirna;
using namespace quirna::bench;
using namespace journal_kill;

namespace {

constexpr int kChildSteps = 400;

// --- the parent: kills and recoveries ---

struct Report {
    int step = 0;
    QByteArray hash;
    bool saved = false;
    qint64 journalBytes = 0; // the journal's records after the step, in bytes; 0: none
};

struct Child {
    pid_t pid = -1;
    int output = -1;
    QByteArray pending;
};

Child startChild(const QByteArray& program, const QString& folder, quint32 seed, int steps) {
    int channel[2];
    if (::pipe(channel) != 0)
        std::exit(1);
    Child child;
    child.pid = ::fork();
    if (child.pid == 0) {
        ::dup2(channel[1], STDOUT_FILENO);
        ::close(channel[0]);
        ::close(channel[1]);
        const QByteArray folderArg = QFile::encodeName(folder);
        const QByteArray seedArg = QByteArray::number(seed);
        const QByteArray stepsArg = QByteArray::number(steps);
        ::execl(program.constData(), program.constData(), "--child", folderArg.constData(),
                seedArg.constData(), stepsArg.constData(), static_cast<char*>(nullptr));
        std::_Exit(127);
    }
    ::close(channel[1]);
    child.output = channel[0];
    return child;
}

// The next report, or nothing at the end of the output.
std::optional<Report> nextReport(Child& child) {
    while (true) {
        const qsizetype end = child.pending.indexOf('\n');
        if (end >= 0) {
            const QList<QByteArray> fields = child.pending.first(end).split(' ');
            child.pending.remove(0, end + 1);
            if (fields.size() != 4)
                continue;
            return Report{fields[0].toInt(), fields[1], fields[2] == "1", fields[3].toLongLong()};
        }
        char buffer[4096];
        const ssize_t got = ::read(child.output, buffer, sizeof buffer);
        if (got <= 0)
            return std::nullopt;
        child.pending.append(buffer, got);
    }
}

void endChild(Child& child, bool kill) {
    if (kill)
        ::kill(child.pid, SIGKILL);
    ::waitpid(child.pid, nullptr, 0);
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What the same seed, run again, had after `step`: its text's hash and its journal.
struct Rerun {
    QByteArray hash;
    QByteArray journal;
};

Rerun rerun(const QByteArray& program, const QString& log, quint32 seed, int step) {
    QTemporaryDir again;
    QFile::copy(log, logPath(again.path()));
    Child child = startChild(program, again.path(), seed, step);
    Rerun result;
    while (const std::optional<Report> report = nextReport(child)) {
        if (report->step == step)
            result.hash = report->hash;
    }
    endChild(child, false);
    ::close(child.output);
    const QStringList journals = JournalFiles(again.path() + QStringLiteral("/recovery"));
    if (!journals.isEmpty())
        result.journal = readFile(journals.back());
    return result;
}

// The same record, but for the paths, which name another folder in a rerun.
bool sameRecord(const JournalRecord& a, const JournalRecord& b) {
    return a.kind == b.kind && a.position == b.position && a.length == b.length &&
           a.index == b.index && a.rewrite == b.rewrite && a.resultHash == b.resultHash &&
           a.textHash == b.textHash && a.bytes == b.bytes;
}

// Whether the killed journal's records, after its base, begin the rerun's.
bool recordsBegin(const QByteArray& killed, const QByteArray& full) {
    const JournalContents part = ReadJournal(killed);
    const JournalContents whole = ReadJournal(full);
    if (!part.valid || !whole.valid || part.records.size() > whole.records.size())
        return false;
    for (std::size_t i = 1; i < part.records.size(); ++i) {
        if (!sameRecord(part.records[i], whole.records[i]))
            return false;
    }
    return true;
}

// The text that a next start finds in the file when no journal is left: as Save wrote it, or as
// Open reads it when it was never saved.
QByteArray fileHash(const QString& folder, bool saved) {
    const QByteArray bytes = readFile(logPath(folder));
    if (!saved)
        return hashHex(DecodeDocument(bytes));
    const TextEncoding encoding = detectEncoding(bytes);
    QByteArray text =
        decodeText(QByteArrayView(bytes).sliced(byteOrderMark(encoding).size()), encoding).toUtf8();
    if (text.endsWith("\r\n"))
        text.chop(2);
    return hashHex(text);
}

int gJournalsWithoutWork = 0;

// What the user gets back at the next start, as a hash: the journal replayed, or the file where
// no journal was left or its work had reached the file.
QByteArray recoveredHash(const QString& folder, bool saved, const QByteArray& journal,
                         QString& detail) {
    if (journal.isEmpty())
        return fileHash(folder, saved);
    const JournalContents contents = ReadJournal(journal);
    // A journal killed before its base was whole, or with nothing after the base, holds no work:
    // the next start removes it, and the file is what comes back.
    if (!contents.valid || contents.records.size() < 2) {
        ++gJournalsWithoutWork;
        return fileHash(folder, saved);
    }
    if (JournalWorkWasSaved(contents))
        return fileHash(folder, true);
    Utf8MemoryUi ui;
    QTemporaryDir scratch;
    ui.programFolder = scratch.path();
    RecordFiles files;
    try {
        ReplayJournal(ui, files, contents).text->Commit();
        return hashHex(ui.utf8);
    } catch (const JournalMismatch& mismatch) {
        detail = mismatch.reason();
    } catch (const Failure& failure) {
        detail = failure.description();
    }
    return {};
}

struct Tally {
    int kills = 0;
    int equal = 0;        // the text of the last report came back
    int oneStepLater = 0; // the step under way had reached the journal whole
    int midStep = 0;      // part of the step under way (some of its records)
    int lost = 0;
    int finishedEarly = 0; // the child ended its steps before the kill
    qint64 journalBytes = 0;
    int journals = 0;
};

int runParent(int kills, quint32 seed, int megabytes) {
    const QByteArray program =
        QFile::encodeName(QFile::symLinkTarget(QStringLiteral("/proc/self/exe")));
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QTemporaryDir root;
    // A log of its own size is written once and read by the children alone.
    const QByteArray cp932Log = megabytes > 0 ? QByteArray() : GenerateCp932Log(48 * 1024);
    const QByteArray utf8Log =
        megabytes > 0 ? QByteArray() : decodeText(cp932Log, TextEncoding::Cp932).toUtf8();
    if (megabytes > 0)
        QFile::rename(writeCp932Log(root.path(), megabytes),
                      root.filePath(QStringLiteral("original0.txt")));
    QRandomGenerator random(seed);
    Tally tally;
    const Clock::time_point start = Clock::now();
    for (int kill = 0; kill < kills; ++kill) {
        const QString folder = root.filePath(QStringLiteral("run%1").arg(kill));
        QDir().mkpath(folder);
        const int which = megabytes > 0 ? 0 : kill % 2;
        const QByteArray& log = which == 0 ? cp932Log : utf8Log;
        const QString original = root.filePath(QStringLiteral("original%1.txt").arg(which));
        if (!QFile::exists(original)) {
            QFile out(original);
            out.open(QIODevice::WriteOnly);
            out.write(log);
        }
        QFile::copy(original, logPath(folder));
        const quint32 childSeed = random.generate();
        // Each step of a large log costs a hash of its whole text: fewer before the kill.
        const int reportsBeforeKill = random.bounded(1, megabytes >= 1000 ? 10 : 80);
        const int extraMicroseconds = random.bounded(20000);
        Child child = startChild(program, folder, childSeed, kChildSteps);
        std::vector<Report> reports;
        while (int(reports.size()) < reportsBeforeKill) {
            const std::optional<Report> report = nextReport(child);
            if (!report)
                break;
            reports.push_back(*report);
        }
        ::usleep(useconds_t(extraMicroseconds));
        endChild(child, true);
        while (const std::optional<Report> report = nextReport(child))
            reports.push_back(*report);
        ::close(child.output);
        ++tally.kills;
        if (reports.empty() || reports.back().step == kChildSteps) {
            ++tally.finishedEarly;
            continue;
        }
        const Report& last = reports.back();
        const QStringList journals = JournalFiles(folder + QStringLiteral("/recovery"));
        QString detail;
        QByteArray journal;
        if (journals.size() > 1)
            detail = QStringLiteral("%1 journals").arg(journals.size());
        else if (!journals.isEmpty())
            journal = readFile(journals.front());
        // The journal's whole records: its file holds room allocated beyond them too.
        const qint64 journalBytes = journal.isEmpty() ? 0 : ReadJournal(journal).goodBytes;
        if (!journal.isEmpty()) {
            tally.journalBytes += journalBytes;
            ++tally.journals;
        }
        const QByteArray recovered =
            detail.isEmpty() ? recoveredHash(folder, last.saved, journal, detail) : QByteArray();
        if (std::getenv("QUIRNA_KILL_DEBUG"))
            std::printf("kill %d: %zu reports, last step %d %s, recovered %s\n", kill,
                        reports.size(), last.step, last.hash.constData(), recovered.constData());
        bool kept = false;
        if (!recovered.isEmpty() && recovered == last.hash) {
            kept = true;
            ++tally.equal;
        } else if (!recovered.isEmpty() && journalBytes > last.journalBytes) {
            // The kill came within the next step, after some of its records.
            const Rerun next = rerun(program, original, childSeed, last.step + 1);
            if (recovered == next.hash) {
                kept = true;
                ++tally.oneStepLater;
            } else if (recordsBegin(journal, next.journal)) {
                kept = true;
                ++tally.midStep;
            }
        }
        if (!kept) {
            ++tally.lost;
            std::printf(
                "LOST: kill %d (seed %u, %s), after step %d: %s (journal %lld bytes of records, "
                "%lld after the step)\n",
                kill, childSeed, which == 0 ? "CP932" : "UTF-8", last.step,
                detail.isEmpty() ? "another text" : qPrintable(detail), journalBytes,
                last.journalBytes);
            continue; // the folder stays for a look
        }
        QDir(folder).removeRecursively();
    }
    if (megabytes > 0)
        std::printf("kills: %d in %.1f s (child runs on a %d MB CP932 log)\n", tally.kills,
                    secondsSince(start), megabytes);
    else
        std::printf("kills: %d in %.1f s (child runs on a 48 KB log, CP932 and UTF-8 in turn)\n",
                    tally.kills, secondsSince(start));
    std::printf("recovered text equal to the text last shown: %d\n",
                tally.equal + tally.oneStepLater + tally.midStep);
    std::printf("  of them the step under way, journaled whole before its report: %d\n",
                tally.oneStepLater);
    std::printf("  of them within the step under way (some of its key presses or records): "
                "%d\n",
                tally.midStep);
    std::printf("  of them with a journal that held no work yet (removed at the next start): %d\n",
                gJournalsWithoutWork);
    std::printf("lost (another text, or none): %d\n", tally.lost);
    std::printf("child had ended its %d steps before the kill: %d\n", kChildSteps,
                tally.finishedEarly);
    if (tally.journals > 0)
        std::printf("journal size left by a kill: %lld bytes on average (%d journals)\n",
                    tally.journalBytes / tally.journals, tally.journals);
    return tally.lost == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc >= 5 && std::strcmp(argv[1], "--child") == 0)
        return runChild(argv);
    const int kills = argc > 1 ? std::atoi(argv[1]) : 1000;
    const quint32 seed = argc > 2 ? quint32(std::atoll(argv[2])) : 20261213;
    const int megabytes = argc > 3 ? std::atoi(argv[3]) : 0;
    return runParent(kills, seed, megabytes);
}
