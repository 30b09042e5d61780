// SPDX-License-Identifier: GPL-3.0-or-later
// The commands on a log whose text goes beyond 2 GiB (where QScintilla's int positions end), on
// the real offscreen text area: each step says OK or BROKEN with what it saw, and its time. A
// generated CP932 log of MB megabytes gets a marked line at its end, beyond 2 GiB.
//
//     big_log_check [MB]     (default 2300; run it under flock /tmp/quirna-bench.lock)
//
// Steps: Open; Find, Count and Go to line reaching the marked line; a key, a delete, a paste,
// undo and redo there, each told to the journal's listener at its place; Replace all, Keep and
// Drop lines, each undone; Save As (the file, opened again, gives the text back); the file
// growing (taken in at the end) and Save over a grown file with an edit (both kept). Reverse,
// Tail cut and Line insert are left to e2e_bench. Exit status 1 when a step broke.

#include "core/journal/content_hash.h"
#include "core/journal/text_changes.h"
#include "document/files/file_changes.h"
#include "document/files/file_commands.h"
#include "document/mdl_function.h"
#include "document/search/search_commands.h"
#include "support/bench_editor.h"
#include "support/measure.h"
#include "ui/text_area/text_area_accessibility.h"

#include <QClipboard>
#include <QFile>
#include <QKeyEvent>
#include <QTemporaryDir>

#include <cstdio>
#include <string>
#include <vector>

using namespace quirna;
using namespace quirna::bench;

namespace {

constexpr qint64 k2GiB = qint64(1) << 31;
const QByteArray kMark = "ZQXMARK";

int gBroken = 0;

void verdict(const char* step, bool ok, double seconds, const std::string& detail) {
    if (!ok)
        ++gBroken;
    std::printf("  %-28s %-6s %7.2f s  %s\n", step, ok ? "OK" : "BROKEN", seconds, detail.c_str());
    std::fflush(stdout);
}

std::string number(qint64 value) {
    return std::to_string(value);
}

class Places final : public TextChangeListener {
  public:
    void TextInserted(qint64 position, QByteArrayView utf8) override {
        told.push_back("+" + number(position) + ":" + utf8.toByteArray().toStdString());
    }
    void TextDeleted(qint64 position, qint64 length) override {
        told.push_back("-" + number(position) + ":" + number(length));
    }
    void EditNotPlaced(const std::function<QByteArrayView()>&) override {
        told.push_back("not placed");
    }
    void DocumentShown(int, const std::function<QByteArrayView()>&) override {}
    void OtherDocumentsForgotten() override {}
    std::string take() {
        std::string all;
        for (const std::string& one : told)
            all += (all.empty() ? "" : " ") + one;
        told.clear();
        return all;
    }
    std::vector<std::string> told;
};

long send(TextArea& area, unsigned int message, qint64 wParam, long lParam = 0) {
    return area.SendScintilla(message, static_cast<unsigned long>(wParam), lParam);
}

void appendTo(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::Append) || file.write(bytes) != bytes.size())
        std::exit(1);
}

void searches(ScriptedQtUi& ui, qint64 mark) {
    SearchState search;
    search.text = QString::fromLatin1(kMark);
    Clock::time_point start = Clock::now();
    ui.SelectUtf8(0, 0);
    const SearchReport found = FindNext(ui, search, SearchDirection::Forward);
    const UiServices::Selection selected = ui.SelectionUtf8();
    verdict("Find", selected.start == mark && selected.end == mark + kMark.size(),
            secondsSince(start),
            "selected " + number(selected.start) + ", the mark at " + number(mark) +
                found.message.toStdString());

    start = Clock::now();
    const SearchReport counted = CountAll(ui, search);
    verdict("Count", counted.message.contains(QStringLiteral("1 件")), secondsSince(start),
            counted.message.toStdString());

    const qsizetype lastLine = ui.LineCount();
    ui.promptAnswer = QString::number(lastLine);
    start = Clock::now();
    GoToLine(ui);
    const qsizetype caret = ui.SelectionUtf8().end;
    verdict("Go to line", caret == mark && ui.LineStartUtf8(lastLine - 1) == mark,
            secondsSince(start),
            "line " + number(lastLine) + ": caret at " + number(caret) + ", the mark at " +
                number(mark));
}

