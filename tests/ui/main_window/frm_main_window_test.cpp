// SPDX-License-Identifier: GPL-3.0-or-later
// The window as it is built: frame, fixed size, the places and sizes of the toolbar, its
// buttons and the text area, the menus' captions, accelerators and indexes, the toolbar's
// keys, tooltips and pictures, and the icon.

#include "ui/main_window/frm_main_fixture.h"

#include "support/fake_ui_services.h"

#include "document/mdl_function.h"

#include <QToolBar>
#include <QToolButton>

namespace quirna::test {
namespace {

// Fixture that shows a RealWindow and waits until it is exposed, so the geometry, visibility and
// button sizes the tests read belong to a laid-out window and not to a widget that was never
// shown.
class WindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs against a
        // fixture whose directory could not be made.
        ASSERT_TRUE(real.dir.isValid());
        real.window->show();
        // qWaitForWindowExposed returns false if the window is not exposed before its timeout, and
        // the test then stops here.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(real.window.get()));
    }
    frm_Main& window() { return *real.window; }

    RealWindow real;
};

TEST_F(WindowTest, CaptionIsTheNewDocumentCaptionOnceLoaded) {
    // The fixture's window has already run its load step, so it shows the caption that step sets.
    EXPECT_EQ(window().windowTitle(), kNewDocumentCaption);
}

TEST(WindowCreation, CaptionBeforeTheLoadStepIsTheProgramName) {
    // With the services scripted, the load step's caption goes to the double and the window
    // keeps the caption it was created with.
    FakeUiServices fake;
    frm_Main::Setup setup;
    // The window keeps this pointer; fake is declared before window, so it is destroyed after it
    // and outlives every use.
    setup.services = &fake;
    frm_Main window(setup);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("ＱＵＩＲＮＡ"));
    EXPECT_EQ(fake.caption, kNewDocumentCaption);
}

TEST_F(WindowTest, HasACloseButtonOnlyAndItsOwnTaskBarButton) {
    const Qt::WindowFlags flags = window().windowFlags();
    EXPECT_EQ(window().windowType(), Qt::Window); // not a tool window or dialog
    EXPECT_TRUE(window().isWindow());
    EXPECT_EQ(window().parentWidget(), nullptr);
    // Only the title bar and the close button are asked for: no minimize or maximize button, and
    // the frame stays.
    EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowTitleHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::FramelessWindowHint));
}

TEST_F(WindowTest, ClientAreaBelowTheMenuBarIsFixedAt611By368) {
    // The menu bar's height depends on style and font, so it is measured here and not fixed; a
    // zero height would hide a client area placed at the window's top.
    const int menuHeight = window().menuBar()->height();
    ASSERT_GT(menuHeight, 0);
    EXPECT_EQ(window().menuBar()->geometry().top(), 0);
    EXPECT_EQ(window().centralWidget()->geometry(), QRect(0, menuHeight, 611, 368));
    // With a 22-pixel menu bar, for example, the window is 611 by 390.
    EXPECT_EQ(window().size(), QSize(611, menuHeight + 368));
    // Equal minimum and maximum sizes are what keep the window from being resized.
    EXPECT_EQ(window().minimumSize(), window().maximumSize());

    // After the events from a request for 900 by 700 are processed, the size must still be the
    // fixed one.
    window().resize(900, 700);
    QApplication::processEvents();
    EXPECT_EQ(window().size(), QSize(611, menuHeight + 368));
}

