/*
 * Marks the misspelt words of a memo paragraph by paragraph, as a syntax highlighter on its
 * document. Each pass needs a verdict on the language of the whole text, which a single paragraph
 * gives along with its marks and several paragraphs take from a remembered judgement. The
 * document's change signal, the cursor and the loss of focus then decide which paragraphs must be
 * gone over again.
 */
#include "MemoSpelling.h"

#include <QEvent>
#include <QPlainTextEdit>

#include "SpellChecker.h"
#include "SpellingMarks.h"

namespace {

QTextCharFormat MisspeltFormat() {
    QTextCharFormat format;
    format.setUnderlineStyle(QTextCharFormat::SpellCheckUnderline);
    format.setUnderlineColor(Qt::red);
    return format;
}

}  // namespace

// The document becomes the parent and owns the highlighter.
MemoSpelling::MemoSpelling(QPlainTextEdit* memo, SpellChecker& checker)
    : QSyntaxHighlighter(memo->document()), m_memo(memo), m_checker(checker) {
    // Loaded dictionaries or a skipped word can alter the verdict on the same text, so the
    // remembered one is dropped before the new pass.
    connect(&m_checker, &SpellChecker::Changed, this, [this] {
        ForgetLanguage();
        rehighlight();
    });
    // The highlighter has already gone over the changed paragraphs when contentsChanged comes.
    connect(memo->document(), &QTextDocument::contentsChanged, this, &MemoSpelling::TextChanged);
    connect(memo, &QPlainTextEdit::cursorPositionChanged, this, &MemoSpelling::CursorMoved);
    memo->installEventFilter(this);
}

// The highlighter's own destructor lets go of the document, which reports a change: by then this
// part of the object is gone.
MemoSpelling::~MemoSpelling() {
    disconnect(document(), nullptr, this, nullptr);
}

void MemoSpelling::highlightBlock(const QString& text) {
    static const QTextCharFormat misspelt = MisspeltFormat();
    const QTextBlock block = currentBlock();
    qsizetype typingAt = -1;
    if (m_typed.IsTyping() && m_memo->hasFocus()) {
        const int cursor = m_memo->textCursor().position();
        // A block's length counts its separator, so a cursor after the last letter still belongs
        // to it: a block at 10 with 5 letters has length 6, and a cursor at 15 gives typingAt 5.
        if (cursor >= block.position() && cursor < block.position() + block.length()) {
            typingAt = cursor - block.position();
            m_typedBlock = block;
        }
    }
    std::vector<WordSpan> words;
    if (document()->blockCount() == 1) {
        // The paragraph is the whole text: one look-up per word judges the language too.
        const bool wasOther = m_otherLanguage;
        FieldMarks marks = MarkField(m_checker, text, typingAt);
        words = std::move(marks.misspelt);
        m_otherLanguage = marks.otherLanguage;
        // Once set, the flag stays until TextChanged reads it, since one change may highlight
        // several paragraphs.
        m_otherLanguageChanged = m_otherLanguageChanged || wasOther != m_otherLanguage;
    } else if (!WholeTextInAnotherLanguage()) {
        words = MisspeltWords(m_checker, text, typingAt);
    }
    for (const WordSpan& word : words) {
        setFormat(int(word.start), int(word.length), misspelt);
    }
}

bool MemoSpelling::WholeTextInAnotherLanguage() {
    const QString text = document()->toPlainText();
    // A full pass asks this for each paragraph; comparing the text keeps the look-ups of all its
    // words to one round.
    if (!m_judged || text != m_judgedText) {
        const bool wasOther = m_otherLanguage;
        m_otherLanguage = InAnotherLanguage(m_checker, text);
        m_otherLanguageChanged = m_otherLanguageChanged || wasOther != m_otherLanguage;
        m_judgedText = text;
        m_judged = true;
    }
    return m_otherLanguage;
}

void MemoSpelling::ForgetLanguage() {
    m_judged = false;
    m_judgedText.clear();
}

void MemoSpelling::TextChanged() {
    if (m_otherLanguageChanged) {
        // The verdict for the whole text changed: the paragraphs left alone are marked anew.
        m_otherLanguageChanged = false;
        rehighlight();
    }
    // The paragraph was highlighted before m_typed learnt of this change, so its marks may rest on
    // the earlier typing state.
    if (m_typed.Changed(document()->toPlainText(), m_memo->textCursor().position(),
                        m_memo->hasFocus())) {
        rehighlightBlock(m_memo->textCursor().block());
    }
}

void MemoSpelling::CursorMoved() {
    if (m_typed.Moved(document()->toPlainText(), m_memo->textCursor().position(),
                      m_memo->hasFocus())) {
        // The cursor may already be in another paragraph, so the remembered one is redone, not the
        // cursor's.
        RehighlightTypedBlock();
    }
}

bool MemoSpelling::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_memo && event->type() == QEvent::FocusOut && m_typed.Left()) {
        RehighlightTypedBlock();
    }
    return QSyntaxHighlighter::eventFilter(watched, event);
}

void MemoSpelling::RehighlightTypedBlock() {
    // Taken and cleared before the pass, because highlightBlock may set m_typedBlock again and
    // clearing it afterwards would lose that.
    const QTextBlock block = m_typedBlock;
    m_typedBlock = QTextBlock();
    if (block.isValid()) {
        rehighlightBlock(block);
    }
}
