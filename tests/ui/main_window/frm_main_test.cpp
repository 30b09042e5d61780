// SPDX-License-Identifier: GPL-3.0-or-later
// Every way into a command — menu index, menu item, accelerator with the focus in the text
// area, toolbar key and toolbar button — reaches exactly the command that the tables name.
// The commands run against the scripted services, so each leaves a trace of its own.

#include "ui/main_window/frm_main_fixture.h"

#include "support/fake_ui_services.h"
#include "support/test_files.h"

#include "document/mdl_function.h"

#include <QToolBar>
#include <QToolButton>

namespace quirna::test {
namespace {

// The document every route starts from. Each command turns it into a text of its own: Reverse
// gives "z\r\nx(y\r\n", and Tail cut at "(" gives "x\r\nz\r\n".
const QString kOriginal = QStringLiteral("x(y\r\nz");

enum class Via { Index, MenuItem, Key, ButtonKey, Button };

// Only the fields that route's Via uses are read; the rest keep their defaults.
struct Route {
    const char* name;
    Via via;
    // Index: the handler (0 file, 1 log editing, 2 edit, 3 extra, 4 search); MenuItem: the
    // menu's position in the bar; Button: the toolbar position.
    int menu = 0;
    int index = 0; // item index
    QKeyCombination key = {};
    const char* buttonKey = "";
    const char* expected = "";
};

// The window runs on FakeUiServices, so dialogs, messages, clipboard and text are all scripted and
// recorded rather than shown.
class DispatchTest : public ::testing::TestWithParam<Route> {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        fake.programFolder = dir.path();
        docPath = dir.filePath(QStringLiteral("doc.txt"));
        // All the text is ASCII, and commandsRun compares the file with the same conversion, so
        // any change on disk can only come from Save.
        WriteBytes(docPath, kOriginal.toLatin1());
        frm_Main::Setup setup;
        setup.services = &fake;
        window = std::make_unique<frm_Main>(setup);

        // An opened, unchanged document with "x" selected.
        fake.fileDialogAnswers = {docPath};
        // This consumes the first scripted file dialog answer, docPath, and opens the document
        // through the normal Open path.
        window->subOpen();
        ASSERT_EQ(fake.text, kOriginal);
        ASSERT_EQ(window->state().intDocChanged, kFalse);
        // Clears the traces that the open itself left, so commandsRun sees only what the route's
        // command did.
        fake.calls.clear();
        fake.messages.clear();
        fake.fileDialogs.clear();
        fake.caption.clear();
        // Selects "x": Copy and Cut take it, and Paste replaces it with "CLIP", giving
        // "CLIP(y\r\nz".
        fake.Select(0, 1);
        fake.clipboard = QStringLiteral("CLIP");
        // Whatever a command asks is answered: Open and Save As are cancelled, Tail cut at "(".
        fake.fileDialogAnswers = {std::nullopt};
        // The same "(" answers the line filters: keeping the lines that match leaves "x(y\r\n",
        // and dropping them leaves "z\r\n".
        fake.promptAnswers = {QStringLiteral("(")};
    }

    void run(const Route& route) {
        switch (route.via) {
        case Via::Index:
            // Calls the handler directly, bypassing menus, keys and toolbar.
            return runIndex(route.menu, qint16(route.index));
        case Via::MenuItem: {
            QAction* item = MenuItem(*window, route.menu, qint16(route.index));
            ASSERT_NE(item, nullptr);
            return item->trigger();
        }
        case Via::Key:
            return pressKey(route.key);
        case Via::ButtonKey:
            return window->tb_Menubar_ButtonClick(QString::fromUtf8(route.buttonKey));
        case Via::Button:
            return clickButton(route.menu);
        }
    }

    // A menu number outside 0 to 4 calls no handler, which leaves the trace "Nothing".
    void runIndex(int menu, qint16 index) {
        switch (menu) {
        case 0:
            return window->mnu_file_sub_Click(index);
        case 1:
            return window->mnu_quirna_sub_Click(index);
        case 2:
            return window->mnu_edit_sub_Click(index);
        case 3:
            return window->mnu_extra_sub_Click(index);
        case 4:
            return window->mnu_search_sub_Click(index);
        }
    }

    // A shortcut fires only in an active window, so activation and focus in the text area are both
    // asserted before the key is sent.
    void pressKey(QKeyCombination key) {
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        window->txtEdit()->setFocus();
        ASSERT_TRUE(window->txtEdit()->hasFocus());
        QTest::keyClick(window->txtEdit(), key.key(), key.keyboardModifiers());
    }

    // Finds the button through the toolbar action at that position and clicks it with the mouse,
    // so the button's own wiring is what is tested.
    void clickButton(int position) {
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        const QList<QAction*> actions = window->tb_Menubar()->actions();
        ASSERT_LT(position, actions.size());
        auto* button =
            qobject_cast<QToolButton*>(window->tb_Menubar()->widgetForAction(actions[position]));
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
    }