TEST_F(WindowTest, ToolbarAndTextAreaSitAtTheirPlaces) {
    QWidget* client = window().centralWidget();
    QToolBar* toolbar = window().tb_Menubar();
    // The toolbar is a child of the central widget, not of the main window's toolbar area, so its
    // geometry is in client coordinates.
    EXPECT_EQ(toolbar->parentWidget(), client);
    EXPECT_EQ(toolbar->geometry(), QRect(0, 0, 611, 44));
    EXPECT_FALSE(toolbar->isMovable());
    EXPECT_FALSE(toolbar->isFloatable());

    TextArea& text = real.text();
    EXPECT_EQ(text.parentWidget(), client);
    // The right edge is 8 + 593 = 601, ten pixels short of 611; the bottom is 56 + 297 = 353,
    // fifteen short of 368.
    EXPECT_EQ(text.geometry(), QRect(8, 56, 593, 297));
    // mapTo adds the menu bar's height: with a 22-pixel bar, the area's corner is at (8, 78) in
    // the window.
    EXPECT_EQ(text.mapTo(&window(), QPoint(0, 0)), QPoint(8, window().menuBar()->height() + 56));
    EXPECT_TRUE(text.wholeText().isEmpty());
    EXPECT_EQ(text.wrapMode(), QsciScintilla::WrapNone);
    EXPECT_EQ(text.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(text.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
}

struct ExpectedButton {
    const char* key;
    const char* toolTip;
};

TEST_F(WindowTest, SixPictureButtonsWithKeysAndTooltipsInOrder) {
    const ExpectedButton expected[] = {
        {"tb_NewDoc", "文書を新規作成します。"},
        {"tb_Open", "文書を開きます。"},
        {"tb_Save", "文書を上書保存します。"},
        {"tb_Reverse", "文書の前後を逆転します"},
        {"tb_Tailcut", "指定した文字から後ろを切り落とします。"},
        {"tb_Line", "行間にラインを挿入します。"},
    };
    QToolBar* toolbar = window().tb_Menubar();
    const QList<QAction*> actions = toolbar->actions();
    ASSERT_EQ(actions.size(), 6); // no separators, no Save As
    EXPECT_EQ(toolbar->iconSize(), QSize(32, 32));
    // Starting at -1 lets the first button begin at x 0; each later button must start right of the
    // previous right edge, so action order is screen order and no two buttons overlap.
    int lastRight = -1;
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(expected[i].key);
        QAction* action = actions[i];
        EXPECT_EQ(action->data().toString(), QString::fromUtf8(expected[i].key));
        // The cast gives null if the widget is not a QToolButton, and ASSERT_NE then ends the
        // test.
        auto* button = qobject_cast<QToolButton*>(toolbar->widgetForAction(action));
        ASSERT_NE(button, nullptr);
        EXPECT_TRUE(button->isVisible());
        EXPECT_TRUE(button->isEnabled());
        EXPECT_EQ(button->toolButtonStyle(), Qt::ToolButtonIconOnly);
        EXPECT_EQ(button->toolTip(), QString::fromUtf8(expected[i].toolTip));
        // Six buttons of width 39 take 234 of the toolbar's 611 pixels.
        EXPECT_EQ(button->size(), QSize(39, 38));
        EXPECT_TRUE(QRect(QPoint(0, 0), toolbar->size()).contains(button->geometry()));
        EXPECT_GT(button->geometry().left(), lastRight);
        lastRight = button->geometry().right();
        // Asked for 32 by 32, the icon must give a pixmap of exactly that size whose image is not
        // null.
        EXPECT_EQ(action->icon().pixmap(QSize(32, 32)).size(), QSize(32, 32));
        EXPECT_FALSE(action->icon().pixmap(QSize(32, 32)).toImage().isNull());
    }
}

TEST_F(WindowTest, ToolbarPicturesFourToSixAreBlackAndRedOnWhite) {
    const QList<QAction*> actions = window().tb_Menubar()->actions();
    // Indexes 3 to 5 are the fourth, fifth and sixth pictures; the messages add one to give those
    // numbers.
    for (int i = 3; i < 6; ++i) {
        const QImage image = actions[i]->icon().pixmap(QSize(32, 32)).toImage();
        ASSERT_EQ(image.size(), QSize(32, 32));
        bool sawRed = false;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                const QColor c = image.pixelColor(x, y);
                // Any pixel that is not exactly black, white or red fails, naming its picture and
                // its position.
                EXPECT_TRUE(c == Qt::black || c == Qt::white || c == Qt::red)
                    << "picture " << i + 1 << " at " << x << "," << y;
                sawRed = sawRed || c == Qt::red;
            }
        // Without at least one red pixel, a picture of only black and white would pass the loop
        // above.
        EXPECT_TRUE(sawRed) << "picture " << i + 1;
    }
}

TEST_F(WindowTest, WindowIconHas32And16PixelImages) {
    // availableSizes lists the sizes the icon holds images for, and both 32 and 16 must be among
    // them.
    const QList<QSize> sizes = window().windowIcon().availableSizes();
    EXPECT_TRUE(sizes.contains(QSize(32, 32)));
    EXPECT_TRUE(sizes.contains(QSize(16, 16)));
}

// The index is compared with the item's data read as qint16; an empty accelerator builds an empty
// QKeySequence, so the item must have no shortcut.
struct ExpectedItem {
    qint16 index;
    const char* caption;
    const char* accelerator; // "" for none
    bool checkable = false;
};

struct ExpectedMenu {
    const char* title;
    std::vector<ExpectedItem> items; // in order; a caption "-" is the separator
};

