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
inline constexpr int kSubjectTitleCount = 28;  // indexed by subject id 0..27
inline constexpr int kLinguisticsSubjectId = 6;
inline constexpr int kSchoolYear2013Id = 11;

// The title of each subject id as the window shows it; ids 0 and 23 have none.
const std::array<QString, kSubjectTitleCount>& SubjectTitleTable();
