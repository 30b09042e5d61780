// SPDX-License-Identifier: GPL-3.0-or-later
#include "fuzz/fuzz_checks.h"

#include "core/journal/edited_text.h"
#include "core/journal/journal_format.h"

namespace quirna::fuzz {

// Reading the whole records again finds them all and no damage; a record never comes after the
// end of the whole ones; and the edits, applied to a text as recovery applies them, stay inside
// it or are refused.
Problems CheckJournalReader(QByteArrayView bytes) {
    Problems problems;
    const JournalContents contents = ReadJournal(bytes);
    if (contents.goodBytes > bytes.size())
        problems.push_back("whole records reach past the input");
    if (contents.damaged != (contents.goodBytes < bytes.size()))
        problems.push_back("damage not told as the bytes past the whole records");
    if (contents.valid != !contents.records.empty())
        problems.push_back("valid without records, or records without valid");
    for (std::size_t i = 0; i < contents.records.size(); ++i) {
        if ((contents.records[i].kind == JournalKind::Base) != (i == 0))
            problems.push_back("a base record other than the first");
    }
    const JournalContents again = ReadJournal(bytes.first(contents.goodBytes));
    if (contents.goodBytes > 0 &&
        (again.damaged || again.records.size() != contents.records.size()))
        problems.push_back("the whole records read differently on their own");

    EditedText text(QByteArray("start of the text\r\n"));
    for (const JournalRecord& record : contents.records) {
        const qint64 before = text.size();
        if (record.kind == JournalKind::Insert) {
            const bool inside = record.position <= before;
            if (text.insert(record.position, record.bytes) != inside)
                problems.push_back("an insert taken or refused wrongly");
            if (inside && text.size() != before + record.bytes.size())
                problems.push_back("an insert of the wrong size");
        } else if (record.kind == JournalKind::Delete) {
            const bool inside = record.length <= before - record.position;
            if (text.erase(record.position, record.length) != inside)
                problems.push_back("a delete taken or refused wrongly");
        }
        if (text.size() > (qint64(1) << 26))
            break;
    }
    text.view();
    return problems;
}

} // namespace quirna::fuzz
