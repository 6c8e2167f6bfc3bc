// ewz site: the festival's works as a static site that opens from its folder.
#include <QCommandLineParser>
#include <QDir>
#include <cstdio>
#include <optional>

#include "AppError.h"
#include "Progress.h"
#include "SiteFromDatabase.h"
#include "SiteFromFiles.h"
#include "SiteHtml.h"
#include "SiteWriter.h"
#include "ToolCommands.h"

// Checks the options before a SiteWriter is made, so a usage error leaves the output folder alone.
// Returns 2 when the writer cannot be set up and 1 when an AppError breaks off the writing;
// otherwise the code comes from the source that was read.
int RunSiteCommand(const QStringList& arguments) {
    QCommandLineParser parser;
    const QCommandLineOption output({QStringLiteral("o"), QStringLiteral("output")},
                                    QStringLiteral("folder of the site"), QStringLiteral("DIR"));
    const QCommandLineOption db(QStringLiteral("db"), QStringLiteral("the committee's database"),
                                QStringLiteral("TARGET"));
    const QCommandLineOption publicSite(QStringLiteral("public"),
                                        QStringLiteral("no contacts, identifiers or problems"));
    parser.addOption(output);
    parser.addOption(db);
    parser.addOption(publicSite);
    if (!ParseCommandArguments(parser, QStringLiteral("site"), arguments)) {
        return 0;
    }
    const QStringList paths = parser.positionalArguments();
    // Together with the next test this leaves exactly one source: paths or a database.
    if (parser.isSet(db) && !paths.isEmpty()) {
        throw UsageError{
            QStringLiteral("укажите либо файлы и папки, либо --db, но не то и другое")};
    }
    if (!parser.isSet(db) && paths.isEmpty()) {
        throw UsageError{QStringLiteral("не указан ни один файл или папка (или --db)")};
    }
    // An empty value, as in -o "", is refused too, since QDir takes an empty path for the current
    // folder.
    if (!parser.isSet(output) || parser.value(output).isEmpty()) {
        throw UsageError{QStringLiteral("не указана папка сайта (-o DIR)")};
    }
    const QString folder = parser.value(output);

    // Kept outside the try so that a failed set-up has its own exit code, while the writer lives
    // on for the writing and the final count.
    std::optional<SiteWriter> writer;
    try {
        writer.emplace(folder, parser.isSet(publicSite));
    } catch (const AppError& error) {
        Print(stderr, QStringLiteral("ewz: %1\n").arg(error.message()));
        return 2;
    }
    int code = 0;
    try {
        code = parser.isSet(db) ? WriteSiteFromDatabase(parser.value(db), *writer)
                                : WriteSiteFromFiles(paths, *writer);
    } catch (const AppError& error) {
        Print(stderr, QStringLiteral("ewz: сайт не дописан: %1\n").arg(error.message()));
        return 1;
    }
    // The summary is left out for code 2 but still printed for other codes, 1 included. It goes to
    // stderr, as the errors do.
    if (code != 2) {
        Print(stderr,
              QStringLiteral("Работ на сайте: %1; страница сайта: %2\n")
                  .arg(QString::number(writer->Works()),
                       QDir::toNativeSeparators(QDir(folder).filePath(QLatin1String(kIndexFile)))));
    }
    return code;
}
