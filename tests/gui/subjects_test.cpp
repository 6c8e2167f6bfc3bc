/*
 * Tests the section dialog: its layout, its focus order, the rules that tie its check boxes
 * together, and the ways it closes. Boxes 1 to 21 are main sections, 22 and 24 additional ones,
 * and 25 to 28 the languages of linguistics, box 6. The rules are written down twice, as a model
 * that computes the state after a click and as a check of the state on show. Fixed click sequences
 * use the check beside their expected results, and the random test uses both. Each test starts
 * with a new dialog, since a dialog keeps its state between showings.
 */
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTimer>
#include <QtTest>
#include <array>

#include "FieldColours.h"
#include "FieldLimits.h"
#include "TSubjects.h"
#include "subject_clicks.h"

namespace {

constexpr int kBoxCount = 29;  // indexed by box number; 0 and 23 do not exist
using BoxStates = std::array<bool, kBoxCount>;

// The numbers come in ascending order, so lists built by walking through them are sorted as well.
QList<int> AllBoxNumbers() {
    QList<int> numbers;
    for (int number = 1; number <= 28; ++number) {
        if (number != 23) {
            numbers.append(number);
        }
    }
    return numbers;
}

bool IsMain(int number) {
    return number >= 1 && number <= 21;
}
// Languages do not count as main sections themselves; they count only through box 6.
bool IsLanguage(int number) {
    return number >= 25 && number <= 28;
}

// Gives the main boxes that must be disabled once two are chosen: keeping 11 and 12 leaves the
// other 19.
QList<int> MainExcept(const QList<int>& kept) {
    QList<int> numbers;
    for (int number = 1; number <= 21; ++number) {
        if (!kept.contains(number)) {
            numbers.append(number);
        }
    }
    return numbers;
}

const QList<int> kLanguages{25, 26, 27, 28};

// The braces set every entry to false, so the entries without a box have a fixed value and never
// look checked.
BoxStates CheckedStates(const TSubjects& dialog) {
    BoxStates states{};
    for (int number : AllBoxNumbers()) {
        states[number] = SubjectBox(dialog, number)->isChecked();
    }
    return states;
}

// Linguistics counts once however many languages are checked: 6, 25, 26 and 8 make two.
int MainCount(const BoxStates& checked) {
    int count = 0;
    for (int number = 1; number <= 21; ++number) {
        count += checked[number] ? 1 : 0;
    }
    return count;
}

bool AnyLanguage(const BoxStates& checked) {
    return checked[25] || checked[26] || checked[27] || checked[28];
}

// The checked states that one user click leads to, from the table of transitions.
BoxStates AfterClick(BoxStates checked, int number) {
    // The click itself comes first, and the steps below react to the new state. The array is a
    // copy, so the caller keeps the state from before the click.
    checked[number] = !checked[number];
    if (number == 6) {
        // Clearing matters when linguistics is unchecked, as every language must go with it. When
        // it is checked, only Russian is set.
        for (int language : kLanguages) {
            checked[language] = false;
        }
        checked[25] = checked[6];
    } else if (IsLanguage(number)) {
        // Works both ways: the first language checks linguistics, and losing the last one unchecks
        // it.
        checked[6] = AnyLanguage(checked);
    }
    // Has to follow the language step, which may have just removed the last main section. With 26,
    // 6 and 22 checked, a click on 26 clears 6, the count falls to 0, and 22 goes too.
    if (MainCount(checked) == 0) {
        checked[22] = false;
        checked[24] = false;
    }
    return checked;
}

// The first rule that the dialog's present state breaks, or an empty text.
QString RuleViolation(const TSubjects& dialog) {
    const BoxStates checked = CheckedStates(dialog);
    const int n = MainCount(checked);
    const auto enabled = [&](int number) { return SubjectBox(dialog, number)->isEnabled(); };
    if (n > 2) {
        return QStringLiteral("more than two main sections");
    }
    for (int number : AllBoxNumbers()) {
        bool expected = true;
        if (IsMain(number)) {
            // With two main sections chosen, only those two stay enabled, so that the user can
            // still give one up.
            expected = n < 2 || checked[number];
        } else if (IsLanguage(number)) {
            // A language checks linguistics. With two other main sections chosen that would make a
            // third, so the languages are closed unless linguistics is one of the two.
            expected = n < 2 || checked[6];
        } else {
            // What remains is 22 and 24, which can only accompany a main section.
            expected = n >= 1;
        }
        if (enabled(number) != expected) {
            return QStringLiteral("CheckBox%1 enabled: %2").arg(number).arg(enabled(number));
        }
    }
    if (n == 0 && (checked[22] || checked[24])) {
        return QStringLiteral("an additional section without a main one");
    }
    // Covers both directions: linguistics without a language is as wrong as a language without
    // linguistics.
    if (checked[6] != AnyLanguage(checked)) {
        return QStringLiteral("linguistics and its languages disagree");
    }
    const auto* field = dialog.findChild<QLineEdit*>(QStringLiteral("subjectLingvoOtherEdit"));
    if (field->isEnabled() != checked[28]) {
        return QStringLiteral("the other-language field does not follow \"другое\"");
    }
    // The colour has to change together with the enabled state: window colour while the field can
    // be typed in, menu bar colour otherwise.
    if (FieldColourOf(field) != (checked[28] ? FieldColour::Window : FieldColour::MenuBar)) {
        return QStringLiteral("the other-language field has the wrong colour");
    }
    if (!checked[28] && !field->text().isEmpty()) {
        return QStringLiteral("the other-language field keeps text without \"другое\"");
    }
    return {};
}

// Types as a user would; QTest::keyClicks takes Latin-1 only.
void TypeInto(QWidget* field, const QString& text) {
    // The character travels as the event's text, since Cyrillic letters have no key code to use
    // here. One event per QChar is enough for the Cyrillic words typed in these tests; a character
    // made of two QChars would be split.
    for (const QChar character : text) {
        QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(character),
                            Qt::NoModifier);
    }
}

