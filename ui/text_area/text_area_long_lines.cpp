// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/text_area/text_area_long_lines.h"

#include "ui/text_area/text_area.h"
#include "ui/text_area/text_area_load.h"

#include <QLocale>
#include <QPainter>

#include <algorithm>
#include <cstring>
#include <vector>

namespace quirna {

namespace {

using Sci = QsciScintillaBase;

// The style of the bytes not drawn; the others keep style 0, as in a document without styles.
constexpr int kHiddenStyle = 1;
constexpr qsizetype kThird = LongLineView::kShownBytes / 3;

struct Span {
    qint64 start, end;
};

// The long lines of a text, their line ends left out. A line of kLongLine bytes holds a whole
// aligned block of half that, so only blocks without a line feed are looked at closely; in an
// ordinary log each block costs one short search.
std::vector<Span> longLinesOf(const char* bytes, qint64 length) {
    constexpr qint64 kBlock = LongLineView::kLongLine / 2;
    std::vector<Span> lines;
    for (qint64 block = 0; block + kBlock <= length; block += kBlock) {
        if (std::memchr(bytes + block, '\n', kBlock))
            continue;
        const void* before = memrchr(bytes, '\n', block);
        const qint64 start = before ? static_cast<const char*>(before) - bytes + 1 : 0;
        const void* after = std::memchr(bytes + block, '\n', length - block);
        qint64 end = after ? static_cast<const char*>(after) - bytes : length;
        const qint64 next = end;
        if (end > start && bytes[end - 1] == '\r')
            --end;
        if (end - start > LongLineView::kLongLine && (lines.empty() || lines.back().start != start))
            lines.push_back({start, end});
        block = next / kBlock * kBlock;
    }
    return lines;
}

// Styles `length` bytes from where the styling stands; Scintilla takes an int length.
void setStyling(Sci& editor, qint64 length, int style) {
    constexpr qint64 kMost = qint64(1) << 30;
    for (; length > 0; length -= kMost)
        editor.SendScintilla(Sci::SCI_SETSTYLING,
                             static_cast<unsigned long>(std::min(length, kMost)), long(style));
}

void hideFrom(Sci& editor, qint64 from, qint64 to) {
    editor.SendScintilla(Sci::SCI_STARTSTYLING, static_cast<unsigned long>(from), 0L);
    setStyling(editor, to - from, kHiddenStyle);
}

QString sizeText(qint64 bytes) {
    return QLocale::system().formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat);
}

} // namespace

LongLineView::LongLineView(TextArea& area) : area_(area) {
    // Scintilla tells of a moved caret, a scroll or an edit as it begins to paint, before it
    // lays out the lines it draws.
    QObject::connect(&area_, &Sci::SCN_UPDATEUI, &area_, [this](int) { follow(); });
    // Nothing styles the text, yet Scintilla asks before every paint for the text beyond the
    // last edit, and each time marks every laid-out line for a check of all its bytes: a long
    // line on the page would be read through again at every paint. Its style bytes are right
    // as they stand (an insert comes drawn), so the text is only declared styled.
    // Not while an edit is pending, whose place the end of styling still marks for the journal.
    QObject::connect(&area_, &Sci::SCN_STYLENEEDED, &area_, [this](int) {
        if (area_.editPending())
            return;
        area_.SendScintilla(Sci::SCI_STARTSTYLING,
                            static_cast<unsigned long>(area_.SendScintilla(Sci::SCI_GETLENGTH)),
                            0L);
    });
}

void LongLineView::setUpStyles() {
    area_.SendScintilla(Sci::SCI_STYLESETVISIBLE, static_cast<unsigned long>(kHiddenStyle), 0L);
}

