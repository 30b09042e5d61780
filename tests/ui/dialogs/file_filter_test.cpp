// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/qt_printers.h"
#include "ui/dialogs/file_filter.h"

#include <gtest/gtest.h>

#include <ostream>

namespace quirna {
namespace {

// One input filter string and the name filters it should turn into, in order.
struct FilterCase {
    const char* filter;
    QStringList expected;
};

TEST(FileFilter, TurnsDescriptionPatternPairsIntoQtNameFilters) {
    // Each description|pattern pair becomes "description (patterns)". For example, "ログ|*.txt; *.*"
    // gives "ログ (*.txt *)": the ";" list is split, blanks are trimmed and *.* becomes *. A missing
    // pattern gives (*). An empty description takes the pattern text. A trailing empty pair is
    // dropped. Parentheses already in a description are kept, and the patterns are still appended.
    const FilterCase cases[] = {
        {"", {}},
        {"テキスト (*.txt)|*.txt", {QStringLiteral("テキスト (*.txt) (*.txt)")}},
        {"テキストファイル|*.txt|すべてのファイル|*.*",
         {QStringLiteral("テキストファイル (*.txt)"), QStringLiteral("すべてのファイル (*)")}},
        {"ログ|*.txt;*.log", {QStringLiteral("ログ (*.txt *.log)")}},
        {"ログ|*.txt; *.*", {QStringLiteral("ログ (*.txt *)")}},
        {"説明だけ", {QStringLiteral("説明だけ (*)")}},
        {"空|", {QStringLiteral("空 (*)")}},
        {"|*.txt", {QStringLiteral("*.txt (*.txt)")}},
        {"テキスト|*.txt|", {QStringLiteral("テキスト (*.txt)")}},
    };
    for (const FilterCase& c : cases) {
        // Labels any failing expectation with the raw filter, so the case can be told apart.
        SCOPED_TRACE(c.filter);
        EXPECT_EQ(ToQtNameFilters(QString::fromUtf8(c.filter)), c.expected);
    }
}

} // namespace
} // namespace quirna
