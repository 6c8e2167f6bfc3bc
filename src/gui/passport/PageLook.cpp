/*
 * Makes a memo look like a label through its palette and document margin, and converts text for
 * it.
 */
#include "PageLook.h"

#include <QPlainTextEdit>

void ShowAsHelpText(QPlainTextEdit* memo) {
    QPalette palette = memo->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    memo->setPalette(palette);
    memo->document()->setDocumentMargin(1);
}

QString ForMemo(QString text) {
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}
