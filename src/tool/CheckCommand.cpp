// ewz check: every problem of every passport given, and the problems across them.
#include <QCommandLineParser>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <cstdio>

#include "CrossChecks.h"
#include "OrderedRun.h"
#include "PictureGeometry.h"
#include "Progress.h"
#include "SaveChecks.h"
#include "ToolCommands.h"
#include "ToolRead.h"

namespace {

struct Checked {
    std::vector<ToolProblem> problems;
    std::optional<CrossChecks::Keys> keys;  // present for a passport the cross checks compare
};

// The lines that the save command would list, one problem each.
void AddMissing(const PassportDocumentInput& input, std::vector<ToolProblem>& problems) {
    const RequiredInput required{input.title, input.description, input.subjectIds[0], input.authors,
                                 input.teachers};
    const QStringList lines =
        CollectMissingFields(required).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString& line : lines) {
        const QString field = line.startsWith(QLatin1String(" - ")) ? line.mid(3) : line;
        problems.push_back(
            {QStringLiteral("missing"), QStringLiteral("нужно заполнить: %1").arg(field)});
    }
}

// The program writes no picture larger than 300 × 300; the window would scale such a one down.
void AddLargePicture(const ReadPassport& passport, std::vector<ToolProblem>& problems) {
    const PictureSize size = passport.picture.fileSize;
    if (size.width > kPictureAreaSide || size.height > kPictureAreaSide) {
        problems.push_back(
            {QStringLiteral("picture"), QStringLiteral("картинка %1 × %2 больше %3 × %3 точек")
                                            .arg(size.width)
                                            .arg(size.height)
                                            .arg(kPictureAreaSide)});
    }
}

Checked CheckOne(const WalkedPath& walked) {
    ToolRead read = ReadWalkedPassport(walked, PassportReading::VerdictOnly);
    Checked checked;
    checked.problems = std::move(read.problems);
    if (read.passport && !read.structural) {
        AddLargePicture(*read.passport, checked.problems);
        AddMissing(read.passport->input, checked.problems);
        checked.keys = CrossChecks::KeysOf(*read.passport);
    }
    return checked;
}

struct FileOutcome {
    QString path;
    std::vector<ToolProblem> problems;
};

void PrintText(const std::vector<FileOutcome>& outcomes) {
    std::size_t withProblems = 0;
    std::size_t problemCount = 0;
    for (const FileOutcome& outcome : outcomes) {
        for (const ToolProblem& problem : outcome.problems) {
            Print(stdout,
                  QStringLiteral("%1: %2 [%3]\n").arg(outcome.path, problem.detail, problem.code));
        }
        withProblems += outcome.problems.empty() ? 0 : 1;
        problemCount += outcome.problems.size();
    }
    Print(stdout, QStringLiteral("Проверено файлов: %1; без замечаний: %2; с замечаниями: %3; "
                                 "замечаний всего: %4.\n")
                      .arg(outcomes.size())
                      .arg(outcomes.size() - withProblems)
                      .arg(withProblems)
                      .arg(problemCount));
}

void PrintJsonLines(const std::vector<FileOutcome>& outcomes) {
    for (const FileOutcome& outcome : outcomes) {
        QJsonArray problems;
        for (const ToolProblem& problem : outcome.problems) {
            problems.append(QJsonObject{{QStringLiteral("code"), problem.code},
                                        {QStringLiteral("detail"), problem.detail}});
        }
        const QJsonObject line{{QStringLiteral("file"), outcome.path},
                               {QStringLiteral("problems"), problems}};
        QByteArray bytes = QJsonDocument(line).toJson(QJsonDocument::Compact);
        bytes += '\n';
        std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stdout);
    }
}

}  // namespace

int RunCheckCommand(const QStringList& arguments) {
    QCommandLineParser parser;
    const QCommandLineOption format(QStringLiteral("format"), QStringLiteral("text or json"),
                                    QStringLiteral("FORMAT"), QStringLiteral("text"));
    parser.addOption(format);
    if (!ParseCommandArguments(parser, QStringLiteral("check"), arguments)) {
        return 0;
    }
    const QString formatName = parser.value(format);
    if (formatName != QLatin1String("text") && formatName != QLatin1String("json")) {
        throw UsageError{
            QStringLiteral("неизвестный формат «%1»: нужен text или json").arg(formatName)};
    }
    const QStringList paths = parser.positionalArguments();
    if (paths.isEmpty()) {
        throw UsageError{QStringLiteral("не указан ни один файл или папка")};
    }

    // The cross checks need every passport before any can be reported, so the outcomes are kept:
    // a path and the problems of each file, never the files themselves.
    std::vector<FileOutcome> outcomes;
    CrossChecks cross;
    Progress progress(QStringLiteral("Проверено"));
    PassportFiles files(paths);
    OrderedRun<Checked>::Run(files, CheckOne, [&](const WalkedPath& walked, Checked& checked) {
        const int index = int(outcomes.size());
        const QString shown = QDir::toNativeSeparators(walked.path);
        if (checked.keys) {
            cross.Add(index, shown, *checked.keys);
        }
        outcomes.push_back({shown, std::move(checked.problems)});
        progress.Step();
    });
    for (auto& [index, problems] : cross.Problems()) {
        std::vector<ToolProblem>& own = outcomes[std::size_t(index)].problems;
        own.insert(own.end(), problems.begin(), problems.end());
    }
    progress.Clear();

    if (formatName == QLatin1String("json")) {
        PrintJsonLines(outcomes);
    } else {
        PrintText(outcomes);
    }
    std::fflush(stdout);
    const bool anyProblem = std::any_of(outcomes.begin(), outcomes.end(),
                                        [](const FileOutcome& o) { return !o.problems.empty(); });
    return anyProblem ? 1 : 0;
}
