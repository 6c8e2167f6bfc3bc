#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <map>
#include <vector>

#include "PassportReader.h"
#include "ToolRead.h"

// The checks across passports: one identifier named differently in different passports
// ("same-person"), and two passports of one work, by title (case and blanks aside) and the same set
// of authors ("same-work"). Passports are added in the order of the run; only what these checks
// compare is kept of each.
class CrossChecks {
public:
    // What the checks compare of one passport; small, so that it can leave the worker thread.
    struct Keys {
        std::vector<std::pair<QByteArray, QString>> people;  // identifier, names; in file order
        QString work;
    };
    static Keys KeysOf(const ReadPassport& passport);

    void Add(int file, const QString& path, const Keys& keys);

    // The problems of every file involved, each file's in the order of its persons.
    std::map<int, std::vector<ToolProblem>> Problems() const;

private:
    struct Sighting {
        int file;
        int person;     // position among the passport's persons
        QString names;  // "surname name patronymic"
    };

    QString PathOf(int file) const { return m_paths.value(file); }

    QHash<QByteArray, std::vector<Sighting>> m_people;  // by identifier
    QHash<QString, std::vector<int>> m_works;           // by title and authors
    QHash<int, QString> m_paths;                        // files that take part, by index
};
