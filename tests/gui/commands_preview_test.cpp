/*
 * Presses the preview button of a real passport window and checks the files it writes, the page it
 * opens and the messages it shows. A scripted platform stands in for the desktop: it names the
 * working folder, records messages and opened documents, and keeps the callbacks that report a
 * failed opening. Every test gets a new platform state, temporary folder and window from init, so
 * files and counts start from nothing. The tests then read the working files back from disk or run
 * a kept callback to play the desktop's late answer.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <stdexcept>

#include "ApplicationTitle.h"
#include "FileSystemChecks.h"
#include "PassportWindowFixture.h"
#include "PreviewPage.h"
#include "PreviewTemplate.h"
#include "ScriptedPlatform.h"
#include "TPasport.h"
#include "TestFiles.h"
#include "WorkingFolder.h"

namespace {}  // namespace

// The window and the platform are members of the fixture. QObject has to stay the first base
// class, as moc requires.
class CommandsPreviewTest : public QObject, protected PassportWindowFixture {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_previewParent;
    // Must end with a separator, because file names are appended to it directly.
    QString m_folder;

    QString WorkingFile(const char* name) const { return m_folder + QLatin1String(name); }
    void SetTitle(const QString& title) {
        m_window->findChild<QLineEdit*>(QStringLiteral("title"))->setText(title);
    }
    // click() emits the signal before it returns, and the tests look at files and messages right
    // after it without waiting.
    void Preview() { m_window->findChild<QPushButton*>(QStringLiteral("Preview"))->click(); }

    // Checks the count before touching the first message. A failed QCOMPARE leaves only this
    // helper, not the test that called it, so a caller that reads the message afterwards has to
    // ask whether the test has already failed. The text is compared by its beginning, which lets a
    // message go on with details such as a path.
    void VerifyOneReport(const QString& caption, const QString& textStart) {
        QCOMPARE(m_platform.messages.size(), size_t(1));
        const Platform::Message& message = m_platform.messages[0].message;
        QCOMPARE(message.caption, caption);
        QVERIFY2(message.text.startsWith(textStart), qPrintable(message.text));
        QCOMPARE(message.buttons, Platform::Buttons::Ok);
    }

private Q_SLOTS:
    // The platform is reset first and told its folder before the window is built on it. Replacing
    // the QTemporaryDir also deletes the folder of the previous test. The fixed clock keeps the
    // output independent of the time of the run.
    void init() {
        m_platform = ScriptedPlatform();
        m_previewParent = std::make_unique<QTemporaryDir>();
        m_folder = PreviewFolderIn(m_previewParent->path());
        m_platform.previewFolder = m_folder;
        m_window = std::make_unique<TPasport>(m_platform);
        m_window->SetClock([] { return qint64(1388534400); });
    }
    // Destroys the window before the next init replaces the platform and folder it was using;
    // harmless when a test has already reset it.
    void cleanup() { m_window.reset(); }

    void untitledWorkOpensAsPage_data() {
        QTest::addColumn<QString>("title");
        QTest::newRow("fresh window") << QString();
        QTest::newRow("blanks only") << QStringLiteral(" \t ");
    }
    // A title of blanks is treated like no title: both rows expect the same substitute in the
    // document and in the page.
    void untitledWorkOpensAsPage() {
        QFETCH(QString, title);
        SetTitle(title);
        Preview();
        QVERIFY(m_platform.messages.empty());
        QCOMPARE(m_platform.openedDocuments, QStringList{WorkingFile(kPreviewPageName)});
        const QByteArray document = ReadAll(WorkingFile(kPreviewDocumentName));
        // The document starts with the UTF-8 byte order mark, and its lines end in CR LF.
        QVERIFY(document.startsWith("\xEF\xBB\xBF<?xml version=\"1.0\" standalone=\"yes\"?>\r\n"));
        QVERIFY(document.contains("<work title=\"Без названия\""));
        QCOMPARE(ReadAll(WorkingFile(kPreviewStylesheetName)), PreviewTemplateBytes());
        const QByteArray page = ReadAll(WorkingFile(kPreviewPageName));
        QVERIFY2(page.contains("<h1>Без названия</h1>"), page.constData());
        // No picture was added to this window, so no picture file may appear.
        QVERIFY(!QFileInfo::exists(WorkingFile(kPreviewPictureName)));
    }

    void secondPreviewReplacesTheFiles() {
        SetTitle(QStringLiteral("Первая"));
        Preview();
        SetTitle(QStringLiteral("Вторая"));
        Preview();
        QVERIFY(m_platform.messages.empty());
        QCOMPARE(m_platform.openedDocuments.size(), 2);
        QVERIFY(ReadAll(WorkingFile(kPreviewDocumentName)).contains("title=\"Вторая\""));
        QCOMPARE(ReadAll(WorkingFile(kPreviewStylesheetName)), PreviewTemplateBytes());
        const QByteArray page = ReadAll(WorkingFile(kPreviewPageName));
        QVERIFY(page.contains("<h1>Вторая</h1>"));
        // The old title must be gone, which shows that the page was written anew and not appended
        // to.
        QVERIFY(!page.contains("Первая"));
    }

    // Each working file that cannot be replaced stops the preview with the writer's error; what was
    // written before stays, and nothing is opened.
    void lockedWorkingFileIsReported_data() {
        // The directory column selects the obstacle: a folder standing under the file's name, or
        // an existing file made read-only.
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<bool>("directory");
        QTest::addColumn<QString>("error");
        const QString cannotCreate = QStringLiteral("Не удается создать файл");
        QTest::newRow("read-only document")
            << QByteArray(kPreviewDocumentName) << false << cannotCreate;
        QTest::newRow("stylesheet held by a folder")
            << QByteArray(kPreviewStylesheetName) << true
            << QStringLiteral("Ошибка записи файла шаблона во временную папку.");
        QTest::newRow("read-only page") << QByteArray(kPreviewPageName) << false << cannotCreate;
    }
    void lockedWorkingFileIsReported() {
        QFETCH(QByteArray, name);
        QFETCH(bool, directory);
        QFETCH(QString, error);
        const QString path = m_folder + QString::fromLatin1(name);
        if (directory) {
            // mkdir creates only the last level, so the working folder itself must exist before
            // any preview has run.
            QVERIFY(QDir().mkdir(path));
        } else {
            // The content goes in before the permissions are taken away; afterwards the same bytes
            // show that the preview left the file alone.
            WriteAll(path, "locked");
            QVERIFY(QFile::setPermissions(path, QFile::ReadOwner));
        }
        Preview();
        VerifyOneReport(ApplicationTitle(), error);
        // Stops here if the helper failed, since messages may be empty and indexing it would then
        // be undefined behaviour.
        if (QTest::currentTestFailed()) {
            return;
        }
        QCOMPARE(m_platform.messages[0].message.icon, Platform::Icon::Error);
        QVERIFY(m_platform.openedDocuments.isEmpty());
        if (!directory) {
            QCOMPARE(ReadAll(path), QByteArray("locked"));
        }
    }

    // Places links under the three working names, each pointing to a file in another folder. A
    // writer that simply opened the path would write through the link and overwrite that file, so
    // the targets must keep their bytes and the names must end up as ordinary files.
    void plantedLinksAreReplacedNotFollowed() {
        QTemporaryDir elsewhere;
        for (const char* name : {kPreviewDocumentName, kPreviewStylesheetName, kPreviewPageName}) {
            const QString target = elsewhere.filePath(QLatin1String(name));
            WriteAll(target, "not yours");
            // The helper returns the reason for a failure and an empty string on success; a system
            // that refuses links skips the test instead of failing it.
            const QString whyNot = MakeSymbolicLink(target, WorkingFile(name));
            if (!whyNot.isEmpty()) {
                QSKIP(qPrintable(whyNot));
            }
        }
        Preview();
        QVERIFY(m_platform.messages.empty());
        for (const char* name : {kPreviewDocumentName, kPreviewStylesheetName, kPreviewPageName}) {
            QCOMPARE(ReadAll(elsewhere.filePath(QLatin1String(name))), QByteArray("not yours"));
            QVERIFY(!QFileInfo(WorkingFile(name)).isSymLink());
        }
        QVERIFY(ReadAll(WorkingFile(kPreviewPageName)).contains("<h1>Без названия</h1>"));
    }

    // The desktop may answer late that nothing opened the page; the window then says where it is,
    // and it says nothing once the window is gone.
    void pageThatNothingOpenedIsTold() {
        // Opening seems to succeed at first, so no message may appear until the kept callback is
        // run.
        Preview();
        QCOMPARE(m_platform.openFailureReports.size(), size_t(1));
        QVERIFY(m_platform.messages.empty());
        m_platform.openFailureReports[0]();
        VerifyOneReport(QStringLiteral("Предпросмотр"),
                        QStringLiteral("Страницу предпросмотра не удалось открыть"));
        QVERIFY2(m_platform.messages[0].message.text.contains(
                     QDir::toNativeSeparators(WorkingFile(kPreviewPageName))),
                 qPrintable(m_platform.messages[0].message.text));
        QCOMPARE(m_platform.messages[0].message.icon, Platform::Icon::Warning);
        // The page must still exist, or the path given in the message would lead nowhere.
        QVERIFY(QFileInfo::exists(WorkingFile(kPreviewPageName)));

        Preview();
        // The second callback outlives its window. It must notice that and do nothing, so the
        // count stays at the one message from the first part.
        m_window.reset();
        m_platform.openFailureReports[1]();
        QCOMPARE(m_platform.messages.size(), size_t(1));
    }

    void errorsOfTheDesktopAreReported_data() {
        QTest::addColumn<bool>("ownError");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("text");
        QTest::newRow("the program's error")
            << true << ApplicationTitle() << QStringLiteral("Нет программы для страницы.");
        QTest::newRow("any other error")
            << false << ApplicationTitle() << QStringLiteral("Ошибка предпросмотра");
    }
    void errorsOfTheDesktopAreReported() {
        QFETCH(bool, ownError);
        QFETCH(QString, caption);
        QFETCH(QString, text);
        // The exception leaves the platform call inside the button's handler, so it has to be
        // caught there and turned into a message. The program's own error keeps its text and gains
        // a full stop: it is thrown without one and expected with one. Any other exception shows a
        // general text, and its what() does not reach the user.
        m_platform.onOpenDocument = [ownError](const QString&) {
            if (ownError) {
                throw AppError(QStringLiteral("Нет программы для страницы"));
            }
            throw std::runtime_error("not a program error");
        };
        Preview();
        VerifyOneReport(caption, text);
        if (QTest::currentTestFailed()) {
            return;
        }
        // The helper compared only the beginning; this requires the whole text, so nothing may
        // follow it.
        QCOMPARE(m_platform.messages[0].message.text, text);
        QCOMPARE(m_platform.messages[0].message.icon,
                 ownError ? Platform::Icon::Error : Platform::Icon::None);
    }
};

// Widgets need a QApplication, which QTEST_MAIN creates when the widgets module is in use.
QTEST_MAIN(CommandsPreviewTest)
#include "commands_preview_test.moc"
