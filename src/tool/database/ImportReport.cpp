/*
 * Turns import decisions into output lines and closing counts, with one state per file path. Own
 * prints a file in its turn, Changed prints or holds back what another decision did to it, and
 * both end in Print, which chooses between JSON and text. Sequence numbers settle which of two
 * decisions about a file is the later, in whatever order they are told. Nothing here takes a lock,
 * so calls must not overlap; Summarize counts the verdicts as they stand when it is called.
 */
#include "ImportReport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>

#include "FileNames.h"
#include "Progress.h"
#include "RunFiles.h"
#include "StandardStreams.h"
#include "WorkBatch.h"

namespace {

QLatin1String OutcomeName(ImportOutcome outcome) {
    switch (outcome) {
        case ImportOutcome::Added:
            return QLatin1String("added");
        case ImportOutcome::Replaced:
            return QLatin1String("replaced");
        case ImportOutcome::Unchanged:
            return QLatin1String("unchanged");
        case ImportOutcome::Older:
            return QLatin1String("older");
        case ImportOutcome::NotImported:
            break;
    }
    return QLatin1String("not-imported");
}

void PrintJson(const QString& file, QLatin1String verdict, const std::vector<ToolProblem>& list) {
    QJsonArray problems;
    for (const ToolProblem& problem : list) {
        problems.append(QJsonObject{{QStringLiteral("code"), problem.code},
                                    {QStringLiteral("detail"), problem.detail}});
    }
    const QJsonObject line{{QStringLiteral("file"), file},
                           {QStringLiteral("import"), verdict},
                           {QStringLiteral("problems"), problems}};
    // Compact JSON escapes line breaks inside strings, so an object stays on one line and the byte
    // added next ends the record.
    QByteArray bytes = QJsonDocument(line).toJson(QJsonDocument::Compact);
    bytes += '\n';
    PrintMachineLines(stdout, bytes);
}

QString ProblemLine(const QString& file, const ToolProblem& problem, const QString& what) {
    return QStringLiteral("%1: %2%3 [%4]\n")
        .arg(WithControlsEscaped(file), what, WithControlsEscaped(problem.detail.simplified()),
             problem.code);
}

}  // namespace

ImportReport::ImportReport(const RunFiles& run, bool json, Progress& progress)
    : m_run(run), m_json(json), m_progress(progress) {}

void ImportReport::Own(const Imported& imported) {
    const ImportItem& item = imported.item;
    // NotImported with the checks' own problems stands when the item was neither saved nor
    // refused. An empty work key marks a file that is no passport.
    Line line{item.file, ImportOutcome::NotImported, item.problems,
              {},        imported.refused,           !item.workKey.isEmpty()};
    if (imported.saved) {
        line.outcome = imported.stored.outcome;
        line.problems = imported.stored.problems;
        line.keptFile = imported.stored.keptFile;
    } else if (!imported.refused.isEmpty()) {
        line.problems = imported.stored.problems;
    }
    State& state = m_states[item.filePath];
    // A decision told early through Changed wins if it is the later. Say this file was decided at
    // 4 as Added and decision 7 made it Older: the held line is printed and the state keeps 7. Had
    // the held line come from 3, the file's own line would be printed and the state would move to
    // 4.
    if (state.pending && state.sequence > imported.stored.sequence) {
        const std::optional<ImportOutcome> own = line.outcome;
        line = *state.pending;
        // A held line without a verdict changed just the problems, so the file's own verdict fills
        // the gap; the dereference below relies on it.
        line.outcome = line.outcome ? line.outcome : own;
    } else {
        state.sequence = imported.stored.sequence;
    }
    state.pending.reset();
    state.shown = true;
    state.outcome = *line.outcome;
    Print(line);
}

void ImportReport::Changed(const ChangedFile& changed, quint64 sequence, const QString& keptFile) {
    if (!m_run.IsInside(changed.filePath)) {
        return;  // a file of another folder: this import tells of its own
    }
    State& state = m_states[changed.filePath];
    // A lower number than the one noted is stale and would bring back outdated problems.
    if (sequence < state.sequence) {
        return;
    }
    state.sequence = sequence;
    Line line{changed.file, changed.outcome, changed.problems, keptFile, {}, true};
    // Before the file's turn the line waits in its state, where a later decision may replace it.
    if (!state.shown) {
        state.pending = std::move(line);
        return;
    }
    if (!line.outcome) {
        line.outcome = state.outcome;
    }
    state.outcome = *line.outcome;
    Print(line);
}

