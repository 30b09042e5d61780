// SPDX-License-Identifier: GPL-3.0-or-later
#include "document/search/search_commands.h"

#include "core/files/field_scanner.h"
#include "core/files/free_memory.h"
#include "core/platform/failure.h"
#include "core/search/line_rewrites.h"
#include "core/search/search_blocks.h"

#include <QLocale>

#include <memory>
#include <new>
#include <optional>

namespace quirna {

namespace {

const QString kSearching = QStringLiteral("検索しています…");
const QString kRewriting = QStringLiteral("ログを編集しています…");
const QString kNotFound = QStringLiteral("見つかりません");
const QString kGoToLineTitle = QStringLiteral("行へ移動");

QString withSeparators(qsizetype number) {
    // The Japanese locale groups digits by thousands, so 12345 is shown as "12,345".
    return QLocale(QLocale::Japanese, QLocale::Japan).toString(qlonglong(number));
}

bool isSearchFailure(const Failure& failure) {
    // These three numbers are faults in the search text itself. They become a Failed report or a
    // message; every other failure is rethrown.
    return failure.number() == search_failure::kBadPattern ||
           failure.number() == search_failure::kTooComplex ||
           failure.number() == search_failure::kEmptyPattern;
}

// Runs a search: a search text that cannot be searched and a cancel become the report, every
// other failure goes on to the dispatch.
template <typename Search> SearchReport reporting(Search&& search) {
    try {
        return search();
    } catch (const Failure& failure) {
        // A cancel gives an empty message, which is what SearchReport expects for Cancelled.
        if (failure.number() == Failure::kCancelled)
            return {SearchReport::Kind::Cancelled, {}};
        if (isSearchFailure(failure))
            return {SearchReport::Kind::Failed, failure.description()};
        // Rethrowing keeps the original Failure object for the caller's dispatch.
        throw;
    }
}

// The end of the line that holds `position`: a search at `position` needs no more.
qsizetype lineEndOf(QByteArrayView text, qsizetype position) {
    const char* end = text.data() + text.size();
    // This is the offset of the first CR or LF at or after position, or of the text's end. For
    // "ab\ncd" and position 0 it gives 2; for position 4 it gives 5.
    return findFirstOf<'\r', '\n'>(text.data() + position, end) - text.data();
}

Failure outOfMemory() {
    return Failure(Failure::kOutOfMemory,
                   QStringLiteral("メモリが足りないため、ログを編集できませんでした。"));
}

// Room for the new document beside the old one, and the work's own buffers.
void requireRoomFor(qsizetype textBytes, const MemoryProbe& availableMemory) {
    // Besides the new text, 64 MiB is reserved for the work's own buffers, so a 100 MiB text asks
    // RequireMemory for 164 MiB.
    constexpr qint64 kWorkBytes = qint64(64) * 1024 * 1024;
    RequireMemory(availableMemory, qint64(textBytes) + kWorkBytes,
                  [](const QString& need, const QString& have) {
                      return Failure(Failure::kOutOfMemory,
                                     QStringLiteral("ログを編集するにはメモリが約 %1 MB "
                                                    "必要ですが、使えるのは約 %2 MB です。")
                                         .arg(need, have));
                  });
}

// Builds a new text from the old one off the GUI thread and gives its load, ready to be shown,
// with the number `build` gave; a cancel or a failure leaves the text as it was.
template <typename Build>
std::pair<std::unique_ptr<TextLoad>, qsizetype>
rewrite(UiServices& ui, QByteArrayView text, const MemoryProbe& availableMemory, Build&& build) {
    requireRoomFor(text.size(), availableMemory);
    std::unique_ptr<TextLoad> load;
    qsizetype counted = 0;
    try {
        // Both load and counted are captured by reference, so the values that build sets inside
        // the long work reach the returned pair.
        ui.RunLongWork(kRewriting, [&](WorkProgress& progress) {
            RewriteOutput output(
                [&ui](qsizetype sizeHint) { return ui.BeginTextReplace(sizeHint); }, text.size());
            counted = build(output, progress);
            // A count of zero leaves load null. Callers check the count before they call Commit.
            if (counted > 0)
                load = output.finish();
            progress.PassPointOfNoReturn();
        });
    } catch (const std::bad_alloc&) {
        // An allocation that fails while the new text is built becomes the kOutOfMemory Failure,
        // which carries its own message.
        throw outOfMemory();
    }
    return {std::move(load), counted};
}

void filterLines(UiServices& ui, SearchState& state, bool keep,
                 const MemoryProbe& availableMemory) {
    const QString title =
        keep ? QStringLiteral("一致する行を残す") : QStringLiteral("一致する行を削除");
    const QString prompt = keep ? QStringLiteral("残す行に含まれる文字列を指定してください")
                                : QStringLiteral("削除する行に含まれる文字列を指定してください");
    // An empty answer returns at once and leaves state.text as it was.
    const QString answer = ui.PromptText(prompt, title, state.text);
    if (answer.isEmpty())
        return;
    // The answer is stored before the search runs. It therefore stays the last search text even
    // when the pattern fails or no line matches.
    state.text = answer;
    BusyScope busy(ui);
    const QByteArrayView text = ui.TextUtf8();
    try {
        // The search is built inside the try. A bad or empty pattern is then shown as a message
        // under this filter's title and is not thrown on.
        const TextSearch search(answer, state.options);
        auto [load, lines] =
            rewrite(ui, text, availableMemory, [&](RewriteOutput& output, WorkProgress& progress) {
                return FilterLines(search, text, keep, output, progress);
            });
        // When no line matches, load is null and nothing is committed, so the document stays
        // unchanged.
        if (lines == 0) {
            ui.ShowMessage(QStringLiteral("一致する行がありません。"), msg::kInformation, title);
            return;
        }
        // The old text's size is read before Commit and then passed to ReturnFreedMemory.
        const qsizetype textBytes = text.size();
        load->Commit();
        ReturnFreedMemory(textBytes);
    } catch (const Failure& failure) {
        // A stop by the user ends the filter silently, with no message.
        if (failure.isUserStop())
            return;
        if (!isSearchFailure(failure))
            throw;
        ui.ShowMessage(failure.description(), msg::kOkOnly, title);
    }
}

} // namespace

SearchReport FindNext(UiServices& ui, const SearchState& state, SearchDirection direction) {
    return reporting([&] {
        const TextSearch search(state.text, state.options);
        const QByteArrayView text = ui.TextUtf8();
        const UiServices::Selection selection = ui.SelectionUtf8();
        TextMatch found;
        bool wrapped = false;
        ui.RunLongWork(kSearching, [&](WorkProgress& progress) {
            if (direction == SearchDirection::Forward) {
                // A forward search looks from the selection's end to the text's end, then wraps to
                // the range from 0 to the selection's end. With 100 bytes and the selection ending
                // at 40, it searches [40,100) and then [0,40).
                found = FindFirstMatch(search, text, selection.end, text.size(), progress);
                if (!found.found()) {
                    found = FindFirstMatch(search, text, 0, selection.end, progress);
                    // wrapped is set even when the second search also fails; in that case the
                    // NotFound check below wins.
                    wrapped = true;
                }
            } else {
                // A backward search takes the last match before the selection's start, then wraps
                // to the last match from the selection's start to the end.
                found = FindLastMatch(search, text, 0, selection.start, progress);
                if (!found.found()) {
                    found = FindLastMatch(search, text, selection.start, text.size(), progress);
                    wrapped = true;
                }
            }
        });
        if (!found.found())
            return SearchReport{SearchReport::Kind::NotFound, kNotFound};
        ui.SelectUtf8(found.start, found.end);
        if (!wrapped)
            return SearchReport{SearchReport::Kind::Found, {}};
        return SearchReport{SearchReport::Kind::Wrapped,
                            direction == SearchDirection::Forward
                                ? QStringLiteral("末尾まで検索したので先頭から検索しました")
                                : QStringLiteral("先頭まで検索したので末尾から検索しました")};
    });
}

SearchReport CountAll(UiServices& ui, const SearchState& state) {
    return reporting([&] {
        const TextSearch search(state.text, state.options);
        const QByteArrayView text = ui.TextUtf8();
        qsizetype count = 0;
        ui.RunLongWork(kSearching, [&](WorkProgress& progress) {
            count = CountMatches(search, text, progress);
        });
        if (count == 0)
            return SearchReport{SearchReport::Kind::NotFound, kNotFound};
        return SearchReport{SearchReport::Kind::Counted,
                            QStringLiteral("%1 件").arg(withSeparators(count))};
    });
}

SearchReport ReplaceSelection(UiServices& ui, const SearchState& state) {
    const SearchReport replaced = reporting([&] {
        const TextSearch search(state.text, state.options);
        const QByteArrayView text = ui.TextUtf8();
        const UiServices::Selection selection = ui.SelectionUtf8();
        // An empty selection cannot be a match, so nothing is replaced; the search still moves on
        // to the next match.
        if (selection.start >= selection.end)
            return SearchReport{SearchReport::Kind::NotFound, {}};
        TextSearch::Matcher matcher(search);
        // The text is cut at the end of the selection's line, and the match window begins at
        // selection.start. A match is therefore looked for only on that line.
        const QByteArrayView line = text.first(lineEndOf(text, selection.start));
        const TextMatch match = matcher.next(line, selection.start, selection.start + 1);
        // The selection is replaced only when the match covers it exactly at both ends; any other
        // match leaves the text alone.
        if (match.start != selection.start || match.end != selection.end)
            return SearchReport{SearchReport::Kind::NotFound, {}};
        const Replacement replacement(state.replacement, state.options.regularExpression);
        // The replacement is expanded from the matcher's match on the line (a regular expression's
        // groups included) and turned from UTF-8 into a QString for SetSelText.
        ui.SetSelText(QString::fromUtf8(ExpandReplacement(replacement, matcher, line)));
        return SearchReport{SearchReport::Kind::Replaced, {}};
    });
    // Only a Failed report stops here. After a replacement, a selection that is not a match, or a
    // cancel, the next match is searched, and FindNext's report is the one returned.
    if (replaced.failed())
        return replaced;
    return FindNext(ui, state, SearchDirection::Forward);
}

SearchReport ReplaceAll(UiServices& ui, const SearchState& state,
                        const MemoryProbe& availableMemory) {
    // The busy scope covers the whole run, from the search through the commit.
    BusyScope busy(ui);
    return reporting([&] {
        const TextSearch search(state.text, state.options);
        const Replacement replacement(state.replacement, state.options.regularExpression);
        const QByteArrayView text = ui.TextUtf8();
        auto [load, replaced] =
            rewrite(ui, text, availableMemory, [&](RewriteOutput& output, WorkProgress& progress) {
                return ReplaceMatches(search, text, replacement, output, progress);
            });
        // When nothing was replaced, load is null and the text stays as it was.
        if (replaced == 0)
            return SearchReport{SearchReport::Kind::NotFound, kNotFound};
        const qsizetype textBytes = text.size();
        load->Commit();
        ReturnFreedMemory(textBytes);
        return SearchReport{SearchReport::Kind::Replaced,
                            QStringLiteral("%1 件置換しました").arg(withSeparators(replaced))};
    });
}

void subKeepLines(UiServices& ui, SearchState& state, const MemoryProbe& availableMemory) {
    filterLines(ui, state, true, availableMemory);
}

void subDropLines(UiServices& ui, SearchState& state, const MemoryProbe& availableMemory) {
    filterLines(ui, state, false, availableMemory);
}

void GoToLine(UiServices& ui) {
    const qsizetype lines = ui.LineCount();
    // The current line is 1-based and taken from the selection's end.
    const qsizetype current = ui.LineOfUtf8(ui.SelectionUtf8().end) + 1;
    const QString answer =
        ui.PromptText(QStringLiteral("移動先の行番号を指定してください（現在 %1 行目、全 %2 行）")
                          .arg(withSeparators(current), withSeparators(lines)),
                      kGoToLineTitle, QString::number(current));
    if (answer.isEmpty())
        return;
    // Full-width digits, as an input method may give them, count as digits; so do separators.
    QString digits = answer.normalized(QString::NormalizationForm_KC).trimmed();
    digits.remove(QLatin1Char(','));
    bool isNumber = false;
    const qlonglong line = digits.toLongLong(&isNumber);
    // A number is accepted only from 1 to the line count; toLongLong's flag rejects anything left
    // that is not a number.
    if (!isNumber || line < 1 || line > lines) {
        ui.ShowMessage(QStringLiteral("行番号は 1 から %1 までの数で指定してください。")
                           .arg(withSeparators(lines)),
                       msg::kOkOnly, kGoToLineTitle);
        return;
    }
    const qsizetype start = ui.LineStartUtf8(qsizetype(line - 1));
    ui.SelectUtf8(start, start);
}

} // namespace quirna
