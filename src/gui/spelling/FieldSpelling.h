#pragma once

#include <QObject>
#include <QStringList>

class QWidget;
class SpellChecker;

// Spell checking of the window's free-text fields: "title", "description", "tech_request",
// "manual", "WorkImgSign" and "Notes". Names, identifiers and contacts are not checked. The
// dictionaries load in the background a moment after the window has first been painted, so the
// window never waits for them; without dictionaries the fields stay as they are.
class FieldSpelling : public QObject {
    Q_OBJECT

public:
    FieldSpelling(QWidget* window, QStringList dictionaryFolders);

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

// Gives the passport window its spell checking, with the dictionaries of the default folders.
void AttachSpelling(QWidget* window);
