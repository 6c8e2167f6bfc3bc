// ewz render: each passport's page as the preview builds it, for any browser to show.
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QStringList>
#include <QTemporaryFile>
#include <cstdio>

#include "AppError.h"
#include "FileNames.h"
#include "FileTree.h"
#include "OrderedRun.h"
#include "PassportDocument.h"
#include "PreviewTemplate.h"
#include "Progress.h"
#include "SafeFiles.h"
#include "ToolCommands.h"
#include "ToolRead.h"
#include "XsltTransform.h"

namespace {

struct Rendered {
    QByteArray page;
    QStringList errors;  // why no page was made
};

// The page is made from the passport as read, rebuilt the way the preview builds it: the
// stylesheet never sees the file's own bytes, only a document this program wrote.
Rendered RenderOne(const WalkedPath& walked) {
    ToolRead read = ReadWalkedPassport(walked, PassportReading::ForWindow);
    Rendered rendered;
    // A page without its picture would pass for the passport's page.
    const QLatin1String picture = PassportProblemCode(PassportProblemKind::Picture);
    for (const ToolProblem& problem : read.problems) {
        if (read.structural || !read.passport || problem.code == picture) {
            rendered.errors << QStringLiteral("%1 [%2]").arg(problem.detail.simplified(),
                                                             problem.code);
        }
    }
    if (read.structural || !read.passport || !rendered.errors.isEmpty()) {
        return rendered;
    }
    try {
        const QString document = BuildPassportXML(read.passport->input, true);
        rendered.page = ApplyStylesheetToText(PreviewTemplateBytes(), document.toUtf8());
    } catch (const AppError& error) {
        rendered.errors << error.message();
    }
    return rendered;
}

// NAME.ewz.xhtml for NAME.ewz.xml, as the preview names its page.
QString PageName(const QString& passportName) {
    const QString xml = QStringLiteral(".xml");
    const QString base = passportName.endsWith(xml, Qt::CaseInsensitive)
                             ? passportName.left(passportName.size() - xml.size())
                             : passportName;
    return base + QStringLiteral(".xhtml");
}

// Whether the folder's file system takes names that differ in letter case for one name, as
// Windows and some mounted file systems do: told by a file made there, looked up in the other case.
bool FolderIgnoresCase(const QString& folder) {
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".velmora-case-probe-XXXXXX")));
    if (!probe.open()) {
        return false;
    }
    const QString name = QFileInfo(probe.fileName()).fileName();
    QString swapped = name;
    for (QChar& c : swapped) {
        c = c.isUpper() ? c.toLower() : c.toUpper();
    }
    const FileNode original = NodeAt(probe.fileName(), false);
    const FileNode other = NodeAt(QDir(folder).filePath(swapped), false);
    return other.known && original.known && other.device == original.device &&
           other.inode == original.inode;
}

}  // namespace

int RunRenderCommand(const QStringList& arguments) {
    QCommandLineParser parser;
    const QCommandLineOption output({QStringLiteral("o"), QStringLiteral("output")},
                                    QStringLiteral("folder for the pages"), QStringLiteral("DIR"));
    parser.addOption(output);
    if (!ParseCommandArguments(parser, QStringLiteral("render"), arguments)) {
        return 0;
    }
    const QStringList paths = parser.positionalArguments();
    if (paths.isEmpty()) {
        throw UsageError{QStringLiteral("не указан ни один файл или папка")};
    }
    QString outputFolder;
    if (parser.isSet(output)) {
        outputFolder = parser.value(output);
        if (outputFolder.isEmpty() || !QDir().mkpath(outputFolder)) {
            Print(stderr, QStringLiteral("Не удается создать папку «%1»\n")
                              .arg(QDir::toNativeSeparators(outputFolder)));
            return 1;
        }
    }

    // Pages that the output folder's file system takes for one name are one page.
    const bool ignoresCase = !outputFolder.isEmpty() && FolderIgnoresCase(outputFolder);
    bool failed = false;
    QSet<QString> written;  // pages of this run, so that two passports never share one
    Progress progress(QStringLiteral("Обработано"));
    PassportFiles files(paths);
    OrderedRun<Rendered>::Run(
        files, RenderOne,
        [&](const WalkedPath& walked, Rendered& rendered) {
            progress.Step();
            const QFileInfo source(walked.path);
            const QString name = PageName(source.fileName());
            // Beside the passport, named as the passport was given.
            const QString page =
                outputFolder.isEmpty()
                    ? walked.path.left(walked.path.size() - source.fileName().size()) + name
                    : QDir(outputFolder).filePath(name);
            const QString absolutePage = QFileInfo(page).absoluteFilePath();
            const QString pageKey = ignoresCase ? absolutePage.toCaseFolded() : absolutePage;
            if (rendered.errors.isEmpty() && written.contains(pageKey)) {
                rendered.errors << QStringLiteral("страница «%1» уже записана для другого паспорта")
                                       .arg(ShownFileName(page));
            }
            if (rendered.errors.isEmpty()) {
                try {
                    WriteFileReplacing(page, rendered.page);
                    written.insert(pageKey);
                    progress.Clear();  // a terminal shows both streams on the same lines
                    Print(stdout, WithControlsEscaped(ShownFileName(page)) + QLatin1Char('\n'));
                    return;
                } catch (const AppError& error) {
                    rendered.errors << error.message();
                }
            }
            failed = true;
            progress.Clear();
            for (const QString& error : rendered.errors) {
                Print(stderr, QStringLiteral("%1: страница не записана: %2\n")
                                  .arg(WithControlsEscaped(ShownFileName(walked.path)),
                                       WithControlsEscaped(error)));
            }
        },
        OrderedRun<Rendered>::kLargeResultsWindow);
    std::fflush(stdout);
    return failed ? 1 : 0;
}
