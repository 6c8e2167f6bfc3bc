// ewz export: the works and people tables that the committee imports into its database.
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <cstdio>
#include <memory>

#include "CodePages.h"
#include "CsvTable.h"
#include "FileNames.h"
#include "OrderedRun.h"
#include "Progress.h"
#include "ToolCommands.h"
#include "ToolRead.h"

namespace {

const QString kYes = QStringLiteral("да");
const QString kNo = QStringLiteral("нет");

QStringList WorksHeader() {
    return {QStringLiteral("Файл"),          QStringLiteral("Название"),
            QStringLiteral("Разделы"),       QStringLiteral("Авторов"),
            QStringLiteral("Руководителей"), QStringLiteral("ID руководителя для счета"),
            QStringLiteral("Рисунок"),       QStringLiteral("Индекс"),
            QStringLiteral("Адрес"),         QStringLiteral("Телефон"),
            QStringLiteral("E-mail"),        QStringLiteral("Примечание")};
}

QStringList PeopleHeader() {
    return {QStringLiteral("Файл"),     QStringLiteral("Название работы"),
            QStringLiteral("Роль"),     QStringLiteral("ID"),
            QStringLiteral("Фамилия"),  QStringLiteral("Имя"),
            QStringLiteral("Отчество"), QStringLiteral("Счет")};
}

// The sections by name in slot order; linguistics with its languages in parentheses.
QString SectionNames(const PassportDocumentInput& input) {
    const auto& titles = SubjectTitleTable();
    QStringList sections;
    for (const int id : input.subjectIds) {
        if (id <= 0 || id >= int(titles.size())) {
            continue;
        }
        QString section = titles[std::size_t(id)];
        if (id == kLinguisticsSubjectId) {
            const LanguageChoice& languages = input.languages;
            QStringList names;
            for (const auto& [ticked, languageId] :
                 {std::pair{languages.russian, 25}, std::pair{languages.english, 26},
                  std::pair{languages.german, 27}}) {
                if (ticked) {
                    names << titles[std::size_t(languageId)];
                }
            }
            if (languages.other) {
                names << languages.otherTitle.trimmed();
            }
            if (!names.isEmpty()) {
                section += QStringLiteral(" (%1)").arg(names.join(QStringLiteral(", ")));
            }
        }
        sections << section;
    }
    return sections.join(QStringLiteral("; "));
}

struct Exported {
    std::vector<ToolProblem> refusals;  // why the file is left out; empty when it is exported
    QStringList work;
    std::vector<QStringList> people;
};

Exported ExportOne(const WalkedPath& walked) {
    ToolRead read = ReadWalkedPassport(walked, PassportReading::VerdictOnly);
    Exported exported;
    if (read.structural || !read.passport) {
        exported.refusals = std::move(read.problems);
        return exported;
    }
    const PassportDocumentInput& input = read.passport->input;
    const QString file = ShownFileName(walked.path);
    const bool leaderKnown =
        input.leaderIndex >= 0 && std::size_t(input.leaderIndex) < input.teachers.size();
    const QString leaderId =
        leaderKnown ? QString::fromLatin1(input.teachers[std::size_t(input.leaderIndex)].id)
                    : QString();
    exported.work = {file,
                     input.title,
                     SectionNames(input),
                     QString::number(input.authors.size()),
                     QString::number(input.teachers.size()),
                     leaderId,
                     input.picturePresent ? kYes : kNo,
                     input.postIndex,
                     input.postAddress,
                     input.phone,
                     input.email,
                     input.notes};
    const auto addPeople = [&](const std::vector<ParticipantRecord>& group, const QString& role,
                               bool teachers) {
        for (std::size_t i = 0; i < group.size(); ++i) {
            const ParticipantRecord& person = group[i];
            const bool invoice = teachers && int(i) == input.leaderIndex;
            exported.people.push_back({file, input.title, role, QString::fromLatin1(person.id),
                                       FromWindows1251(person.surname),
                                       FromWindows1251(person.name),
                                       FromWindows1251(person.patronymic), invoice ? kYes : kNo});
        }
    };
    addPeople(input.authors, QStringLiteral("автор"), false);
    addPeople(input.teachers, QStringLiteral("руководитель"), true);
    return exported;
}

}  // namespace

int RunExportCommand(const QStringList& arguments) {
    QCommandLineParser parser;
    const QCommandLineOption works(QStringLiteral("works"), QStringLiteral("works table"),
                                   QStringLiteral("FILE.csv"));
    const QCommandLineOption people(QStringLiteral("people"), QStringLiteral("people table"),
                                    QStringLiteral("FILE.csv"));
    parser.addOption(works);
    parser.addOption(people);
    if (!ParseCommandArguments(parser, QStringLiteral("export"), arguments)) {
        return 0;
    }
    const QStringList paths = parser.positionalArguments();
    if (paths.isEmpty()) {
        throw UsageError{QStringLiteral("не указан ни один файл или папка")};
    }
    if (!parser.isSet(works) && !parser.isSet(people)) {
        throw UsageError{QStringLiteral("нужен --works FILE.csv, --people FILE.csv или оба")};
    }
    if (parser.isSet(works) && parser.isSet(people) &&
        QFileInfo(parser.value(works)).absoluteFilePath() ==
            QFileInfo(parser.value(people)).absoluteFilePath()) {
        throw UsageError{QStringLiteral("таблицы работ и людей нужно писать в разные файлы")};
    }

    std::unique_ptr<CsvTable> worksTable;
    std::unique_ptr<CsvTable> peopleTable;
    const auto open = [](const QString& path, const QStringList& header) {
        auto table = std::make_unique<CsvTable>(path);
        if (!table->Open(header)) {
            Print(stderr, table->error() + QLatin1Char('\n'));
            return std::unique_ptr<CsvTable>();
        }
        return table;
    };
    if (parser.isSet(works) && !(worksTable = open(parser.value(works), WorksHeader()))) {
        return 1;
    }
    if (parser.isSet(people) && !(peopleTable = open(parser.value(people), PeopleHeader()))) {
        return 1;
    }

    bool leftOut = false;
    Progress progress(QStringLiteral("Выгружено"));
    PassportFiles files(paths);
    OrderedRun<Exported>::Run(files, ExportOne, [&](const WalkedPath& walked, Exported& exported) {
        progress.Step();
        if (!exported.refusals.empty()) {
            leftOut = true;
            progress.Clear();
            for (const ToolProblem& problem : exported.refusals) {
                Print(stderr,
                      QStringLiteral("%1: не выгружен: %2 [%3]\n")
                          .arg(WithControlsEscaped(ShownFileName(walked.path)),
                               WithControlsEscaped(problem.detail.simplified()), problem.code));
            }
            return;
        }
        if (worksTable) {
            worksTable->AddRow(exported.work);
        }
        if (peopleTable) {
            for (const QStringList& row : exported.people) {
                peopleTable->AddRow(row);
            }
        }
    });
    progress.Clear();
    bool written = true;
    for (CsvTable* table : {worksTable.get(), peopleTable.get()}) {
        if (table && !table->Commit()) {
            Print(stderr, table->error() + QLatin1Char('\n'));
            written = false;
        }
    }
    return leftOut || !written ? 1 : 0;
}
