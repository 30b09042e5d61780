// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/search/search_blocks.h"

#include "core/files/field_scanner.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <thread>

namespace quirna {

namespace {

// Large enough that starting a thread for the second half costs nothing worth counting, small
// enough that a cancel is seen within a few hundredths of a second.
constexpr qsizetype kBlockBytes = qsizetype(16) * 1024 * 1024;
// A first search from the caret looks this far alone before it takes the second core: a match
// nearby is found without starting a thread.
constexpr qsizetype kFirstBlockBytes = qsizetype(256) * 1024;
// A half smaller than this is searched on this thread with the other half.
constexpr qsizetype kSplitBytes = qsizetype(256) * 1024;
// A rewrite's blocks start at this size and grow to kBlockBytes, so that the new text's first
// piece, which tells how large the whole will be, begins the load at once: Scintilla then takes
// the room for the new text (a fifth of the load's time) without waiting for a whole block to
// be searched first.
constexpr qsizetype kFirstRewriteBlockBytes = qsizetype(1) * 1024 * 1024;

bool isLineStart(QByteArrayView text, qsizetype at) {
    return at == 0 || at >= text.size() || text[at - 1] == '\n' ||
           (text[at - 1] == '\r' && text[at] != '\n');
}

// The first line start at or after `at`, `limit` at the latest.
qsizetype lineStartFrom(QByteArrayView text, qsizetype at, qsizetype limit) {
    if (at >= limit || isLineStart(text, at))
        return std::min(at, limit);
    const void* lf = std::memchr(text.data() + at, '\n', size_t(limit - at));
    return lf ? static_cast<const char*>(lf) - text.data() + 1 : limit;
}

// The last line start at or before `at`, `floor` at the earliest.
qsizetype lineStartBefore(QByteArrayView text, qsizetype at, qsizetype floor) {
    while (at > floor && !isLineStart(text, at))
        --at;
    return at;
}

// The text that a search of matches starting before `end` needs: up to the end of that line.
QByteArrayView subjectUpTo(QByteArrayView text, qsizetype end) {
    if (isLineStart(text, end))
        return text.first(end);
    const char* stop = findFirstOf<'\r', '\n'>(text.data() + end, text.data() + text.size());
    return text.first(stop - text.data());
}

// Runs `first` here and `second` on a thread of its own, and rethrows what either threw.
template <typename First, typename Second> void inParallel(First&& first, Second&& second) {
    std::exception_ptr secondFailure;
    std::thread thread([&] {
        try {
            second();
        } catch (...) {
            secondFailure = std::current_exception();
        }
    });
    std::exception_ptr firstFailure;
    try {
        first();
    } catch (...) {
        firstFailure = std::current_exception();
    }
    thread.join();
    if (firstFailure)
        std::rethrow_exception(firstFailure);
    if (secondFailure)
        std::rethrow_exception(secondFailure);
}

// Splits [from, to) at a line start near its middle and works on both halves, the second on
// another core when both are large enough. work(half, from, to).
template <typename Work>
void inHalves(QByteArrayView text, qsizetype from, qsizetype to, Work&& work) {
    const qsizetype middle = lineStartFrom(text, from + (to - from) / 2, to);
    if (middle - from < kSplitBytes || to - middle < kSplitBytes) {
        work(0, from, to);
        return;
    }
    inParallel([&] { work(0, from, middle); }, [&] { work(1, middle, to); });
}

// Every match in [from, to), one searched from the end of the one before.
template <typename Found>
void eachMatch(TextSearch::Matcher& matcher, QByteArrayView subject, qsizetype from, qsizetype to,
               Found&& found) {
    for (TextMatch match = matcher.next(subject, from, to); match.found();
         match = matcher.next(subject, match.end, to))
        found(match);
}

} // namespace

qsizetype CountMatches(const TextSearch& search, QByteArrayView text, WorkProgress& progress) {
    qsizetype total = 0;
    for (qsizetype start = 0; start < text.size();) {
        progress.ThrowIfCancelled();
        const qsizetype end = lineStartFrom(text, start + kBlockBytes, text.size());
        const QByteArrayView subject = subjectUpTo(text, end);
        qsizetype counts[2] = {0, 0};
        inHalves(text, start, end, [&](int half, qsizetype from, qsizetype to) {
            TextSearch::Matcher matcher(search);
            eachMatch(matcher, subject, from, to, [&](const TextMatch&) { ++counts[half]; });
        });
        total += counts[0] + counts[1];
        start = end;
        progress.Report(start, text.size());
    }
    return total;
}

TextMatch FindFirstMatch(const TextSearch& search, QByteArrayView text, qsizetype from,
                         qsizetype to, WorkProgress& progress) {
    to = std::min(to, text.size());
    for (qsizetype start = from, size = kFirstBlockBytes; start < to;
         size = std::min(size * 4, kBlockBytes)) {
        progress.ThrowIfCancelled();
        const qsizetype end = lineStartFrom(text, start + size, to);
        const QByteArrayView subject = subjectUpTo(text, end);
        TextMatch found[2];
        inHalves(text, start, end, [&](int half, qsizetype first, qsizetype last) {
            TextSearch::Matcher matcher(search);
            found[half] = matcher.next(subject, first, last);
        });
        if (found[0].found() || found[1].found())
            return found[0].found() ? found[0] : found[1];
        start = end;
        progress.Report(start - from, to - from);
    }
    return {};
}

TextMatch FindLastMatch(const TextSearch& search, QByteArrayView text, qsizetype from, qsizetype to,
                        WorkProgress& progress) {
    to = std::min(to, text.size());
    const QByteArrayView subject = subjectUpTo(text, to);
    for (qsizetype end = to, size = kFirstBlockBytes; end > from;
         size = std::min(size * 4, kBlockBytes)) {
        progress.ThrowIfCancelled();
        const qsizetype start = lineStartBefore(text, std::max(from, end - size), from);
        TextMatch found[2];
        // Each half from the start of its line, so that it finds the matches a search from
        // there would: those that start before `from` are passed over.
        inHalves(text, lineStartBefore(text, start, 0), end,
                 [&](int half, qsizetype first, qsizetype last) {
                     TextSearch::Matcher matcher(search);
                     eachMatch(matcher, subject, first, last, [&](const TextMatch& match) {
                         if (match.start >= from)
                             found[half] = match;
                     });
                 });
        if (found[0].found() || found[1].found())
            return found[1].found() ? found[1] : found[0];
        end = start;
        progress.Report(to - end, to - from);
    }
    return {};
}

std::pair<qsizetype, qsizetype> BlockMatches::group(qsizetype match, int index) const {
    if (stride == 2 || index < 1 || index > kGroups)
        return {-1, -1};
    const size_t at = size_t(match * stride + 2 * index);
    return {offsets[at], offsets[at + 1]};
}

void ForEachBlockOfMatches(
    const TextSearch& search, QByteArrayView text, bool withGroups, WorkProgress& progress,
    const std::function<void(qsizetype, qsizetype, const BlockMatches&)>& take) {
    BlockMatches halves[2];
    for (BlockMatches& half : halves)
        half.stride = withGroups ? 2 * (BlockMatches::kGroups + 1) : 2;
    for (qsizetype start = 0, size = kFirstRewriteBlockBytes; start < text.size();
         size = std::min(size * 4, kBlockBytes)) {
        progress.ThrowIfCancelled();
        const qsizetype end = lineStartFrom(text, start + size, text.size());
        const QByteArrayView subject = subjectUpTo(text, end);
        halves[0].offsets.clear();
        halves[1].offsets.clear();
        inHalves(text, start, end, [&](int half, qsizetype from, qsizetype to) {
            TextSearch::Matcher matcher(search);
            std::vector<qsizetype>& offsets = halves[half].offsets;
            eachMatch(matcher, subject, from, to, [&](const TextMatch& match) {
                offsets.push_back(match.start);
                offsets.push_back(match.end);
                if (!withGroups)
                    return;
                for (int index = 1; index <= BlockMatches::kGroups; ++index) {
                    const QByteArrayView group = matcher.group(subject, index);
                    const bool set = group.data() != nullptr;
                    const qsizetype groupStart = set ? group.data() - subject.data() : -1;
                    offsets.push_back(groupStart);
                    offsets.push_back(set ? groupStart + group.size() : -1);
                }
            });
        });
        halves[0].offsets.insert(halves[0].offsets.end(), halves[1].offsets.begin(),
                                 halves[1].offsets.end());
        take(start, end, halves[0]);
        start = end;
        progress.Report(start, text.size());
    }
}

} // namespace quirna
