// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/main_window/main_menus.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace quirna {

namespace {

// Qt::CTRL becomes the Command key on macOS, so each Ctrl shortcut below follows the platform's
// own modifier.
QKeySequence ctrl(Qt::Key key) {
    return QKeySequence(Qt::CTRL | key);
}

// AddMenu compares each caption with this exact text: an item captioned "-" becomes a separator
// line and gets no QAction of its own.
const QString kSeparator = QStringLiteral("-");

} // namespace

const MenuDefinition& FileMenu() {
    // The first number of each row is the item's index handed to click, not its position: 開く is
    // index 1 at position 1, but リモートのログを開く is index 7 at position 2. Index 8 is the submenu whose
    // actions are filled elsewhere, and index 6 is a check item. The function-local static is
    // built once, on the first call.
    static const MenuDefinition definition{
        QStringLiteral("ファイル(&F)"),
        {{0, QStringLiteral("新規(&N)"), ctrl(Qt::Key_N)},
         {1, QStringLiteral("開く(&O)"), ctrl(Qt::Key_O)},
         {7, QStringLiteral("リモートのログを開く(&M)..."), {}},
         {2, QStringLiteral("上書き保存(&S)"), ctrl(Qt::Key_S)},
         {3, QStringLiteral("名前を付けて保存(&V)"), {}},
         {8, QStringLiteral("最近使ったファイル(&R)"), {}, false, true},
         {4, kSeparator, {}},
         {6, QStringLiteral("追従(&W)"), {}, true},
         {5, QStringLiteral("終了(&Q)"), ctrl(Qt::Key_Q)}}};
    return definition;
}

const MenuDefinition& QuirnaMenu() {
    static const MenuDefinition definition{QStringLiteral("ログ編集(&L)"),
                                           {{0, QStringLiteral("前後逆転(&R)"), {}},
                                            {1, QStringLiteral("テイルカット(&/)"), {}},
                                            {2, QStringLiteral("ライン挿入(&I)"), {}},
                                            {3, kSeparator, {}},
                                            {4, QStringLiteral("一致する行を残す(&K)"), {}},
                                            {5, QStringLiteral("一致する行を削除(&D)"), {}}}};
    return definition;
}

const MenuDefinition& EditMenu() {
    // Paste is Ctrl+P: Ctrl+V stays with the text area's own paste.
    static const MenuDefinition definition{QStringLiteral("通常編集(&E)"),
                                           {{0, QStringLiteral("コピー(&C)"), ctrl(Qt::Key_C)},
                                            {1, QStringLiteral("カット(&T)"), ctrl(Qt::Key_X)},
                                            {2, QStringLiteral("ペースト(&P)"), ctrl(Qt::Key_P)}}};
    return definition;
}

const MenuDefinition& SearchMenu() {
    static const MenuDefinition definition{
        QStringLiteral("検索(&S)"),
        {{0, QStringLiteral("検索(&F)…"), ctrl(Qt::Key_F)},
         {1, QStringLiteral("次を検索(&N)"), QKeySequence(Qt::Key_F3)},
         {2, QStringLiteral("前を検索(&P)"), QKeySequence(Qt::SHIFT | Qt::Key_F3)},
         {3, QStringLiteral("置換(&R)…"), ctrl(Qt::Key_H)},
         {4, QStringLiteral("行へ移動(&G)…"), ctrl(Qt::Key_G)}}};
    return definition;
}

// Zoom in is Ctrl+; where ";" and "+" share a key (Japanese layouts) and Ctrl++ where "+" is
// a key or a shifted "=" (US layouts, the keypad).
const MenuDefinition& ViewMenu() {
    // Item 2 gets Ctrl+; as its first key and Ctrl++ through moreAccelerators; AddMenu puts the
    // first key first, so the menu shows Ctrl+; beside the caption.
    static const MenuDefinition definition{
        QStringLiteral("表示(&V)"),
        {{0, QStringLiteral("行番号(&L)"), {}, true},
         {1, kSeparator, {}},
         {2,
          QStringLiteral("拡大(&I)"),
          ctrl(Qt::Key_Semicolon),
          false,
          false,
          {ctrl(Qt::Key_Plus)}},
         {3, QStringLiteral("縮小(&O)"), ctrl(Qt::Key_Minus)},
         {4, QStringLiteral("標準の大きさ(&Z)"), ctrl(Qt::Key_0)},
         {5, kSeparator, {}},
         {6, QStringLiteral("フォント(&F)..."), {}}}};
    return definition;
}

const MenuDefinition& ExtraMenu() {
    // These captions hold no "&", so neither item has a mnemonic letter.
    static const MenuDefinition definition{
        QStringLiteral("その他"),
        {{0, QStringLiteral("アバウト"), {}}, {1, QStringLiteral("保存フォルダ設定"), {}}}};
    return definition;
}

QMenu* AddMenu(QMenuBar& bar, const MenuDefinition& definition, std::function<void(qint16)> click) {
    QMenu* menu = bar.addMenu(definition.title);
    for (const MenuItem& item : definition.items) {
        // A separator consumes its row and index but adds nothing that MenuAction could return.
        if (item.caption == kSeparator) {
            menu->addSeparator();
            continue;
        }
        // For a submenu the QAction is the new QMenu's own menuAction. Setting its data lets
        // MenuAction find the submenu by index, so its owner can fill it.
        QAction* action = item.submenu ? menu->addMenu(item.caption)->menuAction()
                                       : menu->addAction(item.caption);
        action->setData(QVariant::fromValue(item.index));
        // A submenu gets no shortcut, no check box and no triggered connection; clicks come only
        // from the items later put inside it.
        if (item.submenu)
            continue;
        // The main key goes first, then the extra ones, and empty sequences are removed. For
        // example, {} with no extras leaves no shortcut, while Ctrl+; with {Ctrl++} leaves two.
        QList<QKeySequence> keys = QList<QKeySequence>{item.accelerator} + item.moreAccelerators;
        keys.removeAll(QKeySequence());
        action->setShortcuts(keys);
        action->setShortcutVisibleInContextMenu(true);
        action->setCheckable(item.checkable);
        // The lambda reads the index from data() when it fires. Using menu as the context ends the
        // connection when the menu is destroyed.
        QObject::connect(action, &QAction::triggered, menu,
                         [action, click] { click(action->data().value<qint16>()); });
    }
    return menu;
}

// Only the menu's top-level actions are searched, and the first match wins. Separators are skipped
// because they carry no data, and an empty QVariant converts to 0, which would match index 0.
QAction* MenuAction(const QMenu& menu, qint16 index) {
    for (QAction* action : menu.actions())
        if (!action->isSeparator() && action->data().value<qint16>() == index)
            return action;
    return nullptr;
}

} // namespace quirna
