/*
 * Puts the spelling entries ahead of a field's standard menu and runs it until it closes. The
 * field supplies the replace callback, so this code needs no knowledge of the kind of edit.
 */
#include "SpellingMenu.h"

#include <QMenu>
#include <QPointer>

#include "SpellChecker.h"

void ExecSpellingMenu(std::unique_ptr<QMenu> fieldMenu, SpellChecker& checker, const QString& word,
                      int room, const std::function<void(const QString&)>& replace,
                      const QPoint& globalPosition) {
    QMenu* menu = fieldMenu.get();
    // With an empty menu this stays null, and the insert calls below then append.
    QAction* first = menu->actions().isEmpty() ? nullptr : menu->actions().constFirst();
    QList<QAction*> entries;
    for (const QString& suggestion : checker.Suggestions(word)) {
        // Only the growth counts: with room 1, a five-letter word may become six letters but not
        // seven.
        if (room >= 0 && suggestion.size() - word.size() > room) {
            continue;
        }
        QAction* action = new QAction(suggestion, menu);
        QObject::connect(action, &QAction::triggered, menu,
                         [replace, suggestion] { replace(suggestion); });
        entries << action;
    }
    QAction* skip = new QAction(QStringLiteral("Пропустить все"), menu);
    QPointer<SpellChecker> target(&checker);
    QObject::connect(skip, &QAction::triggered, menu, [target, word] {
        if (target) {
            target->SkipAll(word);
        }
    });
    entries << skip;
    menu->insertActions(first, entries);
    menu->insertSeparator(first);
    menu->exec(globalPosition);
}