// Gives the checked boxes as an ascending list, the form in which the tests write their expected
// results.
QList<int> Numbers(const BoxStates& states) {
    QList<int> numbers;
    for (int number : AllBoxNumbers()) {
        if (states[number]) {
            numbers.append(number);
        }
    }
    return numbers;
}

}  // namespace

class SubjectsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void dialogWindow();
    void controls_data();
    void controls();
    void controlsDoNotOverlap();
    void focusOrder();
    void clickSequences_data();
    void clickSequences();
    void otherLanguageField_data();
    void otherLanguageField();
    void randomClicksKeepRules();
    void languagesAreReadWhenAsked();
    void closingKeepsTheState();
    void keysDoNotEndTheDialog_data();
    void keysDoNotEndTheDialog();
};

void SubjectsTest::dialogWindow() {
    TSubjects dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Разделы фестиваля, к которым относится работа"));
    QCOMPARE(dialog.size(), QSize(664, 393));
    // Equal limits mean that the user cannot resize the window.
    QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
    const Qt::WindowFlags flags = dialog.windowFlags();
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
    QCOMPARE(dialog.font().family(), QStringLiteral("Tahoma"));
    QCOMPARE(dialog.font().pixelSize(), 11);
    dialog.show();
    // Read only after show(), when the window has been placed.
    QCOMPARE(dialog.pos(), QPoint(0, 0));
}

