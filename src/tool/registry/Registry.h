#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

// The committee's list of the identifiers it issued, read from a CSV table whose header row names
// the columns participant_id, surname, name and patronymic (in any order, other columns ignored).
// The table may be UTF-8 with or without a byte-order mark, or Windows-1251, with ";" or ","
// between fields, as spreadsheets write it.
class Registry {
public:
    struct Names {
        QString surname;
        QString name;
        QString patronymic;
    };

    // Reads the table at path. Throws UsageError naming the file and the line that is wrong.
    static Registry Read(const QString& path);

    // The names registered for an identifier in the stored form "XXX-XXX-XXX"; nothing when it is
    // not registered.
    const Names* Find(const QByteArray& storedId) const;

    qsizetype Count() const { return m_people.size(); }

private:
    QHash<QByteArray, Names> m_people;
};
