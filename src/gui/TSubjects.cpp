#include "TSubjects.h"

TSubjects::TSubjects(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Разделы фестиваля, к которым относится работа"));
}

TSubjects::~TSubjects() = default;

LanguageChoice TSubjects::CurrentLanguages() const { return {}; }
