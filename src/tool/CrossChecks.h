#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "ToolRead.h"
#include "reader/PassportReader.h"

// The checks across passports: one identifier named differently in different passports
// ("same-person"), and two passports of one work, by title (case and blanks aside) and the same set
// of authors ("same-work"). Of each passport only numbers are kept, sixteen bytes a person, so
// that memory stays small for any number of files; the names are read again only from the files
// that a finding names.
class CrossChecks {
public:
    struct Keys {
        std::vector<std::pair<quint32, quint32>> people;  // identifier's digits, names' hash
        quint64 work = 0;
    };
    // A person's identifier and names as the details print them, in file order.
    using Names = std::vector<std::pair<quint32, QString>>;

    static Keys KeysOf(const ReadPassport& passport);
    static Names NamesOf(const ReadPassport& passport);
    // The same for a passport's persons as a database holds them, its work told by work.
    static std::pair<quint32, QString> PersonOf(const QString& id, const QStringList& names);
    static Keys KeysOfNames(const Names& names, quint64 work);
    // What tells one work from another: the title without blanks in folded case, and the sorted
    // identifiers of the authors ("модельсолнечнойсистемы / 123-456-789, 234-567-891").
    static QString WorkKeyText(const PassportDocumentInput& input);

    void Add(int file, const Keys& keys);

    // The problems of every file involved, each file's in the order of its persons, once every
    // passport is added. pathOf gives a file's path as printed; namesOf reads a file's names again
    // (empty when it cannot).
    std::map<int, std::vector<ToolProblem>> Problems(const std::function<QString(int)>& pathOf,
                                                     const std::function<Names(int)>& namesOf);

private:
    struct Sighting {  // sixteen bytes
        quint32 id;
        qint32 file;
        quint32 names;
        qint32 person;  // position among the passport's persons
    };
    struct Work {
        quint64 key;
        int file;
    };

    std::vector<Sighting> m_people;
    std::vector<Work> m_works;
};
