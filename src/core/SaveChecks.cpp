#include "SaveChecks.h"

#include <QFileInfo>
#include <QStringList>
#include <algorithm>
#include <array>
#include <utility>

#include "CodePages.h"
#include "TrimmedBlanks.h"
#include "XmlText.h"

namespace {

// Empty once trimmed as the document trims its values.
bool IsEmptyTrimmed(const QString& text) {
    return TrimmedBlanks(text).isEmpty();
}
bool IsEmptyTrimmed(const QByteArray& windows1251) {
    return IsEmptyTrimmed(FromWindows1251(windows1251));
}

struct GroupLines {
    const char* none;
    const char* surname;
    const char* name;
    const char* patronymic;
};

// The line of the first empty field of a group, examined person by person.
QString GroupLine(const std::vector<ParticipantRecord>& people, const GroupLines& lines) {
    if (people.empty()) {
        return QString::fromUtf8(lines.none);
    }
    for (const ParticipantRecord& person : people) {
        if (IsEmptyTrimmed(person.surname)) {
            return QString::fromUtf8(lines.surname);
        }
        if (IsEmptyTrimmed(person.name)) {
            return QString::fromUtf8(lines.name);
        }
        if (IsEmptyTrimmed(person.patronymic)) {
            return QString::fromUtf8(lines.patronymic);
        }
    }
    return {};
}

}  // namespace

QString CollectMissingFields(const RequiredInput& input) {
    QStringList lines;
    // Judged as the document will hold them: without the characters XML cannot carry.
    if (IsEmptyTrimmed(XmlCarriable(input.title))) {
        lines << QStringLiteral(" - Название работы");
    }
    if (IsEmptyTrimmed(XmlCarriable(input.description))) {
        lines << QStringLiteral(" - Описание работы");
    }
    if (input.firstSubjectId == 0) {
        lines << QStringLiteral(" - Не задан ни один раздел");
    }
    lines << GroupLine(input.authors, {" - Не указан ни один автор", " - Фамилии у всех авторов",
                                       " - Имена у всех авторов", " - Отчества у всех авторов"});
    lines << GroupLine(input.teachers,
                       {" - Не указан ни один руководитель", " - Фамилии у всех руководителей",
                        " - Имена у всех руководителей", " - Отчества у всех руководителей"});
    QString text;
    for (const QString& line : std::as_const(lines)) {
        if (!line.isEmpty()) {
            text += line + QLatin1Char('\n');
        }
    }
    return text;
}

QString IncompleteInputMessage(const QString& missingLines) {
    return QStringLiteral(
               "Для записи электронного паспорта в файл необходимо заполнить следующие поля:\n\n") +
           missingLines + QStringLiteral("\nПаспорт работы не сохранен.");
}

QString ProposeFileName(const QString& title) {
    QByteArray name = ToWindows1251BestFit(TrimmedBlanks(title));
    // In this order: the quote first, so that its apostrophes are never touched again.
    static constexpr std::array<std::pair<const char*, const char*>, 9> kReplacements{{
        {"\"", "''"},
        {"/", "-"},
        {"\\", "-"},
        {"?", "-"},
        {"|", "-"},
        {"*", "-"},
        {"<", "-"},
        {">", "-"},
        {":", "-"},
    }};
    for (const auto& [from, to] : kReplacements) {
        name.replace(from, to);
    }
    return FromWindows1251(name);
}

QString WithPassportSuffix(const QString& path) {
    const QString suffix = QLatin1String(kPassportSuffix);
    // Letter case counts for nothing in a name on Windows, but a save dialog may compare it and
    // append the suffix, or its last part, to a name typed with it in capitals ("Тест4.EWZ.XML"):
    // the name typed is the one meant.
    for (const QString& added : {suffix, QStringLiteral(".xml"), QStringLiteral(".ewz")}) {
        QString typed = path.chopped(std::min(added.size(), path.size()));
        if (path.endsWith(added, Qt::CaseInsensitive) &&
            typed.endsWith(suffix, Qt::CaseInsensitive) &&
            !QFileInfo(typed.chopped(suffix.size())).fileName().isEmpty()) {
            return typed;
        }
    }
    if (path.endsWith(suffix, Qt::CaseInsensitive)) {
        return path;
    }
    // A system's save dialog may append one part of the passport suffix itself (Windows' appends
    // ".xml", the last one): that part is replaced, not kept in front of the whole suffix.
    for (const QLatin1String part : {QLatin1String(".xml"), QLatin1String(".ewz")}) {
        if (path.endsWith(part, Qt::CaseInsensitive) &&
            !QFileInfo(path.chopped(part.size())).fileName().isEmpty()) {
            return path.chopped(part.size()) + suffix;
        }
    }
    return path + suffix;
}
