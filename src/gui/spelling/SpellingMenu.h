#pragma once

#include <QPoint>
#include <QString>
#include <functional>
#include <memory>

class QMenu;
class SpellChecker;

// The context menu of a field on a misspelt word: up to five corrections, then "Пропустить все",
// then the field's own menu. Corrections that would take the field past its length limit (room:
// the characters it may still take, or a negative number for no limit) are left out. Runs the
// menu at the global position.
void ExecSpellingMenu(std::unique_ptr<QMenu> fieldMenu, SpellChecker& checker, const QString& word,
                      int room, const std::function<void(const QString&)>& replace,
                      const QPoint& globalPosition);
