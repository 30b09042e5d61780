// SPDX-License-Identifier: GPL-3.0-or-later
#include "fuzz/fuzz_checks.h"

#include "core/fields/log_transformations.h"
#include "core/files/record_files.h"
#include "core/platform/failure.h"
#include "fuzz/problem_text.h"
#include "fuzz/utf16_units.h"
#include "tests/support/memory_ui_services.h"

#include <QStringList>

#include <algorithm>

namespace quirna::fuzz {
namespace {

// Every expected result puts this line end after each line.
const QString kCrLf = QStringLiteral("\r\n");
// The separator line that Line insert is expected to add after each field.
const QString kRuleLine = QString(20, QLatin1Char('-'));

// The first input byte chooses how the rest becomes a text and a search text.
struct Case {
    TextEncoding encoding = TextEncoding::Cp932;
    QString text;
    QString searchText;
};

// Bit 0 selects UTF-8 or CP932; bit 1 selects reading the rest as UTF-16 units or as UTF-8; bits 2
// and 3 give a search text length of 0 to 3. A first byte of 0x0D gives UTF-8, UTF-8 reading and 3
// search characters.
Case caseOf(QByteArrayView bytes) {
    Case c;
    // Empty input gives CP932 with an empty text and an empty search text.
    if (bytes.isEmpty())
        return c;
    const auto flags = static_cast<unsigned char>(bytes[0]);
    const QByteArrayView rest = bytes.sliced(1);
    c.encoding = (flags & 1) ? TextEncoding::Utf8 : TextEncoding::Cp932;
    const QString all = (flags & 2) ? Utf16Units(rest) : QString::fromUtf8(rest);
    // The length is capped at the size of the text, so first() and sliced() stay in range.
    const qsizetype searchLength = std::min<qsizetype>((flags >> 2) & 3, all.size());
    c.searchText = all.first(searchLength);
    c.text = all.sliced(searchLength);
    return c;
}

// The non-empty fields of the text, cut by the record-file reader from a UTF-8 file, which
// holds every character but a lone surrogate. Whatever the document's encoding, a
// transformation must give back these very characters: none may change on its way through the
// work file.
QStringList nonEmptyFields(const QString& text, const QString& folder) {
    // The file is written into the scratch folder and replaced on every call.
    const QString path = folder + QStringLiteral("/expected_fields.txt");
    RecordFiles files;
    files.PrintLine(files.OpenForWriting(path, TextEncoding::Utf8), text);
    files.CloseAllFiles();
    const RecordFiles::Handle handle = files.OpenForReading(path, TextEncoding::Utf8);
    QStringList fields;
    while (!files.AtEnd(handle)) {
        QString field = files.InputField(handle);
        // Empty fields are dropped, so the expected lists hold only non-empty fields.
        if (!field.isEmpty())
            fields.append(std::move(field));
    }
    files.CloseAllFiles();
    return fields;
}

// Each field is followed by CR LF, so an empty list gives "" and any other list ends with a line
// end.
QString linesOf(const QStringList& fields) {
    QString lines;
    for (const QString& field : fields)
        lines += field + kCrLf;
    return lines;
}

QStringList reversed(QStringList fields) {
    std::reverse(fields.begin(), fields.end());
    return fields;
}

// A field that reads back as itself from its own line.
bool isPlain(const QString& field) {
    return !field.contains(QLatin1Char(',')) && !field.startsWith(QLatin1Char(' ')) &&
           !field.startsWith(QLatin1Char('"'));
}

using Transformation = void (*)(UiServices&, RecordFiles&, TextEncoding, const MemoryProbe&);

// Each run gets fresh services and a fresh RecordFiles, so runs share no state; the prompt is
// answered with the search text.
QString run(Transformation transformation, const QString& text, const Case& c,
            const QString& folder) {
    test::MemoryUiServices ui;
    ui.text = text;
    ui.promptAnswer = c.searchText;
    ui.programFolder = folder;
    RecordFiles files;
    transformation(ui, files, c.encoding, {});
    return ui.text;
}

void expectText(const std::string& what, const QString& actual, const QString& expected,
                Problems& problems) {
    if (actual != expected)
        problems.push_back(what + " gives " + Describe(actual) + " instead of " +
                           Describe(expected));
}

void checkReverse(const Case& c, const QStringList& fields, const QString& folder,
                  Problems& problems) {
    const QString once = run(subReverse, c.text, c, folder);
    expectText("Reverse", once, linesOf(reversed(fields)), problems);
    // Reversing twice is expected to give back the original lines only when every field is plain.
    if (!std::all_of(fields.begin(), fields.end(), isPlain))
        return;
    expectText("Reverse twice", run(subReverse, once, c, folder), linesOf(fields), problems);
}

void checkLineins(const Case& c, const QStringList& fields, const QString& folder,
                  Problems& problems) {
    QString expected;
    for (const QString& field : fields)
        expected += field + kCrLf + kRuleLine + kCrLf;
    // Each field is expected on its own line, followed by the separator line.
    expectText("Line insert", run(subLineins, c.text, c, folder), expected, problems);
}

// Each line is the head of its field: the field itself, or the part before the first
// occurrence of the search text.
void checkTailcutLine(const QString& line, const QString& field, const QString& searchText,
                      Problems& problems) {
    const std::string where = "Tail cut line " + Describe(line) + " of field " + Describe(field);
    if (!field.startsWith(line)) {
        problems.push_back(where + " is not a head of its field");
        return;
    }
    // For the field "abcXbc" and the search text "bc", the position is 1, so the line must be "a".
    const qsizetype position = field.indexOf(searchText);
    const qsizetype expectedLength = position >= 0 ? position : field.size();
    if (line.size() != expectedLength)
        problems.push_back(where + " is not cut at the first " + Describe(searchText));
}

void checkTailcut(const Case& c, const QStringList& fields, const QString& folder,
                  Problems& problems) {
    const QString result = run(subTailcut, c.text, c, folder);
    // An empty result is accepted, since it stands for no fields.
    if (!result.isEmpty() && !result.endsWith(kCrLf)) {
        problems.push_back("Tail cut gives " + Describe(result) + " without a final line end");
        return;
    }
    // Splitting "a\r\nb\r\n" gives "a", "b" and a trailing ""; removing the last element leaves
    // just the lines, and an empty result leaves none.
    QStringList lines = result.split(kCrLf);
    lines.removeLast();
    if (lines.size() != fields.size()) {
        problems.push_back("Tail cut gives " + std::to_string(lines.size()) + " lines for " +
                           std::to_string(fields.size()) + " fields");
        return;
    }
    for (qsizetype i = 0; i < lines.size(); ++i)
        checkTailcutLine(lines[i], fields[i], c.searchText, problems);
}

} // namespace

// The first Failure stops the checks that remain and becomes a single problem that names the text.
Problems CheckTransformations(QByteArrayView bytes, const QString& folder) {
    Problems problems;
    const Case c = caseOf(bytes);
    try {
        // The expected fields are computed once and shared by all three transformation checks.
        const QStringList fields = nonEmptyFields(c.text, folder);
        checkReverse(c, fields, folder, problems);
        checkLineins(c, fields, folder, problems);
        checkTailcut(c, fields, folder, problems);
    } catch (const Failure& failure) {
        problems.push_back("failure " + std::to_string(failure.number()) + " " + failure.what() +
                           " on the text " + Describe(c.text));
    }
    return problems;
}

} // namespace quirna::fuzz
