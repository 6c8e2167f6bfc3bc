#pragma once
// One run of the program as the opening tests need it: the passport window with its two dialogs on
// a scripted platform, and a picture of the window's and dialog's state for comparisons.

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStringList>
#include <memory>

#include "FindControl.h"
#include "ScriptedPlatform.h"
#include "TForm1.h"
#include "TPasport.h"
#include "TSubjects.h"

struct PassportProgram {
    ScriptedPlatform platform;
    std::unique_ptr<TPasport> window;
    TSubjects* subjects = nullptr;
    TForm1* form1 = nullptr;

    PassportProgram(const QString& workingFolder, qint64 time) {
        platform.previewFolder = workingFolder;
        window = std::make_unique<TPasport>(platform);
        subjects = new TSubjects(window.get());
        form1 = new TForm1(window.get());
        window->AttachDialogs(subjects, form1);
        window->SetClock([time] { return time; });
    }

    template <typename T = QWidget>
    T* Control(const char* name) const {
        return FindControl<T>(window.get(), name);
    }
};

// Everything a user sees of the window and the section dialog besides the texts of the fields:
// states, list entries, captions, labels, the picture's size and held text. Texts are left out
// because the written document shows them (trimmed where the document trims them).
inline QStringList StateOf(const PassportProgram& program) {
    QStringList state;
    const auto add = [&state](const QWidget* widget, const QString& value) {
        state << QStringLiteral("%1 %2%3 %4")
                     .arg(widget->objectName())
                     .arg(widget->isEnabledTo(widget->window()) ? QLatin1Char('E')
                                                                : QLatin1Char('-'))
                     .arg(widget->palette().color(widget->backgroundRole()).name())
                     .arg(value);
    };
    for (const QWidget* root :
         std::initializer_list<const QWidget*>{program.window.get(), program.subjects}) {
        for (const QWidget* widget : root->findChildren<QWidget*>()) {
            // The identifier dialog keeps what was last typed into it; it is not the passport.
            if (widget->window() != root || widget->objectName().isEmpty() ||
                widget->objectName().startsWith(QLatin1String("qt_"))) {
                continue;
            }
            if (const auto* edit = qobject_cast<const QLineEdit*>(widget)) {
                add(edit, edit->isReadOnly() ? QStringLiteral("read-only") : QString());
            } else if (const auto* box = qobject_cast<const QCheckBox*>(widget)) {
                add(box, box->isChecked() ? QStringLiteral("checked") : QString());
            } else if (const auto* list = qobject_cast<const QListWidget*>(widget)) {
                QStringList items;
                for (int row = 0; row < list->count(); ++row) {
                    items << list->item(row)->text();
                }
                add(list,
                    items.join(QLatin1Char(',')) + QStringLiteral(" @%1").arg(list->currentRow()));
            } else if (const auto* combo = qobject_cast<const QComboBox*>(widget)) {
                QStringList items;
                for (int index = 0; index < combo->count(); ++index) {
                    items << combo->itemText(index);
                }
                add(combo, items.join(QLatin1Char(',')) +
                               QStringLiteral(" @%1").arg(combo->currentIndex()));
            } else if (const auto* group = qobject_cast<const QGroupBox*>(widget)) {
                add(group, group->title());
            } else if (const auto* label = qobject_cast<const QLabel*>(widget)) {
                add(label, label->text() +
                               QStringLiteral(" %1x%2").arg(label->width()).arg(label->height()));
            } else if (qobject_cast<const QPushButton*>(widget) != nullptr) {
                add(widget, QString());
            }
        }
    }
    state << QStringLiteral("ImgBase64 ") + program.Control<QLineEdit>("ImgBase64")->text();
    state << QStringLiteral("FSubjectIds %1 %2 %3 %4 %5")
                 .arg(program.window->FSubjectIds[0])
                 .arg(program.window->FSubjectIds[1])
                 .arg(program.window->FSubjectIds[2])
                 .arg(program.window->FSubjectIds[3])
                 .arg(program.window->FSubjectIds[4]);
    return state;
}

// A written passport with its "stored" time taken out, the one value a later save writes anew.
inline QByteArray WithoutStored(const QByteArray& bytes) {
    static const QRegularExpression stored(QStringLiteral(" stored=\"[0-9]+\""));
    return QString::fromUtf8(bytes).replace(stored, QStringLiteral(" stored=\"\"")).toUtf8();
}
