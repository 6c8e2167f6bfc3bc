#include "PassportPages.h"

#include "CommentsPage.h"
#include "Memos.h"
#include "ParticipantsPage.h"
#include "PassportDocument.h"
#include "PicturePage.h"
#include "SaveChecks.h"
#include "WorkInfoPage.h"
#include "reader/PassportReadTypes.h"

PassportDocumentInput PassportPages::Gather() const {
    PassportDocumentInput input;
    work->Write(input);
    picture->Write(input);
    participants->Write(input);
    comments->Write(input);
    return input;
}

RequiredInput PassportPages::Required() const {
    const PassportDocumentInput input = Gather();
    return {input.title, input.description, input.subjectIds[0], input.authors, input.teachers};
}

void PassportPages::Load(const ReadPassport& passport) const {
    work->Load(passport.input);
    comments->Load(passport.input);
    picture->Load(passport.input, passport.picture.pixels);
    participants->Load(passport.input);
}

bool PassportPages::HoldsInput() const {
    return work->HoldsInput() || picture->HoldsInput() || participants->HoldsInput() ||
           comments->HoldsInput();
}

std::vector<QWidget*> PassportPages::TabChain() const {
    std::vector<QWidget*> chain;
    for (const std::vector<QWidget*>& page :
         {work->TabChain(), picture->TabChain(), participants->TabChain(), comments->TabChain()}) {
        chain.insert(chain.end(), page.begin(), page.end());
    }
    return chain;
}

std::vector<QLineEdit*> PassportPages::SpelledLines() const {
    std::vector<QLineEdit*> lines = work->SpelledLines();
    lines.push_back(picture->Caption());
    return lines;
}

std::vector<QPlainTextEdit*> PassportPages::SpelledMemos() const {
    std::vector<QPlainTextEdit*> memos = work->SpelledMemos();
    memos.push_back(comments->Notes());
    return memos;
}
