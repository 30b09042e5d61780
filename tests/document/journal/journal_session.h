// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// An editor's document session with its journal of unsaved work, driven as the text area would,
// for the tests of the journal's replay and of the offer at start.

#include "document/document_session.h"

#include "core/encoding/text_encoding.h"
#include "core/fields/log_transformations.h"
#include "core/journal/journal_format.h"
#include "core/journal/recovery_files.h"
#include "document/journal/journal_replay.h"
#include "document/journal/journaled_rewrite.h"
#include "document/journal/unsaved_work.h"

#include <vector>

namespace quirna::test {

inline QByteArray cp932(const QString& text) {
    return encodeText(text, TextEncoding::Cp932).bytes;
}

// The file of the text in the encoding, with its mark.
inline QByteArray fileIn(TextEncoding encoding, const QString& text) {
    return byteOrderMark(encoding).toByteArray() + encodeText(text, encoding).bytes;
}

// The text the journal's replay shows, on services with a text area of their own.
inline QByteArray replayed(const QString& programFolder, RecordFiles& files,
                           const JournalContents& journal) {
    FakeUiServices ui;
    ui.programFolder = programFolder;
    ReplayJournal(ui, files, journal).text->Commit();
    return ui.TextUtf8().toByteArray();
}

// An editor whose journal the test drives as the text area would, with a model of the history's
// documents to say what the text must be.
struct JournalSession : DocumentSession {
    QString folder = RecoveryFolder(dir.path());
    UnsavedWork work{folder};
    std::vector<QByteArray> documents{QByteArray()};
    std::size_t shown = 0;

    QByteArray& text() { return documents[shown]; }

    void opened(const QString& name, const QByteArray& bytes) {
        open(fileWith(name, bytes));
        ASSERT_TRUE(ui.messages.empty());
        documents = {ui.TextUtf8().toByteArray()};
        shown = 0;
        work.DocumentOpened(state);
    }
    void insert(qint64 position, const QByteArray& bytes) {
        text().insert(position, bytes);
        work.TextInserted(position, bytes);
    }
    void erase(qint64 position, qint64 length) {
        text().remove(position, length);
        work.TextDeleted(position, length);
    }
    void rewrite(JournalRewrite which, const QString& argument = QString()) {
        ui.PresetText(QString::fromUtf8(text()));
        if (which == JournalRewrite::Tailcut)
            ui.promptAnswers.push_back(argument);
        RunJournaledRewrite(ui, work, which, [this, which](UiServices& services) {
            if (which == JournalRewrite::Reverse)
                subReverse(services, files, state.encoding);
            else if (which == JournalRewrite::Tailcut)
                subTailcut(services, files, state.encoding);
            else
                subLineins(services, files, state.encoding);
        });
        documents.resize(shown + 1);
        documents.push_back(ui.TextUtf8().toByteArray());
        ++shown;
    }
    void showDocument(std::size_t index) {
        shown = index;
        work.DocumentShown(int(index), [this] { return QByteArrayView(text()); });
    }
    void saved(const QString& name) {
        ui.PresetText(QString::fromUtf8(text()));
        saveAs(path(name));
        ASSERT_TRUE(ui.messages.empty());
        work.DocumentSaved(state, text());
    }

    JournalContents journal() {
        journalBytes = ReadBytes(work.journalPath());
        return ReadJournal(journalBytes);
    }
    QByteArray replay() { return replayed(dir.path(), files, journal()); }
    QByteArray journalBytes;
};

} // namespace quirna::test
