// The yardstick of the start-up benchmark: a small Qt Widgets window, 400 × 200 with a line edit
// and two buttons, Qt's own Russian texts loaded as the program loads them.
#include <QApplication>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTranslator>
#include <QWidget>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QTranslator translator;
    if (translator.load(QStringLiteral("qtbase_ru"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QApplication::installTranslator(&translator);
    }
    QWidget window;
    window.resize(400, 200);
    window.setWindowTitle(QStringLiteral("Окно"));
    auto* edit = new QLineEdit(&window);
    edit->setGeometry(20, 20, 360, 24);
    auto* ok = new QPushButton(QStringLiteral("Сохранить"), &window);
    ok->setGeometry(20, 150, 170, 30);
    auto* cancel = new QPushButton(QStringLiteral("Отмена"), &window);
    cancel->setGeometry(210, 150, 170, 30);
    window.show();
    return QApplication::exec();
}
