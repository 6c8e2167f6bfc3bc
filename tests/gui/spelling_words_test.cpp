/*
 * Checks spelling stage by stage: which spans of a text count as words, whether the dictionaries
 * accept a word, which words of a field get marked, and what is suggested for a misspelt one. The
 * dictionaries are loaded once, before the first test, and shared through m_dictionaries by the
 * verdict, marking and suggestion tests; the two tests about folders load their own set. Qt Test
 * runs a table-driven test once for each row that its _data twin adds. The expected verdicts rest
 * on the installed dictionaries, so a different word list can change them.
 */
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "Dictionaries.h"
#include "FieldSpelling.h"
#include "SpellChecker.h"
#include "SpellingMarks.h"
#include "SpellingWords.h"

namespace {

// Turns the spans back into text, in the order they are found and with repeats kept, so a table
// row can list plain words.
QStringList Words(const QString& text) {
    QStringList words;
    for (const WordSpan& word : CheckableWords(text)) {
        words << text.mid(word.start, word.length);
    }
    return words;
}

const QStringList kNames{QStringLiteral("ru_RU"), QStringLiteral("en_US")};

}  // namespace

// Which words spelling looks at, and what the real Russian and English dictionaries say of them.
class SpellingWordsTest : public QObject {
    Q_OBJECT

    std::shared_ptr<Dictionaries> m_dictionaries;

private Q_SLOTS:
    // Qt Test calls this once before the other slots, and a failure here keeps them from running,
    // so they can use m_dictionaries unchecked.
    void initTestCase() {
        m_dictionaries = Dictionaries::Load(FieldSpelling::DefaultDictionaryFolders(), kNames);
        QVERIFY2(!m_dictionaries->IsEmpty(), "the ru_RU and en_US dictionaries are not installed");
    }

