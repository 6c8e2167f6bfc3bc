#include <QAccessible>
#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTabWidget>
#include <QTest>
#include <memory>
#include <optional>

#include "FieldHelp.h"
#include "FindControl.h"
#include "ScriptedPlatform.h"
#include "TForm1.h"
#include "TPasport.h"
#include "TSubjects.h"

namespace {

// One object of the tree as a screen reader reads it.
struct ReadObject {
    QString role;
    QString name;
    QString description;
    QStringList labelledBy;
};

// Reads the object at a path of child indices ("0/2/5") of this process with the AT-SPI reader;
// nullopt when it could not. Its questions reach this process over the bus, so the event loop
// keeps running while it reads.
std::optional<ReadObject> ReadOverAtspi(const QString& path) {
    QProcess reader;
    // The system's Python, where python3-gi and the Atspi bindings are installed.
    reader.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral(VELMORA_SOURCE_DIR "/tests/gui/atspi_read.py"),
                  QString::number(QCoreApplication::applicationPid()), path});
    if (!QTest::qWaitFor([&] { return reader.state() == QProcess::NotRunning; }, 120000) ||
        reader.exitCode() != 0) {
        qWarning("AT-SPI reader failed: %s", reader.readAllStandardError().constData());
        reader.kill();
        reader.waitForFinished();
        return std::nullopt;
    }
    const QJsonObject object = QJsonDocument::fromJson(reader.readAllStandardOutput()).object();
    QStringList labels;
    for (const QJsonValue label : object.value(QStringLiteral("labelledBy")).toArray()) {
        labels << label.toString();
    }
    return ReadObject{object.value(QStringLiteral("role")).toString(),
                      object.value(QStringLiteral("name")).toString(),
                      object.value(QStringLiteral("description")).toString(), labels};
}

// The path of a widget's accessible object from the program's root, as the bridge numbers the
// children it offers over the bus.
QString AccessiblePath(QWidget* widget) {
    QStringList path;
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(widget);
    while (node != nullptr && node->parent() != nullptr) {
        path.prepend(QString::number(node->parent()->indexOfChild(node)));
        node = node->parent();
    }
    return path.join(QLatin1Char('/'));
}

QString Help(const QString& crlfText) {
    return QString(crlfText).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

}  // namespace

// The window and its dialogs as a screen reader reads them over AT-SPI: every input is named by
// its own label and labelled by it, and a work field's help is its description.
class AccessibilityTest : public QObject {
    Q_OBJECT

    ScriptedPlatform m_platform;
    std::unique_ptr<TPasport> m_window;
    TSubjects* m_subjects = nullptr;
    TForm1* m_form1 = nullptr;

    QWidget* Window(const QString& name) const {
        if (name == QLatin1String("TSubjects")) {
            return m_subjects;
        }
        return name == QLatin1String("TForm1") ? static_cast<QWidget*>(m_form1) : m_window.get();
    }

    // Shows the page of the window that holds the control, as the user would have it.
    void ShowPageOf(const QWidget* control) {
        auto* pages = FindControl<QTabWidget>(m_window.get(), "SectionsTabs");
        for (int index = 0; index < pages->count(); ++index) {
            if (pages->widget(index)->isAncestorOf(control)) {
                pages->setCurrentIndex(index);
            }
        }
    }

private Q_SLOTS:
    void initTestCase() {
        m_window = std::make_unique<TPasport>(m_platform);
        m_subjects = new TSubjects(m_window.get());
        m_form1 = new TForm1(m_window.get());
        m_window->AttachDialogs(m_subjects, m_form1);
        m_window->show();
        m_subjects->show();
        m_form1->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        QVERIFY(QTest::qWaitForWindowExposed(m_form1));
        // The bridge switches on once the accessibility bus has answered.
        QTRY_VERIFY_WITH_TIMEOUT(QAccessible::isActive(), 20000);
    }
    void cleanupTestCase() { m_window.reset(); }

