#pragma once

#include <QString>

class QWidget;

// Asks the desktop to open the document at path with the user's default program for its type, in
// the document's folder; the outcome is not examined. One implementation per system (unix/,
// windows/).
void OpenWithDefaultProgram(QWidget* owner, const QString& path);
