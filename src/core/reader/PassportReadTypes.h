#pragma once
// The values the passport reader gives and its parts share: problems, the picture, the passport
// read, and what a reading is for.

#include <QByteArray>
#include <QLatin1String>
#include <QString>
#include <optional>
#include <vector>

#include "PassportDocument.h"
#include "picture/PictureCodec.h"

enum class PassportProblemKind {
    NotXml,       // not well-formed XML (or not UTF-8 text)
    NotPassport,  // XML, but not a passport: the schema refuses it, a DOCTYPE, too deep, or a rule
                  // of the format beyond the schema (students before teachers, one leader, no
                  // identifier twice)
    Limit,        // a value past what its field holds: characters, lines, persons, file size, or
                  // a character the field's code page lacks
    CheckDigits,  // an identifier whose check digits are wrong
    Sections,     // sections that the section dialog cannot produce
    Picture,      // a picture that is not a whole JPEG, or whose size attributes do not match it
};

// The stable short name of a kind: "not-xml", "not-passport", "limit", "check-digits",
// "sections", "picture".
QLatin1String PassportProblemCode(PassportProblemKind kind);

struct PassportProblem {
    PassportProblemKind kind = PassportProblemKind::NotXml;
    int line = 0;    // line of the file, counting from 1; 0 when the problem is not at one place
    QString detail;  // Russian, one sentence without the final full stop, naming the element
                     // (or attribute) and the value
};

// The picture as the window takes it.
struct PassportPicture {
    QByteArray jpeg;    // the working file's bytes; input.pictureBase64 is their Base64 text
    RgbPicture pixels;  // jpeg decoded upright, for showing; its size is input.pictureWidth/Height
    PictureSize fileSize;   // the file's own picture, upright, before any scaling
    bool prepared = false;  // the file's picture was larger than 300 × 300 and was scaled and
                            // encoded as an added picture is; otherwise jpeg is the file's bytes
};

struct ReadPassport {
    // The passport as the window would hold it after the user had typed and chosen it: memo texts
    // with "\n" between lines, participant strings in Windows-1251, subject ids in slots in file
    // order, languages from the nested subjects of section 6, leaderIndex from status="leader"
    // (-1 when no teacher carries it), pictureBase64 in the encoder's form (76 characters a line).
    // schoolYearId and storedUnixTime hold the file's sz_id and stored; the window does not take
    // them (a later save writes its own). Values are whole, also when a problem names them.
    PassportDocumentInput input;
    PassportPicture picture;  // empty unless input.picturePresent and the picture decodes
};

struct PassportReadResult {
    // Present when the file is XML and passes the schema; the problems found after that (the
    // checks of the values, including the rules beyond the schema) leave it in place.
    std::optional<ReadPassport> passport;
    // Every problem found, in the order of the file. The window takes the passport only when this
    // is empty.
    std::vector<PassportProblem> problems;

    bool Accepted() const { return passport.has_value() && problems.empty(); }
};

// Well above the largest passport the program writes (about 432,000 characters).
inline constexpr qint64 kMaxPassportFileBytes = 1024 * 1024;
// Elements nested deeper than this are refused; a passport nests five deep.
inline constexpr int kMaxPassportDepth = 16;

// What a reading is for. The window shows the picture and needs its pixels; a check of many
// files needs only the verdict, which the picture gives several times faster without them: then
// picture.pixels and input.pictureBase64 stay empty, picture.jpeg is the file's own picture even
// when it is larger than 300 × 300, and input.pictureWidth/Height are the size the window would
// show. The problems found are the same either way.
enum class PassportReading { ForWindow, VerdictOnly };
