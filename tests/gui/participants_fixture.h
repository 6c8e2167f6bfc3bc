/*
 * Lets a test work the participant lists of a real passport window as a user would: press add,
 * type an identifier, type names, delete and answer the question. SetUp builds the window and
 * collects its controls into two ListControls, and Which and Records then pick the author or
 * teacher side from one flag, so a data-driven test can cover both. Dialog scripts and message
 * answers are queued on the scripted platform before the click that uses them. The control
 * pointers are valid only between SetUp and TearDown.
 */
#pragma once

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "CodePages.h"
#include "FieldColours.h"
#include "FindControl.h"
#include "ParticipantId.h"
#include "PassportWindowFixture.h"
#include "ScriptedPlatform.h"
#include "TForm1.h"
#include "TPasport.h"
#include "TypeText.h"

inline const QString kAuthorId = QStringLiteral("123-456-798");
inline const QString kTeacherId = QStringLiteral("765-432-193");

// The controls of one list as the tests reach them, by the names of the form.
struct ListControls {
    QGroupBox* group;
    QListWidget* list;
    QPushButton* add;
    QPushButton* remove;
    // Held in the order surname, name, patronymic; AddNamed and Shown use the same order.
    QLineEdit* names[3];
};

// An identifier with valid check digits for a seven-digit body.
inline QString ValidId(int body) {
    // Tries the endings 00 to 99 until the program's own check accepts one, so body 4000001 is
    // tried as 400000100, 400000101 and so on. The body is not padded and must already have seven
    // digits. The result is the stored form, which tests can compare with list items directly.
    for (int digits = 0; digits < 100; ++digits) {
        const QString typed = QStringLiteral("%1%2").arg(body).arg(digits, 2, 10, QLatin1Char('0'));
        if (const auto stored = CheckParticipantId(NormalizeParticipantId(typed))) {
            return QString::fromLatin1(*stored);
        }
    }
    qFatal("no check digits for %d", body);
}

// The user's part in one showing of the identifier dialog: type, then press the button if it
// can be pressed.
inline std::function<int(QDialog&)> TypeAndConfirm(const QString& typed) {
    // The text is captured by value because the script runs later, when the dialog is shown.
    return [typed](QDialog& dialog) {
        auto& form1 = static_cast<TForm1&>(dialog);
        // SetUp creates one dialog per test, so this also catches text left behind by an earlier
        // Add.
        if (!form1.AddID()->text().isEmpty() || form1.Button1()->isEnabled()) {
            qFatal("the dialog did not start empty");
        }
        TypeText(form1.AddID(), typed);
        // A disabled button is left alone, and the dialog's result is then returned as it stands.
        if (form1.Button1()->isEnabled()) {
            form1.Button1()->click();
        }
        return dialog.result();
    };
}

inline QStringList Items(const QListWidget* list) {
    QStringList items;
    for (int row = 0; row < list->count(); ++row) {
        items << list->item(row)->text();
    }
    return items;
}

inline QStringList Items(const QComboBox* box) {
    QStringList items;
    for (int index = 0; index < box->count(); ++index) {
        items << box->itemText(index);
    }
    return items;
}

// The real passport window with a real identifier dialog, driven through the scripted platform.
class ParticipantsFixture : protected PassportWindowFixture {
protected:
    ListControls m_authors{};
    ListControls m_teachers{};
    QComboBox* m_leader = nullptr;
    QLabel* m_leaderLabel = nullptr;

    ListControls& Which(bool teachers) { return teachers ? m_teachers : m_authors; }
    // Points into the window's own array, so slots beyond the listed entries can be read too, as
    // the tests do to check that they are blank.
    ParticipantRecord* Records(bool teachers) {
        return teachers ? m_window->FTeachers.data() : m_window->FAuthors.data();
    }

    // Presses the list's add button and types into the dialog.
    void Add(const ListControls& list, const QString& typed) {
        // Queued first because click() runs the handler before it returns, and the dialog is shown
        // within that call.
        m_platform.modalScripts.push_back(TypeAndConfirm(typed));
        list.add->click();
    }

    // Adds an entry and types its three names.
    void AddNamed(const ListControls& list, const QString& typed, const QStringList& names) {
        Add(list, typed);
        // Relies on Add having selected the new entry, since typed names go to the selected one;
        // names must hold three strings, and {} stands for an empty one.
        for (int field = 0; field < 3; ++field) {
            TypeText(list.names[field], names[field]);
        }
    }

    void Delete(const ListControls& list, int row,
                Platform::Answer answer = Platform::Answer::Yes) {
        // Selects the row first because the remove button acts on the selected entry; the
        // selection therefore moves even when the answer is No.
        list.list->setCurrentRow(row);
        m_platform.messageAnswers.push_back(answer);
        list.remove->click();
    }

    static QStringList Shown(const ListControls& list) {
        return {list.names[0]->text(), list.names[1]->text(), list.names[2]->text()};
    }

    static bool NamesUsable(const ListControls& list) {
        for (QLineEdit* edit : list.names) {
            if (edit->isReadOnly() || FieldColourOf(edit) != FieldColour::Window) {
                return false;
            }
        }
        return true;
    }

    static bool NamesIdle(const ListControls& list) {
        for (QLineEdit* edit : list.names) {
            // Not the opposite of NamesUsable: the edits must also be empty, and a mix of states
            // fails both checks.
            if (!edit->isReadOnly() || FieldColourOf(edit) != FieldColour::ButtonFace ||
                !edit->text().isEmpty()) {
                return false;
            }
        }
        return true;
    }

    void SetUp() {
        // Clears the scripts, answers and recorded messages of the previous test before the new
        // window receives the platform.
        m_platform = ScriptedPlatform();
        m_window = std::make_unique<TPasport>(m_platform);
        m_window->AttachDialogs(nullptr, new TForm1(m_window.get()));
        m_authors = {Control<QGroupBox>("AuthorsGroup"),
                     Control<QListWidget>("AuthorsListBox"),
                     Control<QPushButton>("AuthorAdd"),
                     Control<QPushButton>("AuthorDelete"),
                     {Control<QLineEdit>("AuthorsLastname"), Control<QLineEdit>("AuthorsName"),
                      Control<QLineEdit>("AuthorsPatronymic")}};
        m_teachers = {Control<QGroupBox>("TeachersGroup"),
                      Control<QListWidget>("TeachersListBox"),
                      Control<QPushButton>("TeacherAdd"),
                      Control<QPushButton>("TeacherDelete"),
                      {Control<QLineEdit>("TeachersLastname"), Control<QLineEdit>("TeachersName"),
                       Control<QLineEdit>("TeachersPatronymic")}};
        m_leader = Control<QComboBox>("LeaderID");
        m_leaderLabel = Control<QLabel>("LeaderID_Label");
    }
    void TearDown() { m_window.reset(); }
};
