/*
 * Checks two functions that choose a starting folder from several candidates, using real folders
 * because the choice depends on what exists and what is inside. One tree is built for the whole
 * run and then only read. The tables name folders relative to that tree, and the tests turn the
 * names into full paths before calling. A folder at or below the program's own is passed over in
 * both functions, but only the passport one asks for a passport inside.
 */
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include "PassportFolders.h"
#include "TestFiles.h"

// Where the passport dialogs start, chosen among real folders.
class PassportFoldersTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_root;

    // Makes a path without creating anything, so a name such as "gone" can stand for a folder that
    // does not exist.
    QString Folder(const QString& name) const { return m_root.filePath(name); }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(m_root.isValid());
        // The last entry is a directory with a passport's ending. It can be told from a passport
        // only by checking that an entry is a file.
        for (const char* name : {"passports", "empty", "program", "program/sub", "documents",
                                 "folder named like one", "folder named like one/a.ewz.xml"}) {
            QVERIFY(QDir().mkpath(Folder(QString::fromUtf8(name))));
        }
        WriteAll(Folder(QStringLiteral("passports/Работа.ewz.xml")), "<velmora/>");
        // Ends in .xml but not in .ewz.xml, so this folder counts as having no passports although
        // it is not bare.
        WriteAll(Folder(QStringLiteral("empty/Работа.xml")), "<velmora/>");
        // Real passports inside the program's folder and below it, so the rows that reject these
        // folders can do so only because of where they are.
        WriteAll(Folder(QStringLiteral("program/old.ewz.xml")), "<velmora/>");
        WriteAll(Folder(QStringLiteral("program/sub/old.ewz.xml")), "<velmora/>");
    }

    // The columns follow the order in which the candidates are passed. An empty "last" means that
    // no passport has been opened or saved in this run.
    void startFolder_data() {
        QTest::addColumn<QString>("last");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("documents");
        QTest::addColumn<QString>("expected");
        QTest::newRow("current folder with passports") << QString() << "passports"
                                                       << "documents"
                                                       << "passports";
        QTest::newRow("current folder without passports") << QString() << "empty"
                                                          << "documents"
                                                          << "documents";
        QTest::newRow("a folder is no passport") << QString() << "folder named like one"
                                                 << "documents"
                                                 << "documents";
        QTest::newRow("the program's folder") << QString() << "program"
                                              << "documents"
                                              << "documents";
        // The rule covers the whole tree below the program's folder, not just the folder itself.
        QTest::newRow("inside the program's folder") << QString() << "program/sub"
                                                     << "documents"
                                                     << "documents";
        // The last folder comes before the current one.
        QTest::newRow("the last passport's folder") << "passports"
                                                    << "empty"
                                                    << "documents"
                                                    << "passports";
        // Once there is a last folder, the current one is no longer considered: "passports" would
        // qualify here, but the choice falls to the documents.
        QTest::newRow("the last passport's folder, its passports gone") << "empty"
                                                                        << "passports"
                                                                        << "documents"
                                                                        << "documents";
        QTest::newRow("the last passport saved into the program's folder") << "program"
                                                                           << "passports"
                                                                           << "documents"
                                                                           << "documents";
    }
    void startFolder() {
        QFETCH(QString, last);
        QFETCH(QString, current);
        QFETCH(QString, documents);
        QFETCH(QString, expected);
        // An empty name has to stay empty. Passed through Folder it would become a path to the
        // root of the tree, and "no last folder" would turn into a real one.
        const auto path = [this](const QString& name) {
            return name.isEmpty() ? QString() : Folder(name);
        };
        QCOMPARE(ChoosePassportDialogFolder(path(last), path(current), path(documents),
                                            Folder(QStringLiteral("program"))),
                 path(expected));
    }

    // Pictures have no current folder among the candidates. The order is the last folder, then the
    // Pictures folder, then the documents.
    void pictureStartFolder_data() {
        QTest::addColumn<QString>("last");
        QTest::addColumn<QString>("pictures");
        QTest::addColumn<QString>("expected");
        // "empty" holds no picture and is chosen all the same: a folder for pictures has to exist,
        // but its content does not matter.
        QTest::newRow("first picture of the run") << QString() << "empty"
                                                  << "empty";
        QTest::newRow("the last picture's folder") << "passports"
                                                   << "empty"
                                                   << "passports";
        // "gone" is never created. A last folder that has disappeared, say with a removed drive,
        // gives way to Pictures.
        QTest::newRow("the last picture's folder gone") << "gone"
                                                        << "empty"
                                                        << "empty";
        QTest::newRow("no Pictures folder") << QString() << "gone"
                                            << "documents";
        // Pictures is held to the same rule as the last folder, so one that lies below the
        // program's folder is skipped for the documents.
        QTest::newRow("Pictures inside the program's folder") << QString() << "program/sub"
                                                              << "documents";
        // Rejecting the last folder leads to the next candidate, Pictures, and not straight to the
        // documents as it does for passports.
        QTest::newRow("the last picture from the program's folder") << "program"
                                                                    << "empty"
                                                                    << "empty";
    }
    void pictureStartFolder() {
        QFETCH(QString, last);
        QFETCH(QString, pictures);
        QFETCH(QString, expected);
        const auto path = [this](const QString& name) {
            return name.isEmpty() ? QString() : Folder(name);
        };
        QCOMPARE(ChoosePictureDialogFolder(path(last), path(pictures),
                                           Folder(QStringLiteral("documents")),
                                           Folder(QStringLiteral("program"))),
                 path(expected));
    }

    // The end of the chain: no last folder, a current one without passports and documents that do
    // not exist leave the home folder, so the dialog still gets a folder to start in.
    void noDocumentsFolderMeansHome() {
        QCOMPARE(ChoosePassportDialogFolder({}, Folder(QStringLiteral("empty")),
                                            Folder(QStringLiteral("no such folder")),
                                            Folder(QStringLiteral("program"))),
                 QDir::homePath());
    }
};

// These tests work with files and paths alone, so a core application is enough and no display is
// needed.
QTEST_GUILESS_MAIN(PassportFoldersTest)
#include "passport_folders_test.moc"
