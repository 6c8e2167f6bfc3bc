/*
 * Attaches spelling to a chosen set of a window's text fields, all sharing one checker, and puts
 * off loading the dictionaries until the window paints. The helpers are created at construction;
 * the event filter then waits for the first paint and starts a timer that hands the folders to the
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

constexpr const char* kCheckedMemos[] = {"description", "manual", "Notes"};
constexpr const char* kCheckedLines[] = {"title", "tech_request", "WorkImgSign"};
constexpr int kLoadingDelayMs = 300;

}  // namespace

FieldSpelling::FieldSpelling(QWidget* window, QStringList dictionaryFolders)
    : QObject(window),
      m_window(window),
      m_folders(std::move(dictionaryFolders)),
      m_checker(new SpellChecker(this)) {
    // Fields are found by object name and type; one that the window lacks is skipped.
    for (const char* name : kCheckedMemos) {
        if (auto* memo = window->findChild<QPlainTextEdit*>(QLatin1String(name))) {
            new MemoSpelling(memo, *m_checker);
            new MemoSpellingMenu(memo, *m_checker);
        }
    }
    for (const char* name : kCheckedLines) {
        if (auto* edit = window->findChild<QLineEdit*>(QLatin1String(name))) {
            new LineEditSpelling(edit, *m_checker);
        }
    }
    window->installEventFilter(this);
}

bool FieldSpelling::eventFilter(QObject* watched, QEvent* event) {
    // Loading starts a moment after the window's first paint, so that the thread reading the
    // dictionaries never competes with the window's first frames.
    if (watched == m_window && event->type() == QEvent::Paint) {
        // Removed at the first paint, so that later repaints do not start loading again.
        m_window->removeEventFilter(this);
        // With the checker as context, Qt drops the call if the checker is destroyed during the
        // delay.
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

void AttachSpelling(QWidget* window) {
    // The window is the parent and deletes this object along with itself.
    new FieldSpelling(window, FieldSpelling::DefaultDictionaryFolders());
}
