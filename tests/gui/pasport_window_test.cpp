/*
 * Drives the passport window with simulated keys, clicks and clipboard pastes, then compares what
 * its widgets show with literals, the field limits and the help texts. QtTest calls init and
 * cleanup around each test function and each data row, so every case gets a window of its own and
 * no widget state passes from one to the next. Widgets are found by a name string at run time, so
 * a renamed control shows up here as a failing test and not as a build error. A slot ending in
 * _data fills the table for the slot with the same name without that ending.
 */
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include "FieldColours.h"
#include "FieldHelp.h"
#include "FieldLimits.h"
#include "FindControl.h"
#include "PassportWindowFixture.h"
#include "ScriptedPlatform.h"
#include "TPasport.h"

namespace {

// The FieldHelp texts separate lines with CR LF, while QPlainTextEdit::toPlainText() gives a
// single LF. Without this conversion every multi-line comparison with a memo would fail. The
// parameter is taken by value because replace() changes the string in place.
QString ShownText(QString crlfText) {
    return crlfText.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

// The text expected in HelpMemo before any field has been visited. It is written out with plain
// LF, so it compares with toPlainText() directly and does not go through ShownText. The spaces
// before some line breaks belong to the text and must stay.
QString OpeningHelp() {
    return QStringLiteral(
        "Название работы\n\nСтарайтесь дать работе информативное и \nконкретное название, в "
        "точности отражающее ее \nсуть. Избегайте общих и «наукообразных» \nназваний (например, "
        "«к вопросу о…»). При \nнеобходимости указывайте в названии \nсущественную информацию "
        "о работе (например, \nназвание «Сборник стихотворений «Весна» \nинформативнее, чем "
        "просто «Весна»).\n\nДлина ограничена 250 символами.");
}

}  // namespace

class PasportWindowTest : public QObject, protected PassportWindowFixture {
    Q_OBJECT

private Q_SLOTS:
    // A failed check in init makes QtTest skip the body of that test, so the tests can use
    // m_window without testing it for null. The focus and key tests below rely on the window being
    // open and active.
    void init() { QVERIFY(OpenActiveWindow()); }
    void cleanup() { m_window.reset(); }

