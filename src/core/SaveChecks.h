#pragma once

#include <QString>
#include <vector>

#include "PassportTypes.h"

// What the save command checks before it writes anything.
struct RequiredInput {
    QString title;                           // as the edit holds it
    QString description;                     // as the memo holds it
    int firstSubjectId = 0;                  // the first subject slot; 0 when none is assigned
    std::vector<ParticipantRecord> authors;  // the used slots, in list order
    std::vector<ParticipantRecord> teachers;
};

// The lines naming what is missing, each ending with a line feed, in a fixed order and at most one
// line for the authors and one for the teachers; empty when the passport may be saved.
QString CollectMissingFields(const RequiredInput& input);

// The warning that lists the missing lines.
QString IncompleteInputMessage(const QString& missingLines);

// The file name proposed for a title: trimmed, reduced to what Windows-1251 can hold (close
// counterparts where the code page has them) and with the characters that file names cannot carry
// replaced. No folder, no extension.
QString ProposeFileName(const QString& title);

// The suffix every passport file carries.
inline constexpr char kPassportSuffix[] = ".ewz.xml";

// The chosen path ending with the passport suffix: appended when the name lacks it, as happens when
// a typed name holds a dot of its own ("Версия 2.0"), in place of a lone ".xml" or ".ewz" that a
// system's save dialog appended; what a dialog appended to a name that already ended with the
// suffix in other letter case is dropped.
QString WithPassportSuffix(const QString& path);
