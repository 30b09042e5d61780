#pragma once

#include "core/text_search.h"
#include "core/ui_services.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace quirna {

// Where a rewrite of the whole text goes: built block by block and handed to a TextLoad, which
// is begun after the first block with room for about what that block promises for the whole.
class RewriteOutput {
  public:
    using BeginLoad = std::function<std::unique_ptr<TextLoad>(qsizetype sizeHint)>;
    RewriteOutput(BeginLoad begin, qsizetype textBytes);

    void add(QByteArrayView bytes);
    // Whole lines of the text, each line end (CR LF, CR or LF) made CR LF, and a CR LF after a
    // last line that has no line end.
    void addLines(QByteArrayView lines);
    // Hands on what was built from the text's first inputDone bytes.
    void endBlock(qsizetype inputDone);
    // The load with every byte appended (begun now if nothing was handed on yet).
    std::unique_ptr<TextLoad> finish();

  private:
    BeginLoad begin_;
    qsizetype textBytes_;
    QByteArray pending_;
    std::unique_ptr<TextLoad> load_;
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
