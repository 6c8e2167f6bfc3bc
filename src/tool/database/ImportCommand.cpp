// ewz import: loads passports into the committee's database, SQLite or PostgreSQL.
#include <QCommandLineParser>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <atomic>
#include <cstdio>
#include <memory>
#include <utility>

#include "DatabaseTarget.h"
#include "FileNames.h"
#include "ImportItem.h"
#include "KnownFiles.h"
#include "OrderedRun.h"
#include "Progress.h"
#include "Registry.h"
#include "ReportOptions.h"
#include "Schema.h"
#include "ToolCommands.h"
#include "WorkBatch.h"
#include "WorkStore.h"
#include "WriterThread.h"

namespace {

// Each reading thread writes to PostgreSQL through a connection of its own. A server takes 100
// connections unless told otherwise, and several members of the committee may import at once: on a
// machine of many cores one import alone would fill it, and the next would be refused.
constexpr unsigned kMaxPostgreSqlConnections = 16;

struct Counts {
    int added = 0;
    int replaced = 0;
    int unchanged = 0;
    int older = 0;
    int notImported = 0;
};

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

void PrintJsonLine(const Imported& imported) {
    QJsonArray problems;
    for (const ToolProblem& problem : imported.item.problems) {
        problems.append(QJsonObject{{QStringLiteral("code"), problem.code},
                                    {QStringLiteral("detail"), problem.detail}});
    }
    const QJsonObject line{{QStringLiteral("file"), imported.item.file},
                           {QStringLiteral("import"), OutcomeName(imported.stored.outcome)},
                           {QStringLiteral("problems"), problems}};
    QByteArray bytes = QJsonDocument(line).toJson(QJsonDocument::Compact);
    bytes += '\n';
    PrintMachineLines(stdout, bytes);
}

// Each reading thread's own connection to PostgreSQL, made on its first file and closed on the
// same thread as it ends (OrderedRun's threadEnded), not by a thread_local destructor, which
// MinGW-w64 runs after the thread's emulated TLS is gone.
thread_local WorkStore* t_threadStore = nullptr;

void CloseThreadStore() {
    std::unique_ptr<WorkStore> closing(std::exchange(t_threadStore, nullptr));
}

class ImportRun {
public:
    ImportRun(const DatabaseTarget& target, const Registry* registry, bool json)
        : m_target(target),
          m_registry(registry),
          m_json(json),
          m_known(target, registry ? registry->Sha256() : QByteArray()) {}

    // Returns the exit code.
    int Run(const QStringList& paths) {
        Progress progress(QStringLiteral("Импортировано"));
        const auto finish = [&](Imported& imported) {
            progress.Step();
            Report(imported, progress);
        };
        // SQLite takes one writer at a time: the works go in on a thread of their own, in the
        // order of the walk, several to a transaction. A PostgreSQL server takes many: each
        // reading thread writes its own works, each in a transaction of its own.
        std::unique_ptr<WriterThread> writer;
        if (!m_target.IsPostgreSQL()) {
            writer = std::make_unique<WriterThread>(m_target);
        }
        const auto reportWritten = [&] {
            for (Imported& imported : writer->TakeFinished()) {
                finish(imported);
            }
        };
        PassportFiles files(paths);
        OrderedRun<Imported>::Run(
            files, [this](const WalkedPath& walked) { return Prepare(walked); },
            [&](const WalkedPath& walked, Imported& imported) {
                if (writer) {
                    // A file read in full before this one, in the order of the walk, may have
                    // written its work.
                    if (imported.known && m_known.Claimed(imported.item.workKey)) {
                        imported = ReadInFull(walked);
                    }
                    writer->Add(std::move(imported));
                    reportWritten();
                } else {
                    finish(imported);
                }
            },
            OrderedRun<Imported>::kLargeResultsWindow,
            m_target.IsPostgreSQL() ? kMaxPostgreSqlConnections : 0, &CloseThreadStore);
        if (writer) {
            writer->Finish();
            reportWritten();
            m_failed = writer->Failed();
        }
        progress.Clear();
        Print(stderr, QStringLiteral("Импорт в «%1»: добавлено работ: %2; заменено: %3; без "
                                     "изменений: %4; старше сохраненных: %5; не импортировано "
                                     "файлов: %6.\n")
                          .arg(m_target.shown)
                          .arg(m_counts.added)
                          .arg(m_counts.replaced)
                          .arg(m_counts.unchanged)
                          .arg(m_counts.older)
                          .arg(m_counts.notImported));
        std::fflush(stdout);
        if (m_failed) {
            return kUsageExitCode;
        }
        return m_counts.notImported > 0 ? 1 : 0;
    }

private:
    Imported ReadInFull(const WalkedPath& walked) {
        Imported imported{PrepareImportItem(walked, m_registry), {}, {}, false, false};
        if (!imported.item.workKey.isEmpty()) {
            m_known.Claim(imported.item.workKey);
        }
        return imported;
    }