TEST_F(WindowTest, MenusHoldTheirItemsIndexesAndAccelerators) {
    // Indexes are not positions: in the File menu index 7 comes third and index 6 comes before
    // index 5, so the data bound to an item is checked apart from where it sits.
    const std::vector<ExpectedMenu> menus = {
        {"ファイル(&F)",
         {{0, "新規(&N)", "Ctrl+N"},
          {1, "開く(&O)", "Ctrl+O"},
          {7, "リモートのログを開く(&M)...", ""},
          {2, "上書き保存(&S)", "Ctrl+S"},
          {3, "名前を付けて保存(&V)", ""},
          {4, "-", ""},
          {6, "追従(&W)", "", true},
          {5, "終了(&Q)", "Ctrl+Q"}}},
        {"ログ編集(&L)",
         {{0, "前後逆転(&R)", ""},
          {1, "テイルカット(&/)", ""},
          {2, "ライン挿入(&I)", ""},
          {3, "-", ""},
          {4, "一致する行を残す(&K)", ""},
          {5, "一致する行を削除(&D)", ""}}},
        {"通常編集(&E)",
         {{0, "コピー(&C)", "Ctrl+C"}, {1, "カット(&T)", "Ctrl+X"}, {2, "ペースト(&P)", "Ctrl+P"}}},
        {"検索(&S)",
         {{0, "検索(&F)…", "Ctrl+F"},
          {1, "次を検索(&N)", "F3"},
          {2, "前を検索(&P)", "Shift+F3"},
          {3, "置換(&R)…", "Ctrl+H"},
          {4, "行へ移動(&G)…", "Ctrl+G"}}},
        {"表示(&V)",
         {{0, "行番号(&L)", "", true},
          {1, "-", ""},
          {2, "拡大(&I)", "Ctrl+;"},
          {3, "縮小(&O)", "Ctrl+-"},
          {4, "標準の大きさ(&Z)", "Ctrl+0"},
          {5, "-", ""},
          {6, "フォント(&F)...", ""}}},
        {"その他", {{0, "アバウト", ""}, {1, "保存フォルダ設定", ""}}},
    };
    const QList<QAction*> titles = window().menuBar()->actions();
    // The menu bar's actions are the menu titles, one for each of the six menus in the table.
    ASSERT_EQ(titles.size(), qsizetype(menus.size()));
    for (size_t m = 0; m < menus.size(); ++m) {
        SCOPED_TRACE(menus[m].title);
        EXPECT_EQ(titles[m]->text(), QString::fromUtf8(menus[m].title));
        // Submenus (the File menu's encodings) are no items of the array: encoding_menu_test.
        QList<QAction*> items = titles[m]->menu()->actions();
        // Dropping the submenu actions lines the remaining positions up with the table's rows.
        items.removeIf([](const QAction* action) { return action->menu() != nullptr; });
        ASSERT_EQ(items.size(), qsizetype(menus[m].items.size()));
        for (size_t i = 0; i < menus[m].items.size(); ++i) {
            const ExpectedItem& want = menus[m].items[i];
            QAction* item = items[qsizetype(i)];
            SCOPED_TRACE(want.caption);
            EXPECT_TRUE(item->isEnabled());
            EXPECT_TRUE(item->isVisible());
            EXPECT_EQ(item->isCheckable(), want.checkable);
            // Even the checkable items must start unchecked.
            EXPECT_FALSE(item->isChecked());
            // A row captioned "-" must be a separator with no data, and continue skips the
            // caption, index and shortcut checks that only commands have.
            if (QString::fromUtf8(want.caption) == QStringLiteral("-")) {
                EXPECT_TRUE(item->isSeparator());
                EXPECT_FALSE(item->data().isValid()); // no command is bound to it
                continue;
            }
            EXPECT_EQ(item->text(), QString::fromUtf8(want.caption));
            EXPECT_EQ(item->data().value<qint16>(), want.index);
            // QAction::shortcut is the first of an item's shortcuts, so a second key such as
            // zoom-in's Ctrl++ is not compared here.
            EXPECT_EQ(item->shortcut(), QKeySequence(QString::fromUtf8(want.accelerator)));
            EXPECT_TRUE(item->isShortcutVisibleInContextMenu());
        }
    }
}

// The file menu's submenus sit after the saving commands, above the line before 追従 and 終了;
// zoom in answers Ctrl++ as well as Ctrl+;.
TEST_F(WindowTest, FileSubmenusAndTheSecondZoomKey) {
    QStringList before;
    // Collects the captions up to the File menu's first separator.
    for (QAction* action : MenuAt(window(), 0)->actions()) {
        if (action->isSeparator())
            break;
        before << action->text();
    }
    EXPECT_EQ(
        before.mid(before.size() - 2),
        (QStringList{QStringLiteral("文字コード(&E)"), QStringLiteral("最近使ったファイル(&R)")}));
    // The item MenuItem finds for 8 in the File menu must carry a submenu.
    QAction* recent = MenuItem(window(), 0, 8);
    ASSERT_NE(recent, nullptr);
    EXPECT_NE(recent->menu(), nullptr);
    QAction* zoomIn = MenuItem(window(), 4, 2);
    ASSERT_NE(zoomIn, nullptr);
    // The order matters: the first shortcut is the one shortcut() returns and the menu shows.
    EXPECT_EQ(zoomIn->shortcuts(), (QList<QKeySequence>{QKeySequence(Qt::CTRL | Qt::Key_Semicolon),
                                                        QKeySequence(Qt::CTRL | Qt::Key_Plus)}));
}

TEST_F(WindowTest, NoMenuItemTakesCtrlV) {
    // Walks every item of every menu, separators and submenu entries included.
    for (QAction* title : window().menuBar()->actions())
        for (QAction* item : title->menu()->actions())
            EXPECT_NE(item->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_V));
}

} // namespace
} // namespace quirna::test
