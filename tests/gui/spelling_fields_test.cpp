#include <QAccessible>
#include <QApplication>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTest>
#include <QTextCursor>
#include <QTimer>

#include "FieldSpelling.h"
#include "FindControl.h"
#include "PassportDocument.h"
#include "ScriptedPlatform.h"
#include "SpellChecker.h"
#include "Startup.h"
#include "TypeText.h"

namespace {

// True when the widget shows red pixels: the wavy underline of a misspelt word.
bool ShowsRed(QWidget* widget) {
    const QImage image = widget->grab().toImage();
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() > 150 && c.green() < 110 && c.blue() < 110) {
                return true;
            }
        }
    }
    return false;
}

// The roles, names and children of the accessibility tree below an object.
QStringList AccessibleTree(QAccessibleInterface* node, const QString& indent = QString()) {
    QStringList lines{indent +
                      QStringLiteral("%1 %2").arg(node->role()).arg(node->text(QAccessible::Name))};
    for (int i = 0; i < node->childCount(); ++i) {
        lines << AccessibleTree(node->child(i), indent + u' ');
    }
    return lines;
}

// The menu key, which the window hands to the focused field as a keyboard context menu event at
// its cursor.
void PressMenuKey(QWidget* focused) {
    const QPoint at = focused->inputMethodQuery(Qt::ImCursorRectangle).toRect().center();
    QContextMenuEvent event(QContextMenuEvent::Keyboard, at, focused->mapToGlobal(at));
    QApplication::sendEvent(focused, &event);
}

}  // namespace

// The window's text fields with the program's spell checking and the real dictionaries, typed
// into with keys as a user types.
class SpellingFieldsTest : public QObject {
    Q_OBJECT

    ScriptedPlatform m_platform;
    PassportForms m_forms;

    template <typename T = QWidget>
    T* Control(const char* name) const {
        return FindControl<T>(m_forms.Pasport.get(), name);
    }
    SpellChecker& Checker() const {
        return m_forms.Pasport->findChild<FieldSpelling*>()->Checker();
    }
    // Shows the page that holds the field and types the text into it, a line break as Enter.
    void Type(QWidget* field, const QString& text) {
        auto* tabs = Control<QTabWidget>("SectionsTabs");
        for (QWidget* page = field; page != nullptr; page = page->parentWidget()) {
            if (tabs->indexOf(page) >= 0) {
                tabs->setCurrentWidget(page);
            }
        }
        field->setEnabled(true);  // the picture's caption takes input once a picture is present
        field->setFocus();
        const QStringList paragraphs = text.split(u'\n');
        for (qsizetype i = 0; i < paragraphs.size(); ++i) {
            if (i > 0) {
                QTest::keyClick(field, Qt::Key_Return);
            }
            TypeText(field, paragraphs.at(i));
        }
    }
    // Types the text and leaves the field, so that the word typed last is judged too.
    void TypeAndLeave(QWidget* field, const QString& text) {
        Type(field, text);
        field->clearFocus();
    }
    // Runs the context menu that opening brings up, returns its entries (without accelerator
    // marks and shortcuts) and triggers the one with the text given, or closes it.
    QStringList RunMenu(const std::function<void()>& open, const QString& choose) {
        QStringList entries;
        QTimer::singleShot(0, this, [&entries, choose] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (menu == nullptr) {
                return;
            }
            QAction* chosen = nullptr;
            for (QAction* action : menu->actions()) {
                const QString text = action->text().remove(u'&').section(u'\t', 0, 0);
                entries << (action->isSeparator() ? QStringLiteral("-") : text);
                if (text == choose) {
                    chosen = action;
                }
            }
            menu->close();
            if (chosen != nullptr) {
                chosen->trigger();
            }
        });
        open();
        return entries;
    }
    // A right click at a point of the target, given to the window as the mouse's click is.
    void RightClick(QWidget* target, QPoint at) {
        QTest::mouseClick(m_forms.Pasport->windowHandle(), Qt::RightButton, {},
                          target->mapTo(m_forms.Pasport.get(), at));
    }

