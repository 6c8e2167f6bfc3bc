#pragma once

#include <QCheckBox>
#include <QDialog>
#include <QList>
#include <QString>

// The section dialog's box CheckBoxN (N = subject id, 28 = "другое"), found by its name.
inline QCheckBox* SubjectBox(const QDialog& dialog, int number) {
    return dialog.findChild<QCheckBox*>(QStringLiteral("CheckBox%1").arg(number));
}

// Clicks the boxes as a user would; returns the first one that could not be clicked (missing or
// disabled), or 0 when every click was made.
inline int ClickSubjectBoxes(const QDialog& dialog, const QList<int>& numbers) {
    for (int number : numbers) {
        QCheckBox* box = SubjectBox(dialog, number);
        if (box == nullptr || !box->isEnabled()) {
            return number;
        }
        box->click();
    }
    return 0;
}
