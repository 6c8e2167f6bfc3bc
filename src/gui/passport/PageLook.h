#pragma once

#include <QString>

class QPlainTextEdit;

// A page's help memo reads like a label: borderless, in its group's own colour, with a label's
// margin that keeps its lines whole.
void ShowAsHelpText(QPlainTextEdit* memo);

// The help panels keep their texts with CR LF between lines; a memo holds "\n".
QString ForMemo(QString text);
