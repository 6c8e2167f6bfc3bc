#pragma once

#include <QString>
#include <vector>

class CommentsPage;
class ParticipantsPage;
class PicturePage;
class QLineEdit;
class QPlainTextEdit;
class QWidget;
class WorkInfoPage;
struct PassportDocumentInput;
struct ReadPassport;
struct RequiredInput;

// The window's four pages together: the one place where they become the document's input and
// are filled from an opened passport again.
struct PassportPages {
    WorkInfoPage* work;
    PicturePage* picture;
    ParticipantsPage* participants;
    CommentsPage* comments;

    // Everything the document builder reads from the pages (the caller adds the school year and
    // the time it is stored).
    PassportDocumentInput Gather() const;
    // What the save requires before it asks for a file.
    RequiredInput Required() const;
    // Replaces what the pages hold with the opened passport.
    void Load(const ReadPassport& passport) const;
    // True once anything has been typed, chosen or added on any page.
    bool HoldsInput() const;
    // The controls that Tab reaches on the pages, page after page.
    std::vector<QWidget*> TabChain() const;
    // The free-text fields that the spelling checks.
    std::vector<QLineEdit*> SpelledLines() const;
    std::vector<QPlainTextEdit*> SpelledMemos() const;
};
