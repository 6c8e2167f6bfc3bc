#include "TForm1.h"

TForm1::TForm1(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Добавить"));
}

TForm1::~TForm1() = default;