void SubjectsTest::controls_data() {
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QRect>("place");  // labels: width and height are their own

    // The row's name is also the control's object name, by which the test finds it. Captions are
    // converted from UTF-8 because they are plain char literals with Cyrillic text.
    const auto row = [](const char* name, const char* parent, const char* caption, QRect place) {
        QTest::newRow(name) << QString::fromLatin1(parent) << QString::fromUtf8(caption) << place;
    };
    row("Label1", "TSubjects",
        "Работа может быть отнесена к одному или двум основным разделам:", {8, 8, 0, 0});
    row("GroupBox1", "TSubjects", "Научно-исследовательский раздел", {7, 27, 649, 190});
    row("GroupBox2", "TSubjects", "Другие разделы", {8, 223, 649, 82});
    // The space at the start belongs to the caption and is compared too.
    row("Label2", "TSubjects",
        " Разделы «В помощь учителю» и конкурс «Учебный проект» можно указать только в дополнение "
        "к основным разделам.",
        {8, 311, 0, 0});
    row("Button1", "TSubjects", "Выбрать", {524, 348, 75, 25});
    row("GroupBox3", "TSubjects", "Дополнительные разделы", {9, 330, 215, 58});
    row("GroupBox5", "TSubjects", "Конкурсный раздел", {230, 330, 219, 58});
    row("CheckBox1", "GroupBox1", "Астрономия, космонавтика и авиация", {16, 24, 215, 17});
    row("CheckBox2", "GroupBox1", "Биология", {16, 47, 169, 17});
    row("CheckBox3", "GroupBox1", "География", {16, 70, 169, 17});
    row("CheckBox4", "GroupBox1", "История, археология", {17, 116, 169, 17});
    row("CheckBox5", "GroupBox1", "Искусствоведение", {16, 139, 169, 17});
    row("CheckBox6", "GroupBox1", "Лингвистика:", {237, 24, 84, 17});
    row("CheckBox7", "GroupBox1", "Литературоведение", {237, 139, 169, 17});
    row("CheckBox8", "GroupBox1", "Математика", {237, 162, 169, 17});
    row("CheckBox9", "GroupBox1", "Религиоведение", {460, 24, 169, 17});
    row("CheckBox10", "GroupBox1", "Экономика, социология и право", {460, 139, 186, 17});
    row("CheckBox11", "GroupBox1", "Физика", {460, 47, 132, 17});
    row("CheckBox12", "GroupBox1", "Химия", {460, 93, 132, 17});
    row("CheckBox13", "GroupBox1", "Здоровье человека", {16, 93, 132, 17});
    row("CheckBox14", "GroupBox1", "Физкультура и спорт", {460, 70, 132, 17});
    row("CheckBox15", "GroupBox1", "Экология", {460, 116, 132, 17});
    row("CheckBox25", "GroupBox1", "русский язык", {255, 47, 178, 17});
    row("CheckBox26", "GroupBox1", "английский язык", {255, 70, 178, 17});
    row("CheckBox27", "GroupBox1", "немецкий язык", {255, 93, 178, 17});
    // The box ends at 255 + 51 = 306 and the field beside it starts at 312, so a wider font soon
    // needs room taken from the field.
    row("CheckBox28", "GroupBox1", "другое", {255, 116, 51, 17});
    row("subjectLingvoOtherEdit", "GroupBox1", "", {312, 116, 130, 21});
    row("CheckBox16", "GroupBox2", "Художественное творчество", {459, 50, 169, 17});
    row("CheckBox17", "GroupBox2", "Техническое творчество", {459, 27, 169, 17});
    row("CheckBox18", "GroupBox2", "Информационные технологии", {16, 27, 169, 17});
    row("CheckBox19", "GroupBox2", "Литературное творчество", {237, 27, 169, 17});
    row("CheckBox20", "GroupBox2", "Музыкальное творчество", {237, 50, 160, 17});
    row("CheckBox21", "GroupBox2", "Краеведение", {16, 50, 159, 17});
    row("CheckBox22", "GroupBox3", "В помощь учителю", {16, 27, 129, 17});
    row("CheckBox24", "GroupBox5", "Учебный проект", {16, 26, 113, 17});
}