    void windowSettings() {
        QCOMPARE(m_window->windowTitle(),
                 QStringLiteral(
                     "Фестиваль «Вельмора» - Электронный паспорт работы (2013 / 2014) v.2.2.2"));
        QCOMPARE(m_window->size(), QSize(787, 502));
        // Equal minimum and maximum sizes are what stops the user from resizing the window. The
        // missing maximize button checked next belongs to the same rule.
        QCOMPARE(m_window->minimumSize(), m_window->maximumSize());
        QVERIFY(!(m_window->windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(m_window->windowFlags() & Qt::WindowMinimizeButtonHint);
        auto* tabs = Control<QTabWidget>("SectionsTabs");
        QCOMPARE(tabs->count(), 4);
        const QStringList captions{
            QStringLiteral("Информация о работе"), QStringLiteral("Картинка"),
            QStringLiteral("Авторы и руководители"), QStringLiteral("Комментарии")};
        // The page order matters beyond the captions: other tests select pages by number, 0 for
        // the work fields, 2 for the people and 3 for the comments.
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(tabs->tabText(i), captions[i]);
        }
        QCOMPARE(tabs->currentIndex(), 0);
    }

    // Checks the values the window holds outside its widgets. Zero in FSubjectIds stands for an
    // unused place, which agrees with the "[ Раздел не задан ]" caption of subj1 in a new window.
    void heldStateAtStart() {
        QCOMPARE(m_window->FSchoolYearId, 11);
        QCOMPARE(m_window->FSubjectIds, (std::array<int, 5>{0, 0, 0, 0, 0}));
        for (const ParticipantRecord& record : m_window->FAuthors) {
            QCOMPARE(record, ParticipantRecord());
        }
        // The title table has gaps: entries 0 and 23 are empty although 24 and 27 are filled. Code
        // that walks the table has to expect empty titles in the middle of it.
        QCOMPARE(m_window->FSubjectTitles[0], QString());
        QCOMPARE(m_window->FSubjectTitles[23], QString());
        QCOMPARE(m_window->FSubjectTitles[6], QStringLiteral("Лингвистика"));
        QCOMPARE(m_window->FSubjectTitles[24], QStringLiteral("Конкурс «Учебный проект»"));
        QCOMPARE(m_window->FSubjectTitles[27], QStringLiteral("Немецкий язык"));
    }

    void controlsAtStart_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("text");  // caption or text; "*" = not checked
        // Each row is named after its control, so a failure report says which one is wrong.
        // Leaving out the text selects "*", as for LeaderID, where only the enabled state is
        // compared.
        const auto row = [](const char* name, bool enabled,
                            const QString& text = QStringLiteral("*")) {
            QTest::newRow(name) << QString::fromLatin1(name) << enabled << text;
        };
        row("subj1", true, QStringLiteral("[ Раздел не задан ]"));
        row("subj2", true, QString());
        row("subj5", true, QString());
        row("AuthorsGroup", true, QStringLiteral("Авторы (0)"));
        row("TeachersGroup", true, QStringLiteral("Руководители (0)"));
        row("AuthorAdd", true, QStringLiteral("Добавить"));
        row("TeacherAdd", true, QStringLiteral("Добавить"));
        row("AuthorDelete", false, QStringLiteral("Удалить"));
        row("TeacherDelete", false, QStringLiteral("Удалить"));
        row("AddImg", true, QStringLiteral("Добавить"));
        row("DelImg", false, QStringLiteral("Удалить"));
        row("WorkImgSign", false, QString());
        row("LeaderID", false);
        row("LeaderID_Label", false, QStringLiteral("Счет для оплаты направлять:"));
        row("ImgBase64", true, QStringLiteral("Base64"));
        row("Button3", true, QStringLiteral("Выбрать"));
        row("Preview", true, QStringLiteral("Предпросмотр"));
        row("SaveButton", true, QStringLiteral("Сохранить"));
        row("title", true, QString());
        row("Notes", true, QString());
    }
    void controlsAtStart() {
        QFETCH(QString, name);
        QFETCH(bool, enabled);
        QFETCH(QString, text);
        QWidget* control = Control(name.toLatin1().constData());
        QCOMPARE(control->isEnabled(), enabled);
        if (text == QLatin1String("*")) {
            return;
        }
        // At most one of the casts below succeeds, because these widget classes do not derive from
        // each other. A control of another type leaves the string empty, so a row that expects
        // text from a new kind of widget needs a branch of its own here.
        QString actual;
        if (auto* label = qobject_cast<QLabel*>(control))
            actual = label->text();
        if (auto* button = qobject_cast<QPushButton*>(control))
            actual = button->text();
        if (auto* group = qobject_cast<QGroupBox*>(control))
            actual = group->title();
        if (auto* edit = qobject_cast<QLineEdit*>(control))
            actual = edit->text();
        if (auto* memo = qobject_cast<QPlainTextEdit*>(control))
            actual = memo->toPlainText();
        QCOMPARE(actual, text);
    }

    // The name fields are read-only and not disabled, so their grey look does not come from the
    // disabled state and has to be set as a colour. WorkImgSign is disabled as well and uses a
    // different colour, hence the separate check.
    void inputsThatCannotBeUsedYetAreGrey() {
        for (const char* name : {"AuthorsLastname", "AuthorsName", "AuthorsPatronymic",
                                 "TeachersLastname", "TeachersName", "TeachersPatronymic"}) {
            auto* edit = Control<QLineEdit>(name);
            QVERIFY2(edit->isReadOnly(), name);
            QVERIFY2(FieldColourOf(edit) == FieldColour::ButtonFace, name);
        }
        QVERIFY(FieldColourOf(Control("WorkImgSign")) == FieldColour::MenuBar);
        QVERIFY(!Control("ImgBase64")->isVisibleTo(m_window.get()));
    }

    void placeholderIsDrawnOnAWhiteSurface() {
        auto* picture = Control<QLabel>("WorkImg");
        QCOMPARE(picture->geometry(), QRect(23, 30, 300, 300));
        // The placeholder is drawn into the label's pixmap, so its pixels can be read without
        // grabbing the screen.
        const QImage surface = picture->pixmap().toImage();
        QCOMPARE(surface.size(), QSize(300, 300));
        QCOMPARE(surface.pixelColor(5, 5), QColor(Qt::white));
        QCOMPARE(surface.pixelColor(128, 150), QColor(Qt::white));  // left of the text
        // Glyph shapes depend on the fonts of the machine, so the test asks for one non-white
        // pixel within x 130 to 179 and y 148 to 161 and not for an exact picture. Both loops test
        // the flag and stop at the first hit.
        bool inkInTextBox = false;
        for (int y = 148; y < 162 && !inkInTextBox; ++y) {
            for (int x = 130; x < 180 && !inkInTextBox; ++x) {
                inkInTextBox = surface.pixelColor(x, y) != QColor(Qt::white);
            }
        }
        QVERIFY(inkInTextBox);
    }

