/*
 * Follows a choice of sections from the dialog into the passport window, its labels and the
 * documents built from it. Each test makes a Passport, whose Choose() scripts one showing of the
 * dialog and presses the button that opens it, then compares the stored ids and the labels. The
 * dialog lives as long as the fixture, so clicks in a later showing toggle what an earlier one
 * left checked.
 */
#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include "PassportDocument.h"
#include "ScriptedPlatform.h"
#include "TPasport.h"
#include "TSubjects.h"
#include "subject_clicks.h"

namespace {

// Stands in the first label when no section is chosen; the other labels are then empty.
const QString kNoSubject = QStringLiteral("[ Раздел не задан ]");

// The passport window with its section dialog; each Choose() is one press of "Выбрать".
struct Passport {
    // Must come before the window, which is constructed with it.
    ScriptedPlatform platform;
    TPasport window{platform};
    TSubjects subjects;
    int unclickable = 0;          // the first box a script could not click
    QList<int> checkedAtShowing;  // the boxes checked when the last showing began

    Passport() { window.AttachDialogs(&subjects, nullptr); }

    void Choose(const QList<int>& clicks, int result) {
        // Queued before the press, because click() runs the whole modal showing before it returns.
        // The returned number stands for the way the user closed the dialog.
        platform.modalScripts.push_back([this, clicks, result](QDialog& dialog) {
            // Read before the clicks, so it shows what the previous showing left behind.
            checkedAtShowing = CheckedBoxes();
            // Zero means that every click was made. Only the first failure is kept, so a later
            // showing cannot hide it.
            if (const int failed = ClickSubjectBoxes(dialog, clicks); failed != 0 && !unclickable) {
                unclickable = failed;
            }
            return result;
        });
        window.findChild<QPushButton*>(QStringLiteral("Button3"))->click();
    }

    QList<int> CheckedBoxes() const {
        QList<int> numbers;
        for (int number = 1; number <= 28; ++number) {
            // There is no box 23, and the null test skips it.
            if (const QCheckBox* box = SubjectBox(subjects, number); box && box->isChecked()) {
                numbers.append(number);
            }
        }
        return numbers;
    }

    // Copies all the slots, unused ones included as zeros, so a comparison also catches leftovers
    // at the end.
    QList<int> Ids() const { return {window.FSubjectIds.begin(), window.FSubjectIds.end()}; }

    QStringList Labels() const {
        QStringList texts;
        for (int k = 1; k <= kSubjectSlots; ++k) {
            texts.append(window.findChild<QLabel*>(QStringLiteral("subj%1").arg(k))->text());
        }
        return texts;
    }
};

}  // namespace

class SubjectAssignmentTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void confirmedChoice_data();
    void confirmedChoice();
    void confirmingNothingClearsAnEarlierChoice();
    void otherResultsChangeNothing_data();
    void otherResultsChangeNothing();
    void languagesAreCapturedAtChoosing();
};

void SubjectAssignmentTest::confirmedChoice_data() {
    QTest::addColumn<QList<int>>("clicks");
    QTest::addColumn<QList<int>>("ids");
    QTest::addColumn<QStringList>("labels");

    // The slots are filled by section number, not in the order of the clicks: 12 then 2 gives 2,
    // 12.
    QTest::newRow("chemistry, then biology")
        << QList<int>{12, 2} << QList<int>{2, 12, 0, 0, 0}
        << QStringList{QStringLiteral("Биология"), QStringLiteral("Химия"), {}, {}, {}};
    // Box 26 is a language. Clicking it checks linguistics, so section 6 takes the slot and the
    // language takes none.
    QTest::newRow("four sections") << QList<int>{26, 18, 22, 24} << QList<int>{6, 18, 22, 24, 0}
                                   << QStringList{QStringLiteral("Лингвистика"),
                                                  QStringLiteral("Информационные технологии"),
                                                  QStringLiteral("В помощь учителю"),
                                                  QStringLiteral("Конкурс «Учебный проект»"),
                                                  {}};
    // The first click on 21 opens 24 and 22, which need a main section. The last click unchecks 21
    // again, and both stay because 1 is still checked.
    QTest::newRow("additional before main in the clicks")
        << QList<int>{21, 24, 22, 1, 21} << QList<int>{1, 22, 24, 0, 0}
        << QStringList{QStringLiteral("Астрономия, космонавтика и авиация"),
                       QStringLiteral("В помощь учителю"),
                       QStringLiteral("Конкурс «Учебный проект»"),
                       {},
                       {}};
    QTest::newRow("nothing") << QList<int>{} << QList<int>{0, 0, 0, 0, 0}
                             << QStringList{kNoSubject, {}, {}, {}, {}};
}