    Imported Prepare(const WalkedPath& walked) {
        if (std::optional<ImportItem> item = m_known.Unchanged(walked)) {
            Imported imported{std::move(*item), {ImportOutcome::Unchanged, {}}, {}, false, true};
            imported.saved = m_target.IsPostgreSQL() && !m_failed;
            return imported;
        }
        Imported imported = ReadInFull(walked);
        if (m_target.IsPostgreSQL() && !m_failed) {
            try {
                if (!t_threadStore) {
                    t_threadStore =
                        std::make_unique<WorkStore>(
                            m_target, QStringLiteral("ewz-import-%1").arg(m_connections++))
                            .release();
                }
                imported.stored = t_threadStore->Save(imported.item);
                imported.saved = true;
            } catch (const DatabaseError& error) {
                imported.failure = error.message;
                m_failed = true;
            }
            // Only the verdict travels on: the window of results in flight stays small.
            imported.item.rows = {};
        }
        return imported;
    }

    void Report(const Imported& imported, Progress& progress) {
        const ImportItem& item = imported.item;
        if (!imported.failure.isEmpty() && !m_failureShown) {
            m_failureShown = true;
            progress.Clear();
            Print(stderr, QStringLiteral("ewz: база «%1» не принимает работы: %2\n")
                              .arg(m_target.shown, imported.failure));
        }
        const ImportOutcome outcome =
            imported.saved ? imported.stored.outcome : ImportOutcome::NotImported;
        switch (outcome) {
            case ImportOutcome::Added:
                ++m_counts.added;
                break;
            case ImportOutcome::Replaced:
                ++m_counts.replaced;
                break;
            case ImportOutcome::Unchanged:
                ++m_counts.unchanged;
                break;
            case ImportOutcome::Older:
                ++m_counts.older;
                progress.Clear();
                Print(stderr, QStringLiteral("%1: в базе оставлен более новый паспорт этой работы "
                                             "«%2» [same-work]\n")
                                  .arg(WithControlsEscaped(item.file),
                                       WithControlsEscaped(imported.stored.keptFile)));
                break;
            case ImportOutcome::NotImported:
                ++m_counts.notImported;
                progress.Clear();
                for (const ToolProblem& problem : item.problems) {
                    if (!item.workKey.isEmpty() || !imported.failure.isEmpty()) {
                        break;
                    }
                    Print(stderr,
                          QStringLiteral("%1: не импортирован: %2 [%3]\n")
                              .arg(WithControlsEscaped(item.file),
                                   WithControlsEscaped(problem.detail.simplified()), problem.code));
                }
                break;
        }
        if (m_json) {
            Imported shown = imported;
            shown.stored.outcome = outcome;
            PrintJsonLine(shown);
            return;
        }
        for (const ToolProblem& problem : item.problems) {
            if (outcome == ImportOutcome::NotImported) {
                break;  // listed on standard error
            }
            Print(stdout, QStringLiteral("%1: %2 [%3]\n")
                              .arg(WithControlsEscaped(item.file),
                                   WithControlsEscaped(problem.detail.simplified()), problem.code));
        }
    }

    const DatabaseTarget& m_target;
    const Registry* m_registry;
    const bool m_json;
    KnownFiles m_known;
    Counts m_counts;
    std::atomic<bool> m_failed = false;
    std::atomic<int> m_connections = 0;
    bool m_failureShown = false;
};

}  // namespace

int RunImportCommand(const QStringList& arguments) {
    QCommandLineParser parser;
    const QCommandLineOption db(QStringLiteral("db"), QStringLiteral("the database"),
                                QStringLiteral("TARGET"));
    const ReportOptions options;
    parser.addOption(db);
    options.AddTo(parser);
    if (!ParseCommandArguments(parser, QStringLiteral("import"), arguments)) {
        return 0;
    }
    const bool json = options.WantsJson(parser);
    const QStringList paths = ReportOptions::Paths(parser);
    if (!parser.isSet(db)) {
        throw UsageError{QStringLiteral("нужен --db: файл SQLite или адрес postgresql://…")};
    }
    const DatabaseTarget target = ParseDatabaseTarget(parser.value(db));
    const std::optional<Registry> registry = options.ReadRegistry(parser);
    try {
        {
            const QString name = QStringLiteral("ewz-schema");
            QSqlDatabase database = OpenDatabase(target, name);
            EnsureSchema(database, target);
            database = QSqlDatabase();
            CloseDatabase(name);
        }
        ImportRun run(target, registry ? &*registry : nullptr, json);
        return run.Run(paths);
    } catch (const DatabaseError& error) {
        Print(stderr,
              QStringLiteral("ewz: база «%1» недоступна: %2\n").arg(target.shown, error.message));
        return kUsageExitCode;
    }
}