void ImportReport::Missing(const QString& file, bool removed) {
    // One of the two counters grows, so their sum is the number of files gone. m_states is left
    // alone, which keeps these files out of the verdict counts.
    ++(removed ? m_removed : m_missing);
    if (m_json) {
        PrintJson(file, removed ? QLatin1String("removed") : QLatin1String("missing"), {});
        return;
    }
    m_progress.Clear();
    ::Print(stderr, removed ? QStringLiteral("%1: файла больше нет; он убран из базы [missing]\n")
                                  .arg(WithControlsEscaped(file))
                            : QStringLiteral("%1: файла больше нет, а база его помнит; "
                                             "--remove-missing уберет его из базы [missing]\n")
                                  .arg(WithControlsEscaped(file)));
}

void ImportReport::ClearProgress() {
    m_progress.Clear();
}

void ImportReport::Print(const Line& line) {
    const ImportOutcome outcome = line.outcome.value_or(ImportOutcome::NotImported);
    if (m_json) {
        PrintJson(line.file, OutcomeName(outcome), line.problems);
        return;
    }
    const QString file = WithControlsEscaped(line.file);
    // A passport that is neither imported nor refused by itself prints nothing in text mode; the
    // JSON branch above still gives it a line.
    if (outcome == ImportOutcome::NotImported) {
        m_progress.Clear();
        if (!line.refused.isEmpty()) {
            ::Print(stderr,
                    QStringLiteral("%1: не импортирован: база не приняла паспорт: %2 [refused]\n")
                        .arg(file, WithControlsEscaped(line.refused.simplified())));
        } else if (!line.passport) {
            for (const ToolProblem& problem : line.problems) {
                ::Print(stderr,
                        ProblemLine(line.file, problem, QStringLiteral("не импортирован: ")));
            }
        }
        return;
    }
    if (outcome == ImportOutcome::Older) {
        m_progress.Clear();
        ::Print(stderr, QStringLiteral("%1: в базе оставлен более новый паспорт этой работы «%2» "
                                       "[same-work]\n")
                            .arg(file, WithControlsEscaped(line.keptFile)));
    }
    for (const ToolProblem& problem : line.problems) {
        // For Older the message above has already named the kept file, so the same-work problem
        // would tell it twice.
        if (outcome != ImportOutcome::Older || problem.code != QLatin1String("same-work")) {
            ::Print(stdout, ProblemLine(line.file, problem, QString()));
        }
    }
}

bool ImportReport::Summarize(const QString& target) {
    // Indexed by enumerator value, from 0 for Added to 4 for NotImported: a sixth outcome needs a
    // larger array as well as a place in the summary text.
    int counts[5] = {};
    for (const State& state : std::as_const(m_states)) {
        ++counts[int(state.outcome)];
    }
    const auto number = [&](ImportOutcome outcome) {
        return QString::number(counts[int(outcome)]);
    };
    QString gone;
    // With 2 missing and 3 removed the sentence says 5 gone, 3 of them removed. With all counters
    // at zero it stays empty and the summary ends after its sixth number.
    if (m_missing + m_removed + m_worksRemoved > 0) {
        gone = QStringLiteral(
                   " Файлов больше нет: %1; из них убрано из базы: %2; работ, которых "
                   "не держит ни один файл, убрано: %3.")
                   .arg(QString::number(m_missing + m_removed), QString::number(m_removed),
                        QString::number(m_worksRemoved));
    }
    m_progress.Clear();
    ::Print(stderr, QStringLiteral("Импорт в «%1»: добавлено работ: %2; заменено: %3; без "
                                   "изменений: %4; старше сохраненных: %5; не импортировано "
                                   "файлов: %6.%7\n")
                        .arg(target, number(ImportOutcome::Added), number(ImportOutcome::Replaced),
                             number(ImportOutcome::Unchanged), number(ImportOutcome::Older),
                             number(ImportOutcome::NotImported), gone));
    std::fflush(stdout);
    return counts[int(ImportOutcome::NotImported)] > 0;
}
