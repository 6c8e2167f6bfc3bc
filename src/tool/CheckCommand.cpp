// ewz check: every problem of every passport given, and the problems across them.
#include <QCommandLineParser>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <cstdio>

#include "CrossChecks.h"
#include "FileNames.h"
#include "OrderedRun.h"
#include "PassportChecks.h"
#include "Progress.h"
#include "Registry.h"
#include "ReportOptions.h"
#include "ToolCommands.h"
#include "ToolRead.h"

namespace {

struct Checked {
    std::vector<ToolProblem> problems;
    std::optional<CrossChecks::Keys> keys;  // present for a passport the cross checks compare
};

Checked CheckOne(const WalkedPath& walked, const Registry* registry) {
    ToolRead read = ReadWalkedPassport(walked, PassportReading::VerdictOnly);
    Checked checked;
    checked.problems = PassportProblems(read, registry);
    if (read.passport && !read.structural) {
        checked.keys = CrossChecks::KeysOf(*read.passport);
    }
    return checked;
}

// The paths of a run, packed: a path costs its bytes and an offset, whatever the count.
class PathList {
public:
    void Add(const QString& path) {
        m_bytes += NativeFileName(path);
        m_ends.push_back(m_bytes.size());
    }
    QString At(std::size_t index) const {
        const qsizetype begin = index == 0 ? 0 : m_ends[index - 1];
        return FileNameFromNative(QByteArray(m_bytes.constData() + begin, m_ends[index] - begin));
    }
    std::size_t Count() const { return m_ends.size(); }

private:
    QByteArray m_bytes;
    std::vector<qsizetype> m_ends;
};

// What a run found: the paths in order and the problems of the files that have any.
struct Findings {
    PathList paths;
    std::map<int, std::vector<ToolProblem>> problems;

    std::size_t ProblemCount() const {
        std::size_t count = 0;
        for (const auto& [file, list] : problems) {
            count += list.size();
        }
        return count;
    }
};

void PrintText(const Findings& findings) {
    for (const auto& [file, problems] : findings.problems) {
        const QString path =
            WithControlsEscaped(ShownFileName(findings.paths.At(std::size_t(file))));
        for (const ToolProblem& problem : problems) {
            // One line a problem, also when the parser's reason runs over several or a file's
            // name holds a line break.
            Print(stdout,
                  QStringLiteral("%1: %2 [%3]\n")
                      .arg(path, WithControlsEscaped(problem.detail.simplified()), problem.code));
        }
    }
    const std::size_t files = findings.paths.Count();
    Print(stdout,
          QStringLiteral("Проверено файлов: %1; без замечаний: %2; с замечаниями: %3; "
                         "замечаний всего: %4.\n")
              .arg(QString::number(files), QString::number(files - findings.problems.size()),
                   QString::number(findings.problems.size()),
                   QString::number(findings.ProblemCount())));
}

void PrintJsonLines(const Findings& findings) {
    static const std::vector<ToolProblem> kNone;
    for (std::size_t file = 0; file < findings.paths.Count(); ++file) {
        const auto found = findings.problems.find(int(file));
        QJsonArray problems;
        for (const ToolProblem& problem :
             found == findings.problems.end() ? kNone : found->second) {
            problems.append(QJsonObject{{QStringLiteral("code"), problem.code},
                                        {QStringLiteral("detail"), problem.detail}});
        }
        const QJsonObject line{{QStringLiteral("file"), ShownFileName(findings.paths.At(file))},
                               {QStringLiteral("problems"), problems}};
        QByteArray bytes = QJsonDocument(line).toJson(QJsonDocument::Compact);
        bytes += '\n';
        PrintMachineLines(stdout, bytes);
    }
}

// The names of a file's persons, read again for the details of a finding across files.
CrossChecks::Names NamesFromFile(const QString& path) {
    const ToolRead read = ReadWalkedPassport({path, {}}, PassportReading::VerdictOnly);
    return read.passport ? CrossChecks::NamesOf(*read.passport) : CrossChecks::Names();
}

}  // namespace

int RunCheckCommand(const QStringList& arguments) {
    QCommandLineParser parser;
    const ReportOptions options;
    options.AddTo(parser);
    if (!ParseCommandArguments(parser, QStringLiteral("check"), arguments)) {
        return 0;
    }
    const bool json = options.WantsJson(parser);
    const QStringList paths = ReportOptions::Paths(parser);
    const std::optional<Registry> registry = options.ReadRegistry(parser);

    // The cross checks need every passport before any can be reported, so the run is kept: the
    // paths, the problems of the files that have any, and the numbers the cross checks compare.
    Findings findings;
    CrossChecks cross;
    Progress progress(QStringLiteral("Проверено"));
    PassportFiles files(paths);
    const auto checkOne = [&](const WalkedPath& walked) {
        return CheckOne(walked, registry ? &*registry : nullptr);
    };
    OrderedRun<Checked>::Run(files, checkOne, [&](const WalkedPath& walked, Checked& checked) {
        const int index = int(findings.paths.Count());
        findings.paths.Add(walked.path);
        if (checked.keys) {
            cross.Add(index, *checked.keys);
        }
        if (!checked.problems.empty()) {
            findings.problems[index] = std::move(checked.problems);
        }
        progress.Step();
    });
    const auto pathOf = [&](int file) {
        return ShownFileName(findings.paths.At(std::size_t(file)));
    };
    const auto namesOf = [&](int file) {
        return NamesFromFile(findings.paths.At(std::size_t(file)));
    };
    for (auto& [index, problems] : cross.Problems(pathOf, namesOf)) {
        std::vector<ToolProblem>& own = findings.problems[index];
        own.insert(own.end(), problems.begin(), problems.end());
    }
    progress.Clear();

    if (json) {
        PrintJsonLines(findings);
    } else {
        PrintText(findings);
    }
    std::fflush(stdout);
    return findings.problems.empty() ? 0 : 1;
}
