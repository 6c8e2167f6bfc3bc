#pragma once

#include <QByteArray>
#include <QString>
#include <array>

// One author or teacher as the window holds them: four 8-bit strings in Windows-1251.
struct ParticipantRecord {
    QByteArray id;  // stored form "XXX-XXX-XXX"
    QByteArray surname;
    QByteArray name;
    QByteArray patronymic;

    friend bool operator==(const ParticipantRecord&, const ParticipantRecord&) = default;
};

inline constexpr int kMaxAuthors = 10;
inline constexpr int kMaxTeachers = 3;
inline constexpr int kSubjectSlots = 5;
inline constexpr int kSchoolYear2013Id = 11;

// Section ids. The main sections are 1..21, linguistics among them; 22 and 24 are the additional
// sections; 25..27 are the languages of linguistics, which the document nests inside it. No
// section has 23. The section dialog's box N stands for id N, and its box 28 for a language
// without an id of its own ("другое").
enum SubjectIdNumbers : int {
    kFirstMainSubjectId = 1,
    kLinguisticsSubjectId = 6,
    kLastMainSubjectId = 21,
    kTeacherHelpSubjectId = 22,
    kProjectContestSubjectId = 24,
    kRussianSubjectId = 25,
    kEnglishSubjectId = 26,
    kGermanSubjectId = 27,
    kOtherLanguageBox = 28,
};
inline constexpr int kSubjectTitleCount = 28;  // indexed by subject id 0..27

// The sections a work can be assigned to, in the order they fill the slots: 1..22, then 24.
inline constexpr std::array<int, 23> kAssignableSubjectIds = {
    1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 24};

inline constexpr bool IsAssignableSubjectId(int id) {
    return (id >= kFirstMainSubjectId && id <= kTeacherHelpSubjectId) ||
           id == kProjectContestSubjectId;
}

// The title of each subject id as the window shows it; ids 0 and 23 have none.
const std::array<QString, kSubjectTitleCount>& SubjectTitleTable();
