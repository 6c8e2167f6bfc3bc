// ewz render: each passport's page as the preview builds it, for any browser to show.
#include <QCommandLineParser>
#include <QDir>
#include <QRandomGenerator>
#include <QSet>
#include <QStringList>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "AppError.h"
#include "FileNames.h"
#include "FileTree.h"
#include "OrderedRun.h"
#include "PassportChecks.h"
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
    QStringList notes;   // said of a page that is written: a name to mend
};

// The page is made from the passport as read, rebuilt the way the preview builds it: the
// stylesheet never sees the file's own bytes, only a document this program wrote.
Rendered RenderOne(const WalkedPath& walked) {
    ToolRead read = ReadWalkedPassport(walked, PassportReading::ForWindow);
    const bool readable = !read.structural && read.passport;
    Rendered rendered;
    // A page without its picture, or with one that check refuses, would pass for the passport's
    // page.
    const QLatin1String picture = PassportProblemCode(PassportProblemKind::Picture);
    for (const ToolProblem& problem : PassportProblems(read, nullptr)) {
        const QString line =
            QStringLiteral("%1 [%2]").arg(problem.detail.simplified(), problem.code);
        if (!readable || problem.code == picture) {
            rendered.errors << line;
        } else if (problem.code == QLatin1String(kFileNameCode)) {
            rendered.notes << line;
        }
    }
    if (!readable || !rendered.errors.isEmpty()) {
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

// The last part of a path, found in the text itself: QFileInfo goes through the locale's encoding,
// which loses the bytes of a name that is not UTF-8.
QString NamePart(const QString& path) {
    qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
#ifdef Q_OS_WIN
    slash = std::max(slash, path.lastIndexOf(QLatin1Char('\\')));
#endif
    return path.mid(slash + 1);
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
// The probe is made by the folder's own bytes, which need not be UTF-8.
bool FolderIgnoresCase(const QString& folder) {
    const QString name = QStringLiteral(".velmora-case-probe-%1")
                             .arg(QString::number(QRandomGenerator::global()->generate64(), 36));
    const QString probe = QDir(folder).filePath(name);
    try {
        WriteFileReplacing(probe, QByteArray());
    } catch (const AppError&) {
        return false;
    }
    QString swapped = name;
    for (QChar& c : swapped) {
        c = c.isUpper() ? c.toLower() : c.toUpper();
    }
    const FileNode original = NodeAt(probe, false);
    const FileNode other = NodeAt(QDir(folder).filePath(swapped), false);
    RemoveFileIfPresent(probe);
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
        std::error_code error;
        // By the name's own bytes, which need not be UTF-8.
        std::filesystem::create_directories(FileSystemPath(outputFolder), error);
        if (outputFolder.isEmpty() || NodeAt(outputFolder, true).kind != NodeKind::Folder) {
            Print(
                stderr,
                QStringLiteral("Не удается создать папку «%1»\n").arg(ShownFileName(outputFolder)));
            return 1;
        }
    }

    // Pages that the output folder's file system takes for one name are one page.
    const bool ignoresCase = !outputFolder.isEmpty() && FolderIgnoresCase(outputFolder);
    long long refused = 0;
    QSet<QString> written;  // pages of this run, so that two passports never share one
    Progress progress(QStringLiteral("Обработано"));
    PassportFiles files(paths);
    OrderedRun<Rendered>::Run(
        files, RenderOne,
        [&](const WalkedPath& walked, Rendered& rendered) {
            progress.Step();
            const QString source = NamePart(walked.path);
            const QString name = PageName(source);
            // Beside the passport, named as the passport was given.
            const QString page = outputFolder.isEmpty()
                                     ? walked.path.left(walked.path.size() - source.size()) + name
                                     : QDir(outputFolder).filePath(name);
            const QString absolutePage = QDir::cleanPath(QDir::current().absoluteFilePath(page));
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
                    for (const QString& note : rendered.notes) {
                        Print(stderr, QStringLiteral("%1: страница записана; %2\n")
                                          .arg(WithControlsEscaped(ShownFileName(walked.path)),
                                               WithControlsEscaped(note)));
                    }
                    return;
                } catch (const AppError& error) {
                    rendered.errors << error.message();
                }
            }
            ++refused;
            progress.Clear();
            for (const QString& error : rendered.errors) {
                Print(stderr, QStringLiteral("%1: страница не записана: %2\n")
                                  .arg(WithControlsEscaped(ShownFileName(walked.path)),
                                       WithControlsEscaped(error)));
            }
        },
        OrderedRun<Rendered>::kLargeResultsWindow);
    progress.Clear();
    std::fflush(stdout);
    // On standard error, as import's: standard output lists the pages, one a line, for scripts.
    Print(stderr, QStringLiteral("Обработано файлов: %1; страниц записано: %2; не записано: %3.\n")
                      .arg(QString::number(written.size() + refused),
                           QString::number(written.size()), QString::number(refused)));
    return refused > 0 ? 1 : 0;
}