    // The commands whose trace the run left, joined with ",".
    QString commandsRun() {
        // Each command leaves a distinct trace. When a route runs two commands, both names appear
        // joined by a comma and the comparison with a single expected name fails.
        QStringList ran;
        // Open and Save As each ask for exactly one dialog; a run that asked for two matches
        // neither.
        const bool oneDialog = fake.fileDialogs.size() == 1;
        if (fake.caption == kNewDocumentCaption && fake.text.isEmpty())
            ran << QStringLiteral("NewDoc");
        if (oneDialog && fake.fileDialogs[0].kind == FileDialogKind::Open)
            ran << QStringLiteral("Open");
        if (oneDialog && fake.fileDialogs[0].kind == FileDialogKind::Save)
            ran << QStringLiteral("SaveAs");
        if (ReadBytes(docPath) != kOriginal.toLatin1())
            ran << QStringLiteral("Save");
        if (fake.programEnded)
            ran << QStringLiteral("Exit");
        if (fake.text == QStringLiteral("z\r\nx(y\r\n"))
            ran << QStringLiteral("Reverse");
        // Tail cut and the line filters also require that a prompt was asked, so an equal text
        // reached some other way is not counted as one of them.
        if (!fake.prompts.empty() && fake.text == QStringLiteral("x\r\nz\r\n"))
            ran << QStringLiteral("Tailcut");
        if (fake.text.contains(QStringLiteral("--------------------")))
            ran << QStringLiteral("Lineins");
        if (!fake.prompts.empty() && fake.text == QStringLiteral("x(y\r\n"))
            ran << QStringLiteral("KeepLines");
        if (!fake.prompts.empty() && fake.text == QStringLiteral("z\r\n"))
            ran << QStringLiteral("DropLines");
        // Copy and Cut both put "x" on the clipboard. Only Cut also removes it from the text.
        if (fake.clipboard == QStringLiteral("x") && fake.text == kOriginal)
            ran << QStringLiteral("Copy");
        if (fake.clipboard == QStringLiteral("x") && fake.text == QStringLiteral("(y\r\nz"))
            ran << QStringLiteral("Cut");
        if (fake.text == QStringLiteral("CLIP(y\r\nz"))
            ran << QStringLiteral("Paste");
        if (fake.messages.size() == 1 && fake.messages[0].title == QStringLiteral("アバウト"))
            ran << QStringLiteral("About");
        if (fake.modalWindowsShown == 1)
            ran << QStringLiteral("FolderChooser");
        // "Nothing" requires no trace, no service call, and the text and clipboard as SetUp left
        // them. A run that leaves any other unrecognised effect yields an empty string instead.
        if (ran.isEmpty() && fake.calls.isEmpty() && fake.text == kOriginal &&
            fake.clipboard == QStringLiteral("CLIP"))
            ran << QStringLiteral("Nothing");
        return ran.join(QLatin1Char(','));
    }

