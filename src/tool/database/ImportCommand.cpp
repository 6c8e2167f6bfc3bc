// ewz import: loads passports into the committee's database, SQLite or PostgreSQL.
#include <QCommandLineParser>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <utility>

#include "BusyWait.h"
#include "DatabaseMessages.h"
#include "DatabaseTarget.h"
#include "FileNames.h"
#include "FileTree.h"
#include "ImportItem.h"
#include "ImportReport.h"
#include "ImportTarget.h"
#include "KnownFiles.h"
#include "OrderedRun.h"
#include "Progress.h"
#include "Registry.h"
#include "ReportOptions.h"
#include "RunFiles.h"
#include "SamePeople.h"
#include "Schema.h"
#include "SqliteWaiting.h"
#include "StorePool.h"
#include "StoredPaths.h"
#include "ToolCommands.h"
#include "WorkBatch.h"
#include "WorkStore.h"
#include "WriterThread.h"

namespace {

// Each reading thread writes to PostgreSQL through a connection of its own. A server takes 100
// connections unless told otherwise, and several members of the committee may import at once: on a
// machine of many cores one import alone would fill it, and the next would be refused.
constexpr unsigned kMaxPostgreSqlConnections = 16;

QStringList StoredRoots(const QStringList& paths) {
    QStringList roots;
    for (const QString& path : paths) {
        roots << StoredFilePath(path);
    }
    return roots;
}

class ImportRun {
public:
    ImportRun(const DatabaseTarget& target, const Registry* registry, bool json, bool removeMissing,
              const QStringList& paths)
        : m_target(target),
          m_registry(registry),
          m_json(json),
          m_removeMissing(removeMissing),
          m_known(target, registry ? registry->Sha256() : QByteArray()),
          m_files(StoredRoots(paths)),
          m_pool(target.IsPostgreSQL()
                     ? std::make_unique<StorePool>(target, kMaxPostgreSqlConnections, &m_files)
                     : nullptr) {}

    // Returns the exit code.
    int Run(const QStringList& paths) {
        Progress progress(QStringLiteral("Импортировано"));
        ImportReport report(m_files, m_json, progress);
        const auto finish = [&](Imported& imported) {
            progress.Step();
            Report(report, imported);
        };
        // SQLite takes one writer at a time: the works go in on a thread of their own, in the
        // order of the walk, several to a transaction. A PostgreSQL server takes many: each
        // reading thread writes its own works, each in a transaction of its own.
        std::unique_ptr<WriterThread> writer;
        if (!m_target.IsPostgreSQL()) {
            writer = std::make_unique<WriterThread>(m_target, &m_files);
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
                if (imported.pending) {
                    TakeVerdict(imported);
                }
                if (!walked.error.isEmpty()) {
                    m_unwalked << imported.item.filePath;
                }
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
            m_target.IsPostgreSQL() ? kMaxPostgreSqlConnections : 0);
        if (writer) {
            writer->Finish();
            reportWritten();
            m_failed = writer->Failed();
        }
        // The walk's connections close first: a role or server of few slots has one left then.
        m_pool.reset();
        if (!m_failed) {
            Settle(report);
        } else if (m_target.IsPostgreSQL()) {
            // The works written before the failure stay, and are made to last as well.
            try {
                WorkStore(m_target, QStringLiteral("ewz-durable")).MakeDurable();
            } catch (const DatabaseError&) {
                // The server is gone: what it committed is in its log, as after any crash.
            }
        }
        const bool notImported = report.Summarize(m_target.shown);
        if (m_failed) {
            return kUsageExitCode;
        }
        return notImported ? 1 : 0;
    }

private:
    Imported ReadInFull(const WalkedPath& walked, const QString& shown = QString()) {
        Imported imported{
            PrepareImportItem(walked, m_registry, shown), {}, {}, {}, false, false, {}};
        if (!imported.item.workKey.isEmpty()) {
            m_known.Claim(imported.item.workKey);
        }
        return imported;
    }

