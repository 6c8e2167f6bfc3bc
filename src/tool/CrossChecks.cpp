#include "CrossChecks.h"

#include <QHash>
#include <QStringList>
#include <algorithm>
#include <limits>
#include <tuple>

#include "CodePages.h"

namespace {

constexpr std::size_t kNamedOtherFiles = 3;

// Surname, name and patronymic decoded and joined by single blanks. The second simplified()
// removes the blank that an empty part leaves, so a missing patronymic adds nothing to the text or
// its hash.
QString PersonNames(const ParticipantRecord& person) {
    QStringList names;
    for (const QByteArray* part : {&person.surname, &person.name, &person.patronymic}) {
        names << FromWindows1251(*part).simplified();
    }
    return names.join(QLatin1Char(' ')).simplified();
}

// Takes the digits alone, so "123-456-789" and "123456789" both give 123456789. Nine digits fit in
// 32 bits; no digits at all give 0.
quint32 IdNumber(const QByteArray& id) {
    quint32 number = 0;
    for (const char c : id) {
        if (c >= '0' && c <= '9') {
            number = number * 10 + quint32(c - '0');
        }
    }
    return number;
}

// Pads to nine digits, because IdNumber loses leading zeros: 12345678 becomes "012345678" and
// prints as "012-345-678".
QString IdText(quint32 number) {
    const QString digits = QStringLiteral("%1").arg(number, 9, 10, QLatin1Char('0'));
    return digits.left(3) + QLatin1Char('-') + digits.mid(3, 3) + QLatin1Char('-') + digits.mid(6);
}

// The seed is given as 0 so that equal texts hash alike whichever passport they come from.
quint64 Hash(const QString& text) {
    return quint64(qHash(text, 0));
}

// A person's names need only tell the spellings of one identifier apart.
quint32 NamesHash(const QString& names) {
    // Folds the upper half into the lower, so that all 64 bits have a say in the 32 that a
    // Sighting has room for.
    const quint64 hash = Hash(names);
    return quint32(hash ^ (hash >> 32));
}

// The title as the committee reads it: no blanks anywhere, no difference of case.
QString TitleKey(const QString& title) {
    QString key;
    key.reserve(title.size());
    for (const QChar c : title) {
        // The first test drops control characters along with the blank, the second the wider
        // Unicode blanks such as the no-break space.
        if (c.unicode() > 32 && !c.isSpace()) {
            key += c;
        }
    }
    return key.toCaseFolded();
}

// The first files of a group by name, and how many more there are.
QString QuotedFiles(const QStringList& named, std::size_t total) {
    QStringList quoted;
    for (const QString& path : named) {
        quoted << QStringLiteral("«%1»").arg(path);
    }
    QString text = quoted.join(QStringLiteral(", "));
    // total counts the named files too: three named out of four give "и еще 1".
    if (total > std::size_t(named.size())) {
        text += QStringLiteral(" и еще %1").arg(total - std::size_t(named.size()));
    }
    return text;
}

}  // namespace

CrossChecks::Keys CrossChecks::KeysOf(const ReadPassport& passport) {
    const PassportDocumentInput& input = passport.input;
    Keys keys;
    // Keeps the order of NamesOf, since Add numbers the persons by their place in this list.
    for (const auto& [id, names] : NamesOf(passport)) {
        keys.people.emplace_back(id, NamesHash(names));
    }
    keys.work = Hash(WorkKeyText(input));
    return keys;
}

std::pair<quint32, QString> CrossChecks::PersonOf(const QString& id, const QStringList& names) {
    QStringList parts;
    for (const QString& part : names) {
        parts << part.simplified();
    }
    return {IdNumber(id.toLatin1()), parts.join(QLatin1Char(' ')).simplified()};
}

CrossChecks::Keys CrossChecks::KeysOfNames(const Names& names, quint64 work) {
    Keys keys;
    for (const auto& [id, text] : names) {
        keys.people.emplace_back(id, NamesHash(text));
    }
    keys.work = work;
    return keys;
}

QString CrossChecks::WorkKeyText(const PassportDocumentInput& input) {
    std::vector<quint32> authorIds;
    for (const ParticipantRecord& record : input.authors) {
        authorIds.push_back(IdNumber(record.id));
    }
    // Sorted so that the same authors listed in another order give the same key. Teachers take no
    // part in it.
    std::sort(authorIds.begin(), authorIds.end());
    QStringList authors;
    for (const quint32 id : authorIds) {
        authors << IdText(id);
    }
    return TitleKey(input.title) + QStringLiteral(" / ") + authors.join(QStringLiteral(", "));
}

CrossChecks::Names CrossChecks::NamesOf(const ReadPassport& passport) {
    Names names;
    // Authors first, then teachers. This order decides a person's position and with it the order
    // of a file's problems.
    for (const auto* group : {&passport.input.authors, &passport.input.teachers}) {
        for (const ParticipantRecord& record : *group) {
            names.emplace_back(IdNumber(record.id), PersonNames(record));
        }
    }
    return names;
}

