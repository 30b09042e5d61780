// SPDX-License-Identifier: GPL-3.0-or-later
// The cost of the journal of unsaved work, on the real (offscreen) editor with a generated CP932
// log: the time each typed key spends journaling on the GUI thread (its 99th percentile), the
// journal's bytes per typed character and for a Reverse, and how long recovery takes for the
// log after 10,000 edits and a Reverse, beside the time of its Open and its Reverse.
//
//     journal_bench [--past-2g] [MB...]
//         (default 1000; run 1 GB under flock /tmp/quirna-bench.lock)
//
// --past-2g types every key at places beyond 2 GiB of the text area's UTF-8 (a log of 2,000 MB
// or more), where QScintilla's notices give places as `int`, and checks that every key was
// journaled at its place; the Reverse is left out (its memory at such sizes is not this
// benchmark's matter), so recovery replays the keys alone.
//
// Each insert goes in as a typed key's does (see CheapEditNotices); the insert's own p99 is shown
// beside the journal's.
//
// Goals: p99 ≤ 20 µs a keystroke, ≤ 64 bytes a typed character, ≤ 1 KB for a Reverse of 1 GB,
// recovery ≤ Open + Reverse + 1 s.

#include "core/journal/content_hash.h"
#include "core/journal/text_changes.h"
#include "document/journal/unsaved_work.h"
#include "support/measure.h"
#include "ui/main_window/frm_main.h"
#include "ui/text_area/text_area.h"
#include "ui/text_area/text_area_accessibility.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

using namespace quirna;
using namespace quirna::bench;

namespace {

constexpr int kEdits = 10000;
constexpr qint64 k2GiB = qint64(1) << 31;
constexpr int kKeysAtOnePlace = 100; // a user types on at one place for a while

// Times each call into the journal, as the text area makes it.
class TimedListener final : public TextChangeListener {
  public:
    explicit TimedListener(TextChangeListener& inner) : inner_(inner) {}
    void TextInserted(qint64 position, QByteArrayView utf8) override {
        if (position >= k2GiB)
            ++past2G;
        const Clock::time_point start = Clock::now();
        inner_.TextInserted(position, utf8);
        took += Clock::now() - start;
    }
    void TextDeleted(qint64 position, qint64 length) override {
        const Clock::time_point start = Clock::now();
        inner_.TextDeleted(position, length);
        took += Clock::now() - start;
    }
    void EditNotPlaced(const std::function<QByteArrayView()>& text) override {
        ++notPlaced;
        inner_.EditNotPlaced(text);
    }
    void DocumentShown(int index, const std::function<QByteArrayView()>& text) override {
        inner_.DocumentShown(index, text);
    }
    void OtherDocumentsForgotten() override { inner_.OtherDocumentsForgotten(); }

    Clock::duration took{};
    int notPlaced = 0;
    int past2G = 0;

  private:
    TextChangeListener& inner_;
};

bool gPast2G = false;

struct Editing {
    qint64 textBytes = 0;
    int keysPast2G = 0; // keys told to the journal at places beyond 2 GiB
    int notPlaced = 0;  // keys the text area could not place (journaled as the whole text)
    double openSeconds = 0;
    double reverseSeconds = 0;
    double p50Us = 0, p99Us = 0, maxUs = 0; // journaling time per keystroke
    double keyP99Us = 0;                    // the whole keystroke, for comparison
    double typedOnP99Us = 0;  // journaling the keys typed on where the caret already was
    double newPlaceP50Us = 0; // journaling the first key at a new place, after the text moved
    double bytesPerCharacter = 0;
    qint64 reverseBytes = 0;
    char hash[33] = {};
};

struct Recovery {
    double seconds = 0;
    bool sameText = false;
};

double percentile(std::vector<double> values, double share) {
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, std::size_t(share * double(values.size())))];
}

// The application and the window of a child, never destroyed: the child ends as a crash would,
// and the window's journal stays.
frm_Main& leakedWindow(const QString& folder) {
    static int argc = 1;
    static char name[] = "journal_bench";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
    frm_Main::Setup setup;
    setup.programFolder = folder;
    auto* window = new frm_Main(setup);
    window->show();
    return *window;
}

