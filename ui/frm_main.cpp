/*
 * Defines the main window's default constructor, which only builds the QMainWindow base.
 */
#include "ui/frm_main.h"

namespace quirna {

frm_Main::frm_Main(QWidget* parent) : QMainWindow(parent) {}

} // namespace quirna
