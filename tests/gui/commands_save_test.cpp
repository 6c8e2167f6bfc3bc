/*
 * Exercises the save command of the TPasport window by pressing its real button or Ctrl+S, while a
 * scripted platform stands in for the save dialog, the message boxes and the waits. A test queues
 * its answers in m_platform first, then calls Save(), then compares what the platform recorded and
 * what lies on disk. Two temporary folders are involved: one receives the passport and its
 * stylesheet, the other holds the preview's working files. Whether those working files are still
 * there tells how far a save got, since a successful save removes them at its very end.
 */
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "ApplicationTitle.h"
#include "FileSystemChecks.h"
#include "FindControl.h"
#include "PassportDocument.h"
#include "PassportWindowFixture.h"
#include "PreviewPage.h"
#include "PreviewTemplate.h"
#include "ScriptedPlatform.h"
#include "TPasport.h"
#include "TestFiles.h"
#include "WorkingFolder.h"

namespace {

constexpr qint64 kFixedTime = 1388534400;  // 2014-01-01 00:00:00 UTC

// The order matters: WorkingFilesLeft() reports names in this order, and the tests compare whole
// lists, so reordering it changes the lists they must expect.
const QStringList& WorkingFileNames() {
    static const QStringList names{
        QLatin1String(kPreviewPictureName), QLatin1String(kPreviewDocumentName),
        QLatin1String(kPreviewStylesheetName), QLatin1String(kPreviewPageName)};
    return names;
}

}  // namespace

// QObject has to be the first base for moc. Qt Test finds the private slots by itself and pairs a
// test with the slot of the same name ending in _data, which supplies its rows.
class CommandsSaveTest : public QObject, protected PassportWindowFixture {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_saveDir;
    // Owns the folder on disk that m_previewFolder points into, so it has to live as long as the
    // window uses that path.
    std::unique_ptr<QTemporaryDir> m_previewParent;
    // File names are appended to this directly, so it must end with a separator.
    QString m_previewFolder;

    QString SavePath(const QString& name) const { return m_saveDir->filePath(name); }

    // Supplies the five things the incomplete-form warning lists: title, description, section,
    // author and supervisor. People go into both the window's records and the list boxes, because
    // this bypasses the window's own way of adding them and the two have to agree.
    void FillRequired() {
        Control<QLineEdit>("title")->setText(QStringLiteral("Работа"));
        Control<QPlainTextEdit>("description")->setPlainText(QStringLiteral("Описание"));
        m_window->FSubjectIds[0] = 8;
        m_window->FAuthors[0] = {"111-111-111", "\xC8\xE2\xE0\xED\xEE\xE2", "\xC8\xE2\xE0\xED",
                                 "\xC8\xE2\xE0\xED\xEE\xE2\xE8\xF7"};
        Control<QListWidget>("AuthorsListBox")->addItem(QStringLiteral("111-111-111"));
        m_window->FTeachers[0] = {"222-222-222", "\xCF\xE5\xF2\xF0\xEE\xE2", "\xCF\xB8\xF2\xF0",
                                  "\xCF\xE5\xF2\xF0\xEE\xE2\xE8\xF7"};
        Control<QListWidget>("TeachersListBox")->addItem(QStringLiteral("222-222-222"));
    }

    // The content "old" differs from anything a save writes, so a test can also tell a rewritten
    // file from an untouched one.
    void PlantWorkingFiles() {
        for (const QString& name : WorkingFileNames()) {
            WriteAll(m_previewFolder + name, "old");
        }
    }

    // A full list means that no clean-up took place, an empty one that it was complete.
    QStringList WorkingFilesLeft() const {
        QStringList left;
        for (const QString& name : WorkingFileNames()) {
            if (QFileInfo::exists(m_previewFolder + name)) {
                left << name;
            }
        }
        return left;
    }

