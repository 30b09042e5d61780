#include "ui/app_icons.h"
#include "ui/frm_main.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("QUIRNA"));
    QApplication::setWindowIcon(quirna::QuirnaWindowIcon());
    quirna::frm_Main window;
    window.show();
    return app.exec();
}