// Each edit at `at`, beyond 2 GiB, as the user makes it, told to the listener at its place.
void edits(TextArea& area, qint64 at) {
    Places places;
    area.setChangeListener(&places);
    const qint64 length = area.textUtf8().size();
    send(area, QsciScintillaBase::SCI_GOTOPOS, at);
    Clock::time_point start = Clock::now();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QApplication::sendEvent(&area, &press);
    std::string told = places.take();
    verdict("a key", told == "+" + number(at) + ":a", secondsSince(start), told);

    start = Clock::now();
    QKeyEvent backspace(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
    QApplication::sendEvent(&area, &backspace);
    told = places.take();
    verdict("Backspace", told == "-" + number(at) + ":1", secondsSince(start), told);

    QGuiApplication::clipboard()->setText(QStringLiteral("貼り付け"));
    start = Clock::now();
    area.paste();
    told = places.take();
    verdict("Paste", told == "+" + number(at) + ":貼り付け", secondsSince(start), told);

    start = Clock::now();
    area.undo();
    told = places.take();
    verdict("Undo", told == "-" + number(at) + ":12" && area.textUtf8().size() == length,
            secondsSince(start), told);
    start = Clock::now();
    area.redo();
    told = places.take();
    verdict("Redo", told == "+" + number(at) + ":貼り付け", secondsSince(start), told);
    area.undo();
    places.take();

    // A selection that reaches the end of the text, deleted.
    send(area, QsciScintillaBase::SCI_SETSEL, length - 2, long(length));
    start = Clock::now();
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(&area, &del);
    told = places.take();
    verdict("Delete at the end", told == "-" + number(length - 2) + ":2", secondsSince(start),
            told);
    area.undo();
    places.take();
    area.setChangeListener(nullptr);
}

void rewrites(ScriptedQtUi& ui, TextArea& area, qint64 mark) {
    const qint64 length = area.textUtf8().size();
    const QByteArray markLine = area.textUtf8().sliced(mark).toByteArray();
    SearchState search;
    search.text = QString::fromLatin1(kMark);
    search.replacement = QStringLiteral("置換済");
    Clock::time_point start = Clock::now();
    const SearchReport replaced = ReplaceAll(ui, search);
    const QByteArrayView after = area.textUtf8();
    verdict("Replace all",
            after.size() == length - kMark.size() + 9 &&
                after.sliced(mark, 9) == QByteArrayView("置換済"),
            secondsSince(start), replaced.message.toStdString());
    area.undo();
    area.clearUndoHistory();

    ui.promptAnswer = QString::fromLatin1(kMark);
    start = Clock::now();
    subKeepLines(ui, search);
    const QByteArray kept = area.textUtf8().toByteArray();
    // Kept lines end with CR LF, the last one too.
    verdict("Keep lines", kept == markLine + "\r\n", secondsSince(start),
            number(kept.size()) + " bytes kept");
    area.undo();
    area.clearUndoHistory();

    start = Clock::now();
    subDropLines(ui, search);
    const qint64 dropped = area.textUtf8().size();
    verdict("Drop lines", dropped == mark, secondsSince(start),
            number(length - dropped) + " bytes dropped");
    area.undo();
    area.clearUndoHistory();
    verdict("Undo of the three", area.textUtf8().size() == length, 0,
            number(area.textUtf8().size()) + " bytes");
}

} // namespace

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const int megabytes = argc > 1 ? std::atoi(argv[1]) : 2300;
    QTemporaryDir folder;
    const QString log = writeCp932Log(folder.path(), megabytes);
    appendTo(log, kMark + " \x96\x96\x94\xf6\x82\xcc\x88\xf3\r\n"); // 末尾の印

    ShownTextArea shown("big_log_check");
    TextArea& area = shown.area();
    ScriptedQtUi ui(shown.window(), area);
    ui.folder = folder.path();
    RecordFiles files;
    mdl_Function state;
    FileCommands commands(ui, files, state);
    FileChanges changes(ui, state, commands);
    ui.SetChangeHandler([&commands] { commands.OnTextChange(); });

    std::printf("%d MB CP932 log with a marked last line:\n", megabytes);
    Clock::time_point start = Clock::now();
    ui.nextPath = log;
    commands.subOpen();
    const qint64 length = area.textUtf8().size();
    const qint64 mark = QByteArrayView(area.textUtf8()).lastIndexOf(kMark);
    verdict("Open", mark > 0, secondsSince(start),
            number(length) + " bytes of UTF-8, the mark at " + number(mark) +
                (mark > k2GiB ? "" : " (not beyond 2 GiB: a reference run)"));
    if (mark <= 0)
        return 1;

    searches(ui, mark);
    edits(area, mark);
    rewrites(ui, area, mark);

    // Open reads a log's fields (a comma ends one), so Save writes the text and not the log's
    // bytes: the saved file read again must give the text back.
    const QString saved = folder.filePath(QStringLiteral("saved.txt"));
    const QByteArray textHash = ContentHash(area.textUtf8());
    ui.nextPath = saved;
    start = Clock::now();
    commands.subSave(1);
    const double saveSeconds = secondsSince(start);
    const bool savedUnchanged = state.intDocChanged == kFalse;
    QFile::remove(log);
    ui.nextPath = saved;
    start = Clock::now();
    commands.subOpen();
    verdict("Save As", savedUnchanged && ContentHash(area.textUtf8()) == textHash, saveSeconds,
            "the saved file, opened again in " + std::to_string(secondsSince(start)) +
                " s, gives the text back");

    appendTo(saved, "ZQXGROW \x92\xc7\x8b\x4c\r\n"); // 追記
    start = Clock::now();
    changes.Check(true, false);
    verdict("Growth", area.textUtf8().endsWith("\r\nZQXGROW 追記") && state.intDocChanged == kFalse,
            secondsSince(start), number(area.textUtf8().size()) + " bytes");

    const qint64 end = area.textUtf8().size();
    send(area, QsciScintillaBase::SCI_GOTOPOS, end);
    {
        const CheapEditNotices asAKey(area);
        area.SendScintilla(QsciScintillaBase::SCI_ADDTEXT, uintptr_t(1), "!");
    }
    appendTo(saved, "ZQXGROW2\r\n");
    ui.messageAnswer = msg::kYes; // take the appended line in, then save
    start = Clock::now();
    commands.subSave(0);
    QFile file(saved);
    file.open(QIODevice::ReadOnly);
    file.seek(file.size() - 32);
    const QByteArray tail = file.readAll();
    verdict("Save over a grown file", tail.endsWith("ZQXGROW \x92\xc7\x8b\x4c!\r\nZQXGROW2\r\n"),
            secondsSince(start), "the file ends with the edit and the appended line");
    std::printf("%s\n", gBroken == 0 ? "every step OK" : "some steps BROKEN");
    return gBroken == 0 ? 0 : 1;
}
