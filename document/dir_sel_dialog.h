#pragma once

#include "document/mdl_function.h"

#include <QDialog>

class QComboBox;
class QListView;
class QPushButton;

namespace quirna {

// The folder chooser: a drive list, a folder list, "決定" and "キャンセル". "決定" takes the
// folder list's current folder into strSaveDir.
class frmDirSel : public QDialog {
    Q_OBJECT
public:
    frmDirSel(mdl_Function& state, QWidget* parent = nullptr);
};

} // namespace quirna
