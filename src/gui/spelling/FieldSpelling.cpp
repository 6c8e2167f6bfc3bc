/*
 * Gives each listed field its spelling helpers and puts off loading the dictionaries until the
 * window paints. The constructor shares one checker by reference among the helpers, then watches
 * the window. The first paint ends the watching and starts a timer that hands the folders to the
 * checker.
 */
#include "FieldSpelling.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTimer>

#include "LineEditSpelling.h"
#include "MemoSpelling.h"
#include "MemoSpellingMenu.h"
#include "SpellChecker.h"

namespace {

constexpr int kLoadingDelayMs = 300;

}  // namespace

FieldSpelling::FieldSpelling(QWidget* window, const SpelledFields& fields,
                             QStringList dictionaryFolders)
    : QObject(window),
      m_window(window),
      m_folders(std::move(dictionaryFolders)),
      m_checker(new SpellChecker(this)) {
    for (QPlainTextEdit* memo : fields.memos) {
        new MemoSpelling(memo, *m_checker);
        new MemoSpellingMenu(memo, *m_checker);
    }
    for (QLineEdit* edit : fields.lines) {
        new LineEditSpelling(edit, *m_checker);
    }
    window->installEventFilter(this);
}

bool FieldSpelling::eventFilter(QObject* watched, QEvent* event) {
    // Loading starts a moment after the window's first paint, so that the thread reading the
    // dictionaries never competes with the window's first frames.
    if (watched == m_window && event->type() == QEvent::Paint) {
        // The filter goes first, so later paints start no second timer.
        m_window->removeEventFilter(this);
        // The checker is the timer's context object: if it is destroyed within the delay, the call
        // is dropped and the captured pointer stays unused.
        QTimer::singleShot(kLoadingDelayMs, m_checker, [checker = m_checker, folders = m_folders] {
            checker->StartLoading(folders);
        });
    }
    return QObject::eventFilter(watched, event);
}

QStringList FieldSpelling::DefaultDictionaryFolders() {
    QStringList folders{QCoreApplication::applicationDirPath() + QStringLiteral("/hunspell")};
#ifndef Q_OS_WIN
    folders << QStringLiteral("/usr/share/hunspell");
#endif
    return folders;
}

void AttachSpelling(QWidget* window, const SpelledFields& fields) {
    // The window is the parent and deletes the object.
    new FieldSpelling(window, fields, FieldSpelling::DefaultDictionaryFolders());
}