void* LongLineView::withStylesIfLong(void* document, QsciScintillaBase& helper) {
    helper.SendScintilla(Sci::SCI_SETDOCPOINTER, 0UL, document);
    const qint64 length = helper.SendScintilla(Sci::SCI_GETLENGTH);
    const auto* bytes =
        static_cast<const char*>(helper.SendScintillaPtrResult(Sci::SCI_GETCHARACTERPOINTER));
    const std::vector<Span> lines = longLinesOf(bytes, length);
    const long options = helper.SendScintilla(Sci::SCI_GETDOCUMENTOPTIONS);
    if (lines.empty() || !(options & Sci::SC_DOCUMENTOPTION_STYLES_NONE)) {
        helper.SendScintilla(Sci::SCI_SETDOCPOINTER, 0UL, static_cast<void*>(nullptr));
        return document;
    }
    const long copyOptions = options & ~long(Sci::SC_DOCUMENTOPTION_STYLES_NONE);
    void* copy =
        reinterpret_cast<void*>(helper.SendScintilla(Sci::SCI_CREATEDOCUMENT, 0UL, copyOptions));
    if (!copy) {
        helper.SendScintilla(Sci::SCI_SETDOCPOINTER, 0UL, static_cast<void*>(nullptr));
        return document;
    }
    // The text stays where it is: the caller still holds the document.
    helper.SendScintilla(Sci::SCI_SETDOCPOINTER, 0UL, copy);
    helper.SendScintilla(Sci::SCI_SETMODEVENTMASK, 0UL);
    helper.SendScintilla(Sci::SCI_SETUNDOCOLLECTION, 0UL);
    helper.SendScintilla(Sci::SCI_ALLOCATE,
                         static_cast<unsigned long>(length + TextAreaLoad::kRoomBeyondText));
    TextAreaLoad::appendInPieces(helper, QByteArrayView(bytes, length));
    const bool copied = helper.SendScintilla(Sci::SCI_GETSTATUS) == 0 &&
                        helper.SendScintilla(Sci::SCI_GETLENGTH) == length;
    if (copied) {
        for (const Span& line : lines) {
            qint64 from = line.start + kShownBytes;
            while ((bytes[from] & 0xC0) == 0x80) // as stretchOf() ends a stretch
                --from;
            hideFrom(helper, from, line.end);
        }
        helper.SendScintilla(Sci::SCI_STARTSTYLING, static_cast<unsigned long>(length), 0L);
    }
    helper.SendScintilla(Sci::SCI_SETSTATUS, 0UL);
    helper.SendScintilla(Sci::SCI_SETDOCPOINTER, 0UL, static_cast<void*>(nullptr));
    // Without the memory for the copy the lines are drawn whole, slowly but all there.
    void* dropped = copied ? document : copy;
    helper.SendScintilla(Sci::SCI_RELEASEDOCUMENT, 0UL, dropped);
    return copied ? copy : document;
}

