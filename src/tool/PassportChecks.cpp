#include "PassportChecks.h"

#include <QStringList>
#include <algorithm>

#include "NameChecks.h"
#include "SaveChecks.h"
#include "picture/PictureGeometry.h"

namespace {

// The lines that the save command would list, one problem each.
void AddMissing(const PassportDocumentInput& input, std::vector<ToolProblem>& problems) {
    const RequiredInput required{input.title, input.description, input.subjectIds[0], input.authors,
                                 input.teachers};
    const QStringList lines =
        CollectMissingFields(required).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString& line : lines) {
        const QString field = line.startsWith(QLatin1String(" - ")) ? line.mid(3) : line;
        problems.push_back(
            {QStringLiteral("missing"), QStringLiteral("нужно заполнить: %1").arg(field)});
    }
}

// The program writes no picture larger than 300 × 300; the window would scale such a one down.
void AddLargePicture(const ReadPassport& passport, std::vector<ToolProblem>& problems) {
    const PictureSize size = passport.picture.fileSize;
    if (size.width > kPictureAreaSide || size.height > kPictureAreaSide) {
        problems.push_back({QStringLiteral("picture"),
                            QStringLiteral("картинка %1 × %2 больше %3 × %3 точек")
                                .arg(QString::number(size.width), QString::number(size.height),
                                     QString::number(kPictureAreaSide))});
    }
}

// The section dialog never confirms linguistics without a language; a file without one lost it
// on the way, and the committee must ask for it.
void AddLanguageless(const PassportDocumentInput& input, std::vector<ToolProblem>& problems) {
    const LanguageChoice& languages = input.languages;
    const bool linguistics = std::find(input.subjectIds.begin(), input.subjectIds.end(),
                                       int(kLinguisticsSubjectId)) != input.subjectIds.end();
    if (linguistics && !languages.russian && !languages.english && !languages.german &&
        !languages.other) {
        problems.push_back(
            {QStringLiteral("sections"), QStringLiteral("раздел «%1» указан без языка")
                                             .arg(SubjectTitleTable()[kLinguisticsSubjectId])});
    }
}

}  // namespace

std::vector<ToolProblem> PassportProblems(ToolRead& read, const Registry* registry) {
    std::vector<ToolProblem> problems = std::move(read.problems);
    read.problems.clear();
    if (read.passport && !read.structural) {
        AddLargePicture(*read.passport, problems);
        AddLanguageless(read.passport->input, problems);
        AddMissing(read.passport->input, problems);
        for (ToolProblem& problem : NameProblems(read.passport->input, registry)) {
            problems.push_back(std::move(problem));
        }
    }
    return problems;
}