private Q_SLOTS:
    void initTestCase() { PrepareApplication(*qApp); }  // Qt's own menu texts in Russian
    void init() {
        m_platform = ScriptedPlatform();
        m_forms = CreatePassportForms(m_platform);
        m_forms.Pasport->show();
        m_forms.Pasport->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_forms.Pasport.get()));
    }
    void cleanup() { m_forms = PassportForms(); }

    void takesInputBeforeTheDictionariesAreLoaded() {
        auto* description = Control<QPlainTextEdit>("description");
        TypeAndLeave(description, QStringLiteral("превед"));
        QVERIFY(!Checker().IsReady());
        QCOMPARE(description->toPlainText(), QStringLiteral("превед"));
        QTRY_VERIFY_WITH_TIMEOUT(Checker().IsReady(), 20000);
        QTRY_VERIFY(ShowsRed(description));
    }

    void marksWordsBothDictionariesReject_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("marked");
        for (const char* field :
             {"description", "manual", "Notes", "title", "tech_request", "WorkImgSign"}) {
            const QByteArray name(field);
            QTest::newRow(name + " misspelt")
                << QString::fromLatin1(name) << QStringLiteral("Наш превед") << true;
            QTest::newRow(name + " correct")
                << QString::fromLatin1(name) << QStringLiteral("Проект, елка, Python") << false;
        }
        QTest::newRow("scrolled") << QStringLiteral("title")
                                  << QStringLiteral("проект ").repeated(20) +
                                         QStringLiteral("превед конец")
                                  << true;
        QTest::newRow("soft sign")
            << QStringLiteral("Notes") << QStringLiteral("обьяснение") << true;
        QTest::newRow("hard sign")
            << QStringLiteral("Notes") << QStringLiteral("объяснение") << false;
        QTest::newRow("mixed compounds")
            << QStringLiteral("description")
            << QStringLiteral("USB-порт, PDF-файл, Python-скрипт и IT-технологии") << false;
        QTest::newRow("mixed compound misspelt")
            << QStringLiteral("title") << QStringLiteral("Наш USB-портт") << true;
        for (const char* field : {"description", "title"}) {
            QTest::newRow(QByteArray(field) + " in another language")
                << QString::fromLatin1(field)
                << QStringLiteral("Der Hund läuft schnell über die Straße") << false;
        }
        QTest::newRow("another language, two paragraphs")
            << QStringLiteral("Notes") << QStringLiteral("Der Hund läuft\nschnell über die Straße")
            << false;
        QTest::newRow("half the words unknown")
            << QStringLiteral("Notes") << QStringLiteral("превед медвед проект школа") << true;
        QTest::newRow("not words") << QStringLiteral("description")
                                   << QStringLiteral(
                                          "ПРЕВЕД 5превед превед@почта.рф "
                                          "https://превед.рф")
                                   << false;
        // Names, identifiers and contacts are never checked.
        for (const char* field :
             {"public_post_address", "public_email", "public_post_index", "public_phone"}) {
            QTest::newRow(field) << QString::fromLatin1(field) << QStringLiteral("превед") << false;
        }
    }
    void marksWordsBothDictionariesReject() {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(bool, marked);
        QTRY_VERIFY_WITH_TIMEOUT(Checker().IsReady(), 20000);
        QWidget* control = Control(field.toLatin1().constData());
        TypeAndLeave(control, text);
        QCOMPARE(ShowsRed(control), marked);
    }

    // The word being typed is not marked while the cursor is in it (no red at every keystroke),
    // and is once the cursor or the focus leaves it.
    void wordBeingTypedIsMarkedOnceLeft_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("keys");  // pressed after typing; "leave": the focus moves on
        QTest::addColumn<bool>("marked");
        for (const char* field : {"description", "title"}) {
            const QByteArray name(field);
            QTest::newRow(name + " typing") << QString::fromLatin1(name) << QString() << false;
            QTest::newRow(name + " back in the word")
                << QString::fromLatin1(name) << QStringLiteral("left") << false;
            QTest::newRow(name + " blank")
                << QString::fromLatin1(name) << QStringLiteral(" ") << true;
            QTest::newRow(name + " home")
                << QString::fromLatin1(name) << QStringLiteral("home") << true;
            QTest::newRow(name + " leave")
                << QString::fromLatin1(name) << QStringLiteral("leave") << true;
        }
        QTest::newRow("Notes new paragraph")
            << QStringLiteral("Notes") << QStringLiteral("\n") << true;
    }
    void wordBeingTypedIsMarkedOnceLeft() {
        QFETCH(QString, field);
        QFETCH(QString, keys);
        QFETCH(bool, marked);
        QTRY_VERIFY_WITH_TIMEOUT(Checker().IsReady(), 20000);
        QWidget* control = Control(field.toLatin1().constData());
        Type(control, QStringLiteral("Наш превед"));
        QVERIFY(!ShowsRed(control));
        if (keys == QLatin1String("left")) {
            QTest::keyClick(control, Qt::Key_Left);
        } else if (keys == QLatin1String("home")) {
            QTest::keyClick(control, Qt::Key_Home);
        } else if (keys == QLatin1String("leave")) {
            control->clearFocus();
        } else {
            Type(control, keys);
        }
        QCOMPARE(ShowsRed(control), marked);
    }

    void namesAreNeverMarked() {
        QTRY_VERIFY_WITH_TIMEOUT(Checker().IsReady(), 20000);
        for (const char* name : {"AuthorsLastname", "AuthorsName", "AuthorsPatronymic",
                                 "TeachersLastname", "TeachersName", "TeachersPatronymic"}) {
            auto* edit = Control<QLineEdit>(name);
            edit->setEnabled(true);
            edit->setText(QStringLiteral("Преведов"));
            QVERIFY2(!ShowsRed(edit), name);
        }
    }

    // A suggestion from the menu (menu key in a memo, right click in a line) replaces the word,
    // and Ctrl+Z brings the typed word back; what the document is built from is what is shown.
    void suggestionReplacesTheWordUndoably() {
        QTRY_VERIFY_WITH_TIMEOUT(Checker().IsReady(), 20000);
        const QStringList suggestions = Checker().Suggestions(QStringLiteral("обьяснение"));
        QVERIFY(!suggestions.isEmpty());
        QVERIFY(suggestions.size() <= 5);
        const QString& correction = suggestions.first();

        auto* notes = Control<QPlainTextEdit>("Notes");
        Type(notes, QStringLiteral("Моё обьяснение"));
        const QStringList entries = RunMenu([notes] { PressMenuKey(notes); }, correction);
        const QStringList expected =
            suggestions + QStringList{QStringLiteral("Пропустить все"), QStringLiteral("-")};
        QCOMPARE(entries.mid(0, expected.size()), expected);
        QVERIFY2(entries.contains(QStringLiteral("Копировать")), qPrintable(entries.join(u',')));
        QCOMPARE(notes->toPlainText(), QStringLiteral("Моё ") + correction);
        QCOMPARE(m_forms.Pasport->GatherDocumentInput().notes, QStringLiteral("Моё ") + correction);
        QTest::keyClick(notes, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(notes->toPlainText(), QStringLiteral("Моё обьяснение"));
        QCOMPARE(m_forms.Pasport->GatherDocumentInput().notes, QStringLiteral("Моё обьяснение"));

        auto* title = Control<QLineEdit>("title");
        Type(title, QStringLiteral("обьяснение"));
        RunMenu(
            [this, title] {
                RightClick(title, {title->width() / 8, title->height() / 2});
            },
            correction);
        QCOMPARE(title->text(), correction);
        QTest::keyClick(title, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(title->text(), QStringLiteral("обьяснение"));
    }

    // A correction never takes a full field past its limit: longer ones are left out of the menu.
    void correctionsThatDoNotFitAreLeftOut_data() {
        QTest::addColumn<QString>("field");
        QTest::newRow("memo") << QStringLiteral("Notes");
        QTest::newRow("line") << QStringLiteral("title");
    }
    void correctionsThatDoNotFitAreLeftOut() {
        QFETCH(QString, field);
        QTRY_VERIFY_WITH_TIMEOUT(Checker().IsReady(), 20000);
        const QStringList suggestions = Checker().Suggestions(QStringLiteral("шкла"));
        QVERIFY(suggestions.contains(QStringLiteral("школа")));  // one letter longer
        QVERIFY(suggestions.contains(QStringLiteral("шкал")));   // as long
        QWidget* control = Control(field.toLatin1().constData());
        const int limit = control->property("maxLength").toInt();
        Type(control, QString());
        const QString full = QStringLiteral("д").repeated(limit - 5) + QStringLiteral(" шкла");
        control->setProperty(qobject_cast<QLineEdit*>(control) ? "text" : "plainText", full);
        if (auto* memo = qobject_cast<QPlainTextEdit*>(control)) {
            memo->moveCursor(QTextCursor::End);  // the menu key opens the menu at the cursor
        }
        const QStringList entries = RunMenu([control] { PressMenuKey(control); }, QString());
        QVERIFY2(entries.contains(QStringLiteral("шкал")), qPrintable(entries.join(u',')));
        QVERIFY2(!entries.contains(QStringLiteral("школа")), qPrintable(entries.join(u',')));
    }

    void skipAllUnmarksTheWordInEveryField() {
        QTRY_VERIFY_WITH_TIMEOUT(Checker().IsReady(), 20000);
        auto* description = Control<QPlainTextEdit>("description");
        auto* title = Control<QLineEdit>("title");
        TypeAndLeave(title, QStringLiteral("Превед"));
        TypeAndLeave(description, QStringLiteral("превед"));
        QVERIFY(ShowsRed(description));
        QTextCursor second(description->document());
        second.setPosition(1);
        const QPoint inWord = description->cursorRect(second).center();
        RunMenu([this, description, inWord] { RightClick(description->viewport(), inWord); },
                QStringLiteral("Пропустить все"));
        QVERIFY(!ShowsRed(description));
        Type(title, QString());
        QVERIFY(!ShowsRed(title));
        QCOMPARE(description->toPlainText(), QStringLiteral("превед"));
        QVERIFY(m_platform.messages.empty());
    }

    // Spelling adds no widget: the accessibility tree and the widgets Tab walks are the same as
    // those of a window without it.
    void addsNothingToTheAccessibilityTree() {
        QTRY_VERIFY_WITH_TIMEOUT(Checker().IsReady(), 20000);
        ScriptedPlatform platform;
        TPasport plain(platform);
        plain.show();
        QVERIFY(QTest::qWaitForWindowExposed(&plain));
        QCOMPARE(AccessibleTree(QAccessible::queryAccessibleInterface(m_forms.Pasport.get())),
                 AccessibleTree(QAccessible::queryAccessibleInterface(&plain)));
    }
};

QTEST_MAIN(SpellingFieldsTest)
#include "spelling_fields_test.moc"
