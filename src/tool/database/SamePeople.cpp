#include "SamePeople.h"

#include <QSqlQuery>
#include <QVariant>

#include "CrossChecks.h"

WorkStore::SamePeople FindSamePeople(const QSqlDatabase& database, const DatabaseTarget& target) {
    // Only identifiers written differently anywhere (a superset of those whose names differ once
    // blanks are set aside) are looked at: the authors, then the teachers, of each work that holds
    // one, in their order in the passport. The works' own rows, pictures and all, stay unread.
    const QString held = QStringLiteral(
        "FROM works w JOIN files f ON f.file_path = w.file_path JOIN people p ON p.work_key = "
        "w.work_key WHERE w.file_path IS NOT NULL");
    QSqlQuery query = Select(
        database, target,
        QStringLiteral("SELECT w.file_path, f.file, w.work_key, p.participant_id, p.surname, "
                       "p.name, p.patronymic %1 AND p.participant_id IN (SELECT "
                       "p.participant_id %1 GROUP BY p.participant_id HAVING count(DISTINCT "
                       "p.surname) > 1 OR count(DISTINCT p.name) > 1 OR count(DISTINCT "
                       "p.patronymic) > 1) ORDER BY w.file_path, p.role, p.position")
            .arg(held));
    struct StoredWork {
        QString filePath;
        QString file;
        QString workKey;
        CrossChecks::Names names;
    };
    std::vector<StoredWork> works;
    while (query.next()) {
        const QString filePath = query.value(0).toString();
        if (works.empty() || works.back().filePath != filePath) {
            works.push_back({filePath, query.value(1).toString(), query.value(2).toString(), {}});
        }
        works.back().names.push_back(CrossChecks::PersonOf(
            query.value(3).toString(),
            {query.value(4).toString(), query.value(5).toString(), query.value(6).toString()}));
    }
    CrossChecks checks;
    for (std::size_t i = 0; i < works.size(); ++i) {
        // Every stored work is another: no same-work among them.
        checks.Add(int(i), CrossChecks::KeysOfNames(works[i].names, quint64(i)));
    }
    const auto problems = checks.Problems([&](int file) { return works[std::size_t(file)].file; },
                                          [&](int file) { return works[std::size_t(file)].names; });
    WorkStore::SamePeople found;
    for (const auto& [file, list] : problems) {
        const StoredWork& work = works[std::size_t(file)];
        found[work.filePath] = {work.file, work.workKey, list};
    }
    return found;
}
