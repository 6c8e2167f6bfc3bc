#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include "AppError.h"
#include "TestFiles.h"
#include "WorkingFiles.h"

namespace {
mode_t ModeOf(const QString& path) {
    struct stat status {};
    ::lstat(QFile::encodeName(path).constData(), &status);
    return status.st_mode;
}

// Makes at path what kind names: a regular file holding "x", a link to one, a named pipe, a folder
// or (root only) a device node of the null device; false when it cannot be made here.
bool Make(const QString& kind, const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    if (kind == QLatin1String("file")) {
        WriteAll(path, "x");
        return true;
    }
    if (kind == QLatin1String("link")) {
        WriteAll(path + QStringLiteral(".target"), "x");
        return QFile::link(path + QStringLiteral(".target"), path);
    }
    if (kind == QLatin1String("pipe")) {
        return ::mkfifo(native.constData(), 0600) == 0;
    }
    if (kind == QLatin1String("folder")) {
        return ::mkdir(native.constData(), 0700) == 0;
    }
    if (kind == QLatin1String("device")) {
        return ::geteuid() == 0 && ::mknod(native.constData(), S_IFCHR | 0600, makedev(1, 3)) == 0;
    }
    return kind == QLatin1String("nothing");
}
}  // namespace

class WorkingFilesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void createsPrivateFolderEndingWithSeparator() {
        QTemporaryDir parent;
        const QString folder = PreviewFolderIn(parent.path());
        QCOMPARE(folder, parent.path() + QStringLiteral("/velmora-passport/"));
        QCOMPARE(ModeOf(folder) & 07777, mode_t(0700));
        QCOMPARE(PreviewFolderIn(parent.path()), folder);  // the second call reuses it
    }

    void mendsTheModeOfOurOwnFolder() {
        QTemporaryDir parent;
        const QString folder = parent.path() + QStringLiteral("/velmora-passport");
        QVERIFY(::mkdir(QFile::encodeName(folder).constData(), 0777) == 0);
        ::chmod(QFile::encodeName(folder).constData(), 0777);
        PreviewFolderIn(parent.path());
        QCOMPARE(ModeOf(folder) & 07777, mode_t(0700));
    }

    void refusesAPlantedLink() {
        QTemporaryDir parent;
        QTemporaryDir elsewhere;
        QVERIFY(QFile::setPermissions(elsewhere.path(), QFile::ReadOwner | QFile::WriteOwner |
                                                            QFile::ExeOwner | QFile::ReadOther |
                                                            QFile::ExeOther));
        const mode_t before = ModeOf(elsewhere.path());
        QVERIFY(QFile::link(elsewhere.path(), parent.path() + QStringLiteral("/velmora-passport")));
        QVERIFY_THROWS_EXCEPTION(AppError, PreviewFolderIn(parent.path()));
        QCOMPARE(ModeOf(elsewhere.path()), before);  // the link's target was not touched
    }

    void refusesAFolderOfSomeoneElse() {
        if (::geteuid() != 0) {
            QSKIP("only root can give a folder to another user");
        }
        QTemporaryDir parent;
        const QString folder = parent.path() + QStringLiteral("/velmora-passport");
        QVERIFY(::mkdir(QFile::encodeName(folder).constData(), 0700) == 0);
        QVERIFY(::chown(QFile::encodeName(folder).constData(), 4242, 4242) == 0);
        try {
            PreviewFolderIn(parent.path());
            QFAIL("a folder of another user was accepted");
        } catch (const AppError& error) {
            QVERIFY(error.message().contains(QStringLiteral("другому пользователю")));
        }
    }

    void acceptsAPathOfAnyLength() {
        QTemporaryDir parent;
        QString deep = parent.path();
        for (int i = 0; i < 12; ++i) {
            deep += QStringLiteral("/") + QString(30, QLatin1Char(char('a' + i)));
        }
        QVERIFY(QDir().mkpath(deep));
        const QString folder = PreviewFolderIn(deep);
        QVERIFY(folder.size() > 300);
        WriteFileReplacing(folder + QLatin1String(kPreviewDocumentName), "x");
        QCOMPARE(ReadAll(folder + QLatin1String(kPreviewDocumentName)), QByteArray("x"));
    }

    void replacesAPlantedLinkInsteadOfFollowingIt() {
        QTemporaryDir folder;
        const QString victim = folder.filePath(QStringLiteral("victim.txt"));
        const QString working = folder.filePath(QLatin1String(kPreviewDocumentName));
        WriteFileReplacing(victim, "precious");
        QVERIFY(QFile::link(victim, working));

        WriteFileReplacing(working, "preview");

        QCOMPARE(ReadAll(victim), QByteArray("precious"));
        QVERIFY(S_ISREG(ModeOf(working)));
        QCOMPARE(ReadAll(working), QByteArray("preview"));
    }

    void replacesAnEarlierFileWholly() {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("a.ewz.xml"));
        WriteFileReplacing(path, QByteArray(1000, 'a'));
        WriteFileReplacing(path, "short");
        QCOMPARE(ReadAll(path), QByteArray("short"));
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files).size(), 1);  // no temporary left over
    }

    void writesANameAtTheFileSystemsLimit() {
        QTemporaryDir folder;
        // 242 bytes of Cyrillic in UTF-8 plus the extension: 250 bytes of a 255-byte limit.
        const QString path =
            folder.filePath(QString(121, QChar(0x0416)) + QStringLiteral(".ewz.xml"));
        WriteFileReplacing(path, "x");
        QCOMPARE(ReadAll(path), QByteArray("x"));
    }

    void keepsTheModeOfAnEarlierFile() {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("shared.ewz.xml"));
        WriteFileReplacing(path, "earlier");
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0640) == 0);
        WriteFileReplacing(path, "later");
        QCOMPARE(ModeOf(path) & 07777, mode_t(0640));
        QCOMPARE(ReadAll(path), QByteArray("later"));
    }

    void respectsAReadOnlyFileAndKeepsIt() {
        QTemporaryDir folder;
        const QString path = folder.filePath(QLatin1String(kPreviewDocumentName));
        WriteFileReplacing(path, "earlier");
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup));
        QVERIFY_THROWS_EXCEPTION(AppError, WriteFileReplacing(path, "later"));
        QCOMPARE(ReadAll(path), QByteArray("earlier"));
    }

    void reportsAFolderThatDoesNotExist() {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("missing/a.ewz.xml"));
        try {
            WriteFileReplacing(path, "x");
            QFAIL("writing into a missing folder succeeded");
        } catch (const AppError& error) {
            QCOMPARE(error.message(),
                     QStringLiteral("Не удается создать файл «%1»: папка не найдена").arg(path));
        }
    }

    // Renaming over a pipe or a device would put a file in its place; a folder is no file either.
    void refusesToWriteOverWhatIsNotAFile_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("named pipe")
            << QStringLiteral("pipe") << QStringLiteral("это не файл, а именованный канал");
        QTest::newRow("folder") << QStringLiteral("folder")
                                << QStringLiteral("это папка, а не файл");
        QTest::newRow("device") << QStringLiteral("device")
                                << QStringLiteral("это не файл, а устройство");
        QTest::newRow("read-only file")
            << QStringLiteral("read-only") << QStringLiteral("файл доступен только для чтения");
    }
    void refusesToWriteOverWhatIsNotAFile() {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("out.jpg"));
        if (kind == QLatin1String("read-only")) {
            WriteAll(path, "earlier");
            QVERIFY(QFile::setPermissions(path, QFile::ReadOwner));
        } else if (!Make(kind, path)) {
            QSKIP("only root can make a device node");
        }
        const mode_t before = ModeOf(path);
        try {
            WriteFileReplacing(path, "picture");
            QFAIL("the write went through");
        } catch (const AppError& error) {
            QCOMPARE(error.message(),
                     QStringLiteral("Не удается создать файл «%1»: %2").arg(path, reason));
        }
        QCOMPARE(ModeOf(path), before);
        QCOMPARE(
            QDir(folder.path())
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
            QStringList{QStringLiteral("out.jpg")});
    }

    void opensOnlyRegularFiles_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("reason");  // empty: the file opens
        QTest::newRow("file") << QStringLiteral("file") << QStringLiteral("a.jpg") << QString();
        QTest::newRow("link to a file")
            << QStringLiteral("link") << QStringLiteral("a.jpg") << QString();
        QTest::newRow("named pipe") << QStringLiteral("pipe") << QStringLiteral("a.jpg")
                                    << QStringLiteral("это не файл, а именованный канал");
        QTest::newRow("folder") << QStringLiteral("folder") << QStringLiteral("a.jpg")
                                << QStringLiteral("это папка, а не файл");
        QTest::newRow("device") << QStringLiteral("nothing") << QStringLiteral("/dev/null")
                                << QStringLiteral("это не файл, а устройство");
        QTest::newRow("missing") << QStringLiteral("nothing") << QStringLiteral("a.jpg")
                                 << QStringLiteral("файл не найден");
        QTest::newRow("under a file") << QStringLiteral("file") << QStringLiteral("a.jpg/b.jpg")
                                      << QStringLiteral("файл не найден");
        QTest::newRow("unreadable") << QStringLiteral("unreadable") << QStringLiteral("a.jpg")
                                    << QStringLiteral("нет доступа");
    }
    void opensOnlyRegularFiles() {
        QFETCH(QString, kind);
        QFETCH(QString, name);
        QFETCH(QString, reason);
        QTemporaryDir folder;
        const QString made = folder.filePath(QStringLiteral("a.jpg"));
        if (kind == QLatin1String("unreadable")) {
            if (::geteuid() == 0) {
                QSKIP("root reads every file");
            }
            WriteAll(made, "x");
            QVERIFY(QFile::setPermissions(made, QFile::WriteOwner));
        } else {
            QVERIFY(Make(kind, made));
        }
        const OpenedFile opened = OpenRegularFileForReading(
            name.startsWith(QLatin1Char('/')) ? name : folder.filePath(name));
        QCOMPARE(opened.reason, reason);
        QCOMPARE(opened.file != nullptr, reason.isEmpty());
        if (opened.file) {
            QCOMPARE(opened.file->readAll(), QByteArray("x"));
        }
    }

    void removesALinkNotItsTarget() {
        QTemporaryDir folder;
        const QString victim = folder.filePath(QStringLiteral("victim.txt"));
        const QString working = folder.filePath(QLatin1String(kPreviewPictureName));
        WriteFileReplacing(victim, "precious");
        QVERIFY(QFile::link(victim, working));
        RemoveFileIfPresent(working);
        RemoveFileIfPresent(working);  // absent now: nothing happens
        QVERIFY(!QFileInfo(working).isSymLink() && !QFileInfo::exists(working));
        QCOMPARE(ReadAll(victim), QByteArray("precious"));
    }
};

QTEST_GUILESS_MAIN(WorkingFilesTest)
#include "working_files_test.moc"