    Imported Prepare(const WalkedPath& walked) {
        const QString filePath = StoredFilePath(walked.path);
        if (std::optional<ImportItem> item = m_known.Unchanged(walked, filePath)) {
            // Its row says what it holds: a rival for the others from now on.
            m_files.MarkDecided(filePath);
            Imported imported{std::move(*item), {}, {}, {}, false, true, {}};
            imported.stored.outcome = ImportOutcome::Unchanged;
            imported.stored.problems = imported.item.problems;
            imported.saved = m_target.IsPostgreSQL() && !m_failed;
            return imported;
        }
        Imported imported = ReadInFull(walked);
        if (m_target.IsPostgreSQL() && !m_failed) {
            imported.pending = m_pool->Submit(std::move(imported.item));
        }
        return imported;
    }

    // A PostgreSQL file's verdict, in its turn.
    void TakeVerdict(Imported& imported) {
        try {
            imported.stored = m_pool->Wait(imported.pending, imported.item);
            imported.refused = imported.stored.refused;
            imported.saved = imported.refused.isEmpty();
        } catch (const DatabaseError& error) {
            imported.failure = error.message;
            m_failed = true;
        }
        imported.pending.reset();
    }

    void Report(ImportReport& report, const Imported& imported) {
        if (!imported.failure.isEmpty() && !m_failureShown) {
            m_failureShown = true;
            report.ClearProgress();
            Print(stderr, SqliteWaiting::GaveUp()
                              ? SqliteWaiting::GaveUpMessage(m_target.shown) + QLatin1Char('\n')
                              : QStringLiteral("ewz: %1\n").arg(imported.failure));
        }
        report.Own(imported);
        if (imported.saved) {
            for (const ChangedFile& changed : imported.stored.changed) {
                report.Changed(changed, imported.stored.sequence, imported.item.file);
            }
        }
    }

    // After the walk: the stored files of its folders that it no longer finds, the works that no
    // file holds any more, and the same-person problems of the whole database.
    void Settle(ImportReport& report) {
        try {
            WorkStore store(m_target, QStringLiteral("ewz-settle"), &m_files);
            if (!m_target.IsPostgreSQL()) {
                // SQLite sorts and groups in memory up to its cache size; the writer's large
                // cache would let these few queries take tens of megabytes.
                Execute(store.Connection(), m_target, QStringLiteral("PRAGMA cache_size = -2048"));
            }
            // Each step writes in transactions of its own, and is run again after a lock that
            // another session held.
            BusyWait busy(m_target);
            RetryWhileBusy(busy, [&] { SettleMissing(store, report); });
            RetryWhileBusy(busy, [&] { SettleWorksWithoutFile(store, report); });
            const std::vector<ChangedFile> changed = RetryWhileBusy(busy, [&] {
                return store.SetSamePerson(
                    [&] { return FindSamePeople(store.Connection(), m_target); });
            });
            const quint64 sequence = m_files.NextSequence();
            for (const ChangedFile& file : changed) {
                report.Changed(file, sequence, QString());
            }
            RetryWhileBusy(busy, [&] { store.MakeDurable(); });
        } catch (const DatabaseError& error) {
            m_failed = true;
            report.ClearProgress();
            Print(stderr, QStringLiteral("ewz: %1\n").arg(error.message));
        }
    }

    void SettleMissing(WorkStore& store, ImportReport& report) {
        std::vector<std::pair<QString, QString>> missing;  // stored path, name
        QSqlQuery query = Select(store.Connection(), m_target,
                                 QStringLiteral("SELECT file_path, file FROM files"));
        while (query.next()) {
            const QString filePath = query.value(0).toString();
            const bool unwalked = std::any_of(
                m_unwalked.begin(), m_unwalked.end(),
                [&](const QString& folder) { return StoredFileIsWithin(filePath, folder); });
            if (m_files.IsInside(filePath) && !m_files.IsDecided(filePath) && !unwalked) {
                missing.emplace_back(filePath, query.value(1).toString());
            }
        }
        query = QSqlQuery();
        for (const auto& [filePath, file] : missing) {
            // A folder that the walk could not enter once, and now could: its problem is gone.
            const bool folder = NodeAt(PathOfStoredFile(filePath), false).kind == NodeKind::Folder;
            if (m_removeMissing || folder) {
                store.RemoveFile(filePath);
            }
            if (!folder) {
                report.Missing(file, m_removeMissing);
            }
        }
    }

