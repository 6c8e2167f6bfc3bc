// ewz export: the works and people tables that the committee imports into its database.
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <cstdio>
#include <memory>

#include "CsvTable.h"
#include "DatabaseExport.h"
#include "ExportRows.h"
#include "FileNames.h"
#include "OrderedRun.h"
#include "Progress.h"
#include "ToolCommands.h"
#include "ToolRead.h"

namespace {

struct Exported {
    std::vector<ToolProblem> refusals;  // why the file is left out; empty when it is exported
    std::vector<ToolProblem> notes;     // said of an exported file: a name to mend
    QStringList work;
    std::vector<QStringList> people;
};

Exported ExportOne(const WalkedPath& walked) {
    ToolRead read = ReadWalkedPassport(walked, PassportReading::VerdictOnly);
    Exported exported;
    if (read.structural || !read.passport) {
        exported.refusals = std::move(read.problems);
        return exported;
    }
    for (ToolProblem& problem : read.problems) {
        if (problem.code == QLatin1String(kFileNameCode)) {
            exported.notes.push_back(std::move(problem));
        }
    }
    const QString file = ShownFileName(walked.path);
    exported.work = ExportedWorkRow(file, read.passport->input);
    exported.people = ExportedPeopleRows(file, read.passport->input);
    return exported;
}

}  // namespace

int RunExportCommand(const QStringList& arguments) {
    QCommandLineParser parser;
    const QCommandLineOption works(QStringLiteral("works"), QStringLiteral("works table"),
                                   QStringLiteral("FILE.csv"));
    const QCommandLineOption people(QStringLiteral("people"), QStringLiteral("people table"),
                                    QStringLiteral("FILE.csv"));
    const QCommandLineOption db(QStringLiteral("db"), QStringLiteral("the database"),
                                QStringLiteral("TARGET"));
    parser.addOptions({works, people, db});
    if (!ParseCommandArguments(parser, QStringLiteral("export"), arguments)) {
        return 0;
    }
    const QStringList paths = parser.positionalArguments();
    if (paths.isEmpty() && !parser.isSet(db)) {
        throw UsageError{QStringLiteral("не указан ни один файл или папка")};
    }
    if (!paths.isEmpty() && parser.isSet(db)) {
        throw UsageError{QStringLiteral("нужны либо файлы и папки, либо --db, но не то и другое")};
    }
    if (!parser.isSet(works) && !parser.isSet(people)) {
        throw UsageError{QStringLiteral("нужен --works FILE.csv, --people FILE.csv или оба")};
    }
    if (parser.isSet(works) && parser.isSet(people) &&
        QFileInfo(parser.value(works)).absoluteFilePath() ==
            QFileInfo(parser.value(people)).absoluteFilePath()) {
        throw UsageError{QStringLiteral("таблицы работ и людей нужно писать в разные файлы")};
    }

    std::unique_ptr<CsvTable> worksTable;
    std::unique_ptr<CsvTable> peopleTable;
    const auto open = [](const QString& path, const QStringList& header) {
        auto table = std::make_unique<CsvTable>(path);
        if (!table->Open(header)) {
            Print(stderr, table->error() + QLatin1Char('\n'));
            return std::unique_ptr<CsvTable>();
        }
        return table;
    };
    if (parser.isSet(works) && !(worksTable = open(parser.value(works), WorksHeader()))) {
        return 1;
    }
    if (parser.isSet(people) && !(peopleTable = open(parser.value(people), PeopleHeader()))) {
        return 1;
    }

    if (parser.isSet(db)) {
        const int status =
            ExportFromDatabase(parser.value(db), worksTable.get(), peopleTable.get());
        if (status != 0) {
            return status;
        }
    }
    bool leftOut = false;
    Progress progress(QStringLiteral("Выгружено"));
    PassportFiles files(paths);  // none with --db
    OrderedRun<Exported>::Run(files, ExportOne, [&](const WalkedPath& walked, Exported& exported) {
        progress.Step();
        if (!exported.refusals.empty()) {
            leftOut = true;
            progress.Clear();
            for (const ToolProblem& problem : exported.refusals) {
                Print(stderr,
                      QStringLiteral("%1: не выгружен: %2 [%3]\n")
                          .arg(WithControlsEscaped(ShownFileName(walked.path)),
                               WithControlsEscaped(problem.detail.simplified()), problem.code));
            }
            return;
        }
        for (const ToolProblem& note : exported.notes) {
            progress.Clear();
            Print(stderr, QStringLiteral("%1: выгружен; %2 [%3]\n")
                              .arg(WithControlsEscaped(ShownFileName(walked.path)), note.detail,
                                   note.code));
        }
        if (worksTable) {
            worksTable->AddRow(exported.work);
        }
        if (peopleTable) {
            for (const QStringList& row : exported.people) {
                peopleTable->AddRow(row);
            }
        }
    });
    progress.Clear();
    bool written = true;
    for (CsvTable* table : {worksTable.get(), peopleTable.get()}) {
        if (table && !table->Commit()) {
            Print(stderr, table->error() + QLatin1Char('\n'));
            written = false;
        }
    }
    return leftOut || !written ? 1 : 0;
}