// Expected once for each file: Problems takes the size of a group of works, less one, as the
// number of other files.
void CrossChecks::Add(int file, const Keys& keys) {
    int person = 0;
    for (const auto& [id, names] : keys.people) {
        m_people.push_back({id, file, names, person++});
    }
    m_works.push_back({keys.work, file});
}

std::map<int, std::vector<ToolProblem>> CrossChecks::Problems(
    const std::function<QString(int)>& pathOf, const std::function<Names(int)>& namesOf) {
    // (file, person, problem): sorted so that every run lists them alike.
    std::vector<std::tuple<int, int, ToolProblem>> found;

    std::vector<Sighting>& people = m_people;  // sorted in place: a copy would double the peak
    // Brings the sightings of one identifier together. Within it the lowest file number comes
    // first, and so becomes the file quoted for a spelling.
    std::sort(people.begin(), people.end(), [](const Sighting& a, const Sighting& b) {
        return std::tie(a.id, a.file, a.person) < std::tie(b.id, b.file, b.person);
    });
    QHash<int, Names> reread;  // only the files that a finding names
    // Turns a sighting back into text. Each file is read again at most once, and the hash is
    // compared as well as the identifier because one passport may hold the same identifier under
    // two spellings.
    const auto spelling = [&](const Sighting& sighting) {
        auto file = reread.find(sighting.file);
        if (file == reread.end()) {
            file = reread.insert(sighting.file, namesOf(sighting.file));
        }
        for (const auto& [id, names] : file.value()) {
            if (id == sighting.id && NamesHash(names) == sighting.names) {
                return names;
            }
        }
        return QStringLiteral("?");  // the file changed since it was checked
    };
    for (auto begin = people.begin(); begin != people.end();) {
        const auto end =
            std::find_if(begin, people.end(), [&](const Sighting& s) { return s.id != begin->id; });
        // Comparing with the first sighting is enough: if none differs from it, they all agree and
        // no file is read again.
        const bool differ =
            std::any_of(begin, end, [&](const Sighting& s) { return s.names != begin->names; });
        if (differ) {
            // Each spelling once, with the first file that holds it.
            std::vector<const Sighting*> spellings;
            for (auto s = begin; s != end; ++s) {
                if (std::none_of(spellings.begin(), spellings.end(),
                                 [&](const Sighting* known) { return known->names == s->names; })) {
                    // The pointers stay valid because m_people is neither resized nor reordered
                    // after the sort above.
                    spellings.push_back(&*s);
                }
            }
            // Every sighting gets its own problem, quoting the spellings other than its own. If
            // files 0 and 2 write A and file 5 writes B, then 0 and 2 each cite B in file 5, while
            // 5 cites A in file 0 only.
            for (auto s = begin; s != end; ++s) {
                QStringList others;
                for (const Sighting* other : spellings) {
                    if (other->names != s->names) {
                        others << QStringLiteral("«%1» в «%2»")
                                      .arg(spelling(*other), pathOf(other->file));
                    }
                }
                const QString own = spelling(*s);
                found.emplace_back(
                    s->file, s->person,
                    ToolProblem{QStringLiteral("same-person"),
                                QStringLiteral("ID %1 записан здесь как «%2», а %3")
                                    .arg(IdText(s->id), own, others.join(QStringLiteral(", ")))});
            }
        }
        begin = end;
    }

    std::vector<Work>& works = m_works;
    std::sort(works.begin(), works.end(), [](const Work& a, const Work& b) {
        return std::tie(a.key, a.file) < std::tie(b.key, b.file);
    });
    for (auto begin = works.begin(); begin != works.end();) {
        const auto end =
            std::find_if(begin, works.end(), [&](const Work& w) { return w.key != begin->key; });
        const std::size_t count = std::size_t(end - begin);
        // A work found once reports nothing. In a group of five, each file names up to three
        // others and counts the remaining one.
        for (auto work = begin; count > 1 && work != end; ++work) {
            QStringList others;
            for (auto other = begin; other != end && std::size_t(others.size()) < kNamedOtherFiles;
                 ++other) {
                if (other->file != work->file) {
                    others << pathOf(other->file);
                }
            }
            // After the persons' problems of the file.
            found.emplace_back(
                work->file, std::numeric_limits<int>::max(),
                ToolProblem{QStringLiteral("same-work"),
                            QStringLiteral("та же работа (название и авторы), что в %1")
                                .arg(QuotedFiles(others, count - 1))});
        }
        begin = end;
    }

    // Orders by file and person alone; the problem itself is not compared.
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        return std::tie(std::get<0>(a), std::get<1>(a)) < std::tie(std::get<0>(b), std::get<1>(b));
    });
    std::map<int, std::vector<ToolProblem>> problems;
    for (auto& [file, person, problem] : found) {
        problems[file].push_back(std::move(problem));
    }
    return problems;
}
