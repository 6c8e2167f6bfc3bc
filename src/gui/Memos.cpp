#include "Memos.h"

#include <QPlainTextEdit>
#include <QString>
#include <QTextCursor>
#include <QTextDocument>

QString MemoText(const QPlainTextEdit* memo) {
    QString text = memo->document()->toRawText();
    for (QChar& c : text) {
        if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator) {
            c = QLatin1Char('\n');
        }
    }
    return text;
}

int DocumentTextLength(const QString& memoText) {
    return static_cast<int>(memoText.size() + memoText.count(QLatin1Char('\n')));
}

void LimitMemoLength(QPlainTextEdit* memo, int maxLength) {
    QObject::connect(memo->document(), &QTextDocument::contentsChange, memo,
                     [memo, maxLength](int position, int /*removed*/, int added) {
                         if (added <= 0) {
                             return;
                         }
                         const QString text = memo->toPlainText();
                         int excess = DocumentTextLength(text) - maxLength;
                         if (excess <= 0) {
                             return;
                         }
                         // Walk back from the end of the insertion until enough has been cut, never
                         // splitting a surrogate pair.
                         int end = qMin<int>(position + added, static_cast<int>(text.size()));
                         int cut = end;
                         while (cut > position && excess > 0) {
                             const QChar c = text.at(cut - 1);
                             excess -= (c == QLatin1Char('\n')) ? 2 : 1;
                             --cut;
                             if (cut > position && text.at(cut).isLowSurrogate() &&
                                 text.at(cut - 1).isHighSurrogate()) {
                                 --cut;
                                 --excess;
                             }
                         }
                         QTextCursor cursor(memo->document());
                         cursor.setPosition(cut);
                         cursor.setPosition(end, QTextCursor::KeepAnchor);
                         cursor.removeSelectedText();
                     });
}