void SubjectsTest::controls() {
    QFETCH(QString, parent);
    QFETCH(QString, caption);
    QFETCH(QRect, place);
    TSubjects dialog;
    // The search goes through all levels, so controls inside the group boxes are found by name
    // alone. The parent is therefore compared separately.
    const auto* control = dialog.findChild<QWidget*>(QString::fromLatin1(QTest::currentDataTag()));
    QVERIFY(control != nullptr);
    QCOMPARE(control->parentWidget()->objectName(), parent);
    QString shown;
    // Check boxes and push buttons both take this branch, as both are abstract buttons.
    if (const auto* button = qobject_cast<const QAbstractButton*>(control)) {
        shown = button->text();
    } else if (const auto* label = qobject_cast<const QLabel*>(control)) {
        shown = label->text();
    } else if (const auto* group = qobject_cast<const QGroupBox*>(control)) {
        shown = group->title();
    } else if (const auto* edit = qobject_cast<const QLineEdit*>(control)) {
        shown = edit->text();
        QCOMPARE(edit->maxLength(), kOtherLanguageLimit);
    }
    QCOMPARE(shown, caption);
    // Labels are listed with zero width and height, which makes the size empty, so only their
    // position is compared.
    if (place.size().isEmpty()) {
        QCOMPARE(control->pos(), place.topLeft());
    } else if (qobject_cast<const QCheckBox*>(control)) {
        // A box may grow to show its caption in a wider font than the designed one.
        QCOMPARE(control->pos(), place.topLeft());
        QCOMPARE(control->height(), place.height());
        QVERIFY(control->width() >= place.width());
    } else if (qobject_cast<const QLineEdit*>(control)) {
        // The field may give "другое" room from its left and keeps its right edge.
        QCOMPARE(control->y(), place.y());
        QCOMPARE(control->height(), place.height());
        // Both sides use QRect's right(), which is x + width - 1, here 312 + 130 - 1 = 441. A
        // field that starts further right must be narrower by the same amount.
        QCOMPARE(control->geometry().right(), place.right());
        QVERIFY(control->x() >= place.x());
    } else {
        QCOMPARE(control->geometry(), place);
    }
}

// Whatever the font, widened boxes cover no other control and stay inside their parent.
void SubjectsTest::controlsDoNotOverlap() {
    TSubjects dialog;
    for (const QWidget* parent : dialog.findChildren<QGroupBox*>()) {
        // Only direct children share one coordinate system, so only their rectangles can be
        // compared with each other.
        const QList<QWidget*> controls = parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
        for (const QWidget* control : controls) {
            // A child's geometry is given in its parent's coordinates, the same ones that rect()
            // uses.
            QVERIFY2(parent->rect().contains(control->geometry()),
                     qPrintable(control->objectName()));
            for (const QWidget* other : controls) {
                QVERIFY2(control == other || !control->geometry().intersects(other->geometry()),
                         qPrintable(control->objectName() + QStringLiteral(" covers ") +
                                    other->objectName()));
            }
        }
    }
}

void SubjectsTest::focusOrder() {
    TSubjects dialog;
    // Boxes 22 and 24 and the language field belong here although a new dialog has them disabled:
    // the chain holds disabled widgets too.
    const QStringList expected = {
        QStringLiteral("CheckBox1"),  QStringLiteral("CheckBox2"),
        QStringLiteral("CheckBox3"),  QStringLiteral("CheckBox4"),
        QStringLiteral("CheckBox5"),  QStringLiteral("CheckBox6"),
        QStringLiteral("CheckBox7"),  QStringLiteral("CheckBox8"),
        QStringLiteral("CheckBox9"),  QStringLiteral("CheckBox10"),
        QStringLiteral("CheckBox11"), QStringLiteral("CheckBox12"),
        QStringLiteral("CheckBox13"), QStringLiteral("CheckBox14"),
        QStringLiteral("CheckBox15"), QStringLiteral("CheckBox25"),
        QStringLiteral("CheckBox26"), QStringLiteral("CheckBox27"),
        QStringLiteral("CheckBox28"), QStringLiteral("subjectLingvoOtherEdit"),
        QStringLiteral("CheckBox16"), QStringLiteral("CheckBox17"),
        QStringLiteral("CheckBox18"), QStringLiteral("CheckBox19"),
        QStringLiteral("CheckBox20"), QStringLiteral("CheckBox21"),
        QStringLiteral("Button1"),    QStringLiteral("CheckBox22"),
        QStringLiteral("CheckBox24"),
    };
    QStringList chain;
    QWidget* widget = SubjectBox(dialog, 1);
    // The chain is a ring, so the walk ends when it is back at its first box. The test stands at
    // the bottom of the loop because the start is also the stop.
    do {
        // Leaves out labels, group boxes and the dialog itself, which are in the ring but cannot
        // be reached with Tab.
        if (widget->focusPolicy() & Qt::TabFocus) {
            chain.append(widget->objectName());
        }
        widget = widget->nextInFocusChain();
    } while (widget != SubjectBox(dialog, 1));
    QCOMPARE(chain, expected);
}

