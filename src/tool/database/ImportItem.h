#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

#include "ToolRead.h"
#include "WorkRows.h"

// One walked file as the import stores it.
struct ImportItem {
    QString file;                       // as the commands print it, with the system's separators
    QString workKey;                    // empty when the file is no passport
    QByteArray sourceSha256;            // hexadecimal, of the bytes read
    QByteArray registrySha256;          // of the registry the checks used, empty without one
    qint64 modifiedMs = 0;              // the file's last change, milliseconds since 1970
    qint64 storedUnixTime = 0;          // when the passport was saved, by its own account
    std::vector<ToolProblem> problems;  // what the checks found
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

struct StoredItem {
    ImportOutcome outcome = ImportOutcome::NotImported;
    QString keptFile;  // for Older: the file whose passport the database keeps
};

class Registry;

// Reads and checks a walked file for the import; safe on any thread.
ImportItem PrepareImportItem(const WalkedPath& walked, const Registry* registry);