    // A work whose file holds another now goes to the best of its other files, read again; with
    // none left, it goes.
    void SettleWorksWithoutFile(WorkStore& store, ImportReport& report) {
        QStringList keys;
        {
            QSqlQuery query = Select(store.Connection(), m_target,
                                     QStringLiteral("SELECT work_key FROM works WHERE file_path IS "
                                                    "NULL ORDER BY work_key"));
            while (query.next()) {
                keys << query.value(0).toString();
            }
        }
        for (const QString& key : keys) {
            if (!SettleWork(store, report, key) && store.RemoveWorkWithoutFile(key)) {
                report.WorkRemoved();
            }
        }
    }

    bool SettleWork(WorkStore& store, ImportReport& report, const QString& key) {
        std::vector<std::pair<QString, QString>> candidates;  // stored path, name
        {
            QSqlQuery query(store.Connection());
            query.prepare(
                QStringLiteral("SELECT file_path, file FROM files WHERE work_key = ? ORDER BY "
                               "stored DESC, clean DESC, file_modified DESC, file_path "
                               "DESC"));
            query.addBindValue(key);
            if (!query.exec()) {
                throw StatementError(m_target, query.lastError());
            }
            while (query.next()) {
                candidates.emplace_back(query.value(0).toString(), query.value(1).toString());
            }
        }
        for (const auto& [candidate, file] : candidates) {
            Imported imported =
                ReadInFull(WalkedPath{PathOfStoredFile(candidate), QString()}, file);
            if (imported.item.workKey.isEmpty() || imported.item.filePath != candidate) {
                continue;  // gone or unreadable: the next one
            }
            imported.stored = store.SaveOrNoteRefused(imported.item);
            imported.refused = imported.stored.refused;
            imported.saved = imported.refused.isEmpty();
            Report(report, imported);
            if (imported.saved && imported.item.workKey == key &&
                imported.stored.outcome != ImportOutcome::Older) {
                return true;
            }
        }
        return false;
    }

    const DatabaseTarget& m_target;
    const Registry* m_registry;
    const bool m_json;
    const bool m_removeMissing;
    KnownFiles m_known;
    RunFiles m_files;
    std::unique_ptr<StorePool> m_pool;  // PostgreSQL's connections, shared by the threads
    QStringList m_unwalked;  // paths the walk could not enter: what is under them is not gone
    std::atomic<bool> m_failed = false;
    bool m_failureShown = false;
};

// Creates the tables in a new database, brings older ones up to this version.
void PrepareTables(const DatabaseTarget& target) {
    const QString name = QStringLiteral("ewz-schema");
    QSqlDatabase database = OpenDatabase(target, name);
    try {
        EnsureSchema(database, target);
    } catch (const DatabaseError&) {
        database = QSqlDatabase();
        CloseDatabase(name);
        throw;
    }
    database = QSqlDatabase();
    CloseDatabase(name);
}

}  // namespace

int RunImportCommand(const QStringList& arguments) {
    QCommandLineParser parser;
    const QCommandLineOption db(QStringLiteral("db"), QStringLiteral("the database"),
                                QStringLiteral("TARGET"));
    const QCommandLineOption removeMissing(
        QStringLiteral("remove-missing"),
        QStringLiteral("remove the stored files under PATH that are gone, and their works"));
    const ReportOptions options;
    parser.addOption(db);
    parser.addOption(removeMissing);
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
        // Nothing is written into a target that is not ewz's own, not even a pragma.
        CheckImportTarget(target);
        // Another session's locks are waited out here too, and a server without a free slot
        // briefly: the set-up takes one connection at a time.
        BusyWait busy(target);
        std::optional<ImportRun> run;
        RetryWhileBusy(busy, [&] {
            PrepareTables(target);
            run.emplace(target, registry ? &*registry : nullptr, json, parser.isSet(removeMissing),
                        paths);
        });
        return run->Run(paths);
    } catch (const DatabaseError& error) {
        Print(stderr, SqliteWaiting::GaveUp()
                          ? SqliteWaiting::GaveUpMessage(target.shown) + QLatin1Char('\n')
                          : QStringLiteral("ewz: %1\n").arg(error.message));
        return kUsageExitCode;
    }
}