void SubjectsTest::clickSequences_data() {
    QTest::addColumn<QList<int>>("clicks");
    QTest::addColumn<QList<int>>("checked");
    QTest::addColumn<QList<int>>("disabled");

    // The boxes disabled whenever no main section is chosen.
    const QList<int> additional{22, 24};
    QTest::newRow("first showing") << QList<int>{} << QList<int>{} << additional;
    // At the limit without linguistics the other 19 main boxes and all four languages are closed,
    // while 22 and 24 are open.
    QTest::newRow("physics and chemistry")
        << QList<int>{11, 12} << QList<int>{11, 12} << MainExcept({11, 12}) + kLanguages;
    // The second click on 12 brings the count from two back to one, and every box is open again.
    QTest::newRow("unchecking one of two frees the others")
        << QList<int>{11, 12, 12} << QList<int>{11} << QList<int>{};
    QTest::newRow("linguistics brings russian")
        << QList<int>{6} << QList<int>{6, 25} << QList<int>{};
    QTest::newRow("unchecking linguistics clears languages")
        << QList<int>{6, 26, 27, 28, 6} << QList<int>{} << additional;
    // Russian comes only with a click on linguistics itself, not when another language checks it.
    QTest::newRow("german alone checks linguistics only")
        << QList<int>{27} << QList<int>{6, 27} << QList<int>{};
    QTest::newRow("linguistics and mathematics keep languages open")
        << QList<int>{6, 8} << QList<int>{6, 8, 25} << MainExcept({6, 8});
    // Box 26 adds a language to a section that is already counted, so it is allowed although two
    // are chosen.
    QTest::newRow("a language at the limit keeps n at two")
        << QList<int>{6, 8, 26} << QList<int>{6, 8, 25, 26} << MainExcept({6, 8});
    // The click on 27 raises the count from one to two through box 6 and so closes the remaining
    // main boxes.
    QTest::newRow("a language as the second main section")
        << QList<int>{8, 27} << QList<int>{6, 8, 27} << MainExcept({6, 8});
    QTest::newRow("unchecking the only language")
        << QList<int>{26, 26} << QList<int>{} << additional;
    QTest::newRow("unchecking the default language")
        << QList<int>{6, 25} << QList<int>{} << additional;
    QTest::newRow("unchecking one of two languages")
        << QList<int>{25, 26, 25} << QList<int>{6, 26} << QList<int>{};
    // Losing its only language unchecks linguistics, the count drops from two to one, and all the
    // boxes open.
    QTest::newRow("unchecking the last language at the limit")
        << QList<int>{8, 26, 26} << QList<int>{8} << QList<int>{};
    QTest::newRow("unchecking linguistics at the limit")
        << QList<int>{6, 11, 27, 6} << QList<int>{11} << QList<int>{};
    QTest::newRow("additional sections beside a main one")
        << QList<int>{2, 22, 24} << QList<int>{2, 22, 24} << QList<int>{};
    QTest::newRow("additional sections go with the last main one")
        << QList<int>{2, 22, 24, 2} << QList<int>{} << additional;
    // One click sets off a chain: without 26 there is no language, so 6 goes, no main section is
    // left, and 22 and 24 go as well.
    QTest::newRow("additional sections go with the last language")
        << QList<int>{26, 22, 24, 26} << QList<int>{} << additional;
    QTest::newRow("additional sections stay while a main one is left")
        << QList<int>{2, 21, 22, 24, 21} << QList<int>{2, 22, 24} << QList<int>{};
    QTest::newRow("teacher's help changes only itself")
        << QList<int>{18, 19, 22, 22} << QList<int>{18, 19} << MainExcept({18, 19}) + kLanguages;
    // The click on 6 brings 25, then 26 is added and 25 removed, so linguistics stays with English
    // alone. Box 18 fills the second main place, and 22 and 24 join them.
    QTest::newRow("four at once") << QList<int>{6, 26, 25, 18, 22, 24}
                                  << QList<int>{6, 18, 22, 24, 26} << MainExcept({6, 18});
}

