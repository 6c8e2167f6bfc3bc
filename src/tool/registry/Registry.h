#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

// The committee's list of the identifiers it issued, read from a CSV table whose header row names
// the columns participant_id, surname, name and patronymic (in any order, other columns ignored).
// The table may be UTF-8 with or without a byte-order mark, UTF-16 with one, or Windows-1251, with
// ";", "," or a tab between fields, as spreadsheets write it (RegistryText.h).
class Registry {
public:
    struct Names {
        QString surname;
        QString name;
        QString patronymic;
    };

    // Reads the table at path. Throws UsageError (without the usage text) naming the file and the
    // line that is wrong: a field that is not an identifier or has wrong check digits, an
    // identifier on two lines, a line of fewer fields than the header.
    static Registry Read(const QString& path);

    // The names registered for an identifier in the stored form "XXX-XXX-XXX"; nothing when it is
    // not registered.
    const Names* Find(const QByteArray& storedId) const;

    qsizetype Count() const { return m_people.size(); }
    // The SHA-256 of the table's bytes, in hexadecimal.
    const QByteArray& Sha256() const { return m_sha256; }

private:
    QHash<QByteArray, Names> m_people;
    QByteArray m_sha256;
};