void SubjectAssignmentTest::confirmedChoice() {
    QFETCH(QList<int>, clicks);
    QFETCH(QList<int>, ids);
    QFETCH(QStringList, labels);
    Passport passport;
    passport.Choose(clicks, QDialog::Accepted);
    QCOMPARE(passport.unclickable, 0);
    // The press led to exactly one showing, and it was of this dialog.
    QCOMPARE(passport.platform.modalDialogs, std::vector<QDialog*>{&passport.subjects});
    QCOMPARE(passport.Ids(), ids);
    QCOMPARE(passport.Labels(), labels);
}

void SubjectAssignmentTest::confirmingNothingClearsAnEarlierChoice() {
    Passport passport;
    passport.Choose({6, 11, 22, 24}, QDialog::Accepted);
    QCOMPARE(passport.Ids(), (QList<int>{6, 11, 22, 24, 0}));
    // These clicks uncheck both main sections. The dialog then drops 22 and 24 by itself, so all
    // five slots become zero.
    passport.Choose({6, 11}, QDialog::Accepted);
    QCOMPARE(passport.unclickable, 0);
    QCOMPARE(passport.Ids(), (QList<int>{0, 0, 0, 0, 0}));
    QCOMPARE(passport.Labels(), (QStringList{kNoSubject, {}, {}, {}, {}}));
}

void SubjectAssignmentTest::otherResultsChangeNothing_data() {
    QTest::addColumn<int>("result");
    QTest::newRow("close box") << int(QDialog::Rejected);
    // Neither Accepted nor Rejected, so the window must react to Accepted alone and not to
    // whatever differs from Rejected.
    QTest::newRow("another result") << 7;
}

// The passport keeps its last confirmed choice; the dialog keeps what the user left in it.
void SubjectAssignmentTest::otherResultsChangeNothing() {
    QFETCH(int, result);
    Passport passport;
    passport.Choose({2}, QDialog::Accepted);
    // Box 2 is still checked from the first showing, so this click unchecks it. The dialog ends
    // with 11 and 22 while the passport keeps 2.
    passport.Choose({2, 11, 22}, result);
    QCOMPARE(passport.unclickable, 0);
    QCOMPARE(passport.Ids(), (QList<int>{2, 0, 0, 0, 0}));
    QCOMPARE(passport.Labels(), (QStringList{QStringLiteral("Биология"), {}, {}, {}, {}}));

    // No clicks are needed: the abandoned 11 and 22 are still checked, and confirming now takes
    // them over.
    passport.Choose({}, QDialog::Accepted);
    QCOMPARE(passport.checkedAtShowing, (QList<int>{11, 22}));
    QCOMPARE(passport.Ids(), (QList<int>{11, 22, 0, 0, 0}));
}

// The languages are taken with the ids at "Выбрать": a switch of language abandoned with the close
// box stays in the dialog, but the documents keep the confirmed one, until it is confirmed.
void SubjectAssignmentTest::languagesAreCapturedAtChoosing() {
    // The four flags stand for boxes 25 to 28 in that order, followed by the title typed for
    // another language.
    const LanguageChoice russian{true, false, false, false, {}};
    const LanguageChoice english{false, true, false, false, {}};
    Passport passport;
    // Checking linguistics also checks Russian, which is why no language is clicked here.
    passport.Choose({6}, QDialog::Accepted);
    QCOMPARE(passport.window.GatherDocumentInput().languages, russian);

    // English is added before Russian is removed, so one language stays checked throughout and
    // linguistics with it.
    passport.Choose({26, 25}, QDialog::Rejected);
    QCOMPARE(passport.unclickable, 0);
    QCOMPARE(passport.Ids(), (QList<int>{6, 0, 0, 0, 0}));
    QCOMPARE(passport.Labels(), (QStringList{QStringLiteral("Лингвистика"), {}, {}, {}, {}}));
    QCOMPARE(passport.subjects.CurrentLanguages(), english);
    const PassportDocumentInput kept = passport.window.GatherDocumentInput();
    QCOMPARE(kept.languages, russian);
    // Both forms of the document must nest 25, the confirmed Russian, in section 6, though the
    // dialog already shows English.
    for (const bool forPreview : {false, true}) {
        const QString xml = BuildPassportXML(kept, forPreview);
        QVERIFY2(
            xml.contains(QStringLiteral("<subject sb_id=\"6\"><subject sb_id=\"25\"/></subject>")),
            qPrintable(xml));
    }

    passport.Choose({}, QDialog::Accepted);
    QCOMPARE(passport.window.GatherDocumentInput().languages, english);
}

QTEST_MAIN(SubjectAssignmentTest)
#include "subject_assignment_test.moc"