    // Built from the form as it stands at the time of the call, so a test must not change any
    // field between Save() and this. It pins the framing of the file, a UTF-8 byte order mark in
    // front and one CRLF at the end, but shares the builder with the program and so cannot reveal
    // a mistake in the XML itself.
    QByteArray ExpectedPassport() const {
        const QString text = BuildPassportXML(m_window->GatherDocumentInput(), false);
        return QByteArrayLiteral("\xEF\xBB\xBF") + (text + QStringLiteral("\r\n")).toUtf8();
    }

    // click() runs the connected slots before it returns, so results can be checked on the next
    // line.
    void Save() { Control<QPushButton>("SaveButton")->click(); }

private Q_SLOTS:
    void init() {
        // Drops the answers, records and callbacks of the previous test; its callbacks captured
        // local variables that no longer exist.
        m_platform = ScriptedPlatform();
        m_saveDir = std::make_unique<QTemporaryDir>();
        m_previewParent = std::make_unique<QTemporaryDir>();
        m_previewFolder = PreviewFolderIn(m_previewParent->path());
        m_platform.previewFolder = m_previewFolder;
        m_window = std::make_unique<TPasport>(m_platform);
        // With a constant clock, a time taken during the save equals one taken later by
        // ExpectedPassport(), so the two can be compared byte for byte.
        m_window->SetClock([] { return kFixedTime; });
    }
    // The window goes before the next init() replaces the platform and the folders it was working
    // with.
    void cleanup() { m_window.reset(); }

    void freshWindowListsWhatIsMissing() {
        PlantWorkingFiles();
        Save();
        QCOMPARE(m_platform.messages.size(), size_t(1));
        const Platform::Message& message = m_platform.messages[0].message;
        QCOMPARE(message.text,
                 QStringLiteral("Для записи электронного паспорта в файл необходимо заполнить "
                                "следующие поля:\n\n - Название работы\n - Описание работы\n - Не "
                                "задан ни один раздел\n - Не указан ни один автор\n - Не указан "
                                "ни один руководитель\n\nПаспорт работы не сохранен."));
        QCOMPARE(message.caption, QStringLiteral("Неполная информация"));
        QCOMPARE(message.icon, Platform::Icon::Warning);
        QCOMPARE(message.buttons, Platform::Buttons::Ok);
        // The check comes before the dialog: the user is not asked for a name that could not be
        // used.
        QVERIFY(m_platform.saveFileRequests.empty());
        QCOMPARE(WorkingFilesLeft(), WorkingFileNames());
    }

