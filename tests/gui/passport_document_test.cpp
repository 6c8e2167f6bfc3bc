/*
 * Checks the step from the passport window to its XML document: values are put into the widgets
 * and held records, gathered into a PassportDocumentInput, and in two tests passed on to
 * BuildPassportXML and validated against the schema. The window is never shown, since gathering
 * needs neither focus nor visibility. A fixed clock makes the stored time comparable. Gathering is
 * expected to copy text unchanged, while defaults and escaping appear in the built document.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "CodePages.h"
#include "FindControl.h"
#include "PassportDocument.h"
#include "PassportWindowFixture.h"
#include "ScriptedPlatform.h"
#include "TPasport.h"
#include "TSubjects.h"
#include "XmlChecks.h"

namespace {

// Participant records hold Windows-1251 bytes, so the names are encoded here, and the Cyrillic
// text in the document shows that it is decoded again. Only the id and surname vary, which is
// enough to tell the people apart.
ParticipantRecord Person(const char* id, const QString& surname) {
    return {QByteArray(id), ToWindows1251(surname), ToWindows1251(QStringLiteral("Имя")),
            ToWindows1251(QStringLiteral("Отчество"))};
}

}  // namespace

class PassportDocumentGatherTest : public QObject, protected PassportWindowFixture {
    Q_OBJECT

    void AddListItems(const char* listName, const QStringList& items) {
        Control<QListWidget>(listName)->addItems(items);
    }

private Q_SLOTS:
    void init() {
        m_window = std::make_unique<TPasport>(m_platform);
        // The clock has to be replaced before gathering, which takes storedUnixTime from it.
        m_window->SetClock([] { return qint64(1384000000); });
    }
    void cleanup() { m_window.reset(); }

    void freshWindow() {
        const PassportDocumentInput input = m_window->GatherDocumentInput();
        QVERIFY(!input.picturePresent);
        // The hidden Base64 field still holds its initial caption and is gathered as it stands.
        // picturePresent is what decides whether an img element is written, so this leftover text
        // never reaches the document.
        QCOMPARE(input.pictureBase64, QStringLiteral("Base64"));
        QVERIFY(input.authors.empty() && input.teachers.empty());
        QCOMPARE(input.schoolYearId, 11);
        // -1 is the index of a combo box with nothing selected, here because no teacher has been
        // added.
        QCOMPARE(input.leaderIndex, -1);
        QCOMPARE(input.storedUnixTime, qint64(1384000000));
        QCOMPARE(input.languages, LanguageChoice());
        const QString document = BuildPassportXML(input, true);
        // The title field is empty in a new window, so the document gets the substitute title. The
        // school year 11 held by the window appears as sz_id.
        QVERIFY(document.contains(QStringLiteral("<work title=\"Без названия\" sz_id=\"11\"")));
        QVERIFY(!document.contains(QStringLiteral("<img")));
        QCOMPARE(PassportSchemaErrors(document.toUtf8()), QString());
    }

    void everyControlIsRead() {
        // The spaces around the title, the line break in the description and the no-break space in
        // the manual are there on purpose: trimming or normalising during gathering would change
        // them.
        Control<QLineEdit>("title")->setText(QStringLiteral(" Заря "));
        Control<QPlainTextEdit>("description")->setPlainText(QStringLiteral("раз\nдва"));
        Control<QLineEdit>("tech_request")->setText(QStringLiteral("ПК"));
        // QPlainTextEdit::toPlainText() turns a no-break space into an ordinary one, so gathering
        // must read the memo in a way that keeps it.
        Control<QPlainTextEdit>("manual")->setPlainText(QStringLiteral("как\u00A0есть"));
        Control<QLineEdit>("public_post_index")->setText(QStringLiteral("123456"));
        Control<QLineEdit>("public_post_address")->setText(QStringLiteral("адрес"));
        Control<QLineEdit>("public_phone")->setText(QStringLiteral("телефон"));
        Control<QLineEdit>("public_email")->setText(QStringLiteral("a@b.example"));
        Control<QPlainTextEdit>("Notes")->setPlainText(QStringLiteral("записка"));

        m_window->FAuthors[0] = Person("111-111-111", QStringLiteral("Первый"));
        m_window->FAuthors[1] = Person("222-222-222", QStringLiteral("Второй"));
        // This record is filled in but its id is missing from the list box. It must be left out,
        // so two authors are gathered from three filled records.
        m_window->FAuthors[2] = Person("333-333-333", QStringLiteral("Не в списке"));
        AddListItems("AuthorsListBox",
                     {QStringLiteral("111-111-111"), QStringLiteral("222-222-222")});
        m_window->FTeachers[0] = Person("444-444-444", QStringLiteral("Учитель"));
        m_window->FTeachers[1] = Person("555-555-555", QStringLiteral("Наставник"));
        AddListItems("TeachersListBox",
                     {QStringLiteral("444-444-444"), QStringLiteral("555-555-555")});
        auto* leader = Control<QComboBox>("LeaderID");
        // The combo box offers the teachers in the order of their list, so index 1 means the
        // second teacher, 555-555-555, who must carry the leader status in the document.
        leader->addItems({QStringLiteral("444-444-444"), QStringLiteral("555-555-555")});
        leader->setCurrentIndex(1);
        m_window->FSubjectIds = {2, 6, 0, 0, 0};

        // A disabled add button is the window's sign that a picture is loaded; the pixmap alone
        // does not count.
        Control<QPushButton>("AddImg")->setEnabled(false);
        QPixmap picture(120, 90);
        picture.fill(Qt::red);
        auto* image = Control<QLabel>("WorkImg");
        // The label gets the same size as the pixmap, so the gathered 120 and 90 agree with both.
        image->resize(120, 90);
        image->setPixmap(picture);
        Control<QLineEdit>("ImgBase64")->setText(QStringLiteral("/9j/AAAA\nBBBB"));
        Control<QLineEdit>("WorkImgSign")->setText(QStringLiteral(" подпись "));

        const PassportDocumentInput input = m_window->GatherDocumentInput();
        QCOMPARE(input.title, QStringLiteral(" Заря "));
        QCOMPARE(input.description, QStringLiteral("раз\nдва"));
        QCOMPARE(input.techRequest, QStringLiteral("ПК"));
        QCOMPARE(input.manual, QStringLiteral("как\u00A0есть"));  // the no-break space kept
        QCOMPARE(input.postIndex, QStringLiteral("123456"));
        QCOMPARE(input.postAddress, QStringLiteral("адрес"));
        QCOMPARE(input.phone, QStringLiteral("телефон"));
        QCOMPARE(input.email, QStringLiteral("a@b.example"));
        QCOMPARE(input.notes, QStringLiteral("записка"));
        QCOMPARE(input.authors.size(), std::size_t(2));
        QCOMPARE(input.authors[1], m_window->FAuthors[1]);
        QCOMPARE(input.teachers.size(), std::size_t(2));
        QCOMPARE(input.leaderIndex, 1);
        QCOMPARE(input.subjectIds, m_window->FSubjectIds);
        QVERIFY(input.picturePresent);
        QCOMPARE(input.pictureBase64, QStringLiteral("/9j/AAAA\nBBBB"));
        QCOMPARE(input.pictureWidth, 120);
        QCOMPARE(input.pictureHeight, 90);
        QCOMPARE(input.pictureCaption, QStringLiteral(" подпись "));

        const QString document = BuildPassportXML(input, false);
        QVERIFY(document.contains(QStringLiteral(
            "<person p_id_full=\"555-555-555\" p_type=\"teacher\" surname=\"Наставник\" "
            "name=\"Имя\" patronymic=\"Отчество\" status=\"leader\"/></authors>")));
        // The line break inside the Base64 text must be written as a character reference. An XML
        // parser turns a raw line break in an attribute into a space, so the value would not
        // survive reading.
        QVERIFY(document.contains(QStringLiteral(
            "<img src=\"data:image/jpeg;base64,/9j/AAAA&#10;BBBB\" width=\"120\" height=\"90\" "
            "title=\" подпись \"/><comment>записка</comment>")));
        QVERIFY(!document.contains(QStringLiteral("Не в списке")));
        QCOMPARE(PassportSchemaErrors(document.toUtf8()), QString());
    }

    // The picture's presence is the add button's own state, not whether the window is usable.
    void pictureFollowsTheAddButtonOnly() {
        // Disabling the window makes isEnabled() false for its children too, although the button
        // itself was never disabled. Gathering therefore has to look at the button's own setting,
        // or a busy window would seem to have a picture.
        m_window->setEnabled(false);
        QVERIFY(!m_window->GatherDocumentInput().picturePresent);
        // A child disabled explicitly stays disabled when its parent is enabled again, so the
        // picture now counts as present.
        Control<QPushButton>("AddImg")->setEnabled(false);
        m_window->setEnabled(true);
        QVERIFY(m_window->GatherDocumentInput().picturePresent);
    }

    // The language boxes are taken as they stand at "Выбрать"; later changes wait for the next one.
    void languagesComeFromTheLastChoice() {
        TSubjects subjects;
        m_window->AttachDialogs(&subjects, nullptr);
        auto* english = subjects.findChild<QCheckBox*>(QStringLiteral("CheckBox26"));
        auto* other = subjects.findChild<QCheckBox*>(QStringLiteral("CheckBox28"));
        auto* otherName = subjects.findChild<QLineEdit*>(QStringLiteral("subjectLingvoOtherEdit"));
        // Without these three widgets the test has nothing to set, so it is reported as skipped
        // and not as failed.
        if (!english || !other || !otherName) {
            QSKIP("the section dialog has no language boxes yet");
        }
        english->setChecked(true);
        other->setChecked(true);
        otherName->setEnabled(true);
        otherName->setText(QStringLiteral(" латынь "));
        const LanguageChoice chosen = subjects.CurrentLanguages();
        // The script takes the place of the user closing the modal dialog with OK. It must be
        // queued before the click, because the click runs the dialog.
        m_platform.modalScripts.push_back([](QDialog&) { return int(QDialog::Accepted); });
        Control<QPushButton>("Button3")->click();
        m_window->FSubjectIds = {6, 0, 0, 0, 0};
        QCOMPARE(m_window->GatherDocumentInput().languages, chosen);
        // Rules out an empty success: if nothing had been chosen, the comparison above could hold
        // between two default values.
        QVERIFY(chosen != LanguageChoice());
        // The dialog changes after it was accepted, and the gathered choice must stay as it was at
        // the click.
        english->setChecked(false);
        QCOMPARE(m_window->GatherDocumentInput().languages, chosen);
        // The dialog is a local object and is destroyed when this function ends, while the window
        // lives until cleanup, so the window has to let go of it first.
        m_window->AttachDialogs(nullptr, nullptr);
    }
};

QTEST_MAIN(PassportDocumentGatherTest)
#include "passport_document_test.moc"
