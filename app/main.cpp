#include "ui/app_icons.h"
#include "ui/frm_main.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace {

// Qt's own dialog texts (file dialog columns, context menus, standard buttons) and its dates
// and numbers in Japanese, to match the rest of the interface whatever the desktop's language is.
void loadJapaneseQtTexts(QApplication& app, QTranslator& translator) {
    QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
    if (translator.load(QStringLiteral("qtbase_ja"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        app.installTranslator(&translator);
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("QUIRNA"));
    QApplication::setWindowIcon(quirna::QuirnaWindowIcon());
    QTranslator qtTexts;
    loadJapaneseQtTexts(app, qtTexts);
    quirna::frm_Main window;
    window.show();
    return app.exec();
}