// The stretch drawn of a long line: from its start, or kShownBytes with the caret in its middle
// third when the caret is on the line, so the stretch stays put while the caret moves within
// that third.
LongLineView::Stretch LongLineView::stretchOf(qint64 line) const {
    Stretch stretch;
    stretch.lineStart =
        area_.SendScintilla(Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
    stretch.lineEnd =
        area_.SendScintilla(Sci::SCI_GETLINEENDPOSITION, static_cast<unsigned long>(line));
    const qint64 caret = area_.SendScintilla(Sci::SCI_GETCURRENTPOS);
    qint64 offset = 0;
    if (caret >= stretch.lineStart && caret <= stretch.lineEnd)
        offset = caret - stretch.lineStart;
    const qint64 third = offset / kThird;
    stretch.shownStart = charStart(stretch.lineStart + std::max<qint64>(third - 1, 0) * kThird);
    stretch.shownEnd = charStart(std::min(stretch.shownStart + kShownBytes, stretch.lineEnd));
    return stretch;
}

// The start of the character that holds `position`.
qint64 LongLineView::charStart(qint64 position) const {
    for (int back = 0; back < 3; ++back) {
        const int byte =
            area_.SendScintilla(Sci::SCI_GETCHARAT, static_cast<unsigned long>(position));
        if ((byte & 0xC0) != 0x80)
            break;
        --position;
    }
    return position;
}

void LongLineView::show(const Stretch& stretch) {
    const auto styleAt = [this](qint64 position) {
        return area_.SendScintilla(Sci::SCI_GETSTYLEAT, static_cast<unsigned long>(position));
    };
    const bool inPlace =
        styleAt(stretch.shownStart) == 0 && styleAt(stretch.shownEnd - 1) == 0 &&
        (stretch.shownStart == stretch.lineStart ||
         styleAt(stretch.shownStart - 1) == kHiddenStyle) &&
        (stretch.shownEnd == stretch.lineEnd || styleAt(stretch.shownEnd) == kHiddenStyle);
    if (inPlace)
        return;
    const unsigned long styledTo = area_.SendScintilla(Sci::SCI_GETENDSTYLED);
    area_.SendScintilla(Sci::SCI_STARTSTYLING, static_cast<unsigned long>(stretch.lineStart), 0L);
    setStyling(area_, stretch.shownStart - stretch.lineStart, kHiddenStyle);
    setStyling(area_, stretch.shownEnd - stretch.shownStart, 0);
    setStyling(area_, stretch.lineEnd - stretch.shownEnd, kHiddenStyle);
    area_.SendScintilla(Sci::SCI_STARTSTYLING, styledTo, 0L);
    // The caret's place on the screen moved with the stretch.
    const qint64 caret = area_.SendScintilla(Sci::SCI_GETCURRENTPOS);
    if (caret >= stretch.lineStart && caret <= stretch.lineEnd)
        area_.SendScintilla(Sci::SCI_SCROLLCARET);
}

template <typename Each> void LongLineView::forLongLinesOnPage(Each&& each) const {
    const qint64 lines = area_.SendScintilla(Sci::SCI_GETLINECOUNT);
    const qint64 first = area_.SendScintilla(Sci::SCI_GETFIRSTVISIBLELINE);
    const qint64 last = std::min(first + area_.SendScintilla(Sci::SCI_LINESONSCREEN) + 1, lines);
    const qint64 caretLine = area_.SendScintilla(
        Sci::SCI_LINEFROMPOSITION,
        static_cast<unsigned long>(area_.SendScintilla(Sci::SCI_GETCURRENTPOS)));
    const auto isLong = [this](qint64 line) {
        return area_.SendScintilla(Sci::SCI_LINELENGTH, static_cast<unsigned long>(line)) >
               kLongLine;
    };
    for (qint64 line = first; line < last; ++line) {
        if (isLong(line))
            each(line);
    }
    if ((caretLine < first || caretLine >= last) && isLong(caretLine))
        each(caretLine);
}

void LongLineView::follow() {
    if (area_.SendScintilla(Sci::SCI_GETDOCUMENTOPTIONS) & Sci::SC_DOCUMENTOPTION_STYLES_NONE)
        return;
    forLongLinesOnPage([this](qint64 line) { show(stretchOf(line)); });
}

void LongLineView::paintSigns(QPainter& painter, const QRect& painted) const {
    if (area_.SendScintilla(Sci::SCI_GETDOCUMENTOPTIONS) & Sci::SC_DOCUMENTOPTION_STYLES_NONE)
        return;
    const qint64 first = area_.SendScintilla(Sci::SCI_GETFIRSTVISIBLELINE);
    const int height = area_.SendScintilla(Sci::SCI_TEXTHEIGHT, 0UL);
    const QPalette& palette = area_.palette();
    QFont font = painter.font();
    font.setPointSizeF(font.pointSizeF() * 0.85);
    painter.setFont(font);
    const auto sign = [&](qint64 line, qint64 position, const QString& text, bool before) {
        const int x =
            area_.SendScintilla(Sci::SCI_POINTXFROMPOSITION, 0UL, static_cast<long>(position));
        const int width = painter.fontMetrics().horizontalAdvance(text) + 8;
        const QRect box(before ? x : x + 4, int(line - first) * height, width, height);
        painter.fillRect(box, palette.toolTipBase());
        painter.setPen(palette.toolTipText().color());
        painter.drawRect(box.adjusted(0, 0, -1, -1));
        painter.drawText(box, Qt::AlignCenter, text);
    };
    forLongLinesOnPage([&](qint64 line) {
        const qint64 lines = area_.SendScintilla(Sci::SCI_LINESONSCREEN) + 1;
        const QRect row(0, int(line - first) * height, painted.right() + 1, height);
        // A line not repainted is not laid out again for its signs (after an edit that would
        // read all of it).
        if (line < first || line >= first + lines || !row.intersects(painted))
            return;
        const Stretch stretch = stretchOf(line);
        if (stretch.shownStart > stretch.lineStart) {
            sign(line, stretch.shownStart,
                 QStringLiteral("◀ 前に %1").arg(sizeText(stretch.shownStart - stretch.lineStart)),
                 true);
        }
        if (stretch.shownEnd < stretch.lineEnd) {
            sign(line, stretch.shownEnd,
                 QStringLiteral("▶ この行の残り %1 はカーソルを進めると表示します")
                     .arg(sizeText(stretch.lineEnd - stretch.shownEnd)),
                 false);
        }
    });
}

} // namespace quirna
