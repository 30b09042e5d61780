// SPDX-License-Identifier: GPL-3.0-or-later
// The child of journal_kill_bench: the real editor, offscreen, making a seeded random sequence
// of edits (typing, pastes, deletions, cuts, undo and redo, the three rewrites, saves).
#include "journal/journal_kill/journal_kill.h"

#include "document/journal/unsaved_work.h"
#include "ui/main_window/frm_main.h"
#include "ui/text_area/text_area.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QInputDialog>
#include <QKeyEvent>
#include <QMessageBox>
#include <QRandomGenerator>
#include <QTimer>

#include <cstdlib>
#include <cstring>
#include <unistd.h>

using namespace quirna;

namespace journal_kill {

namespace {

// Answers the dialogs the steps open: Tail cut's prompt with "(", a question with Yes.
void answerDialogs(QTimer& timer) {
    QObject::connect(&timer, &QTimer::timeout, [] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible())
            return;
        if (auto* prompt = qobject_cast<QInputDialog*>(modal)) {
            prompt->setTextValue(QStringLiteral("("));
            prompt->accept();
        } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            if (QAbstractButton* yes = box->button(QMessageBox::Yes))
                yes->click();
            else
                box->accept();
        }
    });
    timer.start(5);
}

// Characters every encoding of the logs holds, so that a Save never turns one into "?".
QString randomText(QRandomGenerator& random) {
    static const QString pool = QStringLiteral("abcxyz019 (),.日本語ログ記録かなカナｶﾅ");
    QString text;
    const int length = random.bounded(1, 9);
    for (int i = 0; i < length; ++i)
        text += pool[random.bounded(int(pool.size()))];
    return text;
}

// Keys as the keyboard sends them.
void pressKey(QWidget& widget, int key, const QString& text = QString()) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(&widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(&widget, &release);
}

void typeText(QWidget& widget, const QString& text) {
    for (const QChar character : text)
        pressKey(widget, 0, character);
}

constexpr qint64 k2GiB = qint64(1) << 31;

long send(TextArea& area, unsigned int message, qint64 wParam, long lParam = 0) {
    return area.SendScintilla(message, static_cast<unsigned long>(wParam), lParam);
}

// The start of a random line beyond 2 GiB, through Scintilla's 64-bit messages.
qint64 lineStartPast2G(TextArea& area, QRandomGenerator& random, int linesLater = 0) {
    const qint64 length = area.SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
    const qint64 at = k2GiB + 1 + qint64(random.bounded(quint64(length - k2GiB - 1)));
    const long line = send(area, QsciScintillaBase::SCI_LINEFROMPOSITION, at) + 1 + linesLater;
    const long start = send(area, QsciScintillaBase::SCI_POSITIONFROMLINE, line);
    return start >= 0 ? start : length;
}

void selectLines(TextArea& area, QRandomGenerator& random) {
    if (area.textUtf8().size() > k2GiB) {
        const qint64 from = lineStartPast2G(area, random);
        const long line = send(area, QsciScintillaBase::SCI_LINEFROMPOSITION, from);
        const long toLine = line + random.bounded(3);
        const qint64 to = std::min<qint64>(
            send(area, QsciScintillaBase::SCI_GETLINEENDPOSITION, toLine),
            send(area, QsciScintillaBase::SCI_POSITIONFROMLINE, toLine) + random.bounded(2) * 3);
        send(area, QsciScintillaBase::SCI_SETSEL, from, long(to));
        return;
    }
    const int lines = std::max(1, area.lines());
    const int from = random.bounded(lines);
    const int to = std::min(lines - 1, from + random.bounded(3));
    area.setSelection(from, 0, to, random.bounded(2) * 3);
}

// One random step; gives its name.
const char* step(frm_Main& window, QRandomGenerator& random) {
    TextArea& area = *window.txtEdit();
    const int roll = random.bounded(100);
    const bool large = area.textUtf8().size() > 2 * 1024 * 1024;
    const bool past2G = area.textUtf8().size() > k2GiB;
    if (roll < 35) {
        if (past2G)
            send(area, QsciScintillaBase::SCI_GOTOPOS, lineStartPast2G(area, random));
        else
            area.setCursorPosition(random.bounded(std::max(1, area.lines())), 0);
        // One key a step: each key press is an event of its own, shown when it returns.
        typeText(area, randomText(random).left(1));
        return "type";
    }
    if (roll < 45) {
        QGuiApplication::clipboard()->setText(randomText(random) + QStringLiteral("\r\n"));
        if (random.bounded(2))
            selectLines(area, random);
        window.mnu_edit_sub_Click(2);
        return "paste";
    }
    if (roll < 55) {
        selectLines(area, random);
        pressKey(area, random.bounded(2) ? Qt::Key_Delete : Qt::Key_Backspace);
        return "delete";
    }
    if (roll < 60) {
        selectLines(area, random);
        window.mnu_edit_sub_Click(1);
        return "cut";
    }
    if (roll < 75) {
        area.undo();
        return "undo";
    }
    if (roll < 83 || past2G) {
        area.redo();
        return "redo";
    }
    if (roll < 88) {
        window.mnu_quirna_sub_Click(0);
        return "reverse";
    }
    if (roll < 91) {
        window.mnu_quirna_sub_Click(1);
        return "tailcut";
    }
    if (roll < 93 && !large) {
        window.mnu_quirna_sub_Click(2);
        return "lineins";
    }
    window.mnu_file_sub_Click(2);
    return "save";
}

} // namespace

// Reports "STEP HASH SAVED" after every step, STEP 0 being the opened log; ends without any
// clean-up, as a kill would, after `steps` steps.
int runChild(char** argv) {
    const QString folder = QString::fromLocal8Bit(argv[2]);
    const quint32 seed = quint32(QByteArray(argv[3]).toUInt());
    const int steps = QByteArray(argv[4]).toInt();
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    frm_Main::Setup setup;
    setup.programFolder = folder;
    frm_Main window(setup);
    window.show();
    QTimer dialogs;
    answerDialogs(dialogs);
    window.openFile(logPath(folder));
    QRandomGenerator random(seed);
    bool saved = false;
    const auto report = [&](int index) {
        const qint64 journalBytes = window.unsavedWork().journalBytes();
        QByteArray line = QByteArray::number(index);
        line += ' ';
        line += hashHex(window.txtEdit()->textUtf8());
        line += saved ? " 1 " : " 0 ";
        line += QByteArray::number(journalBytes);
        line += '\n';
        if (::write(STDOUT_FILENO, line.constData(), size_t(line.size())) != line.size())
            std::_Exit(2);
    };
    report(0);
    for (int index = 1; index <= steps; ++index) {
        if (std::strcmp(step(window, random), "save") == 0)
            saved = true;
        report(index); // the step's event has returned: what it shows is what must come back
        QApplication::processEvents();
    }
    std::_Exit(0);
}

} // namespace journal_kill
