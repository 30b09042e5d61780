#pragma once

#include <QMainWindow>

namespace quirna {

// The main window: menus, toolbar, the text area txtEdit and the dispatch.
class frm_Main : public QMainWindow {
    Q_OBJECT
public:
    explicit frm_Main(QWidget* parent = nullptr);
};

} // namespace quirna