    // Splitting at LF gives one part more than there are line breaks, so 7 parts mean 6 breaks,
    // and a trailing break would add an empty part. Together with the fragments this catches a
    // lost line, a trimmed space before a break or the double space in Memo1 being collapsed.
    void staticHelpMemosHoldTheirLines() {
        QCOMPARE(Control<QPlainTextEdit>("HelpMemo")->toPlainText(), OpeningHelp());
        const QString memo2 = Control<QPlainTextEdit>("Memo2")->toPlainText();
        QCOMPARE(memo2.split(QLatin1Char('\n')).size(), 7);
        QVERIFY(memo2.startsWith(QStringLiteral("Здесь вы можете оставить записку сотруднику \n")));
        const QString memo5 = Control<QPlainTextEdit>("Memo5")->toPlainText();
        QCOMPARE(memo5.split(QLatin1Char('\n')).size(), 20);
        QVERIFY(memo5.endsWith(
            QStringLiteral("\n\nОчень желательно сделать к иллюстрации информативную подпись.")));
        const QString memo1 = Control<QPlainTextEdit>("Memo1")->toPlainText();
        QCOMPARE(memo1.split(QLatin1Char('\n')).size(), 11);
        QVERIFY(memo1.contains(QStringLiteral("в фестивале  и получить")));
        for (const char* name : {"HelpMemo", "Memo1", "Memo2", "Memo5"}) {
            QVERIFY2(Control<QPlainTextEdit>(name)->isReadOnly(), name);
        }
    }

    void lengthLimitsHoldForTypingAndPasting_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("limit");
        // The page must be the current one before the field can take the keyboard focus, and Notes
        // sits on page 3. The limits are the shared constants, so these rows check that each
        // widget obeys its constant and do not fix the number itself.
        QTest::addColumn<int>("page");
        for (const auto& [name, limit, page] :
             std::initializer_list<std::tuple<const char*, int, int>>{
                 {"title", kTitleLimit, 0},
                 {"tech_request", kTechRequestLimit, 0},
                 {"public_post_address", kPostAddressLimit, 0},
                 {"description", kMemoLimit, 0},
                 {"manual", kMemoLimit, 0},
                 {"Notes", kNotesLimit, 3},
                 {"public_post_index", kPostIndexLimit, 0},
                 {"public_phone", kPhoneLimit, 0},
                 {"public_email", kEmailLimit, 0}}) {
            QTest::newRow(name) << QString::fromLatin1(name) << limit << page;
        }
    }
    void lengthLimitsHoldForTypingAndPasting() {
        QFETCH(QString, name);
        QFETCH(int, limit);
        QFETCH(int, page);
        Control<QTabWidget>("SectionsTabs")->setCurrentIndex(page);
        QWidget* field = Control(name.toLatin1().constData());
        // The two widget classes have no common way to read their text. The second cast is used
        // without a null check, so a row may only name a QLineEdit or a QPlainTextEdit.
        const auto text = [field] {
            if (auto* edit = qobject_cast<QLineEdit*>(field))
                return edit->text();
            return qobject_cast<QPlainTextEdit*>(field)->toPlainText();
        };
        field->setFocus();
        // Three characters too many are typed and the surplus must be dropped. With the limit of
        // 500 that description has, 503 keys leave 500 letters.
        QTest::keyClicks(field, QString(limit + 3, QLatin1Char('a')));
        QCOMPARE(text().size(), limit);

        // Pasting into the full field adds nothing; pasting into an emptied one stops at the limit.
        QApplication::clipboard()->setText(QString(limit + 40, QLatin1Char('b')));
        QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(text(), QString(limit, QLatin1Char('a')));
        // The field is emptied by keys, as a user would do it, and the clipboard still holds the
        // same limit + 40 letters. Using "a" for typing and "b" for pasting shows which of the two
        // the remaining text came from.
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(field, Qt::Key_Delete);
        QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(text(), QString(limit, QLatin1Char('b')));
    }

