#pragma once

#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

#include "ToolRead.h"
#include "WorkRows.h"

// One walked file as the import stores it.
struct ImportItem {
    QString file;               // as the commands print it, with the system's separators
    QString filePath;           // its real path, as the tables know the file (StoredPaths.h)
    QString workKey;            // empty when the file is no passport
    QByteArray sourceSha256;    // hexadecimal, of the bytes read
    QByteArray registrySha256;  // of the registry the checks used, empty without one
    qint64 modifiedMs = 0;      // the file's last change, milliseconds since 1970
    qint64 storedUnixTime = 0;  // when the passport was saved, by its own account
    std::vector<ToolProblem> problems;  // what the checks found
    bool clean = false;                 // a passport without problems of its own
    // A passport's rows, ready to be written. The passport itself is left behind on the thread
    // that read it: its many small parts are freed there, not on the writer's.
    WorkRows rows;
};

// What became of an item in the database.
enum class ImportOutcome {
    Added,        // a new work
    Replaced,     // a newer passport of a stored work
    Unchanged,    // the stored passport's very bytes
    Older,        // an older passport of a stored work: the stored one is kept
    NotImported,  // no passport, or the database failed
};

// Another file whose problems or verdict a decision changed: a stored work's file that lost it
// to a newer passport (now Older), or an older copy whose same-work now names another file.
struct ChangedFile {
    QString filePath;
    QString file;
    std::optional<ImportOutcome> outcome;  // when its verdict changed
    std::vector<ToolProblem> problems;     // all of them, as the table holds them now
};

struct StoredItem {
    ImportOutcome outcome = ImportOutcome::NotImported;
    QString keptFile;                   // for Older: the file whose passport the database keeps
    std::vector<ToolProblem> problems;  // the file's problems as the table holds them now
    std::vector<ChangedFile> changed;   // the other files this decision changed
    QString refused;                    // why the database refused this passport alone
    // The order of the decision among the import's: a later one about a file is the truer.
    quint64 sequence = 0;
};

class Registry;

// Whether the file at path still has the bytes of that digest, changed last at that time: what
// its stored row says of it is then true still. Safe on any thread.
bool FileStillHas(const QString& path, qint64 modifiedMs, const QByteArray& sha256);

// Reads and checks a walked file for the import; safe on any thread. shown, when given, is the
// name the file goes by (a stored file read again keeps the name it was imported under).
ImportItem PrepareImportItem(const WalkedPath& walked, const Registry* registry,
                             const QString& shown = QString());
