// Spell checking's costs: loading the Russian and English dictionaries (time and the memory they
// keep), and re-checking a 2,000-character note as the memo's highlighter does on a keystroke,
// cold (no word looked up yet) and warm (the words of the note known, as while typing). The note
// is one paragraph of distinct dictionary words with some misspelt, the worst case for a keystroke:
// the whole paragraph is re-checked.
//   build/bench/spelling_bench
#include <QApplication>
#include <QFile>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <chrono>
#include <cstdio>
#include <memory>

#include "BenchTiming.h"
#include "Dictionaries.h"
#include "FieldSpelling.h"
#include "MemoSpelling.h"
#include "SpellChecker.h"
#include "SpellingMarks.h"

// glibc's heap statistics (the C library's headers above say whether it is glibc).
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

constexpr qsizetype kNoteLength = 2000;
constexpr double kKeystrokeTargetMs = 5;

// The bytes the C library's heap has handed out; 0 where it cannot say.
std::size_t HeapInUse() {
#if defined(__GLIBC__)
    return mallinfo2().uordblks;
#else
    return 0;
#endif
}

// Distinct words of the Russian dictionary, every 23rd misspelt, joined into one paragraph.
QString MakeNote(const QStringList& folders) {
    QFile file;
    for (const QString& folder : folders) {
        file.setFileName(folder + QStringLiteral("/ru_RU.dic"));
        if (file.open(QIODevice::ReadOnly)) {
            break;
        }
    }
    QString note;
    int line = 0;
    int word = 0;
    while (note.size() < kNoteLength && !file.atEnd()) {
        const QString entry = QString::fromUtf8(file.readLine()).section(u'/', 0, 0).trimmed();
        if (++line % 397 != 0 || entry.isEmpty()) {
            continue;
        }
        ++word;
        note += (word % 23 == 0 ? entry + QStringLiteral("ъь") : entry) +
                (word % 9 == 0 ? QStringLiteral(", ") : QStringLiteral(" "));
    }
    return note.left(kNoteLength);
}

}  // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    const QStringList folders = FieldSpelling::DefaultDictionaryFolders();
    const QStringList names{QStringLiteral("ru_RU"), QStringLiteral("en_US")};

    const std::size_t heapBefore = HeapInUse();
    const auto start = std::chrono::steady_clock::now();
    std::shared_ptr<const Dictionaries> dictionaries = Dictionaries::Load(folders, names);
    const double loadMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    const std::size_t heapAfter = HeapInUse();
    if (dictionaries->IsEmpty()) {
        std::fprintf(stderr, "no ru_RU and en_US dictionaries in %s\n",
                     qPrintable(folders.join(u' ')));
        return 1;
    }
    std::printf("loading ru_RU and en_US: %.0f ms, heap kept ", loadMs);
    if (heapAfter == 0) {
        std::printf("(not measured on this C library)\n");
    } else {
        std::printf("%.1f MB\n", double(heapAfter - heapBefore) / (1024 * 1024));
    }

    const QString note = MakeNote(folders);
    QPlainTextEdit memo;
    memo.resize(480, 200);
    memo.setPlainText(note);
    SpellChecker checker;
    checker.Use(dictionaries);
    MemoSpelling highlighter(&memo, checker);  // its first check waits for the event loop
    const double coldMs = MedianMilliseconds(1, [&] { highlighter.rehighlight(); });
    // Each keystroke changes the paragraph, and the highlighter checks the whole of it again.
    QTextCursor cursor(memo.document());
    cursor.movePosition(QTextCursor::End);
    const double keystrokeMs = MedianMilliseconds(201,
                                                  [&] {
                                                      cursor.insertText(QStringLiteral("а"));
                                                      cursor.deletePreviousChar();
                                                  }) /
                               2;
    const double warmMs = MedianMilliseconds(201, [&] { highlighter.rehighlight(); });

    const std::vector<WordSpan> words = CheckableWords(note);
    const std::size_t marked = MisspeltWords(checker, note).size();
    std::printf("note of %lld characters in one paragraph, %zu words, %zu marked\n",
                static_cast<long long>(note.size()), words.size(), marked);
    std::printf("first check (cold)              %8.2f ms\n", coldMs);
    std::printf("re-check (warm rehighlight)     %8.2f ms\n", warmMs);
    std::printf("keystroke (insert or delete)    %8.2f ms  target <= %.0f ms %s\n", keystrokeMs,
                kKeystrokeTargetMs, keystrokeMs <= kKeystrokeTargetMs ? "met" : "MISSED");
    return keystrokeMs <= kKeystrokeTargetMs ? 0 : 1;
}
