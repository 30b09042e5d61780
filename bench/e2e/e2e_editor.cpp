// SPDX-License-Identifier: GPL-3.0-or-later
// The editor's steps of e2e_bench in a forked child: Open on the real, offscreen text area, a
// key of an input method, Save, the searches and the three transformations.
#include "e2e/e2e_steps.h"

#include "core/fields/log_transformations.h"
#include "core/files/record_files.h"
#include "document/files/file_commands.h"
#include "document/mdl_function.h"
#include "support/bench_editor.h"
#include "ui/text_area/text_area.h"

#include <QFile>
#include <QInputMethodEvent>
#include <QMainWindow>

#include <cstdio>
#include <cstdlib>

using namespace quirna;

namespace e2e {

namespace {

// The opened text as a UTF-8 file, for the shell's tools.
void writeText(ScriptedQtUi& ui, const QString& path) {
    QFile file(path);
    const QByteArrayView text = ui.TextUtf8();
    if (!file.open(QIODevice::WriteOnly) || file.write(text.data(), text.size()) != text.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        std::exit(1);
    }
}

// One key of a composition at the end of the text, as an input method drives it: the preedit
// replaced, then the platform plugin's questions about the caret and the text around it (it asks
// them all after every update), then the repaint. The mean over the composition's keys, best of
// three compositions after one that fills the glyph caches; each composition is cancelled, so the
// text stays as it was.
StepFigures measureImeKey(TextArea& area) {
    area.setFocus();
    area.SendScintilla(QsciScintillaBase::SCI_DOCUMENTEND);
    QCoreApplication::processEvents();
    const QStringList keys = {
        QStringLiteral("k"),    QStringLiteral("か"),    QStringLiteral("かn"),
        QStringLiteral("かん"), QStringLiteral("かんj"), QStringLiteral("かんじ"),
        QStringLiteral("漢字"),
    };
    StepFigures best;
    for (int run = 0; run < 4; ++run) {
        StepFigures figures = measureStep([&] {
            for (const QString& preedit : keys) {
                QInputMethodEvent key(preedit, {});
                QCoreApplication::sendEvent(&area, &key);
                QInputMethodQueryEvent questions(Qt::ImQueryAll);
                QCoreApplication::sendEvent(&area, &questions);
                QCoreApplication::processEvents();
            }
        });
        figures.seconds /= keys.size();
        QInputMethodEvent cancel;
        QCoreApplication::sendEvent(&area, &cancel);
        QCoreApplication::processEvents();
        if (run == 1 || (run > 1 && figures.seconds < best.seconds))
            best = figures;
    }
    return best;
}

ChildFigures runEditor(const QString& logPath, const QString& folder) {
    ShownTextArea shown("e2e_bench");
    QMainWindow& window = shown.window();
    TextArea* textArea = &shown.area();
    ScriptedQtUi ui(window, *textArea);
    ui.folder = folder;
    RecordFiles files;
    mdl_Function state;
    FileCommands commands(ui, files, state);
    ui.SetChangeHandler([&commands] { commands.OnTextChange(); });

    ChildFigures figures;
    figures.startKb = statusKb("VmRSS");
    figures.steps[kOpen] = measureStep([&] {
        ui.nextPath = logPath;
        commands.subOpen();
    });
    figures.textBytes = ui.TextUtf8().size(); // in place: no copy to inflate the next peak
    if (figures.textBytes > 0)
        writeText(ui, textPathFor(logPath));
    if (gImeKeyRun)
        figures.imeKey = measureImeKey(*textArea);
    if (stepRuns(kSave)) {
        const QString savedPath = folder + QStringLiteral("/saved.txt");
        figures.steps[kSave] = measureStep([&] {
            ui.nextPath = savedPath;
            commands.subSave(1);
        });
        figures.savedBytes = QFile(savedPath).size();
        QFile::remove(savedPath);
    }
    if (figures.textBytes > 0)
        runSearches(ui, *textArea, textPathFor(logPath), folder + QStringLiteral("/found.txt"),
                    figures);
    // Each transformation starts from the opened text, as each search rewrite does: a kept
    // earlier result would count in the next one's peak.
    const auto transform = [&](Step step, void (*command)(UiServices&, RecordFiles&, TextEncoding,
                                                          const MemoryProbe&)) {
        if (!stepRuns(step))
            return;
        figures.steps[step] =
            measureStep([&] { command(ui, files, state.encoding, AvailableMemoryBytes); });
        textArea->undo();
        textArea->clearUndoHistory();
    };
    transform(kReverse, &subReverse);
    transform(kTailcut, &subTailcut);
    transform(kLineins, &subLineins);
    return figures;
}

} // namespace

ChildFigures runEditorInChild(const QString& logPath, const QString& folder) {
    return runInChild<ChildFigures>([&] { return runEditor(logPath, folder); },
                                    QStringLiteral("the editor's steps on ") + logPath);
}

} // namespace e2e