void SubjectsTest::clickSequences() {
    QFETCH(QList<int>, clicks);
    QFETCH(QList<int>, checked);
    QFETCH(QList<int>, disabled);
    TSubjects dialog;
    // Zero also proves that each box was enabled at its turn, since the helper stops at a disabled
    // one.
    QCOMPARE(ClickSubjectBoxes(dialog, clicks), 0);
    QList<int> shownChecked;
    QList<int> shownDisabled;
    for (int number : AllBoxNumbers()) {
        if (SubjectBox(dialog, number)->isChecked()) {
            shownChecked.append(number);
        }
        if (!SubjectBox(dialog, number)->isEnabled()) {
            shownDisabled.append(number);
        }
    }
    // Lets the rows list their numbers in any order, while the lists read from the dialog are
    // ascending already.
    std::sort(checked.begin(), checked.end());
    std::sort(disabled.begin(), disabled.end());
    QCOMPARE(shownChecked, checked);
    QCOMPARE(shownDisabled, disabled);
    // Beyond the expected boxes, this covers what the rows leave out, such as the state and colour
    // of the language field.
    QCOMPARE(RuleViolation(dialog), QString());
}

void SubjectsTest::otherLanguageField_data() {
    QTest::addColumn<QList<int>>("before");  // clicks before typing; "другое" ends checked
    QTest::addColumn<QList<int>>("after");   // clicks that leave "другое" unchecked
    QTest::addColumn<QList<int>>("checked");

    QTest::newRow("unchecking other") << QList<int>{28} << QList<int>{28} << QList<int>{};
    QTest::newRow("unchecking other beside russian")
        << QList<int>{25, 28} << QList<int>{28} << QList<int>{6, 25};
    QTest::newRow("unchecking linguistics") << QList<int>{28} << QList<int>{6} << QList<int>{};
    // Here 8 stays checked after linguistics is cleared, so the field must be emptied even when
    // another section remains.
    QTest::newRow("unchecking linguistics at the limit")
        << QList<int>{8, 27, 28} << QList<int>{6} << QList<int>{8};
    // The click on 6 brings Russian and 28 joins it; the second click on 6 clears both.
    QTest::newRow("unchecking linguistics after russian")
        << QList<int>{6, 28} << QList<int>{6} << QList<int>{};
}

void SubjectsTest::otherLanguageField() {
    QFETCH(QList<int>, before);
    QFETCH(QList<int>, after);
    QFETCH(QList<int>, checked);
    TSubjects dialog;
    auto* field = dialog.findChild<QLineEdit*>(QStringLiteral("subjectLingvoOtherEdit"));
    QVERIFY(!field->isEnabled());
    QCOMPARE(FieldColourOf(field), FieldColour::MenuBar);

    QCOMPARE(ClickSubjectBoxes(dialog, before), 0);
    QVERIFY(field->isEnabled());
    QCOMPARE(FieldColourOf(field), FieldColour::Window);
    TypeInto(field, QStringLiteral("эсперанто"));
    // The typed title is reported at once, without the dialog being confirmed.
    QCOMPARE(dialog.CurrentLanguages().otherTitle, QStringLiteral("эсперанто"));

    QCOMPARE(ClickSubjectBoxes(dialog, after), 0);
    // The text must vanish whichever way "другое" was unchecked, directly or through linguistics.
    QCOMPARE(field->text(), QString());
    QVERIFY(!field->isEnabled());
    QCOMPARE(FieldColourOf(field), FieldColour::MenuBar);
    QCOMPARE(Numbers(CheckedStates(dialog)), checked);

    // Each row leaves at most one main section, so box 28 is open again. Checking it must bring
    // back an empty field, not the earlier text.
    QCOMPARE(ClickSubjectBoxes(dialog, {28}), 0);
    QVERIFY(field->isEnabled());
    QCOMPARE(field->text(), QString());
}