    QTemporaryDir dir;
    QString docPath;
    FakeUiServices fake;
    std::unique_ptr<frm_Main> window;
};

// busyDepth 0 means every busy state that was started has ended. The commands that use the work
// file must also have shown the wait cursor at least once.
TEST_P(DispatchTest, ReachesItsCommand) {
    const Route& route = GetParam();
    run(route);
    EXPECT_EQ(commandsRun().toStdString(), route.expected);
    EXPECT_EQ(fake.busyDepth, 0);
    const std::string expected = route.expected;
    if (expected == "Reverse" || expected == "Tailcut" || expected == "Lineins") {
        EXPECT_GT(fake.busyCount, 0) << "no wait cursor while the work file was used";
    }
    // Only About's own message may appear; any other message means the command reported an error.
    EXPECT_TRUE(fake.messages.empty() || fake.messages[0].title == QStringLiteral("アバウト"))
        << "unexpected message: " << fake.messages[0].text.toStdString();
}

constexpr QKeyCombination ctrl(Qt::Key key) {
    return Qt::CTRL | key;
}

// Each entry names its route, how it is run, its menu and index or key, and the single command its
// run must trace.
const Route kRoutes[] = {
    // the menu tables, index by index, and indexes that name no item
    {"file0", Via::Index, 0, 0, {}, "", "NewDoc"},
    {"file1", Via::Index, 0, 1, {}, "", "Open"},
    {"file2", Via::Index, 0, 2, {}, "", "Save"},
    {"file3", Via::Index, 0, 3, {}, "", "SaveAs"},
    {"file4_separator", Via::Index, 0, 4, {}, "", "Nothing"},
    {"file5", Via::Index, 0, 5, {}, "", "Exit"},
    {"file6", Via::Index, 0, 6, {}, "", "Nothing"},
    {"file_minus1", Via::Index, 0, -1, {}, "", "Nothing"},
    {"quirna0", Via::Index, 1, 0, {}, "", "Reverse"},
    {"quirna1", Via::Index, 1, 1, {}, "", "Tailcut"},
    {"quirna2", Via::Index, 1, 2, {}, "", "Lineins"},
    {"quirna3_separator", Via::Index, 1, 3, {}, "", "Nothing"},
    {"quirna4", Via::Index, 1, 4, {}, "", "KeepLines"},
    {"quirna5", Via::Index, 1, 5, {}, "", "DropLines"},
    {"quirna6", Via::Index, 1, 6, {}, "", "Nothing"},
    {"edit0", Via::Index, 2, 0, {}, "", "Copy"},
    {"edit1", Via::Index, 2, 1, {}, "", "Cut"},
    {"edit2", Via::Index, 2, 2, {}, "", "Paste"},
    {"edit3", Via::Index, 2, 3, {}, "", "Nothing"},
    {"extra0", Via::Index, 3, 0, {}, "", "About"},
    {"extra1", Via::Index, 3, 1, {}, "", "FolderChooser"},
    {"extra2", Via::Index, 3, 2, {}, "", "Nothing"},
    {"search5", Via::Index, 4, 5, {}, "", "Nothing"},
    // the menu items themselves carry the right index to the right handler
    {"item_new", Via::MenuItem, 0, 0, {}, "", "NewDoc"},
    {"item_open", Via::MenuItem, 0, 1, {}, "", "Open"},
    {"item_save", Via::MenuItem, 0, 2, {}, "", "Save"},
    {"item_saveas", Via::MenuItem, 0, 3, {}, "", "SaveAs"},
    {"item_exit", Via::MenuItem, 0, 5, {}, "", "Exit"},
    {"item_reverse", Via::MenuItem, 1, 0, {}, "", "Reverse"},
    {"item_tailcut", Via::MenuItem, 1, 1, {}, "", "Tailcut"},
    {"item_lineins", Via::MenuItem, 1, 2, {}, "", "Lineins"},
    {"item_keep", Via::MenuItem, 1, 4, {}, "", "KeepLines"},
    {"item_drop", Via::MenuItem, 1, 5, {}, "", "DropLines"},
    {"item_copy", Via::MenuItem, 2, 0, {}, "", "Copy"},
    {"item_cut", Via::MenuItem, 2, 1, {}, "", "Cut"},
    {"item_paste", Via::MenuItem, 2, 2, {}, "", "Paste"},
    // 検索(&S) and 表示(&V) stand between 通常編集(&E) and その他
    {"item_about", Via::MenuItem, 5, 0, {}, "", "About"},
    {"item_folder", Via::MenuItem, 5, 1, {}, "", "FolderChooser"},
    // accelerators, pressed with the focus in the text area
    {"ctrl_n", Via::Key, 0, 0, ctrl(Qt::Key_N), "", "NewDoc"},
    {"ctrl_o", Via::Key, 0, 0, ctrl(Qt::Key_O), "", "Open"},
    {"ctrl_s", Via::Key, 0, 0, ctrl(Qt::Key_S), "", "Save"},
    {"ctrl_q", Via::Key, 0, 0, ctrl(Qt::Key_Q), "", "Exit"},
    {"ctrl_c", Via::Key, 0, 0, ctrl(Qt::Key_C), "", "Copy"},
    {"ctrl_x", Via::Key, 0, 0, ctrl(Qt::Key_X), "", "Cut"},
    {"ctrl_p", Via::Key, 0, 0, ctrl(Qt::Key_P), "", "Paste"},
    // toolbar keys, compared exactly
    {"key_newdoc", Via::ButtonKey, 0, 0, {}, "tb_NewDoc", "NewDoc"},
    {"key_open", Via::ButtonKey, 0, 0, {}, "tb_Open", "Open"},
    {"key_save", Via::ButtonKey, 0, 0, {}, "tb_Save", "Save"},
    {"key_reverse", Via::ButtonKey, 0, 0, {}, "tb_Reverse", "Reverse"},
    {"key_tailcut", Via::ButtonKey, 0, 0, {}, "tb_Tailcut", "Tailcut"},
    {"key_line", Via::ButtonKey, 0, 0, {}, "tb_Line", "Lineins"},
    {"key_lower_case", Via::ButtonKey, 0, 0, {}, "tb_newdoc", "Nothing"},
    {"key_upper_case", Via::ButtonKey, 0, 0, {}, "TB_OPEN", "Nothing"},
    {"key_trailing_space", Via::ButtonKey, 0, 0, {}, "tb_Save ", "Nothing"},
    {"key_saveas", Via::ButtonKey, 0, 0, {}, "tb_SaveAs", "Nothing"},
    {"key_empty", Via::ButtonKey, 0, 0, {}, "", "Nothing"},
    // the buttons, left to right
    {"button1", Via::Button, 0, 0, {}, "", "NewDoc"},
    {"button2", Via::Button, 1, 0, {}, "", "Open"},
    {"button3", Via::Button, 2, 0, {}, "", "Save"},
    {"button4", Via::Button, 3, 0, {}, "", "Reverse"},
    {"button5", Via::Button, 4, 0, {}, "", "Tailcut"},
    {"button6", Via::Button, 5, 0, {}, "", "Lineins"},
};

// Each test instance is named after its table entry, so a failure names the route that broke.
INSTANTIATE_TEST_SUITE_P(Routes, DispatchTest, ::testing::ValuesIn(kRoutes),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace quirna::test