// Opens the log, types kEdits characters (a new place every kKeysAtOnePlace keys) and runs a
// Reverse.
Editing editAndCrash(const QString& folder, const QString& log) {
    frm_Main& window = leakedWindow(folder);
    Editing result;
    Clock::time_point start = Clock::now();
    window.openFile(log);
    result.openSeconds = secondsSince(start);

    TextArea& area = *window.txtEdit();
    TimedListener timed(window.unsavedWork());
    area.setChangeListener(&timed);
    QRandomGenerator random(1);
    std::vector<double> journaling, keys, typedOn, newPlace;
    result.textBytes = area.textUtf8().size();
    if (gPast2G && result.textBytes <= k2GiB) {
        std::fprintf(stderr, "the log's text is not beyond 2 GiB\n");
        std::_Exit(1);
    }
    for (int edit = 0; edit < kEdits; ++edit) {
        if (edit % kKeysAtOnePlace == 0 && gPast2G) {
            // A line start beyond 2 GiB, through Scintilla's 64-bit messages (QsciScintilla's
            // line and index are int positions).
            const qint64 length = area.SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
            const qint64 at = k2GiB + 1 + qint64(random.bounded(quint64(length - k2GiB - 1)));
            const long line = area.SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION,
                                                 static_cast<unsigned long>(at));
            const long start = area.SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE,
                                                  static_cast<unsigned long>(line + 1));
            area.SendScintilla(QsciScintillaBase::SCI_GOTOPOS,
                               static_cast<unsigned long>(start >= 0 ? start : length));
        } else if (edit % kKeysAtOnePlace == 0) {
            area.setCursorPosition(random.bounded(std::max(1, area.lines())), 0);
        }
        const QByteArray character = edit % 7 == 6 ? QByteArray("記") : QByteArray("a");
        timed.took = {};
        start = Clock::now();
        {
            // Straight into Scintilla, as a typed key inserts, skipping the key event's own
            // work; with the notices a key leaves on.
            CheapEditNotices asAKey(area);
            area.SendScintilla(QsciScintillaBase::SCI_ADDTEXT,
                               static_cast<unsigned long>(character.size()), character.constData());
        }
        keys.push_back(secondsSince(start) * 1e6);
        journaling.push_back(std::chrono::duration<double>(timed.took).count() * 1e6);
        (edit % kKeysAtOnePlace == 0 ? newPlace : typedOn).push_back(journaling.back());
    }
    const qint64 typedBytes = window.unsavedWork().journalBytes();
    result.p50Us = percentile(journaling, 0.50);
    result.p99Us = percentile(journaling, 0.99);
    result.maxUs = percentile(journaling, 1.0);
    result.keyP99Us = percentile(keys, 0.99);
    result.typedOnP99Us = percentile(typedOn, 0.99);
    result.newPlaceP50Us = percentile(newPlace, 0.50);
    result.bytesPerCharacter = double(typedBytes) / kEdits;
    result.keysPast2G = timed.past2G;
    result.notPlaced = timed.notPlaced;

    if (!gPast2G) {
        start = Clock::now();
        window.mnu_quirna_sub_Click(0);
        result.reverseSeconds = secondsSince(start);
        result.reverseBytes = window.unsavedWork().journalBytes() - typedBytes;
    }
    const QByteArray hash = ContentHash(area.textUtf8()).toHex();
    std::memcpy(result.hash, hash.constData(), std::min<qsizetype>(hash.size(), 32));
    area.setChangeListener(&window.unsavedWork());
    return result;
}

// A fresh start on the same folder, answering はい to the recovery question.
Recovery recoverAtStart(const QString& folder, const QByteArray& expectedHash) {
    frm_Main& window = leakedWindow(folder);
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            if (QAbstractButton* yes = box->button(QMessageBox::Yes))
                yes->click();
        }
    });
    answer.start(1);
    Recovery result;
    const Clock::time_point start = Clock::now();
    window.offerLeftWork();
    result.seconds = secondsSince(start);
    result.sameText = ContentHash(window.txtEdit()->textUtf8()).toHex() == expectedHash;
    return result;
}

void measure(int megabytes) {
    QTemporaryDir folder;
    const QString log = writeCp932Log(folder.path(), megabytes);
    const Editing editing = runInChild<Editing>([&] { return editAndCrash(folder.path(), log); },
                                                QStringLiteral("editing"));
    std::printf("%d MB CP932 log (%lld bytes of UTF-8), %d keys typed (a new place every %d%s):\n",
                megabytes, static_cast<long long>(editing.textBytes), kEdits, kKeysAtOnePlace,
                gPast2G ? ", each beyond 2 GiB" : "");
    if (gPast2G)
        std::printf("  keys journaled at places beyond 2 GiB: %d of %d; not placed: %d\n",
                    editing.keysPast2G, kEdits, editing.notPlaced);
    std::printf("  journaling a keystroke on the GUI thread: p50 %.1f us, p99 %.1f us, max %.1f us"
                "  (goal p99 <= 20 us; the whole insert's p99: %.0f us)\n",
                editing.p50Us, editing.p99Us, editing.maxUs, editing.keyP99Us);
    std::printf(
        "    keys typed on at one place: p99 %.1f us; the first key at a new place: p50 %.1f us\n",
        editing.typedOnP99Us, editing.newPlaceP50Us);
    std::printf("  journal bytes a typed character: %.1f  (goal <= 64)\n",
                editing.bytesPerCharacter);
    if (!gPast2G)
        std::printf("  journal bytes of the Reverse: %lld  (goal <= 1024)\n",
                    static_cast<long long>(editing.reverseBytes));
    std::fflush(stdout);
    const Recovery recovery = runInChild<Recovery>(
        [&] { return recoverAtStart(folder.path(), QByteArray(editing.hash)); },
        QStringLiteral("recovery"));
    std::printf("  Open %.2f s, Reverse %.2f s; recovery after the edits%s: %.2f s"
                "  (goal <= %.2f s)%s\n",
                editing.openSeconds, editing.reverseSeconds, gPast2G ? "" : " and the Reverse",
                recovery.seconds, editing.openSeconds + editing.reverseSeconds + 1.0,
                recovery.sameText ? "" : "  RECOVERED TEXT DIFFERS");
}

} // namespace

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    std::vector<char*> sizes{argv[0]};
    for (int arg = 1; arg < argc; ++arg) {
        if (std::strcmp(argv[arg], "--past-2g") == 0)
            gPast2G = true;
        else
            sizes.push_back(argv[arg]);
    }
    for (const int megabytes : sizesFromArguments(int(sizes.size()), sizes.data(), {1000}))
        measure(megabytes);
    return 0;
}
