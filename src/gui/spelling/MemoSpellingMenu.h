#pragma once

#include <QObject>

class QPlainTextEdit;
class SpellChecker;

// The spelling entries of a memo's context menu, by right click (on the memo's viewport) or by
// the menu key (on the memo itself); on a word that is not marked, the memo's own menu shows.
class MemoSpellingMenu : public QObject {
    Q_OBJECT

public:
    MemoSpellingMenu(QPlainTextEdit* memo, SpellChecker& checker);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // True when the menu was shown: the position was in a marked word.
    bool ShowMenu(int position, const QPoint& globalPosition);

    QPlainTextEdit* m_memo;
    SpellChecker& m_checker;
};
