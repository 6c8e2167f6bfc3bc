#pragma once

#include <QString>
#include <array>
#include <vector>

#include "LanguageChoice.h"
#include "PassportTypes.h"

// Everything the passport document is built from, as the window holds it at one moment. Texts are
// exactly as the controls hold them: memos with "\n" between lines, nothing trimmed.
struct PassportDocumentInput {
    QString title;
    QString description;  // memo
    QString techRequest;
    QString manual;  // memo
    QString postIndex;
    QString postAddress;
    QString phone;
    QString email;
    QString notes;  // memo

    std::vector<ParticipantRecord> authors;   // the used slots only, in list order
    std::vector<ParticipantRecord> teachers;  // the used slots only, in list order
    std::array<int, kSubjectSlots> subjectIds{};
    int schoolYearId = 0;

    bool picturePresent = false;
    QString pictureBase64;  // the encoder's text, line feeds included
    int pictureWidth = 0;
    int pictureHeight = 0;
    QString pictureCaption;

    int leaderIndex = -1;  // index into teachers, -1 when none is chosen
    LanguageChoice languages;
    qint64 storedUnixTime = 0;
};

// The fixed lines between the declaration and the tree: the stylesheet reference and a comment for
// anyone who opens the file. Every line ends with CR LF.
const QString& PassportHeader();

// The passport document as text: the declaration line, the header, the whole tree on one line and a
// final CR LF. The preview build names an untitled work "Без названия" and puts the picture after
// the comment. Characters that XML 1.0 cannot carry are left out, so every document parses.
QString BuildPassportXML(const PassportDocumentInput& input, bool forPreview);

// Writes the document text as a passport file: byte-order mark, UTF-8, the text and CR LF. An
// earlier file at path stays whole when the write fails. Raises AppError.
void WritePassportFile(const QString& path, const QString& documentText);
