#pragma once

#include <QObject>
#include <QStringList>
#include <vector>

class QLineEdit;
class QPlainTextEdit;
class QWidget;
class SpellChecker;

// The fields of a window that the spelling checks, as the window names them.
struct SpelledFields {
    std::vector<QLineEdit*> lines;
    std::vector<QPlainTextEdit*> memos;
};

// Spell checking of a window's free-text fields (the passport window's title, description,
// technical requirements, manual, caption and notes; names, identifiers and contacts are not
// checked). The
// dictionaries load in the background a moment after the window has first been painted, so the
// window never waits for them; without dictionaries the fields stay as they are.
class FieldSpelling : public QObject {
    Q_OBJECT

public:
    FieldSpelling(QWidget* window, const SpelledFields& fields, QStringList dictionaryFolders);

    SpellChecker& Checker() { return *m_checker; }

    // Where the program looks for ru_RU and en_US: its own folder's hunspell/ (the Windows
    // folder), then the system's dictionaries.
    static QStringList DefaultDictionaryFolders();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_window;
    QStringList m_folders;
    SpellChecker* m_checker;
};

// Gives a window's fields their spell checking, with the dictionaries of the default folders.
void AttachSpelling(QWidget* window, const SpelledFields& fields);
