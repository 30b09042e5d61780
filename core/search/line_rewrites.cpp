// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/search/line_rewrites.h"

#include "core/files/field_scanner.h"
#include "core/search/search_blocks.h"

#include <algorithm>

namespace quirna {

namespace {

// Every line end written out is CR LF.
constexpr char kCrLf[] = "\r\n";

// The start of the line that holds `position`, no earlier than `floor`.
qsizetype lineStartOf(QByteArrayView text, qsizetype position, qsizetype floor) {
    // floor (the caller's cursor) keeps the start from reaching back into text already written
    // out.
    while (position > floor && text[position - 1] != '\n' && text[position - 1] != '\r')
        --position;
    return position;
}

// The start of the line after the one that holds `position` (the text's end after the last).
qsizetype nextLineStart(QByteArrayView text, qsizetype position) {
    // CR LF counts as a single line end. For "ab\r\ncd" at position 0, the stop is at 2 and a CR
    // followed by LF gives 4.
    const char* end = text.data() + text.size();
    const char* stop = findFirstOf<'\r', '\n'>(text.data() + position, end);
    if (stop == end)
        return text.size();
    const qsizetype at = stop - text.data();
    return at + (*stop == '\r' && at + 1 < text.size() && text[at + 1] == '\n' ? 2 : 1);
}

} // namespace

// The pipeline calls take with each piece handed on; take begins the load on the first one.
RewriteOutput::RewriteOutput(BeginLoad begin, qsizetype textBytes)
    : begin_(std::move(begin)), textBytes_(textBytes),
      pipeline_([this](QByteArrayView piece) { take(piece); }) {}

void RewriteOutput::add(QByteArrayView bytes) {
    pending_.append(bytes);
}

// Runs of text whose line ends need no change are added whole. CR LF pairs are stepped over
// without ending the run, while a lone CR or LF ends it and is replaced by CR LF. For example,
// "a\nb" gives "a", CR LF, "b", CR LF.
void RewriteOutput::addLines(QByteArrayView lines) {
    const char* run = lines.data();
    const char* end = lines.data() + lines.size();
    for (const char* p = run;;) {
        const char* stop = findFirstOf<'\r', '\n'>(p, end);
        if (stop == end) {
            add(QByteArrayView(run, end));
            // p < end only when the last line has bytes after its final line end. Empty input, or
            // input that already ends in a line end, gets no extra CR LF.
            if (p < end)
                add(kCrLf); // the last line, without a line end

            return;
        }
        if (*stop == '\r' && stop + 1 < end && stop[1] == '\n') {
            p = stop + 2;
            continue;
        }
        add(QByteArrayView(run, stop));
        add(kCrLf);
        p = run = stop + 1;
    }
}

// Scintilla moves its whole buffer when the room it was told of runs out, so the estimate is
// a little high rather than low.
void RewriteOutput::handOn(qsizetype inputDone) {
    // The estimate is taken once, from the output-to-input ratio so far, plus 1% and 1024 bytes.
    // For example, 1,200,000 bytes built from 1,000,000 bytes of a 10,000,000-byte text give
    // 12,121,024.
    if (estimate_ == 0) {
        // With no input consumed yet, one output byte per input byte is assumed.
        const double perByte = inputDone > 0 ? double(pending_.size()) / double(inputDone) : 1.0;
        estimate_ = qsizetype(perByte * double(textBytes_) * 1.01) + 1024;
    }
    pipeline_.put(pending_);
}

void RewriteOutput::take(QByteArrayView piece) {
    // estimate_ was already set by handOn before this first piece went through the pipeline.
    if (!load_)
        load_ = begin_(estimate_);
    load_->Append(piece);
}

std::unique_ptr<TextLoad> RewriteOutput::finish() {
    // Bytes still pending count as built from the whole text. If nothing was ever handed on, the
    // load is begun with a size hint of 0.
    if (!pending_.isEmpty())
        handOn(textBytes_);
    pipeline_.finish();
    pending_ = QByteArray();
    return load_ ? std::move(load_) : begin_(0);
}

qsizetype FilterLines(const TextSearch& search, QByteArrayView text, bool keep,
                      RewriteOutput& output, WorkProgress& progress) {
    qsizetype lines = 0;
    ForEachBlockOfMatches(
        search, text, false, progress,
        [&](qsizetype blockStart, qsizetype blockEnd, const BlockMatches& matches) {
            // cursor marks the end of the text already dealt with. Keeping adds each matching
            // line; dropping adds the text between the cursor and that line's start, and after the
            // last match, the rest of the block.
            qsizetype cursor = blockStart;
            for (qsizetype m = 0; m < matches.size(); ++m) {
                if (matches.start(m) < cursor)
                    continue; // a later match on a line already taken
                const qsizetype start = lineStartOf(text, matches.start(m), cursor);
                const qsizetype next = nextLineStart(text, matches.start(m));
                output.addLines(keep ? text.sliced(start, next - start)
                                     : text.sliced(cursor, start - cursor));
                cursor = next;
                // A line holding several matches is counted once, since its later matches fall
                // before the cursor.
                ++lines;
                output.reached(cursor);
            }
            if (!keep)
                output.addLines(text.sliced(cursor, blockEnd - cursor));
            output.reached(blockEnd);
        });
    return lines;
}

// For example, "x$1$$y$&" as a regular expression gives the parts "x", group 1, "$y" and group 0,
// with usesGroups true.
Replacement::Replacement(const QString& replacement, bool regularExpression) {
    const QByteArray bytes = replacement.toUtf8();
    if (!regularExpression) {
        parts_.push_back({bytes, -1});
        return;
    }
    QByteArray literal;
    for (qsizetype at = 0; at < bytes.size(); ++at) {
        // '\0' when "$" is the last byte, so a trailing "$" stays literal.
        const char next = at + 1 < bytes.size() ? bytes[at + 1] : '\0';
        if (bytes[at] != '$' || !(next == '&' || next == '$' || (next >= '1' && next <= '9'))) {
            literal += bytes[at];
            continue;
        }
        ++at;
        if (next == '$') {
            literal += '$';
            continue;
        }
        if (!literal.isEmpty())
            parts_.push_back({std::exchange(literal, {}), -1});
        parts_.push_back({{}, next == '&' ? 0 : next - '0'});
        usesGroups_ = usesGroups_ || next != '&';
    }
    // A trailing literal is flushed here, and an empty replacement still gets one empty part.
    if (!literal.isEmpty() || parts_.empty())
        parts_.push_back({literal, -1});
}

qsizetype ReplaceMatches(const TextSearch& search, QByteArrayView text,
                         const Replacement& replacement, RewriteOutput& output,
                         WorkProgress& progress) {
    qsizetype replaced = 0;
    // Group positions are requested from the block search only when the replacement refers to a
    // numbered group.
    ForEachBlockOfMatches(
        search, text, replacement.usesGroups(), progress,
        [&](qsizetype blockStart, qsizetype blockEnd, const BlockMatches& matches) {
            qsizetype cursor = blockStart;
            for (qsizetype m = 0; m < matches.size(); ++m) {
                output.add(text.sliced(cursor, matches.start(m) - cursor));
                for (const Replacement::Part& part : replacement.parts()) {
                    if (part.group < 0) {
                        output.add(part.bytes);
                    } else if (part.group == 0) {
                        output.add(
                            text.sliced(matches.start(m), matches.end(m) - matches.start(m)));
                    } else if (const auto [start, end] = matches.group(m, part.group); start >= 0) {
                        output.add(text.sliced(start, end - start));
                    }
                }
                cursor = matches.end(m);
                output.reached(cursor);
            }
            output.add(text.sliced(cursor, blockEnd - cursor));
            output.reached(blockEnd);
            replaced += matches.size();
        });
    return replaced;
}

QByteArray ExpandReplacement(const Replacement& replacement, const TextSearch::Matcher& matcher,
                             QByteArrayView text) {
    QByteArray expanded;
    for (const Replacement::Part& part : replacement.parts())
        expanded += part.group < 0 ? QByteArrayView(part.bytes) : matcher.group(text, part.group);
    return expanded;
}

} // namespace quirna
