/*
 * Exercises the preview's working folder and the writing, opening and removing of files on a real
 * file system, each test inside its own temporary folder that goes away with it. Most tests
 * prepare a hostile or awkward state, make one call, then check both the outcome and that nothing
 * else changed: a link's target, an earlier file's contents, the list of names in the folder.
 * Failures of writing and of folder creation arrive as AppError, whereas opening a file reports
 * its reason in the returned value.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include "AppError.h"
#include "FileSystemChecks.h"
#include "SafeFiles.h"
#include "TestFiles.h"
#include "WorkingFolder.h"

class WorkingFilesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void createsPrivateFolderEndingWithSeparator() {
        QTemporaryDir parent;
        const QString folder = PreviewFolderIn(parent.path());
        // The trailing separator is part of the contract: other tests append a file name directly
        // to the returned folder.
        QCOMPARE(folder, parent.path() + QStringLiteral("/velmora-passport/"));
        REQUIRE_SETUP(AccessListsAreKept(parent.path()));
        QVERIFY(IsPrivateToUser(folder));
        QCOMPARE(PreviewFolderIn(parent.path()), folder);  // the second call reuses it
    }

    void mendsTheAccessOfOurOwnFolder() {
        QTemporaryDir parent;
        const QString folder = parent.path() + QStringLiteral("/velmora-passport");
        QVERIFY(QDir().mkdir(folder));
        REQUIRE_SETUP(OpenToEveryone(folder));
        // Confirms that the folder really starts out open; without this the last check could pass
        // although PreviewFolderIn changed nothing.
        QVERIFY(!IsPrivateToUser(folder));
        PreviewFolderIn(parent.path());
        QVERIFY(IsPrivateToUser(folder));
    }

    void refusesAPlantedLink() {
        QTemporaryDir parent;
        QTemporaryDir elsewhere;
        // The target is opened up first so that a change would show: had PreviewFolderIn followed
        // the link and tightened access, the folder elsewhere would have become private.
        REQUIRE_SETUP(OpenToEveryone(elsewhere.path()));
        REQUIRE_SETUP(MakeSymbolicLink(elsewhere.path(),
                                       parent.path() + QStringLiteral("/velmora-passport")));
        QVERIFY_THROWS_EXCEPTION(AppError, PreviewFolderIn(parent.path()));
        QVERIFY(!IsPrivateToUser(elsewhere.path()));  // the link's target was not touched
    }

    void refusesAFolderOfSomeoneElse() {
        QTemporaryDir parent;
        const QString folder = parent.path() + QStringLiteral("/velmora-passport");
        QVERIFY(QDir().mkdir(folder));
        REQUIRE_SETUP(GiveToAnotherUser(folder));
        // QFAIL marks the test failed and leaves the function, so an accepted folder cannot pass
        // unnoticed. The message is matched by a fragment, which tells this refusal from other
        // AppErrors.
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
        // Twelve names of 30 letters, each with a separator, add 12 * 31 = 372 characters. That
        // exceeds the classic Windows limit of 260 for a whole path, while each single name stays
        // well below the usual 255.
        for (int i = 0; i < 12; ++i) {
            deep += QStringLiteral("/") + QString(30, QLatin1Char(char('a' + i)));
        }
        QVERIFY(QDir().mkpath(deep));
        const QString folder = PreviewFolderIn(deep);
        QVERIFY(folder.size() > 300);
        // Creating the folder is not enough: writing and reading back must cope with the long path
        // as well.
        WriteFileReplacing(folder + QLatin1String(kPreviewDocumentName), "x");
        QCOMPARE(ReadAll(folder + QLatin1String(kPreviewDocumentName)), QByteArray("x"));
    }

    void replacesAPlantedLinkInsteadOfFollowingIt() {
        QTemporaryDir folder;
        const QString victim = folder.filePath(QStringLiteral("victim.txt"));
        const QString working = folder.filePath(QLatin1String(kPreviewDocumentName));
        WriteFileReplacing(victim, "precious");
        REQUIRE_SETUP(MakeSymbolicLink(victim, working));

        // Opening this name for writing would follow the link and overwrite the victim. The new
        // file has to take the place of the link itself, which the checks below confirm from both
        // sides.
        WriteFileReplacing(working, "preview");

        QCOMPARE(ReadAll(victim), QByteArray("precious"));
        QVERIFY(IsPlainFile(working));
        QCOMPARE(ReadAll(working), QByteArray("preview"));
    }

    void replacesAnEarlierFileWholly() {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("a.ewz.xml"));
        // The second content is much shorter on purpose: writing over the old bytes without
        // truncating would leave 995 of the first 1000 behind.
        WriteFileReplacing(path, QByteArray(1000, 'a'));
        WriteFileReplacing(path, "short");
        QCOMPARE(ReadAll(path), QByteArray("short"));
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files).size(), 1);  // no temporary left over
    }

    // A save that fails half way (the disk full, a quota) reports it and keeps the earlier
    // passport whole, with no temporary file left beside it.
    void keepsTheEarlierFileWhenAWriteFailsHalfWay() {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("a.ewz.xml"));
        const QByteArray earlier(20'000, 'e');
        WriteFileReplacing(path, earlier);
        {
            // The limit of 65536 bytes lies between the two sizes: the earlier 20000 bytes were
            // written before it existed, and the new 1048576 bytes exceed it part of the way
            // through. The block ends the limit's lifetime before the results are read.
            const FileSizeLimit limit(64 * 1024);
            REQUIRE_SETUP(limit.WhyNot());
            QVERIFY_THROWS_EXCEPTION(AppError, WriteFileReplacing(path, QByteArray(1 << 20, 'l')));
        }
        QCOMPARE(ReadAll(path), earlier);
        // Hidden and system entries are listed too, because a leftover temporary file could carry
        // a hidden name.
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
                 QStringList{QStringLiteral("a.ewz.xml")});
    }

    void writesANameAtTheFileSystemsLimit() {
        QTemporaryDir folder;
        // 242 bytes of Cyrillic in UTF-8 plus the extension: 250 bytes of a 255-byte limit.
        const QString path =
            folder.filePath(QString(121, QChar(0x0416)) + QStringLiteral(".ewz.xml"));
        // Five bytes remain below the limit, so a temporary name made by adding a longer tail to
        // the final one could not be created.
        WriteFileReplacing(path, "x");
        QCOMPARE(ReadAll(path), QByteArray("x"));
    }

    void keepsTheAccessOfAnEarlierFile() {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("shared.ewz.xml"));
        WriteFileReplacing(path, "earlier");
        // The access is set between the two writes. A file that replaces another normally brings
        // its own permissions, so the earlier ones have to be carried over to it.
        REQUIRE_SETUP(GiveDistinctAccess(path));
        WriteFileReplacing(path, "later");
        QVERIFY(HasDistinctAccess(path));
        QCOMPARE(ReadAll(path), QByteArray("later"));
    }

    void respectsAReadOnlyFileAndKeepsIt() {
        QTemporaryDir folder;
        const QString path = folder.filePath(QLatin1String(kPreviewDocumentName));
        WriteFileReplacing(path, "earlier");
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup));
        // On POSIX systems a rename asks for rights in the folder, not on the file it replaces, so
        // a read-only file does not stop it by itself; the refusal needs a check of its own.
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
            QVERIFY(error.message().startsWith(QStringLiteral("Не удается создать файл")));
        }
    }

    // Renaming over a pipe or a device would put a file in its place; a folder is no file either.
    void refusesToWriteOverWhatIsNotAFile_data() {
        // The kind says what stands at the path beforehand, and the reason is the exact end of the
        // message the user gets.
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
        // A read-only file needs contents and permissions, so it is prepared here; the other kinds
        // come from MakeNode.
        if (kind == QLatin1String("read-only")) {
            WriteAll(path, "earlier");
            QVERIFY(QFile::setPermissions(path, QFile::ReadOwner));
        } else {
            REQUIRE_SETUP(MakeNode(kind, path));
        }
        // A snapshot from before the attempt, compared afterwards to show that the refused write
        // left the node as it was.
        const QString before = NodeState(path);
        try {
            WriteFileReplacing(path, "picture");
            QFAIL("the write went through");
        } catch (const AppError& error) {
            QCOMPARE(error.message(), QStringLiteral("Не удается создать файл «%1»: %2")
                                          .arg(QDir::toNativeSeparators(path), reason));
        }
        QCOMPARE(NodeState(path), before);
        // QDir lists pipes and device files only with the System flag. The single expected name
        // also shows that no temporary file remained.
        QCOMPARE(
            QDir(folder.path())
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
            QStringList{QStringLiteral("out.jpg")});
    }

    void opensOnlyRegularFiles_data() {
        // The kind is what gets created as a.jpg, and the name is what gets opened. They differ in
        // the row "under a file", where a.jpg is a file and a.jpg/b.jpg looks for something inside
        // it; that counts as not found.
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
        QTest::newRow("device") << QStringLiteral("nothing") << NullDevicePath()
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
            WriteAll(made, "x");
            REQUIRE_SETUP(MakeUnreadable(made));
        } else {
            REQUIRE_SETUP(MakeNode(kind, made));
        }
        // The null device is passed on as it is even where its name is not an absolute path, such
        // as NUL on Windows; joined to the folder it would name something else.
        const OpenedFile opened = OpenRegularFileForReading(
            QDir::isAbsolutePath(name) || name == NullDevicePath() ? name : folder.filePath(name));
        QCOMPARE(opened.reason, reason);
        // Exactly one of the two is given: an open file with an empty reason, or no file and a
        // reason.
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
        REQUIRE_SETUP(MakeSymbolicLink(victim, working));
        RemoveFileIfPresent(working);
        RemoveFileIfPresent(working);  // absent now: nothing happens
        // exists() follows links and would also be false for a link whose target is gone, so
        // isSymLink() is asked about the name itself.
        QVERIFY(!QFileInfo(working).isSymLink() && !QFileInfo::exists(working));
        QCOMPARE(ReadAll(victim), QByteArray("precious"));
    }
};

QTEST_GUILESS_MAIN(WorkingFilesTest)
#include "working_files_test.moc"
