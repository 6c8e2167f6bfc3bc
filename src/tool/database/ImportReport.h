#pragma once

#include <QHash>
#include <QString>
#include <optional>
#include <vector>

#include "ImportItem.h"

class Progress;
class RunFiles;
struct Imported;

// What an import tells of its files: a line for each (text, or one JSON object), again whenever a
// later decision changes its verdict or its problems, so that the last line of a file says what
// the tables hold; and the summary, which counts each file once, by its last verdict.
class ImportReport {
public:
    ImportReport(const RunFiles& run, bool json, Progress& progress);

    // A file in its turn, once its decision is committed.
    void Own(const Imported& imported);
    // Another file that a committed decision changed.
    void Changed(const ChangedFile& changed, quint64 sequence, const QString& keptFile);
    // A stored file inside the import's folders that the walk no longer finds.
    void Missing(const QString& file, bool removed);
    void WorkRemoved() { ++m_worksRemoved; }

    // Wipes the progress line before a message of the caller's.
    void ClearProgress();

    // The summary line; true when any file was not imported.
    bool Summarize(const QString& target);

private:
    struct Line {
        QString file;
        std::optional<ImportOutcome> outcome;
        std::vector<ToolProblem> problems;
        QString keptFile;  // for Older
        QString refused;   // the database's reason for a passport it refused
        bool passport = true;
    };
    struct State {
        quint64 sequence = 0;
        ImportOutcome outcome = ImportOutcome::NotImported;
        bool shown = false;
        std::optional<Line> pending;  // a later decision's, until the file's turn comes
    };

    void Print(const Line& line);

    const RunFiles& m_run;
    const bool m_json;
    Progress& m_progress;
    QHash<QString, State> m_states;
    int m_missing = 0;
    int m_removed = 0;
    int m_worksRemoved = 0;
};