    void inputsAreNamedByTheirLabels_data() {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("description");
        const auto row = [](const char* window, const char* control, const QString& label,
                            const QString& description = QString()) {
            QTest::newRow(control) << QString::fromLatin1(window) << QString::fromLatin1(control)
                                   << label << description;
        };
        row("TPasport", "title", QStringLiteral("Название:"), Help(FieldHelp::Title()));
        row("TPasport", "description", QStringLiteral("Описание:"), Help(FieldHelp::Description()));
        row("TPasport", "tech_request", QStringLiteral("Технические требования:"),
            Help(FieldHelp::TechRequest()));
        row("TPasport", "manual", QStringLiteral("Порядок знакомства:"), Help(FieldHelp::Manual()));
        const QString contacts = Help(FieldHelp::Contacts());
        row("TPasport", "public_post_index", QStringLiteral("Индекс:"), contacts);
        row("TPasport", "public_post_address", QStringLiteral("Адрес:"), contacts);
        row("TPasport", "public_phone", QStringLiteral("Телефон:"), contacts);
        row("TPasport", "public_email", QStringLiteral("Эл. адрес:"), contacts);
        const auto helpOf = [this](const char* memo) {
            return FindControl<QPlainTextEdit>(m_window.get(), memo)->toPlainText();
        };
        row("TPasport", "WorkImgSign", QStringLiteral("Подпись к картинке"), helpOf("Memo5"));
        row("TPasport", "AuthorsListBox", QStringLiteral("Номер:"));
        row("TPasport", "AuthorsLastname", QStringLiteral("Фамилия:"));
        row("TPasport", "AuthorsName", QStringLiteral("Имя:"));
        row("TPasport", "AuthorsPatronymic", QStringLiteral("Отчество:"));
        row("TPasport", "TeachersListBox", QStringLiteral("Номер:"));
        row("TPasport", "TeachersLastname", QStringLiteral("Фамилия:"));
        row("TPasport", "TeachersName", QStringLiteral("Имя:"));
        row("TPasport", "TeachersPatronymic", QStringLiteral("Отчество:"));
        row("TPasport", "LeaderID", QStringLiteral("Счет для оплаты направлять:"));
        row("TPasport", "Notes", QStringLiteral("Комментарии:"), helpOf("Memo2"));
        row("TForm1", "AddID", QStringLiteral("Идентификатор (в формате XXX-XXX-XXX):"));
        row("TSubjects", "subjectLingvoOtherEdit", QStringLiteral("другое"));
    }
    void inputsAreNamedByTheirLabels() {
        QFETCH(QString, window);
        QFETCH(QString, control);
        QFETCH(QString, label);
        QFETCH(QString, description);
        auto* widget = Window(window)->findChild<QWidget*>(control);
        QVERIFY(widget != nullptr);
        ShowPageOf(widget);
        const std::optional<ReadObject> found = ReadOverAtspi(AccessiblePath(widget));
        QVERIFY2(found.has_value(), "nothing was read over AT-SPI");
        const ReadObject& read = *found;
        if (control == QLatin1String("LeaderID")) {
            // A pick-only list is named by its current value on this bus; its label relation
            // names it.
            QVERIFY2(read.role == QLatin1String("combo box"), qPrintable(read.role));
        } else {
            QCOMPARE(read.name, label);
        }
        // The label first; a group box around the control labels it as well. Qt relates no label
        // to a list, which carries the label's text as its name, nor to the language field, which
        // has none.
        if (!widget->inherits("QListWidget") &&
            control != QLatin1String("subjectLingvoOtherEdit")) {
            QCOMPARE(read.labelledBy.value(0), label);
        }
        QCOMPARE(read.description, description);
    }

    // What has no label of its own says what it is by its name and its description: the buttons
    // whose help stands beside them, and the pages, named by their tabs.
    void controlsSayWhatTheyAreFor_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("description");
        const auto row = [](const char* control, const char* role, const QString& name,
                            const QString& description = QString()) {
            QTest::newRow(control)
                << QString::fromLatin1(control) << QString::fromLatin1(role) << name << description;
        };
        row("AddImg", "push button", QStringLiteral("Добавить"),
            FindControl<QPlainTextEdit>(m_window.get(), "Memo5")->toPlainText());
        row("Button3", "push button", QStringLiteral("Выбрать"),
            QStringLiteral("Работа отнесена к разделу(ам): [ Раздел не задан ]"));
        row("WorksTSh", "filler", QStringLiteral("Информация о работе"));
        row("PictureTSh", "filler", QStringLiteral("Картинка"));
        row("Authors_n_teacheersTSh", "filler", QStringLiteral("Авторы и руководители"));
        row("CommentsTSh", "filler", QStringLiteral("Комментарии"));
    }
    void controlsSayWhatTheyAreFor() {
        QFETCH(QString, control);
        QFETCH(QString, role);
        QFETCH(QString, name);
        QFETCH(QString, description);
        auto* widget = FindControl(m_window.get(), control.toLatin1().constData());
        ShowPageOf(widget);
        const std::optional<ReadObject> read = ReadOverAtspi(AccessiblePath(widget));
        QVERIFY2(read.has_value(), "nothing was read over AT-SPI");
        QCOMPARE(read->role, role);
        QCOMPARE(read->name, name);
        QCOMPARE(read->description, description);
        // The pages' stack around a page takes the shown page's name.
        if (control.endsWith(QLatin1String("TSh"))) {
            const std::optional<ReadObject> stack =
                ReadOverAtspi(AccessiblePath(widget->parentWidget()));
            QVERIFY2(stack.has_value(), "nothing was read over AT-SPI");
            QCOMPARE(stack->role, QStringLiteral("layered pane"));
            QCOMPARE(stack->name, name);
        }
    }

    // The invoice goes to a teacher whom the list shows by identifier alone; a screen reader
    // hears the teacher's name as well.
    void theInvoiceChoiceSaysTheTeachersName() {
        m_platform.modalScripts.push_back([](QDialog& dialog) {
            FindControl<QLineEdit>(&dialog, "AddID")->setText(QStringLiteral("765-432-193"));
            return int(QDialog::Accepted);
        });
        m_window->TeacherAddClick();
        FindControl<QLineEdit>(m_window.get(), "TeachersLastname")
            ->setText(QStringLiteral("Петров"));
        FindControl<QLineEdit>(m_window.get(), "TeachersName")->setText(QStringLiteral("Сергей"));
        auto* choice = FindControl(m_window.get(), "LeaderID");
        ShowPageOf(choice);
        const std::optional<ReadObject> read = ReadOverAtspi(AccessiblePath(choice));
        QVERIFY2(read.has_value(), "nothing was read over AT-SPI");
        QCOMPARE(read->description, QStringLiteral("Петров Сергей"));
        const std::optional<ReadObject> item =
            ReadOverAtspi(AccessiblePath(choice) + QStringLiteral("/0/0"));
        QVERIFY2(item.has_value(), "nothing was read over AT-SPI");
        QCOMPARE(item->name, QStringLiteral("765-432-193, Петров Сергей"));
    }
};

QTEST_MAIN(AccessibilityTest)
#include "accessibility_test.moc"
