#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class Hunspell;
class QStringDecoder;
class QStringEncoder;

// The Hunspell dictionaries that spelling consults, loaded from their .aff and .dic files, as one
// checker: a word is accepted when any of them knows it, and a compound joined by hyphens when each
// of its parts is known to one of them ("USB-порт", "Python-скрипт"), as Hunspell's own rule of
// breaking at hyphens accepts it within one dictionary. Each dictionary keeps its own affix rules:
// Hunspell's add_dic would read the English words under the Russian rules, and lose "files" and
// "received" while taking "fileы". Loading is slow (a large dictionary takes a good part of
// a second), so it happens once, away from the window's thread; afterwards the object is only read
// from the thread that uses it.
class Dictionaries {
public:
    // The dictionaries of the names ("ru_RU", "en_US") that are found in the first folder holding
    // both files of each; an unusable or missing one is left out, so the result may be empty.
    static std::unique_ptr<Dictionaries> Load(const QStringList& folders, const QStringList& names);
    ~Dictionaries();
    Dictionaries(const Dictionaries&) = delete;
    Dictionaries& operator=(const Dictionaries&) = delete;

    bool IsEmpty() const { return m_loaded.empty(); }

    // True when a dictionary knows the word as written, or with one "е" read as "ё" (Russian is
    // mostly written without "ё", and the dictionary spells with it), or when the word is a
    // compound of such words joined by hyphens.
    bool Accepts(const QString& word) const;

    // Up to limit corrections, first from the dictionary of the word's alphabet.
    QStringList Suggestions(const QString& word, int limit) const;

private:
    struct Loaded;
    Dictionaries();
    bool AcceptsAsWritten(const QString& word) const;
    bool AcceptsWhole(const QString& word) const;

    std::vector<std::unique_ptr<Loaded>> m_loaded;
};
