#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class Hunspell;
class QStringDecoder;
class QStringEncoder;

// The Hunspell dictionaries that spelling consults, loaded from their .aff and .dic files. A word
// is accepted when any of them knows it. Loading is slow (a large dictionary takes a good part of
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
    // mostly written without "ё", and the dictionary spells with it).
    bool Accepts(const QString& word) const;

    // Up to limit corrections, first from the dictionary of the word's alphabet.
    QStringList Suggestions(const QString& word, int limit) const;

private:
    struct Loaded;
    Dictionaries();
    bool AcceptsAsWritten(const QString& word) const;

    std::vector<std::unique_ptr<Loaded>> m_loaded;
};