    // Ctrl+S is the button's own command, checks first, from whichever field has the focus.
    void ctrlSSaves() {
        m_window->show();
        // Qt matches shortcuts only in the active window, so a key sent earlier would be lost.
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        QTest::keyClick(Control("title"), Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(m_platform.messages.size(), size_t(1));
        QCOMPARE(m_platform.messages[0].message.caption, QStringLiteral("Неполная информация"));
        FillRequired();
        QTest::keyClick(Control("Notes"), Qt::Key_S, Qt::ControlModifier);
        // No answer is queued, so the dialog counts as cancelled and the save ends there; reaching
        // it is enough.
        QCOMPARE(m_platform.saveFileRequests.size(), size_t(1));
    }

    void dialogGetsItsSettingsAndProposal() {
        FillRequired();
        Control<QLineEdit>("title")->setText(QStringLiteral("  \"Мир\": 2/3 "));
        Save();
        QCOMPARE(m_platform.saveFileRequests.size(), size_t(1));
        const Platform::SaveFileRequest& request = m_platform.saveFileRequests[0];
        QCOMPARE(request.title, QStringLiteral("Сохранение файла паспорта работы"));
        // Outer spaces are trimmed, each double quote becomes two apostrophes, and the colon and
        // the slash become hyphens. The suffix is not part of the proposal but is passed
        // separately.
        QCOMPARE(request.fileName, QStringLiteral("''Мир''- 2-3"));
        QCOMPARE(request.filter, QStringLiteral("Паспорт работы Фестиваля «Вельмора» (*.ewz.xml)"));
        QCOMPARE(request.defaultSuffix, QStringLiteral("ewz.xml"));
    }

    // An empty saveFileAnswers is how a test cancels the dialog.
    void cancelWritesNothing() {
        FillRequired();
        PlantWorkingFiles();
        Save();
        QCOMPARE(m_platform.saveFileRequests.size(), size_t(1));
        QVERIFY(m_platform.messages.empty());
        QVERIFY(m_platform.waits.empty());
        QVERIFY(QDir(m_saveDir->path()).isEmpty());
        QCOMPARE(WorkingFilesLeft(), WorkingFileNames());
    }

    void saveWritesConfirmsAndClearsWorkingFiles() {
        FillRequired();
        Control<QLineEdit>("title")->setText(QStringLiteral("Мир \"дома\""));
        PlantWorkingFiles();
        const QString path = SavePath(QStringLiteral("Мир.ewz.xml"));
        m_platform.saveFileAnswers.push_back(path);
        QStringList leftWhileConfirming;
        // Looks at the working files while the confirmation is on screen, which shows that they
        // are removed only after it.
        m_platform.onMessage = [&](const Platform::Message&) {
            leftWhileConfirming = WorkingFilesLeft();
        };
        Save();

        QCOMPARE(ReadAll(path), ExpectedPassport());
        // Spelled out literally, because ExpectedPassport() would repeat a missing escape and
        // still match.
        QVERIFY(ReadAll(path).contains("title=\"Мир &quot;дома&quot;\""));
        QCOMPARE(ReadAll(SavePath(QLatin1String(kPreviewStylesheetName))), PreviewTemplateBytes());
        // One wait takes place even when the file is there from the start, as the wait comes
        // before the look.
        QCOMPARE(m_platform.waits, std::vector<int>{1000});
        QCOMPARE(m_platform.messages.size(), size_t(1));
        const Platform::Message& message = m_platform.messages[0].message;
        QCOMPARE(message.text, QStringLiteral("Электронный паспорт работы успешно сохранен как: ") +
                                   QDir::toNativeSeparators(path));
        QCOMPARE(message.caption, QStringLiteral("Паспорт сохранен"));
        QCOMPARE(message.icon, Platform::Icon::Information);
        QCOMPARE(leftWhileConfirming, WorkingFileNames());
        QCOMPARE(WorkingFilesLeft(), QStringList());
    }

    void secondSaveReplacesStylesheet() {
        FillRequired();
        // Content unlike the template shows that an existing stylesheet is overwritten, not kept
        // because the name is taken.
        WriteAll(SavePath(QLatin1String(kPreviewStylesheetName)), "an older stylesheet");
        m_platform.saveFileAnswers.push_back(SavePath(QStringLiteral("a.ewz.xml")));
        Save();
        QCOMPARE(ReadAll(SavePath(QLatin1String(kPreviewStylesheetName))), PreviewTemplateBytes());
    }

    void nameWithADotGetsTheSuffix() {
        FillRequired();
        // The ".0" could pass for an extension; the full suffix must still be added.
        m_platform.saveFileAnswers.push_back(SavePath(QStringLiteral("Версия 2.0")));
        Save();
        const QString path = SavePath(QStringLiteral("Версия 2.0.ewz.xml"));
        QCOMPARE(ReadAll(path), ExpectedPassport());
        QVERIFY(!QFileInfo::exists(SavePath(QStringLiteral("Версия 2.0"))));
        QCOMPARE(m_platform.messages.back().message.text,
                 QStringLiteral("Электронный паспорт работы успешно сохранен как: ") +
                     QDir::toNativeSeparators(path));
    }

    // The dialog asked about the name typed, not about the one with the suffix.
    void lengthenedNameAsksBeforeReplacing_data() {
        QTest::addColumn<Platform::Answer>("answer");
        QTest::addColumn<bool>("replaced");
        QTest::newRow("keep") << Platform::Answer::No << false;
        QTest::newRow("replace") << Platform::Answer::Yes << true;
    }
    void lengthenedNameAsksBeforeReplacing() {
        QFETCH(Platform::Answer, answer);
        QFETCH(bool, replaced);
        FillRequired();
        const QString path = SavePath(QStringLiteral("Версия 2.0.ewz.xml"));
        WriteAll(path, "an earlier passport");
        m_platform.saveFileAnswers.push_back(SavePath(QStringLiteral("Версия 2.0")));
        m_platform.messageAnswers.push_back(answer);
        Save();
        const Platform::Message& question = m_platform.messages.at(0).message;
        QVERIFY(question.text.contains(QDir::toNativeSeparators(path)));
        QCOMPARE(question.buttons, Platform::Buttons::YesNo);
        // Pressing Enter without reading keeps the earlier passport.
        QCOMPARE(question.defaultButton, Platform::Answer::No);
        QCOMPARE(ReadAll(path) == ExpectedPassport(), replaced);
        // "Yes" gives the question and then the confirmation, two messages; "No" ends the save
        // after the question.
        QCOMPARE(m_platform.messages.size(), size_t(replaced ? 2 : 1));
    }

    void unwritableFolderReachesTheErrorBox() {
        FillRequired();
        PlantWorkingFiles();
        // The folder "missing" is not created beforehand, and the save must report that instead of
        // creating it.
        m_platform.saveFileAnswers.push_back(SavePath(QStringLiteral("missing/a.ewz.xml")));
        Save();
        QCOMPARE(m_platform.messages.size(), size_t(1));
        const Platform::Message& message = m_platform.messages[0].message;
        QCOMPARE(message.caption, ApplicationTitle());
        QCOMPARE(message.icon, Platform::Icon::Error);
        QCOMPARE(message.text,
                 QStringLiteral("Не удается создать файл «%1»: папка не найдена.")
                     .arg(QDir::toNativeSeparators(SavePath(QStringLiteral("missing/a.ewz.xml")))));
        QVERIFY(m_platform.waits.empty());
        QCOMPARE(WorkingFilesLeft(), WorkingFileNames());
    }

    // A named pipe where the passport or its stylesheet goes is reported and stays a pipe; writing
    // to it would wait for a reader, renaming over it would replace it.
    void pipesInPlaceOfTheFilesAreRefused_data() {
        QTest::addColumn<QString>("pipeName");
        QTest::addColumn<QString>("message");
        // Rows are built before init() makes the temporary folder, so the path is not known yet
        // and "$pipe" holds its place until the test fills it in.
        QTest::newRow("passport") << QStringLiteral("a.ewz.xml")
                                  << QStringLiteral(
                                         "Не удается создать файл «$pipe»: это не файл, а "
                                         "именованный канал.");
        QTest::newRow("stylesheet") << QString::fromLatin1(kPreviewStylesheetName)
                                    << QStringLiteral(
                                           "Ошибка записи файла шаблона во временную "
                                           "папку.");
    }
    void pipesInPlaceOfTheFilesAreRefused() {
        QFETCH(QString, pipeName);
        QFETCH(QString, message);
        FillRequired();
        const QString pipe = SavePath(pipeName);
        REQUIRE_SETUP(MakeNode(QStringLiteral("pipe"), pipe));
        m_platform.saveFileAnswers.push_back(SavePath(QStringLiteral("a.ewz.xml")));
        Save();
        QCOMPARE(m_platform.messages.size(), size_t(1));
        QCOMPARE(m_platform.messages[0].message.text,
                 message.replace(QLatin1String("$pipe"), pipe));
        // Existing without being a regular file means the pipe was neither replaced nor removed.
        QVERIFY(QFileInfo(pipe).exists() && !QFileInfo(pipe).isFile());
        QVERIFY(m_platform.waits.empty());
    }

    // The passport is written, but the steps after the failed stylesheet do not run.
    void failedStylesheetStopsTheSave() {
        FillRequired();
        PlantWorkingFiles();
        // A folder under the stylesheet's name blocks the write whatever rights the tests run
        // with, which a read-only folder would not.
        QVERIFY(QDir(m_saveDir->path()).mkdir(QLatin1String(kPreviewStylesheetName)));
        const QString path = SavePath(QStringLiteral("a.ewz.xml"));
        m_platform.saveFileAnswers.push_back(path);
        Save();
        QCOMPARE(ReadAll(path), ExpectedPassport());
        QCOMPARE(m_platform.messages.size(), size_t(1));
        QCOMPARE(m_platform.messages[0].message.caption, ApplicationTitle());
        QCOMPARE(m_platform.messages[0].message.text,
                 QStringLiteral("Ошибка записи файла шаблона во временную папку."));
        QVERIFY(m_platform.waits.empty());
        QCOMPARE(WorkingFilesLeft(), WorkingFileNames());
    }

    // The written file is looked for once a second; foundAt 0 means it never shows up.
    void confirmationWaitsForTheFile_data() {
        QTest::addColumn<int>("foundAt");
        QTest::newRow("at once") << 1;
        QTest::newRow("at the fourth check") << 4;
        QTest::newRow("at the last check") << 10;
        QTest::newRow("never") << 0;
    }
    void confirmationWaitsForTheFile() {
        QFETCH(int, foundAt);
        FillRequired();
        PlantWorkingFiles();
        const QString path = SavePath(QStringLiteral("a.ewz.xml"));
        const QString away = SavePath(QStringLiteral("away"));
        m_platform.saveFileAnswers.push_back(path);
        // The wait is recorded before this runs, so waits.size() is the number of the current
        // check, from 1. For foundAt 4 the file is moved away in the first wait and back in the
        // fourth, giving four waits. For foundAt 1 both moves happen in one call, so the move away
        // must come first; the other way round the file would stay away.
        m_platform.onWait = [&](int) {
            const int check = int(m_platform.waits.size());
            if (check == 1) {
                QFile::rename(path, away);
            }
            if (check == foundAt) {
                QFile::rename(away, path);
            }
        };
        Save();
        // The program gives up after ten checks.
        const int checks = foundAt == 0 ? 10 : foundAt;
        QCOMPARE(m_platform.waits, std::vector<int>(size_t(checks), 1000));
        QCOMPARE(m_platform.messages.size(), size_t(1));
        const Platform::Message& message = m_platform.messages[0].message;
        if (foundAt == 0) {
            QCOMPARE(message.text,
                     QStringLiteral("Ошибка записи файла на диск.\nПаспорт работы не сохранен."));
            QCOMPARE(message.caption, QStringLiteral("Ошибка записи"));
            QCOMPARE(message.icon, Platform::Icon::Error);
            // After a failed confirmation the working files are kept.
            QCOMPARE(WorkingFilesLeft(), WorkingFileNames());
        } else {
            QCOMPARE(message.caption, QStringLiteral("Паспорт сохранен"));
            QCOMPARE(WorkingFilesLeft(), QStringList());
        }
    }

    // A passport saved into the working folder under a working file's name survives the clean-up.
    void saveIntoTheWorkingFolderKeepsWhatItWrote() {
        FillRequired();
        PlantWorkingFiles();
        const QString path = m_previewFolder + QLatin1String(kPreviewDocumentName);
        m_platform.saveFileAnswers.push_back(path);
        Save();
        QCOMPARE(m_platform.messages.back().message.caption, QStringLiteral("Паспорт сохранен"));
        QCOMPARE(ReadAll(path), ExpectedPassport());
        QCOMPARE(ReadAll(m_previewFolder + QLatin1String(kPreviewStylesheetName)),
                 PreviewTemplateBytes());
        // Both files just written share names with working files and must stay; only the picture
        // and the page are removed.
        QCOMPARE(WorkingFilesLeft(), (QStringList{QLatin1String(kPreviewDocumentName),
                                                  QLatin1String(kPreviewStylesheetName)}));
    }
};

// The generated main() creates the application object that widgets need before any test runs.
QTEST_MAIN(CommandsSaveTest)
#include "commands_save_test.moc"
