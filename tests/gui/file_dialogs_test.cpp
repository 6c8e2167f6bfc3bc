#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QDeadlineTimer>
#include <QDialogButtonBox>
#include <QDir>
#include <QDirIterator>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <functional>

#ifdef Q_OS_WIN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

#include "FileDialogs.h"
#include "FileSystemChecks.h"
#include "QtPlatform.h"
#include "TestFiles.h"
#include "TypeText.h"
#include "picture/PictureCodec.h"

namespace {

// Qt's settings of the user land here; the program must leave it empty.
QTemporaryDir* g_configFolder = nullptr;

#ifdef Q_OS_WIN
// On Windows Qt keeps them in the registry instead, in a key that every Qt program shares and that
// may be there from before.
FILETIME g_testStart{};

// Whether Qt's file dialog settings key has been written since the time, read past Qt's own calls.
bool QtDialogSettingsWrittenSince(const FILETIME& since) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\QtProject\\OrganizationDefaults\\FileDialog",
                      0, KEY_READ, &key) != ERROR_SUCCESS) {
        return false;
    }
    FILETIME written{};
    const LSTATUS status = RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr,
                                            nullptr, nullptr, nullptr, nullptr, nullptr, &written);
    RegCloseKey(key);
    return status != ERROR_SUCCESS || CompareFileTime(&written, &since) >= 0;
}
#endif

QStringList FilesUnder(const QString& folder) {
    QStringList files;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        files << it.next();
    }
    return files;
}

QByteArray TestJpeg(int width, int height) {
    RgbPicture picture{width, height, std::vector<unsigned char>(std::size_t(width) * height * 3)};
    for (std::size_t i = 0; i < picture.pixels.size(); ++i) {
        picture.pixels[i] = static_cast<unsigned char>(i * 7 % 251);
    }
    return EncodePictureJpeg(picture, false);
}

// Runs step on the next modal dialog of type T once it is shown, from the event loop that the
// dialog's own exec() runs.
template <typename T>
void WhenShown(std::function<void(T*)> step) {
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, step] {
        auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
        if (dialog && dialog->isVisible()) {
            timer->stop();
            timer->deleteLater();
            step(dialog);
        }
    });
    timer->start();
}

// Types a name into a file dialog's name field and presses its accept button, as the user would.
void TypeNameAndAccept(QFileDialog* dialog, const QString& name) {
    auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    QVERIFY(edit && buttons);
    edit->setFocus();
    edit->selectAll();
    TypeText(edit, name);
    if (QCompleter* completer = edit->completer()) {
        completer->popup()->hide();  // the completion list would take the click
    }
    QAbstractButton* accept = buttons->buttons().constFirst();
    for (QAbstractButton* button : buttons->buttons()) {
        if (buttons->buttonRole(button) == QDialogButtonBox::AcceptRole) {
            accept = button;
        }
    }
    QTest::mouseClick(accept, Qt::LeftButton);
}

}  // namespace

// The real program's file dialogs, run modally and driven through their own controls.
class FileDialogsTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_folder;
    QtPlatform m_platform;
    QString m_paneText;
    QString m_paneToolTip;

    // Clicks the file in the dialog's list, as the user would; empty when it could.
    static QString ClickFile(PictureOpenDialog* dialog, const QString& path) {
        auto* list = dialog->findChild<QListView*>(QStringLiteral("listView"));
        auto* model = list ? qobject_cast<QFileSystemModel*>(list->model()) : nullptr;
        if (!model) {
            return QStringLiteral("no file list");
        }
        QDeadlineTimer deadline(10000);
        while (!deadline.hasExpired() && list->visualRect(model->index(path)).isEmpty()) {
            QTest::qWait(10);
        }
        const QRect place = list->visualRect(model->index(path));
        if (place.isEmpty()) {
            return QStringLiteral("file not listed");
        }
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, place.center());
        return {};
    }

    // Clicks the file and waits until the pane shows a picture of the given size, or its text
    // when no size is given; empty when it does.
    QString ClickFileAndWaitForPreview(PictureOpenDialog* dialog, const QString& path,
                                       QSize preview) {
        if (QString failure = ClickFile(dialog, path); !failure.isEmpty()) {
            return failure;
        }
        QLabel* pane = dialog->PreviewPane();
        const auto shown = [pane, preview] {
            return preview.isEmpty() ? !pane->text().isEmpty() : pane->pixmap().size() == preview;
        };
        QDeadlineTimer deadline(20000);
        while (!deadline.hasExpired() && !shown()) {
            QTest::qWait(10);
        }
        m_paneText = pane->text();
        m_paneToolTip = pane->toolTip();
        return shown() ? QString() : QStringLiteral("no preview shown");
    }