    void wordsThatAreChecked_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("words");
        QTest::newRow("punctuation")
            << QStringLiteral("«Превед», медвед!")
            << QStringList{QStringLiteral("Превед"), QStringLiteral("медвед")};
        // A hyphen or apostrophe counts only between letters: "что-то" stays whole, while "-край-"
        // loses both its hyphens.
        QTest::newRow("inner hyphen and apostrophe")
            << QStringLiteral("что-то don't -край- 'a'")
            << QStringList{QStringLiteral("что-то"), QStringLiteral("don't"),
                           QStringLiteral("край"), QStringLiteral("a")};
        // A digit rules out only its own part of a compound: "mp3" goes and "файл" stays. An
        // underscore rules out the whole of "snake_case".
        QTest::newRow("digits and underscores") << QStringLiteral("5G mp3-файл 2013г snake_case")
                                                << QStringList{QStringLiteral("файл")};
        // Words all in capitals are skipped, but a single capital letter such as "Я" is still a
        // word.
        QTest::newRow("capitals") << QStringLiteral("МЧС и HTML, Я и Ёлка")
                                  << QStringList{QStringLiteral("и"), QStringLiteral("Я"),
                                                 QStringLiteral("и"), QStringLiteral("Ёлка")};
        // The "x" at the end shows that checking resumes after an address.
        QTest::newRow("addresses")
            << QStringLiteral("пишите превед@почта.рф, https://сайт.рф/превед www.превед.рф (x)")
            << QStringList{QStringLiteral("пишите"), QStringLiteral("x")};
        // Here "USB" stays although it would be skipped alone: a compound with a part in capitals
        // is kept whole, unlike one with a digit.
        QTest::newRow("mixed compounds")
            << QStringLiteral("USB-порт и IT-технологии")
            << QStringList{QStringLiteral("USB-порт"), QStringLiteral("и"),
                           QStringLiteral("IT-технологии")};
        QTest::newRow("empty") << QString() << QStringList();
    }
    void wordsThatAreChecked() {
        QFETCH(QString, text);
        QFETCH(QStringList, words);
        QCOMPARE(Words(text), words);
    }

    void dictionariesJudgeWords_data() {
        QTest::addColumn<QString>("word");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("misspelt") << QStringLiteral("превед") << false;
        QTest::newRow("soft sign for hard") << QStringLiteral("обьяснение") << false;
        QTest::newRow("correct") << QStringLiteral("объяснение") << true;
        QTest::newRow("capitalised") << QStringLiteral("Проект") << true;
        QTest::newRow("е for ё") << QStringLiteral("елка") << true;
        QTest::newRow("е for ё, inflected") << QStringLiteral("елками") << true;
        QTest::newRow("ё") << QStringLiteral("ёлка") << true;
        QTest::newRow("English") << QStringLiteral("Python") << true;
        QTest::newRow("English misspelt") << QStringLiteral("recieve") << false;
        QTest::newRow("mixed alphabets") << QStringLiteral("прoект") << false;  // Latin o
        // A compound's parts may come from both dictionaries, each with its own affix rules.
        QTest::newRow("USB-порт") << QStringLiteral("USB-порт") << true;
        QTest::newRow("PDF-файл") << QStringLiteral("PDF-файл") << true;
        QTest::newRow("Python-скрипт") << QStringLiteral("Python-скрипт") << true;
        QTest::newRow("IT-технологии") << QStringLiteral("IT-технологии") << true;
        QTest::newRow("compound, е for ё") << QStringLiteral("PDF-елка") << true;
        // Cutting at the first hyphen would leave "e" and "mail-адрес"; the useful cut is at the
        // second, between "e-mail" and "адрес".
        QTest::newRow("compound of a hyphenated word") << QStringLiteral("e-mail-адрес") << true;
        QTest::newRow("compound, a part misspelt") << QStringLiteral("USB-портт") << false;
        QTest::newRow("compound, a part unknown") << QStringLiteral("Превед-порт") << false;
        QTest::newRow("English inflected") << QStringLiteral("files") << true;
        // With no hyphen there are no parts to judge separately, so an ending of one language does
        // not fit a stem of the other.
        QTest::newRow("English stem, Russian ending") << QStringLiteral("fileы") << false;
    }
    void dictionariesJudgeWords() {
        QFETCH(QString, word);
        QFETCH(bool, accepted);
        QCOMPARE(m_dictionaries->Accepts(word), accepted);
    }

    // A field's marks: the word being typed (touching the cursor) is left out, and a text of which
    // most words are unknown to both dictionaries (another language) is not marked at all.
    void marksOfAField_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("typingAt");
        QTest::addColumn<QStringList>("marked");
        QTest::newRow("nothing typed")
            << QStringLiteral("Наш превед медвед") << -1
            << QStringList{QStringLiteral("превед"), QStringLiteral("медвед")};
        // The text has 17 characters, so 17 is just past the last letter of "медвед" and still
        // touches it.
        QTest::newRow("typing at the end")
            << QStringLiteral("Наш превед медвед") << 17 << QStringList{QStringLiteral("превед")};
        // "превед" covers positions 4 to 9, so a cursor at 4 touches its first letter.
        QTest::newRow("typing at a word's start")
            << QStringLiteral("Наш превед медвед") << 4 << QStringList{QStringLiteral("медвед")};
        // "превед" ends at 10 and the cursor is at 11, past the blank, so the word counts as
        // finished.
        QTest::newRow("cursor after a blank")
            << QStringLiteral("Наш превед ") << 11 << QStringList{QStringLiteral("превед")};
        QTest::newRow("another language")
            << QStringLiteral("Der Hund läuft schnell über die Straße") << -1 << QStringList();
        // Two of four words are unknown: exactly half is not yet "most", so the marks stay.
        QTest::newRow("half unknown")
            << QStringLiteral("превед медвед проект школа") << -1
            << QStringList{QStringLiteral("превед"), QStringLiteral("медвед")};
        // All three words are unknown, yet they are marked: so few words do not show another
        // language.
        QTest::newRow("too short to judge")
            << QStringLiteral("превед медвед кросавчег") << -1
            << QStringList{QStringLiteral("превед"), QStringLiteral("медвед"),
                           QStringLiteral("кросавчег")};
    }
    void marksOfAField() {
        QFETCH(QString, text);
        QFETCH(int, typingAt);
        QFETCH(QStringList, marked);
        SpellChecker checker;
        checker.Use(m_dictionaries);
        QStringList words;
        // As misspelt is a data member, a result returned by value lives until the loop ends; a
        // reference got from a member function would not extend it.
        for (const WordSpan& word : MarkField(checker, text, typingAt).misspelt) {
            words << text.mid(word.start, word.length);
        }
        QCOMPARE(words, marked);
    }

    void suggestionsComeFromTheWordsAlphabet() {
        const QStringList russian = m_dictionaries->Suggestions(QStringLiteral("обьяснение"), 5);
        QVERIFY2(russian.contains(QStringLiteral("объяснение")), qPrintable(russian.join(u',')));
        QVERIFY(russian.size() <= 5);
        const QStringList english = m_dictionaries->Suggestions(QStringLiteral("recieve"), 5);
        // value(0) gives an empty string for an empty list, so having no suggestions fails the
        // comparison instead of reading out of range.
        QCOMPARE(english.value(0), QStringLiteral("receive"));
    }

    // A Windows user's folder may have a Cyrillic name; the dictionaries must load from it too.
    void loadsFromAFolderWithACyrillicName() {
        QTemporaryDir temporary;
        QVERIFY(temporary.isValid());
        const QString folder = temporary.filePath(QStringLiteral("Пользователь"));
        QVERIFY(QDir().mkpath(folder));
        for (const QString& sourceFolder : FieldSpelling::DefaultDictionaryFolders()) {
            if (QFile::exists(sourceFolder + QStringLiteral("/en_US.dic"))) {
                for (const char* suffix : {".aff", ".dic"}) {
                    const QString name = QStringLiteral("en_US") + QLatin1String(suffix);
                    QVERIFY(QFile::copy(sourceFolder + u'/' + name, folder + u'/' + name));
                }
                // One source is enough, and QFile::copy does not overwrite: a second folder with
                // the same files would fail the check above.
                break;
            }
        }
        const auto loaded = Dictionaries::Load({folder}, {QStringLiteral("en_US")});
        QVERIFY(!loaded->IsEmpty());
        QVERIFY(loaded->Accepts(QStringLiteral("receive")));
        QVERIFY(!loaded->Accepts(QStringLiteral("recieve")));
    }

    void noDictionariesInTheFoldersLoadsNone() {
        QTemporaryDir empty;
        QVERIFY(Dictionaries::Load({empty.path()}, kNames)->IsEmpty());
    }
};

QTEST_MAIN(SpellingWordsTest)
#include "spelling_words_test.moc"