// From the first state, 12000 random clicks on enabled boxes, with some typing into the
// other-language field; after each click the dialog must show the transition's result and keep
// every rule.
void SubjectsTest::randomClicksKeepRules() {
    // The fixed seed makes every run draw the same numbers, so a failure can be repeated.
    QRandomGenerator random(20132014);
    const QList<int> numbers = AllBoxNumbers();
    // 200 sequences of 60 clicks, each with a new dialog, so the early states are visited often
    // too.
    for (int sequence = 0; sequence < 200; ++sequence) {
        TSubjects dialog;
        auto* field = dialog.findChild<QLineEdit*>(QStringLiteral("subjectLingvoOtherEdit"));
        QString history = QStringLiteral("sequence %1:").arg(sequence);
        for (int step = 0; step < 60; ++step) {
            // Built anew at each step, because any click may open or close other boxes. It cannot
            // be empty while the rules hold: below the limit the main boxes are open, and at the
            // limit the two checked ones are.
            QList<int> enabled;
            for (int number : numbers) {
                if (SubjectBox(dialog, number)->isEnabled()) {
                    enabled.append(number);
                }
            }
            const int number = enabled.at(random.bounded(int(enabled.size())));
            // Computed before the click, because the model starts from the state that the click is
            // about to change.
            const BoxStates expected = AfterClick(CheckedStates(dialog), number);
            SubjectBox(dialog, number)->click();
            // Collects the clicks so that the message for a broken rule tells how to reach that
            // state.
            history += QStringLiteral(" %1").arg(number);
            QCOMPARE(Numbers(CheckedStates(dialog)), Numbers(expected));
            const QString violation = RuleViolation(dialog);
            QVERIFY2(violation.isEmpty(), qPrintable(history + QStringLiteral(": ") + violation));
            // Types after about one click in three while the field is open, which gives later
            // clicks some text that they have to clear.
            if (field->isEnabled() && random.bounded(3) == 0) {
                TypeInto(field, QStringLiteral("язык"));
            }
        }
    }
}

void SubjectsTest::languagesAreReadWhenAsked() {
    TSubjects dialog;
    QCOMPARE(dialog.CurrentLanguages(), LanguageChoice{});
    // The click on 6 brings Russian, so the first flag is set as well although 25 is not clicked.
    QCOMPARE(ClickSubjectBoxes(dialog, {6, 27, 28}), 0);
    TypeInto(dialog.findChild<QLineEdit*>(QStringLiteral("subjectLingvoOtherEdit")),
             QStringLiteral("латынь"));
    QCOMPARE(dialog.CurrentLanguages(),
             (LanguageChoice{true, false, true, true, QStringLiteral("латынь")}));
    // Removing 25 and 28 leaves German, so linguistics stays checked while 26 is added. The title
    // is empty again because "другое" has been unchecked.
    QCOMPARE(ClickSubjectBoxes(dialog, {25, 28, 26}), 0);
    QCOMPARE(dialog.CurrentLanguages(), (LanguageChoice{false, true, true, false, QString()}));
}

