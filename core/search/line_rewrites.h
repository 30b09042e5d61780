// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/files/piece_pipeline.h"
#include "core/platform/ui_services.h"
#include "core/search/text_search.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace quirna {

// Where a rewrite of the whole text goes: built piece by piece and handed to a TextLoad on a
// thread of its own, so that Scintilla's taking in of one piece (its line index above all, the
// larger part of a rewrite's time) overlaps the building of the next. The load is begun with
// the first piece, with room for about what that piece promises for the whole text.
class RewriteOutput {
  public:
    using BeginLoad = std::function<std::unique_ptr<TextLoad>(qsizetype sizeHint)>;
    RewriteOutput(BeginLoad begin, qsizetype textBytes);

    void add(QByteArrayView bytes);
    // Whole lines of the text, each line end (CR LF, CR or LF) made CR LF, and a CR LF after a
    // last line that has no line end.
    void addLines(QByteArrayView lines);
    // What was added so far was built from the text's first inputDone bytes: hands it on once
    // it makes a piece, or, the first time, as soon as a megabyte of the text made at least
    // half as much, which tells the whole text's size well enough to begin the load (whose room
    // Scintilla takes first, a good part of its whole time). A text that shrinks more, whose
    // load is small anyway, waits for a whole piece to tell its size.
    void reached(qsizetype inputDone) {
        if (pending_.size() >= kPieceBytes ||
            (estimate_ == 0 && inputDone >= kEstimateFrom && 2 * pending_.size() >= inputDone))
            handOn(inputDone);
    }
    // The load with every byte appended (begun now if nothing was handed on yet).
    std::unique_ptr<TextLoad> finish();

    static constexpr qsizetype kPieceBytes = qsizetype(1) * 1024 * 1024;
    static constexpr qsizetype kEstimateFrom = qsizetype(1) * 1024 * 1024;

  private:
    void handOn(qsizetype inputDone);
    void take(QByteArrayView piece);

    BeginLoad begin_;
    const qsizetype textBytes_;
    qsizetype estimate_ = 0;
    QByteArray pending_;
    std::unique_ptr<TextLoad> load_; // declared before the pipeline, whose thread uses it
    PiecePipeline pipeline_;
};

// Keeps (keep) or drops every line that holds a match; gives the number of lines that held one.
qsizetype FilterLines(const TextSearch& search, QByteArrayView text, bool keep,
                      RewriteOutput& output, WorkProgress& progress);

// What takes the place of a match. For a regular expression `$1`…`$9` stand for its groups
// (nothing for one that took no part), `$&` for the whole match and `$$` for "$"; any other
// "$" stands as it is. A plain text's replacement is taken as it stands.
class Replacement {
  public:
    Replacement(const QString& replacement, bool regularExpression);
    bool usesGroups() const { return usesGroups_; }
    // The parts: bytes as they stand (group -1) or a group's index.
    struct Part {
        QByteArray bytes;
        int group = -1;
    };
    const std::vector<Part>& parts() const { return parts_; }

  private:
    std::vector<Part> parts_;
    bool usesGroups_ = false;
};

// Replaces every match; gives their number.
qsizetype ReplaceMatches(const TextSearch& search, QByteArrayView text,
                         const Replacement& replacement, RewriteOutput& output,
                         WorkProgress& progress);

// The replacement of the match that `matcher` found last in `text`.
QByteArray ExpandReplacement(const Replacement& replacement, const TextSearch::Matcher& matcher,
                             QByteArrayView text);

} // namespace quirna
