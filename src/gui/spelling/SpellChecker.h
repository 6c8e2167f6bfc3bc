#pragma once

#include <QHash>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <memory>

class Dictionaries;
class QThread;

// Which words the fields mark, for the window's thread: the loaded dictionaries, a memory of the
// words already looked up (a keystroke re-checks a whole paragraph), and the words the user chose
// to skip in this run. Until the dictionaries are loaded, and when there are none, nothing is
// marked.
class SpellChecker : public QObject {
    Q_OBJECT

public:
    explicit SpellChecker(QObject* parent = nullptr);
    ~SpellChecker() override;
    Q_DISABLE_COPY_MOVE(SpellChecker)

    // Loads the dictionaries on a thread of their own; Changed() follows once they are in use.
    void StartLoading(const QStringList& folders);
    // Takes dictionaries loaded elsewhere (the benchmark, tests).
    void Use(std::shared_ptr<const Dictionaries> dictionaries);
    bool IsReady() const;

    bool IsMisspelt(const QString& word);
    QStringList Suggestions(const QString& word) const;
    // The word, in any letter case, is no longer marked until the program ends.
    void SkipAll(const QString& word);

    static constexpr int kSuggestionLimit = 5;

Q_SIGNALS:
    // What is marked may have changed: the fields check their text again.
    void Changed();

private:
    std::shared_ptr<const Dictionaries> m_dictionaries;
    QHash<QString, bool> m_known;  // word -> misspelt
    QSet<QString> m_skipped;       // in lower case
    QThread* m_loader = nullptr;
};
