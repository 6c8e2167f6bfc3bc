/*
 * Keeps what one import run knows of its files and works, for use by several threads: the files
 * decided, their verdicts and the works added. The sets and verdicts are guarded by one mutex,
 * while the roots are set at construction and read without it.
 */
#include "RunFiles.h"

#include <algorithm>

#include "StoredPaths.h"

RunFiles::RunFiles(QStringList roots) : m_roots(std::move(roots)) {}

void RunFiles::MarkDecided(const QString& filePath) {
    const std::lock_guard lock(m_mutex);
    m_decided.insert(filePath);
}

bool RunFiles::IsDecided(const QString& filePath) const {
    const std::lock_guard lock(m_mutex);
    return m_decided.contains(filePath);
}

bool RunFiles::IsInside(const QString& filePath) const {
    return std::any_of(m_roots.begin(), m_roots.end(),
                       [&](const QString& root) { return StoredFileIsWithin(filePath, root); });
}

// A file outside the roots counts as current at once, since this run will not reach it; one inside
// does so after MarkDecided.
bool RunFiles::IsCurrent(const QString& filePath) const {
    return !IsInside(filePath) || IsDecided(filePath);
}

// Swaps the verdict under one lock and returns the one it replaced, or nothing the first time:
// Added, then Older, returns Added.
std::optional<ImportOutcome> RunFiles::Remember(const QString& filePath, ImportOutcome outcome) {
    const std::lock_guard lock(m_mutex);
    std::optional<ImportOutcome> earlier;
    const auto found = m_verdicts.find(filePath);
    if (found != m_verdicts.end()) {
        earlier = found.value();
        found.value() = outcome;
    } else {
        m_verdicts.insert(filePath, outcome);
    }
    return earlier;
}

std::optional<ImportOutcome> RunFiles::Verdict(const QString& filePath) const {
    const std::lock_guard lock(m_mutex);
    const auto found = m_verdicts.constFind(filePath);
    return found == m_verdicts.constEnd() ? std::nullopt : std::optional(found.value());
}

void RunFiles::NoteAdded(const QString& workKey) {
    const std::lock_guard lock(m_mutex);
    m_added.insert(workKey);
}

bool RunFiles::AddedHere(const QString& workKey) const {
    const std::lock_guard lock(m_mutex);
    return m_added.contains(workKey);
}