// "Выбрать" ends the modal loop with OK, the close box with Cancel; neither touches the boxes, and
// the next showing starts where the last one ended.
void SubjectsTest::closingKeepsTheState() {
    TSubjects dialog;
    auto* choose = dialog.findChild<QPushButton*>(QStringLiteral("Button1"));
    // Queued before exec(), which blocks until the dialog closes, and run once its event loop
    // starts. Otherwise nothing would ever end the showing.
    QTimer::singleShot(0, &dialog, [&] {
        ClickSubjectBoxes(dialog, {6, 26, 8, 22});
        dialog.close();
    });
    QCOMPARE(dialog.exec(), int(QDialog::Rejected));
    const BoxStates afterCancel = CheckedStates(dialog);
    // Box 25 was not clicked; it came with linguistics.
    QCOMPARE(Numbers(afterCancel), (QList<int>{6, 8, 22, 25, 26}));
    // Linguistics and mathematics are the two main sections, so physics is closed.
    QVERIFY(!SubjectBox(dialog, 11)->isEnabled());

    BoxStates seenAtStart{};
    // The state is only recorded here and compared after exec(), since a check that failed inside
    // the callback would skip the click that ends the showing.
    QTimer::singleShot(0, &dialog, [&] {
        seenAtStart = CheckedStates(dialog);
        choose->click();
    });
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));
    QCOMPARE(Numbers(seenAtStart), Numbers(afterCancel));
    QCOMPARE(Numbers(CheckedStates(dialog)), Numbers(afterCancel));
    QCOMPARE(RuleViolation(dialog), QString());
}

void SubjectsTest::keysDoNotEndTheDialog_data() {
    QTest::addColumn<QString>("focused");
    QTest::addColumn<int>("key");
    const QString field = QStringLiteral("subjectLingvoOtherEdit");
    const QString choose = QStringLiteral("Button1");
    const QString box = QStringLiteral("CheckBox26");
    // Qt has separate codes for the main Enter key, Key_Return, and the keypad's, Key_Enter, so
    // each gets a row.
    QTest::newRow("Enter while typing a language") << field << int(Qt::Key_Return);
    QTest::newRow("keypad Enter while typing a language") << field << int(Qt::Key_Enter);
    QTest::newRow("Escape while typing a language") << field << int(Qt::Key_Escape);
    QTest::newRow("Escape on \"Выбрать\"") << choose << int(Qt::Key_Escape);
    QTest::newRow("Enter on a box") << box << int(Qt::Key_Return);
    QTest::newRow("Escape on a box") << box << int(Qt::Key_Escape);
}

// The dialog has neither a default nor a cancel button: Escape leaves it open wherever the focus
// is, Enter everywhere but on "Выбрать" itself, and the close box still cancels.
void SubjectsTest::keysDoNotEndTheDialog() {
    QFETCH(QString, focused);
    QFETCH(int, key);
    TSubjects dialog;
    auto* field = dialog.findChild<QLineEdit*>(QStringLiteral("subjectLingvoOtherEdit"));
    // Needed because the result of exec() cannot tell the cases apart: Escape closing the dialog
    // would give Rejected just as close() does.
    bool openAfterKey = false;
    QTimer::singleShot(0, &dialog, [&] {
        // Keyboard focus takes effect only in an active window. If the wait fails, the warning
        // explains a later failure and the test still goes on to close the dialog.
        if (!QTest::qWaitForWindowActive(&dialog)) {
            qWarning("the dialog did not become active");
        }
        // Opens the language field, which must be enabled to take focus and text. Only one main
        // section is chosen, so box 26 is open as well.
        ClickSubjectBoxes(dialog, {6, 28});
        field->setFocus();
        TypeInto(field, QStringLiteral("латынь"));
        QWidget* target = dialog.findChild<QWidget*>(focused);
        target->setFocus();
        // A key that the control does not handle passes to its parents and so to the dialog, where
        // QDialog would by default act on Enter and Escape.
        QTest::keyClick(target, Qt::Key(key));
        openAfterKey = dialog.isVisible();
        dialog.close();
    });
    QCOMPARE(dialog.exec(), int(QDialog::Rejected));
    QVERIFY(openAfterKey);
    // The key must not have changed or cleared what was typed either.
    QCOMPARE(field->text(), QStringLiteral("латынь"));
}

QTEST_MAIN(SubjectsTest)
#include "subjects_test.moc"
