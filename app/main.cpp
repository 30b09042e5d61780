#include "ui/frm_main.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("QUIRNA"));
    quirna::frm_Main window;
    window.show();
    return app.exec();
}
