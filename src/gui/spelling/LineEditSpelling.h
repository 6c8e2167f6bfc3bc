#pragma once

#include <QObject>

#include "TypedWord.h"

class QLineEdit;
class SpellChecker;

// The red wavy underline under the misspelt words of a one-line edit, which has no highlighter:
// the edit paints itself as always and the underline is drawn over it, in the same paint event,
// so the edit stays a plain QLineEdit with no widget added to it. Its context menu on a marked
// word (right click or the menu key) begins with the spelling entries. The word being typed is
// marked once the cursor leaves it, and a line in another language not at all.
class LineEditSpelling : public QObject {
    Q_OBJECT

public:
    LineEditSpelling(QLineEdit* edit, SpellChecker& checker);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void PaintUnderlines();
    // True when the menu was shown: the position was in a marked word.
    bool ShowMenu(int position, const QPoint& globalPosition);

    QLineEdit* m_edit;
    SpellChecker& m_checker;
    TypedWord m_typed;
    bool m_inOwnPaint = false;
};