private Q_SLOTS:
    // The user moves on while a big picture is still being decoded: the pane ends with the
    // picture chosen last, never with the one decoded late.
    void pictureDialogShowsTheLatestChoice() {
        const QString folder = m_folder.filePath(QStringLiteral("latest"));
        QDir().mkpath(folder);
        RgbPicture big{4000, 3000, std::vector<unsigned char>(std::size_t(4000) * 3000 * 3, 128)};
        WriteAll(folder + QStringLiteral("/big.jpg"), EncodePictureJpeg(big, true));
        WriteAll(folder + QStringLiteral("/small.jpg"), TestJpeg(90, 60));
        QString outcome = QStringLiteral("no dialog");
        QSize shownAtTheEnd;
        WhenShown<PictureOpenDialog>([&](PictureOpenDialog* dialog) {
            dialog->setDirectory(folder);
            outcome = ClickFile(dialog, folder + QStringLiteral("/big.jpg"));
            if (outcome.isEmpty()) {
                outcome = ClickFileAndWaitForPreview(dialog, folder + QStringLiteral("/small.jpg"),
                                                     QSize(90, 60));
            }
            PreviewDecoding().waitForDone();
            QTest::qWait(50);  // the late result's signal, had it been shown
            shownAtTheEnd = dialog->PreviewPane()->pixmap().size();
            dialog->reject();
        });
        m_platform.ChooseOpenFile(nullptr, {QStringLiteral("JPEG (*.jpg)")});
        QCOMPARE(outcome, QString());
        QCOMPARE(shownAtTheEnd, QSize(90, 60));
    }

    // Qt's painting splits a tall translucent fill over its global thread pool and waits for it.
    // With that pool as small as a one-core machine's, a repaint must still not wait for a preview
    // that is being decoded.
    void paintingDoesNotWaitForAPreview() {
        const QString folder = m_folder.filePath(QStringLiteral("painting"));
        QDir().mkpath(folder);
        WriteAll(folder + QStringLiteral("/big.jpg"), TestJpeg(4000, 3000));  // slow to decode
        QThreadPool* painting = QThreadPool::globalInstance();
        const int paintingThreads = painting->maxThreadCount();
        painting->setMaxThreadCount(1);
        QString outcome = QStringLiteral("no dialog");
        bool decodingAfterThePaint = false;
        WhenShown<PictureOpenDialog>([&](PictureOpenDialog* dialog) {
            dialog->setDirectory(folder);
            outcome = ClickFile(dialog, folder + QStringLiteral("/big.jpg"));
            QDeadlineTimer deadline(10000);
            while (outcome.isEmpty() && PreviewDecoding().activeThreadCount() == 0 &&
                   !deadline.hasExpired()) {
                QThread::msleep(1);
            }
            if (outcome.isEmpty() && PreviewDecoding().activeThreadCount() == 0) {
                outcome = QStringLiteral("no preview decoding");
            }
            QImage window(600, 400, QImage::Format_ARGB32_Premultiplied);
            window.fill(Qt::white);
            QPainter painter(&window);
            painter.setPen(QColor(0, 0, 0, 15));  // a frame in a translucent pen, as styles draw
            painter.drawRect(10, 10, 500, 300);
            painter.end();
            decodingAfterThePaint = PreviewDecoding().activeThreadCount() > 0;
            PreviewDecoding().waitForDone();
            dialog->reject();
        });
        m_platform.ChooseOpenFile(nullptr, {QStringLiteral("JPEG (*.jpg)")});
        painting->setMaxThreadCount(paintingThreads);
        QCOMPARE(outcome, QString());
        QVERIFY2(decodingAfterThePaint, "the repaint waited for the preview's decoding");
    }

    // A FIFO is not listed, but a typed name can still point the preview at one: it is refused
    // without opening it, which would wait for a writer.
    void previewRefusesWhatIsNotARegularFile() {
        const QString fifo = m_folder.filePath(QStringLiteral("fifo.jpg"));
        REQUIRE_SETUP(MakeNode(QStringLiteral("pipe"), fifo));
        for (const QString& path : {fifo, m_folder.path()}) {
            const PicturePreview preview = MakePicturePreview(path, 160);
            QVERIFY(preview.image.isNull());
            QVERIFY2(preview.problem.contains(QStringLiteral("не является файлом")),
                     qPrintable(preview.problem));
        }
    }

    // Every picture that "Добавить" takes has a preview, the biggest photos too; one that it
    // refuses as too big says so.
    void previewCoversEveryPictureThatIsTaken() {
        const QString photo = m_folder.filePath(QStringLiteral("51 MP.jpg"));
        WriteAll(photo, TestJpeg(8000, 6400));
        const PicturePreview big = MakePicturePreview(photo, 160);
        QCOMPARE(big.image.size(), QSize(160, 128));
        QCOMPARE(big.problem, QString());

        // A picture's size stands in its frame header: bigger than 400 megapixels there, the file
        // is refused before any decoding.
        QByteArray huge = TestJpeg(16, 16);
        const qsizetype frame = huge.indexOf(QByteArray("\xFF\xC0", 2));
        QVERIFY(frame > 0);
        huge.replace(frame + 5, 4, QByteArray("\x4E\x21\x4E\x20", 4));  // 20001 x 20000
        const QString tooBig = m_folder.filePath(QStringLiteral("400 MP.jpg"));
        WriteAll(tooBig, huge);
        const PicturePreview refused = MakePicturePreview(tooBig, 160);
        QVERIFY(refused.image.isNull());
        QVERIFY2(refused.problem.contains(QStringLiteral("слишком велико")),
                 qPrintable(refused.problem));
    }

    void cleanupTestCase() {
        // Every dialog above has been shown, accepted or cancelled, and destroyed.
        QCOMPARE(FilesUnder(g_configFolder->path()), QStringList());
#ifdef Q_OS_WIN
        QVERIFY2(!QtDialogSettingsWrittenSince(g_testStart),
                 "Qt's file dialog wrote its settings to the registry");
#endif
    }

    void saveDialogRefusesAFolderThatDoesNotExist() {
        const QString missing = m_folder.filePath(QStringLiteral("нет такой папки"));
        QString refusal;
        bool stayedOpen = false;
        WhenShown<QFileDialog>([&](QFileDialog* dialog) {
            dialog->setDirectory(m_folder.path());
            WhenShown<QMessageBox>([&, dialog](QMessageBox* box) {
                refusal = box->text();
                box->accept();
                stayedOpen = dialog->isVisible();
                TypeNameAndAccept(dialog, QStringLiteral("Работа"));
            });
            TypeNameAndAccept(dialog, QStringLiteral("нет такой папки/Работа"));
        });
        const std::optional<QString> chosen = m_platform.ChooseSaveFile(
            nullptr, {QStringLiteral("Сохранение файла паспорта работы"),
                      QStringLiteral("Passport"),
                      QStringLiteral("Паспорт работы Фестиваля «Вельмора» (*.ewz.xml)"),
                      QStringLiteral("ewz.xml"),
                      {}});
        QVERIFY2(refusal.contains(QDir::toNativeSeparators(missing)), qPrintable(refusal));
        QVERIFY(stayedOpen);
        QCOMPARE(chosen,
                 std::optional<QString>(m_folder.filePath(QStringLiteral("Работа.ewz.xml"))));
        QVERIFY(!QFileInfo::exists(missing));
    }

    // Never where the program lies: in the current folder only when it holds passports, else in
    // the user's Documents; after a save, where that passport went.
    void saveDialogStartsWherePassportsAre() {
        const QString withPassport = m_folder.filePath(QStringLiteral("с паспортом"));
        const QString empty = m_folder.filePath(QStringLiteral("пустая"));
        QVERIFY(QDir().mkpath(withPassport) && QDir().mkpath(empty));
        WriteAll(withPassport + QStringLiteral("/Работа.ewz.xml"), "<velmora/>");
        QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        if (!QFileInfo(documents).isDir()) {
            documents = QDir::homePath();
        }
        const QString startedIn = QDir::currentPath();
        const auto firstFolder = [this](const QString& current, const QString& last) {
            QDir::setCurrent(current);
            QString folder;
            WhenShown<QFileDialog>([&folder](QFileDialog* dialog) {
                folder = dialog->directory().absolutePath();
                dialog->reject();
            });
            m_platform.ChooseSaveFile(
                nullptr,
                {QStringLiteral("Сохранение файла паспорта работы"), QStringLiteral("Passport"),
                 QStringLiteral("Паспорт работы Фестиваля «Вельмора» (*.ewz.xml)"),
                 QStringLiteral("ewz.xml"), last});
            return folder;
        };
        const QString inPassports = firstFolder(withPassport, {});
        const QString inEmpty = firstFolder(empty, {});
        const QString afterSave = firstFolder(empty, withPassport);
        QDir::setCurrent(startedIn);
        QCOMPARE(inPassports, withPassport);
        QCOMPARE(inEmpty, QDir(documents).absolutePath());
        QCOMPARE(afterSave, withPassport);
    }

    void pictureDialogPreviewsTheChosenFile_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QSize>("preview");  // empty: no picture, the pane says why
        QTest::addColumn<QString>("problem");
        QTest::newRow("landscape photo")
            << QStringLiteral("photo.jpg") << QSize(160, 120) << QString();
        QTest::newRow("small picture keeps its size")
            << QStringLiteral("small.jpg") << QSize(90, 60) << QString();
        QTest::newRow("not a JPEG") << QStringLiteral("text.jpg") << QSize()
                                    << QStringLiteral("не является изображением JPEG");
    }
    void pictureDialogPreviewsTheChosenFile() {
        QFETCH(QString, name);
        QFETCH(QSize, preview);
        QFETCH(QString, problem);
        const QString folder = m_folder.filePath(QStringLiteral("pictures"));
        QDir().mkpath(folder);
        WriteAll(folder + QStringLiteral("/photo.jpg"), TestJpeg(1600, 1200));
        WriteAll(folder + QStringLiteral("/small.jpg"), TestJpeg(90, 60));
        WriteAll(folder + QStringLiteral("/text.jpg"), "not a picture");

        const QString path = folder + QLatin1Char('/') + name;
        QString outcome = QStringLiteral("no dialog");
        WhenShown<PictureOpenDialog>([&](PictureOpenDialog* dialog) {
            dialog->setDirectory(folder);
            outcome = ClickFileAndWaitForPreview(dialog, path, preview);
            dialog->reject();
        });
        QCOMPARE(m_platform.ChooseOpenFile(
                     nullptr, {QStringLiteral("JPEG Image File (*.jpg;*.jpeg) (*.jpg *.jpeg)")}),
                 std::nullopt);
        QCOMPARE(outcome, QString());
        if (!problem.isEmpty()) {
            QCOMPARE(m_paneText, QStringLiteral("Просмотр недоступен"));
            QVERIFY2(m_paneToolTip.contains(problem), qPrintable(m_paneToolTip));
        }
    }
};

int main(int argc, char* argv[]) {
#ifdef Q_OS_WIN
    GetSystemTimeAsFileTime(&g_testStart);
#endif
    QTemporaryDir configFolder;
    g_configFolder = &configFolder;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(configFolder.path()));
    QApplication application(argc, argv);
    FileDialogsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "file_dialogs_test.moc"