    // The limit is counted on CR LF text although the editor stores a break as one character. The
    // pasted text is 602 long by that count, so the last 102 letters are cut off.
    void aMemoLineBreakCountsTwoCharacters() {
        auto* memo = Control<QPlainTextEdit>("description");
        memo->setFocus();
        QApplication::clipboard()->setText(QString(300, QLatin1Char('x'))
                                               .append(QLatin1Char('\n'))
                                               .append(QString(300, QLatin1Char('y'))));
        QTest::keyClick(memo, Qt::Key_V, Qt::ControlModifier);
        // 300 + CR LF + 198 = 500 as the document holds it.
        QCOMPARE(memo->toPlainText(), QString(300, QLatin1Char('x')) + QLatin1Char('\n') +
                                          QString(198, QLatin1Char('y')));
        // The field is full now, so neither a further break, which would need two places, nor a
        // single letter may get in.
        QTest::keyClick(memo, Qt::Key_Return);
        QTest::keyClicks(memo, QStringLiteral("zz"));
        // toPlainText() counts the break once, 300 + 1 + 198 = 499, which is the full 500 by the
        // window's own count.
        QCOMPARE(memo->toPlainText().size(), 499);
    }

    void helpFollowsTheFocusThroughTheWorkFields() {
        auto* help = Control<QPlainTextEdit>("HelpMemo");
        auto* title = Control("title");
        // The walk starts at the title and then follows the tab order: description, tech_request,
        // manual, contacts. Moving a field in that order breaks this test.
        title->setFocus(Qt::TabFocusReason);
        QCOMPARE(help->toPlainText(), ShownText(FieldHelp::Title()));
        const QString expected[] = {
            ShownText(FieldHelp::Description()), ShownText(FieldHelp::TechRequest()),
            ShownText(FieldHelp::Manual()), ShownText(FieldHelp::Contacts())};
        for (const QString& text : expected) {
            // The key goes to whichever widget has the focus at that moment, since each Tab moves
            // it on. Two of the stops are memos, which must pass Tab on; a plain text editor would
            // otherwise insert a tab character and keep the focus.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(help->toPlainText(), text);
        }
        QCOMPARE(QApplication::focusWidget(), Control("public_post_index"));
    }

    void everyContactFieldShowsTheContactsHelp() {
        auto* help = Control<QPlainTextEdit>("HelpMemo");
        for (const char* name :
             {"public_post_index", "public_post_address", "public_phone", "public_email"}) {
            // Going back to the title replaces the help first. Without this step the contacts text
            // left by the previous field would make the next one pass even if its click did
            // nothing.
            Control("title")->setFocus();
            QTest::mouseClick(Control(name), Qt::LeftButton);
            QCOMPARE(help->toPlainText(), ShownText(FieldHelp::Contacts()));
        }
    }

    void aClickOnAMemoShowsItsHelp() {
        auto* manual = Control<QPlainTextEdit>("manual");
        manual->setFocus();
        Control("title")->setFocus();
        // QPlainTextEdit is a scroll area and receives mouse events on its viewport, so the click
        // is sent there. The title had the focus just before, so the manual text can only have
        // come from this click.
        QTest::mouseClick(manual->viewport(), Qt::LeftButton);
        QCOMPARE(Control<QPlainTextEdit>("HelpMemo")->toPlainText(),
                 ShownText(FieldHelp::Manual()));
    }

    void theHelpTextsMatchTheFieldLimits() {
        QVERIFY(FieldHelp::Title().endsWith(QStringLiteral("Длина ограничена 250 символами.")));
        QVERIFY(FieldHelp::Description().contains(QStringLiteral("не более 500 знаков")));
        for (const QString& text :
             {FieldHelp::Title(), FieldHelp::Description(), FieldHelp::TechRequest(),
              FieldHelp::Manual(), FieldHelp::Contacts()}) {
            QVERIFY(!text.endsWith(QLatin1Char('\n')));
            // The second part is empty when a heading is followed by a blank line: "A", CR LF, CR
            // LF, "B" splits into "A", "" and "B". This also proves that the texts use CR LF,
            // which ShownText expects.
            QCOMPARE(text.split(QStringLiteral("\r\n")).at(1), QString());
        }
    }

