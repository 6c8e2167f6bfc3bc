/*
 * Checks the pages that ewz render writes against pages made in the test process from the same
 * passport data. PreviewPage builds the expected bytes from the preview template, so a change of
 * that template needs no new expected text here. One test renders a single passport beside its
 * source; the other gathers two folders into one output folder, where equal names collide and one
 * input is not XML.
 */
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "EwzRun.h"
#include "PassportFixture.h"
#include "PreviewTemplate.h"
#include "TestFiles.h"
#include "XmlChecks.h"

class RenderCommandTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A new folder for every test, so pages left by one cannot pass for the output of another.
    void init();
    void writesThePreviewPageBesideThePassport();
    void writesIntoAFolderWithoutOverwritingItsOwnPages();

private:
    QString Path(const QString& name) const { return m_folder->filePath(name); }
    std::unique_ptr<QTemporaryDir> m_folder;
};

namespace {

// The page that the preview command shows for the same passport.
QByteArray PreviewPage(const PassportDocumentInput& input) {
    // The XML is encoded as UTF-8 before the transformation, and the result is compared byte for
    // byte with the written file.
    return TransformWithStylesheet(PreviewTemplateBytes(), BuildPassportXML(input, true).toUtf8());
}

}  // namespace

void RenderCommandTest::init() {
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
}

void RenderCommandTest::writesThePreviewPageBesideThePassport() {
    PassportDocumentInput input = PlainPassport();
    input.subjectIds = {6, 0, 0, 0, 0};
    input.languages.english = true;
    WriteFixture(Path(QStringLiteral("работа.ewz.xml")), input);
    const EwzRun run =
        RunEwz({QStringLiteral("render"), QStringLiteral("работа.ewz.xml")}, m_folder->path());
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(QString::fromUtf8(run.err),
             QStringLiteral("Обработано файлов: 1; страниц записано: 1; не записано: 0.\n"));
    // Standard output carries just the names of the written pages, one to a line; the summary goes
    // to the error stream.
    QCOMPARE(run.out, QStringLiteral("работа.ewz.xhtml\n").toUtf8());
    const QByteArray page = ReadAll(Path(QStringLiteral("работа.ewz.xhtml")));
    const QByteArray expected = PreviewPage(input);
    QVERIFY2(page == expected, TextDiff(expected, page).constData());
    // Equal pages could both be empty, so the title is looked for as well.
    QVERIFY(page.contains("Модель солнечной системы"));
}

void RenderCommandTest::writesIntoAFolderWithoutOverwritingItsOwnPages() {
    const QDir folder(m_folder->path());
    QVERIFY(folder.mkpath(QStringLiteral("first")) && folder.mkpath(QStringLiteral("second")));
    PassportDocumentInput first = PlainPassport();
    PassportDocumentInput second = PlainPassport();
    second.title = QStringLiteral("Вторая работа");
    second.picturePresent = false;
    // Both folders hold a work.ewz.xml, and both would become pages/new/work.ewz.xhtml. The
    // different title of the second shows whose page was kept.
    WriteFixture(Path(QStringLiteral("first/work.ewz.xml")), first);
    WriteFixture(Path(QStringLiteral("second/work.ewz.xml")), second);
    WriteFixture(Path(QStringLiteral("second/other.ewz.xml")), second);
    // The element is never closed, so the file cannot be parsed.
    WriteAll(Path(QStringLiteral("second/broken.ewz.xml")), "<velmora>");

    const EwzRun run =
        RunEwz({QStringLiteral("render"), QStringLiteral("first"), QStringLiteral("second"),
                QStringLiteral("-o"), QStringLiteral("pages/new")},
               m_folder->path());
    // Two of the four pages are missing, which makes the exit code 1 although the others were
    // written.
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(
        run.out,
        Shown(QStringLiteral("pages/new/work.ewz.xhtml\npages/new/other.ewz.xhtml\n")).toUtf8());
    const QString err = QString::fromUtf8(run.err);
    QVERIFY2(
        err.contains(Shown(QStringLiteral("second/broken.ewz.xml: страница не записана:"))) &&
            err.contains(QStringLiteral("[not-xml]")) &&
            err.contains(Shown(QStringLiteral("second/work.ewz.xml: страница не записана: "
                                              "страница «pages/new/work.ewz.xhtml» уже записана"))),
        qPrintable(err));
    // The first passport of that name keeps its page.
    QCOMPARE(ReadAll(Path(QStringLiteral("pages/new/work.ewz.xhtml"))), PreviewPage(first));
    QCOMPARE(ReadAll(Path(QStringLiteral("pages/new/other.ewz.xhtml"))), PreviewPage(second));
    QVERIFY(!QFile::exists(Path(QStringLiteral("pages/new/broken.ewz.xhtml"))));
    // With -o nothing is written beside the sources, not even for the passport whose page was
    // refused.
    QVERIFY(!QFile::exists(Path(QStringLiteral("second/work.ewz.xhtml"))));
}

QTEST_GUILESS_MAIN(RenderCommandTest)
#include "render_command_test.moc"
