#include "CrossChecks.h"

#include <QStringList>
#include <algorithm>
#include <limits>
#include <tuple>

#include "CodePages.h"

namespace {

constexpr std::size_t kNamedOtherFiles = 3;

QString PersonNames(const ParticipantRecord& person) {
    QStringList names;
    for (const QByteArray* part : {&person.surname, &person.name, &person.patronymic}) {
        names << FromWindows1251(*part).simplified();
    }
    return names.join(QLatin1Char(' ')).simplified();
}

// The title as the committee reads it: no blanks anywhere, no difference of case.
QString TitleKey(const QString& title) {
    QString key;
    key.reserve(title.size());
    for (const QChar c : title) {
        if (c.unicode() > 32 && !c.isSpace()) {
            key += c;
        }
    }
    return key.toCaseFolded();
}

// The first files of a group by name, and how many more there are.
QString QuotedFiles(const std::vector<QString>& named, std::size_t total) {
    QStringList quoted;
    for (const QString& path : named) {
        quoted << QStringLiteral("«%1»").arg(path);
    }
    QString text = quoted.join(QStringLiteral(", "));
    if (total > named.size()) {
        text += QStringLiteral(" и еще %1").arg(total - named.size());
    }
    return text;
}

}  // namespace

CrossChecks::Keys CrossChecks::KeysOf(const ReadPassport& passport) {
    const PassportDocumentInput& input = passport.input;
    Keys keys;
    for (const auto* group : {&input.authors, &input.teachers}) {
        for (const ParticipantRecord& record : *group) {
            keys.people.emplace_back(record.id, PersonNames(record));
        }
    }
    QByteArrayList authorIds;
    for (const ParticipantRecord& record : input.authors) {
        authorIds << record.id;
    }
    std::sort(authorIds.begin(), authorIds.end());
    keys.work =
        TitleKey(input.title) + QLatin1Char('\n') + QString::fromLatin1(authorIds.join(','));
    return keys;
}

void CrossChecks::Add(int file, const QString& path, const Keys& keys) {
    int person = 0;
    for (const auto& [id, names] : keys.people) {
        m_people[id].push_back({file, person++, names});
    }
    m_works[keys.work].push_back(file);
    m_paths.insert(file, path);
}

std::map<int, std::vector<ToolProblem>> CrossChecks::Problems() const {
    // (file, person, problem): sorted so that every run lists them alike.
    std::vector<std::tuple<int, int, ToolProblem>> found;
    for (auto people = m_people.cbegin(); people != m_people.cend(); ++people) {
        const std::vector<Sighting>& sightings = people.value();
        const bool differ = std::any_of(sightings.begin(), sightings.end(), [&](const Sighting& s) {
            return s.names != sightings.front().names;
        });
        if (!differ) {
            continue;
        }
        // Each spelling once, with the first file that holds it.
        std::vector<const Sighting*> spellings;
        for (const Sighting& sighting : sightings) {
            const bool known =
                std::any_of(spellings.begin(), spellings.end(),
                            [&](const Sighting* s) { return s->names == sighting.names; });
            if (!known) {
                spellings.push_back(&sighting);
            }
        }
        for (const Sighting& sighting : sightings) {
            QStringList others;
            for (const Sighting* other : spellings) {
                if (other->names != sighting.names) {
                    others << QStringLiteral("«%1» в «%2»").arg(other->names, PathOf(other->file));
                }
            }
            const QString detail = QStringLiteral("ID %1 записан здесь как «%2», а %3")
                                       .arg(QString::fromLatin1(people.key()), sighting.names,
                                            others.join(QStringLiteral(", ")));
            found.emplace_back(sighting.file, sighting.person,
                               ToolProblem{QStringLiteral("same-person"), detail});
        }
    }
    for (auto works = m_works.cbegin(); works != m_works.cend(); ++works) {
        const std::vector<int>& files = works.value();
        if (files.size() < 2) {
            continue;
        }
        for (const int file : files) {
            std::vector<QString> others;
            for (std::size_t i = 0; i < files.size() && others.size() < kNamedOtherFiles; ++i) {
                if (files[i] != file) {
                    others.push_back(PathOf(files[i]));
                }
            }
            const QString detail = QStringLiteral("та же работа (название и авторы), что в %1")
                                       .arg(QuotedFiles(others, files.size() - 1));
            // After the persons' problems of the file.
            found.emplace_back(file, std::numeric_limits<int>::max(),
                               ToolProblem{QStringLiteral("same-work"), detail});
        }
    }
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        return std::tie(std::get<0>(a), std::get<1>(a)) < std::tie(std::get<0>(b), std::get<1>(b));
    });
    std::map<int, std::vector<ToolProblem>> problems;
    for (auto& [file, person, problem] : found) {
        problems[file].push_back(std::move(problem));
    }
    return problems;
}
