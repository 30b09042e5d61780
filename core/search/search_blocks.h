// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/platform/ui_services.h"
#include "core/search/text_search.h"

#include <QByteArrayView>

#include <functional>
#include <vector>

namespace quirna {

// Searches of a whole UTF-8 text in blocks of whole lines, each block's two halves on two
// cores. No match crosses a line end, so the matches of a block and of its halves are exactly
// those of the whole text, found in any order. Each block is a step of the progress, where a
// cancel throws Failure(Failure::kCancelled). A long text is thus searched in place, never
// copied.

// The number of matches in the text, each searched from the end of the one before.
qsizetype CountMatches(const TextSearch& search, QByteArrayView text, WorkProgress& progress);

// The first match that starts in [from, to).
TextMatch FindFirstMatch(const TextSearch& search, QByteArrayView text, qsizetype from,
                         qsizetype to, WorkProgress& progress);

// The last match that starts in [from, to), of those a search from the start of its line
// finds one after the other.
TextMatch FindLastMatch(const TextSearch& search, QByteArrayView text, qsizetype from, qsizetype to,
                        WorkProgress& progress);

// A block's matches in text order: each match's start and end, then, where groups were asked
// for, the start and end of groups 1 to kGroups (-1 for a group that took no part).
struct BlockMatches {
    static constexpr int kGroups = 9;
    qsizetype stride = 2; // numbers a match takes in `offsets`
    std::vector<qsizetype> offsets;

    qsizetype size() const { return qsizetype(offsets.size()) / stride; }
    qsizetype start(qsizetype match) const { return offsets[size_t(match * stride)]; }
    qsizetype end(qsizetype match) const { return offsets[size_t(match * stride + 1)]; }
    // Group 1..kGroups of the match as [start, end), {-1, -1} when unset or not recorded.
    std::pair<qsizetype, qsizetype> group(qsizetype match, int index) const;
};

// Every match of the text, each searched from the end of the one before, handed on block by
// block in text order: `take` gets the block [blockStart, blockEnd) of whole lines and its
// matches. withGroups: record the groups too.
void ForEachBlockOfMatches(
    const TextSearch& search, QByteArrayView text, bool withGroups, WorkProgress& progress,
    const std::function<void(qsizetype blockStart, qsizetype blockEnd, const BlockMatches&)>& take);

} // namespace quirna