    void otherControlsAndPagesLeaveTheHelpAsItWas() {
        auto* help = Control<QPlainTextEdit>("HelpMemo");
        // The text is captured before any click, so the first half compares the help with its own
        // starting state.
        const QString opening = help->toPlainText();
        auto* tabs = Control<QTabWidget>("SectionsTabs");
        // Pages are switched by a real click on the tab bar, because setCurrentIndex() would leave
        // out the mouse and focus events that could disturb the help.
        const auto clickTab = [tabs](int index) {
            QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {},
                              tabs->tabBar()->tabRect(index).center());
        };
        // From the start: into the comments, type there, and back to the work page.
        clickTab(3);
        QTest::mouseClick(Control<QPlainTextEdit>("Notes")->viewport(), Qt::LeftButton);
        clickTab(0);
        QCOMPARE(tabs->currentIndex(), 0);
        QCOMPARE(help->toPlainText(), opening);

        QTest::mouseClick(Control<QPlainTextEdit>("manual")->viewport(), Qt::LeftButton);
        QTest::mouseClick(Control("Button3"), Qt::LeftButton);
        QCOMPARE(help->toPlainText(), ShownText(FieldHelp::Manual()));
        clickTab(2);
        clickTab(0);
        // Returning to the work page may hand the focus to a field again, and that must not
        // replace the help the user saw last.
        QCOMPARE(help->toPlainText(), ShownText(FieldHelp::Manual()));
    }

    void undoStillWorksAtTheLimit() {
        auto* memo = Control<QPlainTextEdit>("description");
        memo->setFocus();
        QTest::keyClicks(memo, QStringLiteral("start "));
        QTest::keyClicks(memo, QString(500, QLatin1Char('a')));
        QCOMPARE(memo->toPlainText().size(), 500);
        // How many undo steps the typing was merged into is up to the editor, so up to three are
        // tried and the result only has to be shorter than 500. The loop ends early once the memo
        // is empty.
        for (int i = 0; i < 3 && !memo->toPlainText().isEmpty(); ++i) {
            QTest::keyClick(memo, Qt::Key_Z, Qt::ControlModifier);
        }
        QVERIFY(memo->toPlainText().size() < 500);

        // clear() also drops the undo history, so the second half starts without steps left from
        // the typing above.
        memo->clear();
        QTest::keyClicks(memo, QString(490, QLatin1Char('a')));
        QApplication::clipboard()->setText(QString(40, QLatin1Char('b')));
        QTest::keyClick(memo, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(memo->toPlainText(),
                 QString(490, QLatin1Char('a')) + QString(10, QLatin1Char('b')));
        // Only 10 of the 40 pasted letters fit after 490. One undo must remove exactly those 10,
        // so cutting a paste to the limit has to stay a single undo step.
        QTest::keyClick(memo, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(memo->toPlainText(), QString(490, QLatin1Char('a')));
    }

    void aFailingHandlerShowsTheStandardBoxAndKeepsTheInput() {
        Control<QLineEdit>("title")->setText(QStringLiteral("Моя работа"));
        // RunGuarded catches the AppError and turns it into a message on the scripted platform, so
        // no real box blocks the test. The error is thrown without a full stop and shown with one,
        // so the stop is added on the way.
        RunGuarded(m_platform, m_window.get(),
                   [] { throw AppError(QStringLiteral("Ошибка записи файла")); });
        QCOMPARE(m_platform.messages.size(), size_t(1));
        const auto& shown = m_platform.messages.front();
        QCOMPARE(shown.message.text, QStringLiteral("Ошибка записи файла."));
        QCOMPARE(shown.message.caption, QStringLiteral("Электронный паспорт работы"));
        QVERIFY(shown.message.icon == Platform::Icon::Error);
        QVERIFY(shown.message.buttons == Platform::Buttons::Ok);
        QCOMPARE(shown.parent, m_window.get());
        // An error in a handler must neither close the window nor touch what was typed.
        QVERIFY(m_window->isVisible());
        QCOMPARE(Control<QLineEdit>("title")->text(), QStringLiteral("Моя работа"));
    }
};

// Widgets need a QApplication, which this macro creates. The moc file is included because the
// class with Q_OBJECT is defined in this source file.
QTEST_MAIN(PasportWindowTest)
#include "pasport_window_test.moc"
